#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>

#include <memory>

QT_BEGIN_NAMESPACE
namespace Ui {
class NewNetwSettings;
}
QT_END_NAMESPACE

// Lists the network settings of every scanned device for editing in one table.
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

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void signalApplyChanges();
    void signalClose();

public slots:
    void onApply();
    void onClose();

private:
    std::unique_ptr<Ui::NewNetwSettings> ui;
};
