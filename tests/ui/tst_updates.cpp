/*
 * Runs the update check against small shell scripts that play the maintenance tool, then compares
 * the message boxes, the quit requests and the file an updater start leaves behind. Before a test,
 * init() points the check's seams at a fresh temporary folder and installs a box handler that
 * records each request and answers at once, so no real box holds up the run. The rows of
 * check_data() give the script, the user's answer and the boxes expected in order; check() plays
 * them. Two further tests set seams of their own, for the default folder and for the window's
 * action. cleanup() puts seams and handler back, because both live outside the test object.
 */
#include "ui/updates.h"
#include "uitestsupport.h"

#include "../app/standintool.h"
#include "app/maintenancetool.h"
#include "app/updatecheckprotocol.h"
#include "buildinfo.h"
#include "ui/messageboxes.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <QWidget>
#include <QtTest>

#include <memory>

namespace {

// One message box the check is expected to show; "%1" in the text stands for the tool's path.
struct ExpectedBox
{
    MessageBoxes::Kind kind = MessageBoxes::Kind::Information;
    QString text;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    Qt::TextFormat textFormat = Qt::AutoText;
};

// Missing writes no file at all. NotExecutable writes the script without the right to run it, so
// the lookup and the start of the tool can be tested apart.
enum class Tool { Missing, Executable, NotExecutable };

// One case of check(). The defaults describe a tool that runs, a user who answers No and an
// updater that must not start, so a row sets just what differs.
struct CheckRow
{
    Tool tool = Tool::Executable;
    QByteArray body;
    // Given to a box that offers Yes. A box without that button gets Ok, whatever stands here.
    QMessageBox::StandardButton answer = QMessageBox::No;
    // In the order in which they must appear. Their number is compared as well, so a box too many
    // fails the row.
    QList<ExpectedBox> boxes;
    bool updaterStarts = false; // and the application is asked to quit
};

// These texts are compared character for character, so a change to the program's wording has to be
// made here too.
const QString missingText = QStringLiteral(
        "Cannot start maintancetool , please reinstall the application with ONLINE or OFFLINE "
        "installer and if the issue persists contact the support.");
const QString questionText = QStringLiteral(
        "There are updates, would you like to upgrade (the application will be closed)?");
const QString noUpdatesText = QStringLiteral("No updates available.");
// The updater message as the user reads it, the link being its text.
const QString updaterFailedPlain = QStringLiteral(
        "The maintancetool is installed properly but an error occurs, check if you have access "
        "permission and if Quorvix repository is reachable (i.e. firewall or proxy is blocking "
        "it) and try again later; if the issue persists contact the support.");

// Leaves "%1" open. The rows are built before init() makes the folder, so the tool's path is not
// known yet; check() fills it in.
QString callError(const QString &processErrorText)
{
    return QStringLiteral("Error calling maintenancetool %1. ") + processErrorText;
}

ExpectedBox critical(const QString &text)
{
    return {MessageBoxes::Kind::Critical,
            text,
            QMessageBox::Ok,
            QMessageBox::NoButton,
            Qt::AutoText};
}

ExpectedBox information(const QString &text)
{
    return {MessageBoxes::Kind::Information,
            text,
            QMessageBox::Ok,
            QMessageBox::NoButton,
            Qt::AutoText};
}

ExpectedBox updateQuestion()
{
    // With No as the default button, a quick press of Enter leaves the application open. check()
    // compares the default button too.
    return {MessageBoxes::Kind::Information,
            questionText,
            QMessageBox::Yes | QMessageBox::No,
            QMessageBox::No,
            Qt::AutoText};
}

// The link makes this the one expected box in Qt::RichText. The address is filled in here already,
// so check() has no tool path to add.
ExpectedBox updaterFailed()
{
    const QString link = QStringLiteral("<a href=\"%1\">Quorvix repository</a>")
                                 .arg(QStringLiteral(LUMETRA_TEST_REPOSITORY_URL));
    const QString text = QStringLiteral("The maintancetool is installed properly but an error "
                                        "occurs, check if you have access permission and if ") +
                         link +
                         QStringLiteral(" is reachable (i.e. firewall or proxy is blocking it) and "
                                        "try again later; if the issue persists contact the "
                                        "support.");
    return {MessageBoxes::Kind::Critical,
            text,
            QMessageBox::Ok,
            QMessageBox::NoButton,
            Qt::RichText};
}

} // namespace

