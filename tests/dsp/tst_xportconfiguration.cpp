/*
 * Runs the bridge's setBaudrate against a scripted peer and checks its result, error text,
 * progress signals and the exact bytes it sent. A MenuScript describes one behaviour of the
 * module, and setupMenu turns it into a handler that advances a small state machine with each line
 * received. The data functions pair scripts with expected outcomes; the test functions shorten the
 * timings, start the peer, make the blocking call and compare. The bytes sent are the main
 * evidence, since the fake takes whatever rate it is given.
 */
#include "dsp/xportconfiguration.h"
#include "dsp/xportprotocol.h"
#include "fakepeer.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// The bridge's baud-rate dialogue against a fake setup menu on a loopback address of its own.
class tst_XPortConfiguration : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds the rows of a test by the suffix _data on its name, so the two slots must be
    // renamed together.
    void dialogue_data();
    void dialogue();
    void setupPortClosed();
    void tricklingPortEndsWithTheDialogueBound_data();
    void tricklingPortEndsWithTheDialogueBound();
    void dialogueBoundIsAboutAMinute();
};

namespace {

// How the fake module behaves.
struct MenuScript
{
    // Sent on connect, one write per entry. The empty default leaves the connection open but
    // silent, which makes a plain MenuScript a module that shows no prompt.
    QList<QByteArray> bannerBursts;
    int burstGapMs = 0;
    bool closeOnConnect = false;
    bool headingBeforeBaudrate = false; // "1" shows a heading; the rate question after an Enter
    bool neverBaudrate = false;         // "1" and every Enter after it show no rate question
    bool closeOnChannelChoice = false;
    // Counts entries of channelQuestions after the rate question at index 0. With five entries
    // there, 4 is the largest usable value; beyond it at() would go out of range.
    int furtherQuestions = 3;
    int trickleMs = 0;             // above 0: one byte this often in place of the banner, or
    bool trickleAfterRate = false; // of the questions after the rate; never a prompt
};

// Bytes enough to outlast any bound of these tests.
constexpr int trickleBytes = 600;

const QByteArray banner = "*** Lantronix XPort Device Server ***\r\n"
                          "MAC address 00204A000000\r\nSoftware version V6.8.0.2\r\n\r\n";
// Kept apart from the banner so that a script can send the two in separate bursts.
const QByteArray setupPrompt = "Press Enter for Setup Mode \r\n";
const QByteArray mainMenu = "\r\nChange Setup:\r\n  0 Server\r\n  1 Channel 1\r\n  5 Expert\r\n"
                            "  7 Defaults\r\n  8 Exit without save\r\n  9 Save and exit"
                            "            Your choice ? ";
const QList<QByteArray> channelQuestions = {"\r\nBaudrate (921600) ? ",
                                            "I/F Mode (4C) ? ",
                                            "Flow (00) ? ",
                                            "Port No (10001) ? ",
                                            "ConnectMode (C0) ? "};

struct MenuState
{
    // The usual path is Banner, Menu, Channel and back to Menu, with Heading in between for some
    // scripts. Saving with "9" or closing at the channel choice ends in Done.
    enum Where { Banner, Menu, Heading, Channel, Done };
    Where where = Banner;
    int question = 0;
    QByteArray pending;
};

FakePeer::Handler setupMenu(const MenuScript &script)
{
    // The lambda is not mutable, so its progress lives behind a shared pointer, which copies of
    // the handler share too. The state belongs to the handler and not to a connection: a second
    // connection would go on where the first stopped.
    auto state = std::make_shared<MenuState>();
    return [script, state](FakePeer::Connection &connection, const QByteArray &chunk) {
        // An empty chunk stands for the new connection itself, so the script's opening is played
        // here, before any line has arrived.
        if (chunk.isEmpty()) {
            if (script.closeOnConnect) {
                connection.close();
                return;
            }
            if (script.trickleMs > 0 && !script.trickleAfterRate) {
                // At 100 ms a byte, 600 bytes last 60 s, far beyond the 2.5 s bound of the trickle
                // test.
                for (int i = 0; i < trickleBytes; ++i)
                    connection.writeAfter(script.trickleMs, ".");
                return;
            }
            for (int i = 0; i < script.bannerBursts.size(); ++i)
                connection.writeAfter(i == 0 ? 0 : script.burstGapMs, script.bannerBursts.at(i));
            return;
        }
        state->pending += chunk;
        // A chunk may hold several lines or part of one. From "1\r\n384" the line "1" is handled
        // now, and "384" waits in pending for its line end.
        for (int end; (end = state->pending.indexOf("\r\n")) >= 0;) {
            const QByteArray line = state->pending.left(end);
            state->pending.remove(0, end + 2);
            switch (state->where) {
            case MenuState::Banner:
                connection.write(mainMenu);
                state->where = MenuState::Menu;
                break;
            case MenuState::Menu:
                if (line == "9") {
                    connection.write("\r\nParameters stored ...\r\n");
                    connection.close();
                    state->where = MenuState::Done;
                } else if (line == "1" && script.closeOnChannelChoice) {
                    connection.close();
                    state->where = MenuState::Done;
                } else if (line == "1" && (script.headingBeforeBaudrate || script.neverBaudrate)) {
                    // This text holds no rate question, so a bridge that waits for one has to send
                    // something more to get on.
                    connection.write("\r\nSerial channel 1\r\n? ");
                    state->where = MenuState::Heading;
                } else if (line == "1") {
                    connection.write(channelQuestions.at(0));
                    state->where = MenuState::Channel;
                    state->question = 0;
                } else {
                    // An unknown or empty line shows the menu again, so a surplus Enter does no
                    // harm.
                    connection.write(mainMenu);
                }
                break;
            case MenuState::Heading:
                if (script.neverBaudrate) {
                    connection.write("? ");
                } else {
                    connection.write(channelQuestions.at(0));
                    state->where = MenuState::Channel;
                    state->question = 0;
                }
                break;
            case MenuState::Channel:
                if (script.trickleMs > 0 && script.trickleAfterRate) {
                    // The first line here is the rate and starts the trickle. Later lines are
                    // merely counted, so they do not queue another 600 bytes.
                    if (state->question++ == 0) {
                        for (int i = 0; i < trickleBytes; ++i)
                            connection.writeAfter(script.trickleMs, ".");
                    }
                } else if (++state->question <= script.furtherQuestions) {
                    // With three further questions, the rate brings entry 1 and two Enters bring
                    // entries 2 and 3; the third Enter makes the count 4 and brings back the menu.
                    connection.write(channelQuestions.at(state->question));
                } else {
                    connection.write(mainMenu);
                    state->where = MenuState::Menu;
                }
                break;
            case MenuState::Done:
                break;
            }
        }
    };
}

QByteArray enters(int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += "\r\n";
    return bytes;
}

// The expected text is spelled out in full, port number included, so a change of the bridge's
// wording shows up as a failure.
QString neverShown(const char *text, int reads)
{
    return QStringLiteral("ERROR: Setup mode on port 9999 did not show \"%1\" after %2 reads!")
            .arg(QLatin1String(text))
            .arg(reads);
}

QString closedBefore(const char *text)
{
    return QStringLiteral("ERROR: Setup mode on port 9999 closed before \"%1\"!")
            .arg(QLatin1String(text));
}

} // namespace

