#pragma once

#include "discovery/device.h"
#include "discovery/interfaces.h"

#include <QDialog>
#include <QList>
#include <QStringList>

#include <memory>

QT_BEGIN_NAMESPACE
namespace Ui {
class NewNetwSettings;
}
QT_END_NAMESPACE

// Lists the network settings of every scanned device for editing in one table; fills it from an
// address plan, writes it as one, numbers rows from a first address; after an apply and the
// rescan, a copy shows which rows answer at their new settings.
class NewNetwSettings : public QDialog
{
    Q_OBJECT

public:
    explicit NewNetwSettings(QWidget *parent = nullptr);
    ~NewNetwSettings() override;

    // A row is six texts: family, serial number, MAC, IP address, subnet mask, gateway.
    void setTable(const QList<QStringList> &rows);
    QList<QStringList> tableRows() const;
    void showWaiting();
    // The host's interfaces: numbering skips their addresses and takes its subnet from them.
    void setInterfaces(const QList<interfaces_t> &interfaces);

    // Fills the new-settings cells of the rows whose MAC is in the plan; says in a message which
    // plan rows have no row here. Nothing is sent. False when the plan was not taken.
    bool importPlan(const QString &path);
    // Writes the table as a plan: JSON for a name ending in ".json", else CSV.
    bool exportPlan(const QString &path);
    // Gives the selected rows, in their displayed order, consecutive free addresses from
    // firstAddress on, on its subnet (an interface's, else the first selected row's mask),
    // skipping every address a listed device or an interface uses and those of its gateways.
    bool numberFrom(const QString &firstAddress);

    // Read only, with a last column that says for each applied row whether a device of the
    // rescan answers at its new settings; Close only.
    void showConfirmation(const QList<QStringList> &appliedRows, const QList<Device_t> &devices);
    // A new dialog with showConfirmation, shown without blocking and deleted when closed;
    // nothing for no rows.
    static NewNetwSettings *openConfirmation(QWidget *parent,
                                             const QList<QStringList> &appliedRows,
                                             const QList<Device_t> &devices);

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void signalApplyChanges();
    void signalClose();

public slots:
    void onApply();
    void onClose();
    void onImportPlan();
    void onExportPlan();
    void onNumberFrom();

private:
    std::unique_ptr<Ui::NewNetwSettings> ui;
    QList<QStringList> m_givenRows; // as setTable got them: the devices' settings of the scan
    QList<interfaces_t> m_interfaces;
};