// Lets a whole CheckRow travel in one data column of QTest. The macro has to stand outside the
// namespace of the type it declares.
Q_DECLARE_METATYPE(CheckRow)

// The update check against stand-in maintenance tools: what it asks and says, whether it starts
// the updater and quits, and the window's action that starts it.
class tst_Updates : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void check_data();
    void check();
    void updaterMessageNamesTheRepository();
    void toolBesideTheExecutableByDefault();
    void windowActionChecksInTheBackground();

private:
    // Answers the boxes as the row says and keeps them.
    void installAnswers(QMessageBox::StandardButton answer);

    // Held by pointer so that init() can make a new folder for each test or row and cleanup() can
    // drop it at a chosen moment.
    std::unique_ptr<QTemporaryDir> m_root;
    QString m_folder;
    QList<MessageBoxes::Request> m_boxes;
    // Counted by the quit seam; a real quit would end the test program's event loop.
    int m_quits = 0;
};

void tst_Updates::initTestCase()
{
    qRegisterMetaType<CheckRow>();
}

// QTest calls this before each row of a data-driven test too, so no row sees the files, boxes or
// quit count of the one before.
void tst_Updates::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    m_folder = m_root->filePath(QStringLiteral("app"));
    QVERIFY(QDir().mkpath(m_folder));
    m_boxes.clear();
    m_quits = 0;
    Updates::TestSeams seams;
    seams.toolFolder = m_folder;
    // Keeps the row with the hanging tool short. It binds the other rows as well: a script that
    // takes longer than half a second ends as a time-out.
    seams.checkTimeoutMs = 500;
    seams.quit = [this] { ++m_quits; };
    Updates::setTestSeams(seams);
    installAnswers(QMessageBox::No);
}

void tst_Updates::cleanup()
{
    // The seams and the handler hold lambdas that use this object, so neither may stay in place
    // after the test.
    Updates::setTestSeams({});
    MessageBoxes::setHandler(nullptr);
    // A failed test leaves its folder on disk, with the script and whatever it wrote, so that the
    // case can be looked into.
    if (QTest::currentTestFailed())
        m_root->setAutoRemove(false);
    m_root.reset();
}

void tst_Updates::installAnswers(QMessageBox::StandardButton answer)
{
    // Replaces the handler that init() set. The Yes button marks the update question, which gets
    // the chosen answer; other boxes are closed with Ok.
    MessageBoxes::setHandler([this, answer](const MessageBoxes::Request &request) {
        m_boxes.append(request);
        return request.buttons.testFlag(QMessageBox::Yes) ? answer : QMessageBox::Ok;
    });
}

