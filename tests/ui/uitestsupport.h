#pragma once

#include "device.h"
#include "messageboxes.h"

#include <QCoreApplication>
#include <QList>
#include <QStandardPaths>
#include <QTemporaryDir>

// Helpers of the widget tests: a home folder of their own, message boxes answered by the test,
// and device records.
namespace UiTest {

// Points HOME and the configuration folder into a temporary folder, so no test touches the
// user's settings file or home folder.
class TemporaryHome
{
public:
    TemporaryHome()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Quorvix"));
        QCoreApplication::setApplicationName(QStringLiteral("Lumetra"));
        QStandardPaths::setTestModeEnabled(true);
        qputenv("HOME", m_dir.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (m_dir.path() + QStringLiteral("/.config")).toLocal8Bit());
    }

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

// Answers every message box instead of a user and keeps what was asked.
class MessageBoxRecorder
{
public:
    MessageBoxRecorder()
    {
        MessageBoxes::setHandler([this](const MessageBoxes::Request &request) {
            requests.append(request);
            return request.kind == MessageBoxes::Kind::Question ? answer : QMessageBox::Ok;
        });
    }
    ~MessageBoxRecorder() { MessageBoxes::setHandler(nullptr); }

    QList<MessageBoxes::Request> requests;
    QMessageBox::StandardButton answer = QMessageBox::No;
};

inline Device_t device(const QString &code, const QString &ip, const QString &moduleId = QString())
{
    Device_t record;
    record.code = code;
    record.ipAddress = ip;
    record.moduleId = moduleId.isEmpty() ? QStringLiteral("MOD-") + code : moduleId;
    record.group = QStringLiteral("Group ") + code;
    record.description = QStringLiteral("Device ") + code;
    record.serialNumber = QStringLiteral("SN-") + code;
    record.firmwareVersion = QStringLiteral("1.0");
    record.macAddress = QStringLiteral("00:0A:35:00:00:") + code.right(2);
    record.subnetMask = QStringLiteral("255.255.255.0");
    record.gateway = QStringLiteral("192.168.0.1");
    record.dhcp = QStringLiteral("0");
    return record;
}

} // namespace UiTest
