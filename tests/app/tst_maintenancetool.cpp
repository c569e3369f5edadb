#include "app/checkupdatesthread.h"
#include "app/maintenancetool.h"
#include "app/updatecheckprotocol.h"
#include "standintool.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The update check's core: finding the maintenance tool, the texts of its process errors, the
// rule for its answer, and the check thread against stand-in tools.
class tst_MaintenanceTool : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void processErrorText_data();
    void processErrorText();
    void reportsUpdates_data();
    void reportsUpdates();
    void findTool_data();
    void findTool();

    void checkResult_data();
    void checkResult();
    void checkTimesOut();
    void destroyedWhileRunning();
    void boundIsThirtySeconds();

private:
    struct Result
    {
        // Counts the signals, so that a missing report and a doubled one both fail a comparison
        // with 1.
        int reports = 0;
        // No QProcess error has the value -1, so an unset result cannot pass for FailedToStart,
        // which is 0.
        int error = -1;
        QByteArray data;
    };
    // Runs a check of the tool and waits for the thread to end; the result as reported.
    static Result runCheck(const QString &toolPath, int timeoutMs);
    static qint64 toolPid(const QString &folder);
    static bool processExists(qint64 pid);

    QTemporaryDir m_root;
    QString m_folder; // a folder of the running test function's own
};

void tst_MaintenanceTool::initTestCase()
{
    QVERIFY(m_root.isValid());
}

// Runs before each table row too. The counter gives the folders 1, 2, 3 and so on, so a row cannot
// find the tool or the pid file of the row before.
void tst_MaintenanceTool::init()
{
    static int count = 0;
    m_folder = m_root.filePath(QString::number(++count));
    QVERIFY(QDir().mkpath(m_folder));
}

tst_MaintenanceTool::Result tst_MaintenanceTool::runCheck(const QString &toolPath, int timeoutMs)
{
    // Declared before the thread and so destroyed after it: the lambda writes through a reference
    // to it from the check thread.
    Result result;
    CheckUpdatesThread thread(nullptr, toolPath, {QLatin1String(UpdateCheck::checkArgument)});
    thread.setTimeout(timeoutMs);
    // Direct: the values are written on the check thread and read once wait() has returned.
    connect(
            &thread,
            &CheckUpdatesThread::signalResultReady,
            &thread,
            [&result](int error, const QByteArray &data) {
                // A queued call would wait for the event loop of the test's thread, which stands
                // still in wait(), and the result would stay unset.
                ++result.reports;
                result.error = error;
                result.data = data;
            },
            Qt::DirectConnection);
    thread.start();
    // The 20 s on top of the tool's own bound leave room for a slow machine; a bound of 500 ms
    // gives 20.5 s. qFail is called directly because QFAIL returns without a value, which this
    // function cannot do. It records the failure and the code goes on.
    if (!thread.wait(timeoutMs + 20000))
        QTest::qFail("the check thread did not end", __FILE__, __LINE__);
    return result;
}

qint64 tst_MaintenanceTool::toolPid(const QString &folder)
{
    QFile file(QDir(folder).filePath(QLatin1String(StandInTool::pidFile)));
    // No file yet reads as 0, as does a file without a number in it, so destroyedWhileRunning can
    // poll until the value is above 0.
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readAll().trimmed().toLongLong();
}

bool tst_MaintenanceTool::processExists(qint64 pid)
{
    // A process that has ended but has not been waited for still has its /proc entry, so false
    // means that it was also reaped.
    return QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid));
}

void tst_MaintenanceTool::processErrorText_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("text");

    QTest::newRow("failed to start")
            << int(QProcess::FailedToStart)
            << "The process failed to start. Either the invoked program is missing, or you may "
               "have insufficient permissions to invoke the program.";
    QTest::newRow("crashed") << int(QProcess::Crashed)
                             << "The process crashed some time after starting successfully.";
    QTest::newRow("timed out") << int(QProcess::Timedout) << "Timeout.";
    QTest::newRow("read error")
            << int(QProcess::ReadError)
            << "An error occurred when attempting to read from the process. For example, the "
               "process may not be running.";
    QTest::newRow("write error")
            << int(QProcess::WriteError)
            << "An error occurred when attempting to write to the process. For example, the "
               "process may not be running, or it may have closed its input channel.";
    // UnknownError is what QProcess holds while nothing has gone wrong, hence the empty text.
    QTest::newRow("no error: no text") << int(QProcess::UnknownError) << "";
    // The enum ends at 5, so 6 is the first code above it; the code itself must show in the text.
    QTest::newRow("code 6") << 6 << "Unknown error, code error 6";
    QTest::newRow("negative code") << -1 << "Unknown error, code error -1";
    QTest::newRow("large code") << 1234 << "Unknown error, code error 1234";
}