void tst_Updates::check_data()
{
    QTest::addColumn<CheckRow>("row");

    // The same script is called twice, first with --checkupdates and then with --updater. The
    // condition keeps the second call from printing the update list again.
    const QByteArray printsUpdates =
            "if [ \"$1\" = --checkupdates ]; then\n" + StandInTool::printsUpdates() + "fi\n";

    CheckRow row;
    row.tool = Tool::Missing;
    row.boxes = {critical(missingText)};
    QTest::newRow("no tool beside the executable") << row;

    // Starting from a new CheckRow keeps the settings of the previous row from leaking into this
    // one.
    row = CheckRow();
    row.tool = Tool::NotExecutable;
    row.body = printsUpdates;
    row.boxes = {critical(callError(
            QStringLiteral("The process failed to start. Either the invoked program is missing, "
                           "or you may have insufficient permissions to invoke the program.")))};
    QTest::newRow("tool that fails to start") << row;

    row = CheckRow();
    row.body = StandInTool::hangs();
    row.boxes = {critical(callError(QStringLiteral("Timeout.")))};
    QTest::newRow("tool that hangs: time-out") << row;

    row = CheckRow();
    // The marker is printed before the script kills itself ("$$" is its own process number), so
    // the row shows that a crash outweighs output that would otherwise mean updates.
    row.body = "printf '<updates>'\nkill -SEGV $$";
    row.boxes = {critical(callError(
            QStringLiteral("The process crashed some time after starting successfully.")))};
    QTest::newRow("tool that crashes, even after the marker") << row;

    row = CheckRow();
    row.body = "echo 'There are currently no updates available.'";
    row.boxes = {information(noUpdatesText)};
    QTest::newRow("no updates") << row;

    row = CheckRow();
    // The error text goes to standard error and the exit status is 1, yet no error box is
    // expected: without the marker the answer is "no updates".
    row.body = "echo 'Error: cannot reach the repository' >&2\nexit 1";
    row.boxes = {information(noUpdatesText)};
    QTest::newRow("tool fails with an exit status, no marker: no updates") << row;

    row = CheckRow();
    row.body = "printf '<UPDATES>\\n'";
    row.boxes = {information(noUpdatesText)};
    QTest::newRow("marker in another case: no updates") << row;

    row = CheckRow();
    // printf turns \000 into a NUL byte, so the output is "x", NUL, then the marker, which must
    // not count. Yes is the prepared answer, so a question asked here by mistake would also cause
    // a quit.
    row.body = "printf 'x\\000<updates>\\n'";
    row.answer = QMessageBox::Yes;
    row.boxes = {information(noUpdatesText)};
    QTest::newRow("NUL before the marker: no updates") << row;

    row = CheckRow();
    row.body = StandInTool::recordsUpdater() + printsUpdates;
    row.answer = QMessageBox::No;
    row.boxes = {updateQuestion()};
    QTest::newRow("updates, answered No") << row;

    row = CheckRow();
    row.body = StandInTool::recordsUpdater() + printsUpdates;
    row.answer = QMessageBox::Yes;
    row.boxes = {updateQuestion()};
    row.updaterStarts = true;
    QTest::newRow("updates, answered Yes: updater and quit") << row;

    row = CheckRow();
    // The marker decides and not the exit status: with status 2 the question is still asked and
    // the updater still started.
    row.body = StandInTool::recordsUpdater() + printsUpdates + "exit 2";
    row.answer = QMessageBox::Yes;
    row.boxes = {updateQuestion()};
    row.updaterStarts = true;
    QTest::newRow("updates with a failing exit status, answered Yes") << row;

    // The check takes the tool's right to run, so the updater cannot start.
    row = CheckRow();
    // "$0" is the script's own path. The start of the updater comes after the question, when the
    // right to run is gone, so a second box follows, with neither a quit nor a mark.
    row.body = StandInTool::recordsUpdater() + "chmod a-x \"$0\"\n" + printsUpdates;
    row.answer = QMessageBox::Yes;
    row.boxes = {updateQuestion(), updaterFailed()};
    QTest::newRow("updates, answered Yes, updater fails to start") << row;
}

void tst_Updates::check()
{
    QFETCH(CheckRow, row);
    installAnswers(row.answer);
    if (row.tool != Tool::Missing)
        QVERIFY(StandInTool::write(m_folder, row.body, row.tool == Tool::Executable));
    // Asked after the script is written, as the lookup goes by what lies in the folder.
    const QString toolPath = MaintenanceTool::findTool(m_folder);

    QWidget parent;
    // The QPointer turns null when the object is deleted, which is how the wait below notices the
    // end of the check.
    QPointer<Updates> updates = new Updates(&parent);
    QCOMPARE(updates->tool(), toolPath);
    updates->checkUpdates();
    // The object goes once the check is over.
    QTRY_VERIFY_WITH_TIMEOUT(updates.isNull(), 20000);

    // Must come before the loop, which reads m_boxes at the expected positions and would run past
    // its end if a box were missing. A failed QCOMPARE leaves the function here.
    QCOMPARE(m_boxes.size(), row.boxes.size());
    for (int i = 0; i < row.boxes.size(); ++i) {
        const MessageBoxes::Request &box = m_boxes.at(i);
        const ExpectedBox &expected = row.boxes.at(i);
        QCOMPARE(box.parent, &parent);
        QCOMPARE(box.title, QStringLiteral("Updates"));
        QCOMPARE(int(box.kind), int(expected.kind));
        // arg() is called just where there is a placeholder, since on a text without one it prints
        // a warning about a missing argument.
        QCOMPARE(box.text,
                 expected.text.contains(QLatin1String("%1")) ? expected.text.arg(toolPath)
                                                             : expected.text);
        QCOMPARE(box.buttons, expected.buttons);
        QCOMPARE(box.defaultButton, expected.defaultButton);
        QCOMPARE(box.textFormat, expected.textFormat);
    }

    const QString mark = QDir(m_folder).filePath(QLatin1String(StandInTool::updaterMarkFile));
    if (row.updaterStarts) {
        QCOMPARE(m_quits, 1);
        // The updater is a process of its own, so its mark may appear some time after the quit
        // request.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(mark), 10000);
        QFile file(mark);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("--updater\n"));
    } else {
        QCOMPARE(m_quits, 0);
        QVERIFY(!QFileInfo::exists(mark));
    }
    // A hanging tool is ended with its check.
    QFile pidFile(QDir(m_folder).filePath(QLatin1String(StandInTool::pidFile)));
    // Where no such file was written, the step is skipped. On Linux /proc has an entry for a
    // process until it has ended and its parent has collected it, so a missing entry proves both.
    if (pidFile.open(QIODevice::ReadOnly))
        QVERIFY(!QFileInfo::exists(QStringLiteral("/proc/") + pidFile.readAll().trimmed()));
}

