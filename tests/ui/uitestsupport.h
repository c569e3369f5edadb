#pragma once

#include "app/appconfig.h"
#include "discovery/device.h"
#include "discovery/interfaces.h"
#include "netconfig/changenetworkconfiguration.h"
#include "ui/mainwindow.h"
#include "ui/messageboxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QList>
#include <QMouseEvent>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Helpers of the widget tests: a home folder of their own, message boxes answered by the test,
// device records, a window kept off every network, and the presses that a user makes.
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

// A sender of network settings that fails the running test instead of sending.
class RefusingSender : public changeNetworkConfiguration
{
public:
    void sendDirected(const QHostAddress &,
                      const QByteArray &,
                      quint16,
                      quint32,
                      quint32,
                      quint32,
                      quint32) override
    {
        QTest::qFail("the window tried to send network settings", __FILE__, __LINE__);
    }
    void sendBroadcast(const QByteArray &, quint16, quint32, quint32, quint32, quint32) override
    {
        QTest::qFail("the window tried to broadcast network settings", __FILE__, __LINE__);
    }
};

// A main window for tests that must never reach a network: a scan or a send of network settings
// fails the running test and puts nothing on a link.
inline std::unique_ptr<MainWindow> offlineWindow()
{
    auto window = std::make_unique<MainWindow>();
    window->setScanner([](const QList<interfaces_t> &) {
        QTest::qFail("the window tried to scan", __FILE__, __LINE__);
        return QList<Device_t>();
    });
    window->setSenderFactory([] { return std::make_unique<RefusingSender>(); });
    return window;
}

// The selection tick of a device-table row (a checkable item of column 0) as a user meets it:
// ticked or not, changeable or greyed, and the name a screen reader gives it. Used as the row's
// check box was: tick(row)->setChecked(true), QVERIFY(tick(row)).
class TableTick
{
public:
    explicit TableTick(QTableWidgetItem *item = nullptr)
        : m_item(item && item->data(Qt::CheckStateRole).isValid() ? item : nullptr)
    {}

    explicit operator bool() const { return m_item != nullptr; }
    TableTick *operator->() { return this; }
    const TableTick *operator->() const { return this; }

    QTableWidgetItem *item() const { return m_item; }
    bool isChecked() const { return m_item && m_item->checkState() == Qt::Checked; }
    void setChecked(bool checked)
    {
        QVERIFY(m_item);
        m_item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
    bool isEnabled() const
    {
        return m_item && (m_item->flags() & Qt::ItemIsUserCheckable) &&
               (m_item->flags() & Qt::ItemIsEnabled);
    }
    QString text() const { return m_item ? m_item->text() : QString(); }
    QString accessibleName() const
    {
        return m_item ? m_item->data(Qt::AccessibleTextRole).toString() : QString();
    }
    int deviceIndex() const { return m_item ? m_item->data(Qt::UserRole).toInt() : -1; }

private:
    QTableWidgetItem *m_item;
};

inline TableTick tableTick(const QTableWidget *table, int row)
{
    return TableTick(table ? table->item(row, 0) : nullptr);
}

// Short waits for the scans of a lab test, where every instrument answers at once.
inline void useShortLabWaits()
{
    AppConfig config;
    config.setScanTime(400);
    config.setWaitConnected(300);
    config.setWaitWritten(300);
    config.setWaitRead(300);
}

inline bool showAndActivate(QWidget &window)
{
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    QApplication::setActiveWindow(&window);
    return QTest::qWaitForWindowActive(&window);
}

// A left-button press inside the button, dragged off it and released outside: a press that ends
// without a click. False when the button did not go down at the press or up at the drag.
inline bool pressAndDragOff(QAbstractButton *button)
{
    const QPoint outside(-20, -20);
    QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    if (!button->isDown())
        return false;
    // The pressed button has the mouse grab, so the drag reaches it with the button held.
    QMouseEvent drag(QEvent::MouseMove,
                     outside,
                     button->mapToGlobal(outside),
                     Qt::NoButton,
                     Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(button, &drag);
    if (button->isDown())
        return false;
    QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, outside);
    return true;
}

// The rows of a dialog's unfinished-press test: its Apply and Cancel buttons, each pressed and
// dragged off, or pressed and left when the focus is taken away. Columns "button" and "dragOff".
inline void addUnfinishedPressRows(const char *applyButton, const char *cancelButton)
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("dragOff");

    QTest::newRow("Apply pressed and dragged off") << QString::fromLatin1(applyButton) << true;
    QTest::newRow("Apply pressed, focus taken away") << QString::fromLatin1(applyButton) << false;
    QTest::newRow("Cancel pressed and dragged off") << QString::fromLatin1(cancelButton) << true;
    QTest::newRow("Cancel pressed, focus taken away") << QString::fromLatin1(cancelButton)
                                                      << false;
}

// The rows of a dialog's button test: Cancel ("closeBtn") and Apply ("applyBtn") with their
// icons. Columns "object" and "iconPath".
inline void addCancelApplyButtonRows()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("iconPath");

    QTest::newRow("cancel") << QStringLiteral("closeBtn")
                            << QStringLiteral(":/iconsPng/resources/icons/x.png");
    QTest::newRow("apply") << QStringLiteral("applyBtn")
                           << QStringLiteral(":/iconsPng/resources/icons/check.png");
}

} // namespace UiTest
