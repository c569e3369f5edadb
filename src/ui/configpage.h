#pragma once

#include "discovery/device.h"
#include "discovery/interfaces.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

QT_BEGIN_NAMESPACE
class QCheckBox;
class QWidget;
namespace Ui {
class MainWindow;
}
QT_END_NAMESPACE

class DeviceTable;
class NetworkInterfaces;
class changeNetworkConfiguration;

// The configuration page of the main window: the network settings of the device of the table's
// current row as editable cells, what of them the device lets change, the suggested address of a
// device outside every selected subnet, and "Save", which sends them with the set datagram.
class ConfigPage : public QObject
{
    Q_OBJECT

public:
    // Makes the sender of each save; the window's, which tests replace.
    using SenderFactory = std::function<std::unique_ptr<changeNetworkConfiguration>()>;

    // What the page works on; the window owns all of it and outlives the page.
    struct Context
    {
        QWidget *window;
        Ui::MainWindow *ui;
        const DeviceTable &table;
        const QList<Device_t> &deviceList;
        NetworkInterfaces &networkInterfaces;
        const SenderFactory &senderFactory;
    };

    explicit ConfigPage(const Context &context, QObject *parent = nullptr);

    // What the suggested addresses are worked out against: the interfaces the shown list was
    // found on, and for each MAC the interface address its reply came in on.
    void setScanContext(const QList<interfaces_t> &interfaces,
                        const QHash<QString, QString> &answeredOn);
    // Forgets the list's context and shows the empty table, as before a scan.
    void clear();

    // The work of the window's slots of this page (onShowDeviceNetwSet, onChangeTableNetwSetState,
    // onSaveNewConfiguration, onUseSuggestedAddress).
    void showDeviceNetwSet();
    void changeTableNetwSetState();
    void saveNewConfiguration();
    void useSuggestedAddress();

    void lockConfigCells();
    void resetConfigureTable();

signals:
    // Lock (false) or free (true) the controls that must not be used while settings are sent.
    void signalUpdateControlsEnabled(bool enabled);
    // The settings went out (or were refused): the network is to be scanned again.
    void signalScanRequested();

private:
    void setConfigValue(int row, const QString &text, bool greyed);
    void showAddressSuggestion(const Device_t *device);
    void refreshSuggestionButton();
    void commitConfigEdits();
    QCheckBox *dhcpCheckBox() const;

    QWidget *window;
    Ui::MainWindow *ui;
    const DeviceTable &table;
    const QList<Device_t> &deviceList;
    NetworkInterfaces &networkInterfaces;
    const SenderFactory &senderFactory;
    // The interfaces the shown list was found on, for the suggested addresses.
    QList<interfaces_t> listInterfaces;
    // For each listed MAC, the interface address its reply came in on (from the scan engine).
    QHash<QString, QString> answeredOn;
    // The address offered for the device on the page; empty for none.
    QString suggestedAddress;
};