// Lets a MenuScript travel through a QVariant, as the test table needs. The macro has to stand
// outside any namespace and before the first addColumn of the type.
Q_DECLARE_METATYPE(MenuScript)

void tst_XPortConfiguration::dialogue_data()
{
    QTest::addColumn<MenuScript>("script");
    QTest::addColumn<int>("baudrate");
    QTest::addColumn<int>("quietMs");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<int>("progressSteps");
    QTest::addColumn<QString>("error");

    const int reads = XPort::maxReadsPerStep;
    MenuScript oneBurst;
    oneBurst.bannerBursts = {banner + setupPrompt};

    QTest::newRow("banner in one burst: one read, one Enter")
            << oneBurst << 38400 << 150 << true << QByteArray("\r\n1\r\n38400\r\n\r\n\r\n\r\n9\r\n")
            << 8 << QString();

    MenuScript twoBursts;
    twoBursts.bannerBursts = {banner, setupPrompt};
    // The second burst falls within the second read: after one quiet time, before two.
    twoBursts.burstGapMs = 600;
    // The first Enter opens the menu and the second makes the fake repeat it, so the "1" that
    // follows still finds the menu. The surplus Enter adds one step to the 8 of a single burst.
    QTest::newRow("banner in two bursts: two reads, then two Enters")
            << twoBursts << 38400 << 400 << true
            << QByteArray("\r\n\r\n1\r\n38400\r\n\r\n\r\n\r\n9\r\n") << 9 << QString();

    // The fake would move on after any line here, so it is the sent column that proves the digits.
    QTest::newRow("921600 is written as its six digits")
            << oneBurst << 921600 << 150 << true
            << QByteArray("\r\n1\r\n921600\r\n\r\n\r\n\r\n9\r\n") << 8 << QString();

    MenuScript noFurther = oneBurst;
    noFurther.furtherQuestions = 0;
    // Three Enters fewer than with the default script, and so 5 steps instead of 8.
    QTest::newRow("menu right after the rate: no Enter for further questions")
            << noFurther << 38400 << 150 << true << QByteArray("\r\n1\r\n38400\r\n9\r\n") << 5
            << QString();

    MenuScript heading = oneBurst;
    heading.headingBeforeBaudrate = true;
    QTest::newRow("rate question only after an Enter")
            << heading << 38400 << 150 << true
            << QByteArray("\r\n1\r\n\r\n38400\r\n\r\n\r\n\r\n9\r\n") << 9 << QString();

    // Nothing may be typed before the prompt, hence no bytes and no steps. The quiet time is short
    // because the row runs through the full number of reads.
    QTest::newRow("error: module never prompts")
            << MenuScript() << 38400 << 50 << false << QByteArray() << 0
            << neverShown(XPort::setupModePrompt, reads);

    MenuScript closing;
    closing.closeOnConnect = true;
    QTest::newRow("error: connection closed before the prompt")
            << closing << 38400 << 150 << false << QByteArray() << 0
            << closedBefore(XPort::setupModePrompt);

    MenuScript closingAtChoice = oneBurst;
    closingAtChoice.closeOnChannelChoice = true;
    QTest::newRow("error: connection closed at the channel choice")
            << closingAtChoice << 38400 << 150 << false << QByteArray("\r\n1\r\n") << 3
            << closedBefore(XPort::baudratePrompt);

    MenuScript noBaudrate = oneBurst;
    noBaudrate.neverBaudrate = true;
    // An Enter goes out between reads but not after the last: 40 reads would mean 39 Enters and 42
    // steps.
    QTest::newRow("error: rate question never shown")
            << noBaudrate << 38400 << 50 << false << QByteArray("\r\n1\r\n") + enters(reads - 1)
            << 2 + reads << neverShown(XPort::baudratePrompt, reads);
}

