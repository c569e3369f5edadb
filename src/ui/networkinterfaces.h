#pragma once

#include "discovery/interfaces.h"

#include <QDialog>
#include <QList>

QT_BEGIN_NAMESPACE
namespace Ui {
class NetworkInterfaces;
}
QT_END_NAMESPACE

// The host's IPv4 interfaces with their selection for scans. The window keeps one object, never
// shown, whose interfaceList every scan uses; a fresh one is shown as the dialog in which the user
// ticks the interfaces and applies the edited list.
class NetworkInterfaces : public QDialog
{
    Q_OBJECT

public:
    // The window's permanent list: its form (the table, the buttons) is built only when it is
    // filled or shown, which the permanent object never is, so the start-up does not pay for it.
    enum ListOnlyTag { ListOnly };

    explicit NetworkInterfaces(QWidget *parent = nullptr);
    explicit NetworkInterfaces(ListOnlyTag, QWidget *parent = nullptr);
    ~NetworkInterfaces() override;

    void setVisible(bool visible) override;

    // Rebuilds interfaceList from the host; selections survive by interface name.
    void refreshInterfaces();
    // Fills the table from the list and makes it interfaceList.
    void showInterfaces(const QList<interfaces_t> &list);

    QList<interfaces_t> interfaceList;

signals:
    void signalUpdateNetworkList(QList<interfaces_t> list);
    void signalClose();

public slots:
    void onSave();
    void onClose();

private:
    // Builds the form once; every use of ui goes through it.
    Ui::NetworkInterfaces *form();

    Ui::NetworkInterfaces *ui = nullptr;
};