void tst_MaintenanceTool::processErrorText()
{
    QFETCH(int, error);
    QFETCH(QString, text);
    QCOMPARE(MaintenanceTool::processErrorText(error), text);
}

// Together the rows fix the rule: the exact bytes <updates> must stand before the first NUL,
// wherever they are and whatever surrounds them.
void tst_MaintenanceTool::reportsUpdates_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<bool>("updates");

    QTest::newRow("an updates document") << StandInTool::updatesDocument() << true;
    QTest::newRow("the marker alone") << QByteArray("<updates>") << true;
    // The empty element comes first and does not match, so the search has to go on to the marker
    // behind it.
    QTest::newRow("the marker after other text")
            << QByteArray("Checking...\r\n<?xml version=\"1.0\"?><updates/><updates>") << true;
    QTest::newRow("bytes above ASCII before the marker")
            << QByteArray("\xff\xfe <updates>") << true;
    // The length is given because the constructor would otherwise stop at the NUL: 9 bytes of
    // marker, 1 NUL and 4 of tail make 14.
    QTest::newRow("NUL after the marker") << QByteArray("<updates>\0tail", 14) << true;
    QTest::newRow("no output") << QByteArray() << false;
    QTest::newRow("no update") << QByteArray("There are currently no updates available.\n")
                               << false;
    QTest::newRow("empty element") << QByteArray("<updates/>") << false;
    QTest::newRow("marker in upper case") << QByteArray("<UPDATES>") << false;
    QTest::newRow("NUL before the marker") << QByteArray("x\0<updates>", 11) << false;
    QTest::newRow("NUL first") << QByteArray("\0<updates>", 10) << false;
    // Here the NUL splits the marker: 4 bytes, the NUL and 5 bytes make 10. Dropping NULs before
    // the search would wrongly turn this row true.
    QTest::newRow("marker cut by a NUL") << QByteArray("<upd\0ates>", 10) << false;
}

void tst_MaintenanceTool::reportsUpdates()
{
    QFETCH(QByteArray, output);
    QFETCH(bool, updates);
    QCOMPARE(MaintenanceTool::reportsUpdates(output), updates);
}

void tst_MaintenanceTool::findTool_data()
{
    QTest::addColumn<QString>("present"); // "tool", "link" or ""
    QTest::addColumn<bool>("found");

    QTest::newRow("tool in the folder") << "tool" << true;
    QTest::newRow("link to a tool elsewhere: its target") << "link" << true;
    QTest::newRow("no tool") << "" << false;
    QTest::newRow("link to nothing") << "dangling" << false;
}

void tst_MaintenanceTool::findTool()
{
    QFETCH(QString, present);
    QFETCH(bool, found);

    // This folder is not created here. In the dangling row it stays missing, so the link made
    // there points to nothing.
    const QString elsewhere = QDir(m_folder).filePath(QStringLiteral("elsewhere"));
    const QString folder = QDir(m_folder).filePath(QStringLiteral("app"));
    QVERIFY(QDir().mkpath(folder));
    const QString toolPath = QDir(folder).filePath(QLatin1String(UpdateCheck::toolFileName));
    const QString target = QDir(elsewhere).filePath(QLatin1String(UpdateCheck::toolFileName));
    // Stays empty for the rows without a usable tool, where findTool must return an empty path.
    QString expected;
    if (present == QLatin1String("tool")) {
        QVERIFY(StandInTool::write(folder, "exit 0"));
        // The canonical path has every symbolic link resolved, those in the temporary folder's own
        // path included, so the comparison also holds where that folder is reached through a link.
        expected = QFileInfo(toolPath).canonicalFilePath();
    } else if (present == QLatin1String("link")) {
        QVERIFY(StandInTool::write(elsewhere, "exit 0"));
        QVERIFY(QFile::link(target, toolPath));
        expected = QFileInfo(target).canonicalFilePath();
    } else if (present == QLatin1String("dangling")) {
        QVERIFY(QFile::link(target, toolPath));
    }

    const QString path = MaintenanceTool::findTool(folder);
    QCOMPARE(!path.isEmpty(), found);
    QCOMPARE(path, expected);
    QCOMPARE(MaintenanceTool::findTool(folder + QStringLiteral("/missing")), QString());
}