void tst_XPortConfiguration::dialogue()
{
    QFETCH(MenuScript, script);
    QFETCH(int, baudrate);
    QFETCH(int, quietMs);
    QFETCH(bool, result);
    QFETCH(QByteArray, sent);
    QFETCH(int, progressSteps);
    QFETCH(QString, error);

    FakePeer peer;
    peer.setHandler(XPort::setupPort, setupMenu(script));
    QVERIFY(peer.start({XPort::setupPort}));

    xPortConfiguration bridge;
    xPortConfiguration::Timing timing;
    timing.connectWaitMs = 2000;
    timing.quietWaitMs = quietMs;
    timing.keyPauseMs = 5;
    timing.writeWaitMs = 2000;
    timing.settlePauseMs = 5;
    timing.maxReadMs = 5000;
    bridge.setTiming(timing);
    // Must be connected before the call, since the signals are emitted while setBaudrate runs.
    QSignalSpy progress(&bridge, &xPortConfiguration::signalIncreaseProgressBar);

    QCOMPARE(bridge.setBaudrate(peer.addressText(), baudrate), result);
    QCOMPARE(bridge.errorString(), error);
    QCOMPARE(progress.count(), progressSteps);
    // The bridge may return before the fake has taken in the last line, so the comparison is
    // retried for up to 5 s.
    QTRY_COMPARE_WITH_TIMEOUT(peer.received(XPort::setupPort), sent, 5000);
    QCOMPARE(peer.connections(XPort::setupPort), 1);
}