void tst_Updates::updaterMessageNamesTheRepository()
{
    const ExpectedBox box = updaterFailed();
    // The expected text takes its address from the test's macro. This ties that address to the one
    // compiled into the program, on which the other comparisons rest.
    QCOMPARE(QString::fromLatin1(Build::repositoryUrl),
             QStringLiteral(LUMETRA_TEST_REPOSITORY_URL));
    // Shown, the rich text reads as the plain sentence, its link to the repository.
    QCOMPARE(QTextDocumentFragment::fromHtml(box.text).toPlainText(), updaterFailedPlain);
    const QRegularExpressionMatch href =
            QRegularExpression(QStringLiteral("href=\"([^\"]*)\"")).match(box.text);
    QVERIFY(href.hasMatch());
    QCOMPARE(href.captured(1), QString::fromLatin1(Build::repositoryUrl));
}

void tst_Updates::toolBesideTheExecutableByDefault()
{
    // No tool folder is set here, in place of the one from init(), so the lookup falls back to the
    // folder of the running program, which is this test.
    Updates::TestSeams seams;
    seams.quit = [this] { ++m_quits; };
    Updates::setTestSeams(seams);

    const QString folder = QCoreApplication::applicationDirPath();
    const QString toolPath = QDir(folder).filePath(QLatin1String(UpdateCheck::toolFileName));
    // A tool left there by an aborted run would spoil the first half, which expects an empty path.
    QFile::remove(toolPath);
    QWidget parent;
    {
        const Updates updates(&parent);
        QCOMPARE(updates.tool(), QString());
    }
    QVERIFY(StandInTool::write(folder, "echo 'no updates'"));
    // Taken while the file exists, because canonicalFilePath() returns an empty string for a
    // missing file.
    const QString expected = QFileInfo(toolPath).canonicalFilePath();
    const QString found = Updates(&parent).tool();
    // Removed before the comparisons: a failing one returns at once and would leave the script
    // beside the test program.
    QVERIFY(QFile::remove(toolPath));
    QVERIFY(!expected.isEmpty());
    QCOMPARE(found, expected);
}

void tst_Updates::windowActionChecksInTheBackground()
{
    UiTest::TemporaryHome home;
    QVERIFY(home.isValid());
    QVERIFY(StandInTool::write(m_folder, StandInTool::hangs()));
    const QString toolPath = MaintenanceTool::findTool(m_folder);
    Updates::TestSeams seams;
    seams.toolFolder = m_folder;
    // Long enough for both triggers and the comparisons after them to run while the tools still
    // hang, and well within the wait further down.
    seams.checkTimeoutMs = 1000;
    seams.quit = [this] { ++m_quits; };
    Updates::setTestSeams(seams);

    const std::unique_ptr<MainWindow> window = UiTest::offlineWindow();
    auto *action = window->findChild<QAction *>(QStringLiteral("actionCheck_for_updates"));
    QVERIFY(action);
    // Each use starts a check of its own, and none holds the window up.
    action->trigger();
    action->trigger();
    // Both checks are still alive as children of the window and no box has come, so trigger()
    // returned before either had timed out.
    QCOMPARE(window->findChildren<Updates *>().size(), 2);
    QVERIFY(m_boxes.isEmpty());

    QTRY_VERIFY_WITH_TIMEOUT(window->findChildren<Updates *>().isEmpty(), 20000);
    // One time-out box for each check, so neither took over or cancelled the other.
    QCOMPARE(m_boxes.size(), 2);
    for (const MessageBoxes::Request &box : qAsConst(m_boxes)) {
        QCOMPARE(box.parent, window.get());
        QCOMPARE(box.kind, MessageBoxes::Kind::Critical);
        QCOMPARE(box.title, QStringLiteral("Updates"));
        QCOMPARE(box.text, callError(QStringLiteral("Timeout.")).arg(toolPath));
    }
    QCOMPARE(m_quits, 0);
}

QTEST_MAIN(tst_Updates)
#include "tst_updates.moc"
