#pragma once

#include <QDialog>
#include <QHostAddress>

#include <memory>

QT_BEGIN_NAMESPACE
namespace Ui {
class Settings;
}
QT_END_NAMESPACE

// Edits the scan, update and TCP options; reports on Apply only what differs from the fill.
class Settings : public QDialog
{
    Q_OBJECT

public:
    explicit Settings(QWidget *parent = nullptr);
    ~Settings() override;

    // Filled by the window with the values in force before the dialog is shown.
    void setScanTime(float ms);
    void setUpdateTimeout(float ms);
    void setManualIp(bool on);
    void setUnicast(bool on);
    void setStartIp(const QHostAddress &address);
    void setEndIp(const QHostAddress &address);
    void setNThreads(int number);
    void setWaitWritten(int ms);
    void setWaitRead(int ms);
    void setWaitConnected(int ms);

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void signalChangeBroadcastTime(int time);
    void signalChangeTimeout(int time);
    void signalChangeFlagManualIP(bool flag);
    void signalChangeFlagUnicast(bool flag);
    void signalChangeStartIp(const QHostAddress &ip);
    void signalChangeEndIp(const QHostAddress &ip);
    void signalClose();
    void signalChangeNumbeOfThreads(int number);
    void signalChangeWaitForBytesWritten(int time);
    void signalChangeWaitForReadyRead(int time);
    void signalChangeWaitForConnected(int time);

public slots:
    void onChangeBroadcastTime();
    void onChangeTimeout();
    void onChangeChangeFlagManualIP();
    void onChangeChangeFlagUnicast();
    void onApply();
    void onClose();
    void onIpLineEditTextChanged(const QString &ip);
    void onChangeNumbeOfThreads();
    void onChangeWaitForBytesWritten();
    void onChangeWaitForReadyRead();
    void onChangeWaitForConnected();

private:
    std::unique_ptr<Ui::Settings> ui;

    // Initial copies hold the fill, edited copies follow the widgets; times in ms.
    float scanTimeInitial = 0.0f;
    float scanTimeEdited = 0.0f;
    float updateTimeoutInitial = 0.0f;
    float updateTimeoutEdited = 0.0f;
    bool manualIpInitial = false;
    bool manualIpEdited = false;
    int nThreadsInitial = 0;
    int nThreadsEdited = 0;
    int waitWrittenInitial = 0;
    int waitWrittenEdited = 0;
    int waitReadInitial = 0;
    int waitReadEdited = 0;
    int waitConnectedInitial = 0;
    int waitConnectedEdited = 0;
};