void tst_XPortConfiguration::setupPortClosed()
{
    const QHostAddress nobody = unusedLoopbackAddress();
    QVERIFY(!nobody.isNull());

    xPortConfiguration bridge;
    QSignalSpy progress(&bridge, &xPortConfiguration::signalIncreaseProgressBar);
    QElapsedTimer elapsed;
    elapsed.start();
    // A setup port that refuses the connection counts as success: no error text and no progress.
    QVERIFY(bridge.setBaudrate(nobody.toString(), 38400));
    // The refusal itself has to end the attempt, not the expiry of the connect wait.
    QVERIFY2(elapsed.elapsed() < XPort::setupConnectWaitMs,
             qPrintable(QString::number(elapsed.elapsed())));
    QCOMPARE(progress.count(), 0);
    QVERIFY(bridge.errorString().isEmpty());
}

void tst_XPortConfiguration::tricklingPortEndsWithTheDialogueBound_data()
{
    QTest::addColumn<MenuScript>("script");
    QTest::addColumn<QByteArray>("awaited");

    MenuScript fromTheStart;
    fromTheStart.trickleMs = 100;
    QTest::newRow("a byte every 100 ms, never a banner")
            << fromTheStart << QByteArray(XPort::setupModePrompt);
    MenuScript afterRate;
    // The banner is needed here, as this script trickles only once the dialogue has reached the
    // rate.
    afterRate.bannerBursts = {banner + setupPrompt};
    afterRate.trickleMs = 100;
    afterRate.trickleAfterRate = true;
    QTest::newRow("a byte every 100 ms after the rate, never the menu")
            << afterRate << QByteArray(XPort::menuPrompt);
}

// A module that trickles bytes faster than the quiet time and never prompts: each read lasts
// its longest, and the dialogue as a whole ends at its bound, as a failure.
void tst_XPortConfiguration::tricklingPortEndsWithTheDialogueBound()
{
    QFETCH(MenuScript, script);
    QFETCH(QByteArray, awaited);

    FakePeer peer;
    peer.setHandler(XPort::setupPort, setupMenu(script));
    QVERIFY(peer.start({XPort::setupPort}));

    xPortConfiguration bridge;
    xPortConfiguration::Timing timing;
    timing.connectWaitMs = 2000;
    // Longer than the 100 ms between bytes, so the line does not fall quiet and a read runs to
    // maxReadMs.
    timing.quietWaitMs = 300;
    timing.keyPauseMs = 5;
    timing.writeWaitMs = 2000;
    timing.settlePauseMs = 5;
    timing.maxReadMs = 1000;
    // Not a multiple of the 1000 ms read: with a trickle from the start, full reads end near 1000
    // and 2000 ms, and the bound cuts into the third. The error text below shows this value as 2.5
    // s.
    timing.maxDialogueMs = 2500;
    bridge.setTiming(timing);

    QElapsedTimer elapsed;
    elapsed.start();
    QVERIFY(!bridge.setBaudrate(peer.addressText(), 38400));
    // Taken once, so the check and its message use the same figure. Accepted are 2400 ms up to
    // just under 10000 ms, which leaves room for a slow host.
    const qint64 tookMs = elapsed.elapsed();

    QCOMPARE(bridge.errorString(),
             QStringLiteral("ERROR: Setup mode on port 9999 did not show \"%1\" within 2.5 s!")
                     .arg(QLatin1String(awaited)));
    // Without the bound: 40 reads of a second each.
    QVERIFY2(tookMs >= timing.maxDialogueMs - 100 && tookMs < 4 * timing.maxDialogueMs,
             qPrintable(QString::number(tookMs)));
    // A failed dialogue must not save. The rate line ends in "0", so "38400\r\n" cannot match by
    // accident.
    QVERIFY(!peer.received(XPort::setupPort).contains("9\r\n"));
}

// The bound the program uses: about a minute for the whole dialogue.
void tst_XPortConfiguration::dialogueBoundIsAboutAMinute()
{
    // The trickle test sets its own bounds, so the defaults are checked here; a single read may
    // use up to half of the whole.
    QCOMPARE(xPortConfiguration::Timing().maxDialogueMs, 60000);
    QCOMPARE(xPortConfiguration::Timing().maxReadMs, 30000);
}

// Provides an application object without a GUI. The moc file is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_XPortConfiguration)
#include "tst_xportconfiguration.moc"
