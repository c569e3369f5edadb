/*
 * Runs one update check from start to end: the constructor looks up the tool's path,
 * checkUpdates() hands it to a worker thread, and the thread's result signal brings control back
 * to onCheckResult(). A result without a process error goes on to showUpdateResult(), which may
 * launch the updater and quit. The object must be on the heap, because each way the check ends
 * calls deleteLater().
 */
#include "updates.h"

#include "app/checkupdatesthread.h"
#include "app/maintenancetool.h"
#include "app/updatecheckprotocol.h"
#include "buildinfo.h"
#include "messageboxes.h"

#include <QCoreApplication>
#include <QProcess>
#include <QWidget>

#include <utility>

namespace {

Updates::TestSeams &testSeams()
{
    static Updates::TestSeams seams;
    return seams;
}

QString toolFolder()
{
    const QString &folder = testSeams().toolFolder;
    return folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder;
}

void quitApplication()
{
    if (const std::function<void()> &quit = testSeams().quit)
        quit();
    else
        QCoreApplication::quit();
}

} // namespace

// The path is looked up once, here, so a test's folder must be set before construction; the time
// limit and the quit function are read later, when they are needed.
Updates::Updates(QWidget *parent)
    : QObject(parent)
    , parentWidget(parent)
    , toolPath(MaintenanceTool::findTool(toolFolder()))
{}

void Updates::setTestSeams(TestSeams seams)
{
    testSeams() = std::move(seams);
}

void Updates::checkUpdates()
{
    // No thread starts on this path, so onCheckResult() will not run and the deletion has to be
    // scheduled here.
    if (toolPath.isEmpty()) {
        MessageBoxes::critical(parentWidget,
                               tr("Updates"),
                               tr("Cannot start maintancetool %1, please reinstall the application "
                                  "with ONLINE or OFFLINE installer and if the issue persists "
                                  "contact the support.")
                                       .arg(toolPath));
        deleteLater();
        return;
    }
    auto *thread =
            new CheckUpdatesThread(this, toolPath, {QLatin1String(UpdateCheck::checkArgument)});
    if (testSeams().checkTimeoutMs > 0)
        thread->setTimeout(testSeams().checkTimeoutMs);
    // Connected before start(), so that even an immediate result reaches the slot.
    connect(thread, &CheckUpdatesThread::signalResultReady, this, &Updates::onCheckResult);
    thread->start();
}

void Updates::onCheckResult(int error, QByteArray data)
{
    // UnknownError is what QProcess reports when no specific error has occurred, so here it stands
    // for success.
    if (error == QProcess::UnknownError) {
        showUpdateResult(data);
    } else {
        MessageBoxes::critical(parentWidget,
                               tr("Updates"),
                               tr("Error calling maintenancetool %1. %2")
                                       .arg(toolPath, MaintenanceTool::processErrorText(error)));
    }
    deleteLater();
}

void Updates::showUpdateResult(const QByteArray &data)
{
    if (!MaintenanceTool::reportsUpdates(data)) {
        MessageBoxes::information(parentWidget, tr("Updates"), tr("No updates available."));
        return;
    }
    const QMessageBox::StandardButton answer = MessageBoxes::informationYesNo(
            parentWidget,
            tr("Updates"),
            tr("There are updates, would you like to upgrade (the application will be closed)?"));
    if (answer != QMessageBox::Yes)
        return;
    // A detached process outlives this one, so the updater keeps running after the quit. If it
    // cannot be started, the application stays open and the box below is shown.
    if (QProcess::startDetached(toolPath, {QLatin1String(UpdateCheck::updaterArgument)})) {
        quitApplication();
        return;
    }
    // Both parts are escaped because the box renders its text as HTML.
    const QString link = QStringLiteral("<a href=\"%1\">%2</a>")
                                 .arg(QString::fromLatin1(Build::repositoryUrl).toHtmlEscaped(),
                                      tr("Quorvix repository").toHtmlEscaped());
    MessageBoxes::criticalRichText(
            parentWidget,
            tr("Updates"),
            tr("The maintancetool is installed properly but an error occurs, check if you have "
               "access permission and if %1 is reachable (i.e. firewall or proxy is blocking it) "
               "and try again later; if the issue persists contact the support.")
                    .arg(link));
}