// UnknownError in the error column means that the run had no process error; the exit status of the
// tool does not count as one.
void tst_MaintenanceTool::checkResult_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("executable");
    QTest::addColumn<int>("error");
    QTest::addColumn<QByteArray>("data");

    QTest::newRow("answer with updates")
            << StandInTool::printsUpdates() << true << int(QProcess::UnknownError)
            << StandInTool::updatesDocument();
    // The script prints the number of its arguments and then the arguments, which shows that the
    // tool gets exactly one.
    QTest::newRow("the check's argument")
            << QByteArray("echo \"$#:$*\"") << true << int(QProcess::UnknownError)
            << QByteArray("1:--checkupdates\n");
    QTest::newRow("exit status 3: not an error")
            << QByteArray("echo 'no updates'\nexit 3") << true << int(QProcess::UnknownError)
            << QByteArray("no updates\n");
    QTest::newRow("no output") << QByteArray("exit 0") << true << int(QProcess::UnknownError)
                               << QByteArray();
    // The doubled backslash leaves the octal escape to the shell's printf, which writes the NUL.
    // The answer is 1 + 1 + 9 + 1 = 12 bytes, and the reading must not stop at the first NUL.
    QTest::newRow("output with NUL bytes, kept whole")
            << QByteArray("printf 'a\\000<updates>\\000'") << true << int(QProcess::UnknownError)
            << QByteArray("a\0<updates>\0", 12);
    QTest::newRow("standard error is not the answer")
            << QByteArray("echo '<updates>' >&2\necho out") << true << int(QProcess::UnknownError)
            << QByteArray("out\n");
    // The shell sends the signal to itself after the echo, so the output from before the crash
    // must still be reported along with the error.
    QTest::newRow("crashes after some output") << QByteArray("echo partial\nkill -SEGV $$") << true
                                               << int(QProcess::Crashed) << QByteArray("partial\n");
    QTest::newRow("not executable: fails to start")
            << QByteArray("echo never") << false << int(QProcess::FailedToStart) << QByteArray();
}

void tst_MaintenanceTool::checkResult()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, executable);
    QFETCH(int, error);
    QFETCH(QByteArray, data);

    QVERIFY(StandInTool::write(m_folder, body, executable));
    const Result result = runCheck(MaintenanceTool::findTool(m_folder), 20000);
    QCOMPARE(result.reports, 1);
    QCOMPARE(result.error, error);
    QCOMPARE(result.data, data);
}

void tst_MaintenanceTool::checkTimesOut()
{
    QVERIFY(StandInTool::write(m_folder, "echo waiting\n" + StandInTool::hangs()));
    // The 500 ms must be enough for the script to start and print its line, since that line is
    // expected in the result even though the check is cut off.
    const Result result = runCheck(MaintenanceTool::findTool(m_folder), 500);
    QCOMPARE(result.reports, 1);
    QCOMPARE(result.error, int(QProcess::Timedout));
    QCOMPARE(result.data, QByteArray("waiting\n"));
    // The tool is not left behind.
    const qint64 pid = toolPid(m_folder);
    // Checked first, because /proc has no entry for pid 0 and the next check would pass without a
    // pid having been read.
    QVERIFY(pid > 0);
    QVERIFY(!processExists(pid));
}

void tst_MaintenanceTool::destroyedWhileRunning()
{
    QVERIFY(StandInTool::write(m_folder, StandInTool::hangs()));
    int reports = 0;
    auto thread = std::make_unique<CheckUpdatesThread>(
            nullptr,
            MaintenanceTool::findTool(m_folder),
            QStringList{QLatin1String(UpdateCheck::checkArgument)});
    // No setTimeout here: the long default has to be in force for the clock below to prove
    // anything.
    QCOMPARE(thread->timeout(), UpdateCheck::checkTimeoutMs);
    connect(
            thread.get(),
            &CheckUpdatesThread::signalResultReady,
            this,
            [&reports] { ++reports; },
            Qt::DirectConnection);
    thread->start();
    // Destroying the thread before the tool runs would not test the ending of a running tool, so
    // the test waits for its pid.
    QTRY_VERIFY_WITH_TIMEOUT(toolPid(m_folder) > 0, 10000);
    const qint64 pid = toolPid(m_folder);

    // Ends the tool and the thread without waiting for the 30 s bound, and reports nothing.
    QElapsedTimer clock;
    clock.start();
    thread.reset();
    // Half of the bound is 15 s: far more than killing a process takes, and clearly less than
    // waiting for the time out.
    QVERIFY2(clock.elapsed() < UpdateCheck::checkTimeoutMs / 2,
             qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(reports, 0);
    QVERIFY(!processExists(pid));
}

void tst_MaintenanceTool::boundIsThirtySeconds()
{
    QCOMPARE(UpdateCheck::checkTimeoutMs, 30000);
    // The thread is never started, so the path need not lead to a tool.
    const CheckUpdatesThread thread(nullptr, QStringLiteral("tool"), {});
    QCOMPARE(thread.timeout(), 30000);
}

QTEST_GUILESS_MAIN(tst_MaintenanceTool)
#include "tst_maintenancetool.moc"
