#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

QT_BEGIN_NAMESPACE
class QWidget;
QT_END_NAMESPACE

// One check for a newer version of the application: asks the installer's maintenance tool on a
// thread, shows the outcome and, when the user wants the update, starts the tool's updater and
// quits. The object deletes itself once the check is over.
class Updates : public QObject
{
    Q_OBJECT

public:
    // The parent is also the parent of every message box.
    explicit Updates(QWidget *parent);

    // Starts the check, or reports that the tool is missing.
    void checkUpdates();

    // The canonical path of the tool; empty when it is missing.
    const QString &tool() const { return toolPath; }

    // What tests change, for the whole process: the folder the tool is looked for in (empty: the
    // executable's folder), the bound of the check in milliseconds (0: the real 30 seconds) and
    // what quits the application (empty: QCoreApplication::quit). Not for the application itself.
    struct TestSeams
    {
        QString toolFolder;
        int checkTimeoutMs = 0;
        std::function<void()> quit;
    };
    static void setTestSeams(TestSeams seams);

public slots:
    void onCheckResult(int error, QByteArray data);

private:
    void showUpdateResult(const QByteArray &data);

    QWidget *parentWidget = nullptr;
    QString toolPath;
};
