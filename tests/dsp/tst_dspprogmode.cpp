/*
 * Drives dspProgMode on the test's thread against a FakePeer whose handlers play the pin port and
 * the boot ROM behind the tunnel. The tests set handlers, start the peer, shorten the timing, call
 * setState and, for the boot tests, loadBootloader. Results are checked from two sides: the error
 * and progress signals, and the bytes and connections the peer recorded. The boot tests call
 * setState first because loadBootloader takes no address of its own. Peer records are polled where
 * they may lag behind the call under test.
 */
#include "dsp/dspbootprotocol.h"
#include "dsp/dspprogmode.h"
#include "dsp/xportprotocol.h"
#include "fakepeer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>

// Boot-mode pins and bootloader load against a fake bridge (pin port and data tunnel) on a
// loopback address of its own.
class tst_DspProgMode : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void bootloaderResourceIsABootStream();
    // Qt Test runs a test once for each row that the function of the same name ending in _data
    // adds.
    void pinModes_data();
    void pinModes();
    void pinReplies_data();
    void pinReplies();
    void pinPortUnreachable();
    void pinPortAcceptsAtTheEleventhAttempt();
    void unknownMode();
    void loadBootloader_data();
    void loadBootloader();
    void tunnelUnreachable();
    void tunnelAcceptsLate_data();
    void tunnelAcceptsLate();
    void processorThatNeverFallsSilent();

private:
    // Supplies a path at which no file exists, for the missing image row.
    QTemporaryDir m_dir;
    // The bootloader as read from the resource, compared with what the tunnel receives.
    QByteArray m_image;
};

namespace {

// The same text is expected for a wrong, missing, short, long or late answer.
const QString gpioError = QStringLiteral("ERROR: GPIO not configured correctly!");

// How the fake pin port answers: the module's own answer (command byte and the value set)
// unless a step is scripted otherwise.
struct PinScript
{
    // Keyed by the command's place, from zero: 0 directions, 1 levels, 2 Reset, 3 the mode's
    // states. A step without an entry gets the module's own answer.
    QHash<int, QByteArray> replies; // an empty one: no answer
    int splitStep = -1;             // this answer in two segments, the second after the run
};

// The count of answered commands is shared by the copies of the handler and runs on across
// connections, while received starts empty on each one. A handler therefore fits a single
// connection, and every test makes its own.
FakePeer::Handler pinPort(const PinScript &script)
{
    auto answered = std::make_shared<int>(0);
    return [script, answered](FakePeer::Connection &connection, const QByteArray &) {
        // TCP may join or split commands, so only whole ones are answered. With nine-byte
        // commands, 20 bytes received give two answers, and the third waits for byte 27. The empty
        // chunk at opening finds nothing to answer.
        while ((*answered + 1) * XPort::pinCommandLength <= connection.received.size()) {
            const int step = (*answered)++;
            const QByteArray command = connection.received.mid(step * XPort::pinCommandLength,
                                                               XPort::pinCommandLength);
            // The own answer to 19 07 00 00 00 07 00 00 00 is byte 0 followed by bytes 5 to 8: 19
            // 07 00 00 00. contains tells a scripted empty answer, which means silence, from a
            // step that has no script.
            const QByteArray reply = script.replies.contains(step)
                                             ? script.replies.value(step)
                                             : command.left(1) + command.mid(5, 4);
            if (step == script.splitStep) {
                connection.write(reply.left(2));
                // 1500 ms outlasts even four reply waits of 300 ms, so the rest cannot complete
                // the answer within the run.
                connection.writeAfter(1500, reply.mid(2));
            } else if (!reply.isEmpty()) {
                connection.write(reply);
            }
        }
    };
}

// How the fake boot ROM answers: its echo of the autobaud character, then, once the whole
// image is in, what the loader prints.
struct BootScript
{
    // Sent once, on the first bytes received; an empty one leaves the loader without an echo.
    QByteArray echo = "a";
    int imageSize = DspBoot::bootloaderSize;
    // Lines printed after the image, each chatterGapMs after the one before.
    int chatterChunks = 0;
    int chatterGapMs = 0;
};

// State is shared by the handler's copies and does not reset, so this handler also serves one
// connection. chatterSent is atomic because the peer's thread counts while the test's thread
// reads.
FakePeer::Handler bootRom(const BootScript &script, std::shared_ptr<std::atomic<int>> chatterSent)
{
    auto state = std::make_shared<int>(0); // 0 autobaud, 1 image, 2 loader running
    return [=](FakePeer::Connection &connection, const QByteArray &chunk) {
        // The call made when the connection opens carries no data and must not set off the echo.
        if (chunk.isEmpty())
            return;
        if (*state == 0) {
            *state = 1;
            connection.write(script.echo);
        }
        // Not an else branch, so image bytes that arrive together with the autobaud character
        // still count. The 1 is that character, which received includes.
        if (*state == 1 && connection.received.size() >= 1 + script.imageSize) {
            *state = 2;
            // The delays add up: five chunks at 100 ms go out at about 100, 200, 300, 400 and 500
            // ms. State 2, set before, keeps later data from starting them again.
            for (int i = 0; i < script.chatterChunks; ++i) {
                connection.writeAfter(script.chatterGapMs, "Varnox loader ready\r\n");
                // A delay of 0 puts the count right behind its write in the queue, not at the
                // present moment.
                connection.runAfter(0, [chatterSent] { ++*chatterSent; });
            }
        }
    };
}

// Waits short enough for a test, yet matched to the scripts. The chatter gaps of 50 and 100 ms are
// shorter than drainQuietMs, and 500 ms of chatter plus 300 ms of quiet stays under maxDrainMs.
// Changing one of these values means checking the scripts too.
dspProgMode::Timing shortTiming()
{
    dspProgMode::Timing timing;
    timing.pinConnectWaitMs = 2000;
    timing.pinCommandPauseMs = 5;
    timing.pinReplyWaitMs = 300;
    timing.writeWaitMs = 5000;
    timing.tunnelConnectWaitMs = 2000;
    timing.tunnelRetryPauseMs = 20;
    timing.settlePauseMs = 5;
    timing.echoWaitMs = 300;
    timing.imageReplyWaitMs = 100;
    timing.drainQuietMs = 300;
    timing.maxDrainMs = 1000;
    return timing;
}

// Commands and answers contain zero bytes, which would cut short a plain C string; hex text avoids
// that.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Takes the text of each signal in order, so that one comparison checks number, order and wording
// of the errors.
QStringList errorsOf(const QSignalSpy &spy)
{
    QStringList errors;
    for (const QList<QVariant> &arguments : spy)
        errors << arguments.at(0).toString();
    return errors;
}

} // namespace

// Lets the script types, which Qt does not know by itself, be used as columns of the test data.
// The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(PinScript)
Q_DECLARE_METATYPE(BootScript)

void tst_DspProgMode::initTestCase()
{
    // Registers the resources before the image is opened by its resource path.
    Q_INIT_RESOURCE(core);
    QVERIFY(m_dir.isValid());
    QFile image(QString::fromLatin1(DspBoot::bootloaderResource));
    QVERIFY(image.open(QIODevice::ReadOnly));
    m_image = image.readAll();
}

// The stand-in image must be what the boot ROM takes: key, eight reserved words, entry point,
// blocks of size, address and data words, a zero size, and nothing after it.
void tst_DspProgMode::bootloaderResourceIsABootStream()
{
    QCOMPARE(m_image.size(), DspBoot::bootloaderSize);
    QCOMPARE(m_image.left(2), QByteArray(DspBoot::bootKey, 2));
    // Low byte first: the bytes 34 12 give 0x1234. The casts to quint8 keep a byte such as FF from
    // becoming -1 and setting the upper bits.
    auto word = [this](int offset) {
        return int(quint8(m_image.at(offset))) | int(quint8(m_image.at(offset + 1))) << 8;
    };
    // Skips the key (2 bytes), the reserved words (16) and the entry point (4), so the first block
    // size is read at offset 22.
    int offset = 2 + 8 * 2 + 4;
    int blocks = 0;
    for (;;) {
        // Also catches a block whose size leads past the end, before word would read there.
        QVERIFY(offset + 2 <= m_image.size());
        const int size = word(offset);
        offset += 2;
        if (size == 0)
            break;
        // A size of 3 words skips 4 address bytes and 6 data bytes, 10 in all.
        offset += 4 + 2 * size;
        ++blocks;
    }
    QCOMPARE(offset, m_image.size());
    // A stream of header and zero size alone would pass the checks above but load nothing.
    QVERIFY(blocks > 0);
}

void tst_DspProgMode::pinModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("lastCommand");
    QTest::addColumn<QByteArray>("lastReply");

    // The rows differ in byte 5 of the last command, the value set: 07, 05 or 06. The answer
    // repeats it right after the command byte.
    QTest::newRow(XPort::normalStepName) << 0 << hex("1B0700000007000000") << hex("1B07000000");
    QTest::newRow(XPort::progCommunicationStepName)
            << 1 << hex("1B0700000005000000") << hex("1B05000000");
    QTest::newRow(XPort::progControlStepName)
            << 2 << hex("1B0700000006000000") << hex("1B06000000");
}

// Every mode change: directions, levels, Reset, then the mode's states, each answered as
// required.
void tst_DspProgMode::pinModes()
{
    QFETCH(int, mode);
    QFETCH(QByteArray, lastCommand);
    QFETCH(QByteArray, lastReply);

    // Checks the table of required answers by itself, before a connection is involved. The first
    // three are the same for each mode.
    QCOMPARE(dspProgMode::pinReplies(mode),
             (QList<QByteArray>{
                     hex("1907000000"), hex("1A00000000"), hex("1B00000000"), lastReply}));
    FakePeer peer;
    peer.setHandler(XPort::pinPort, pinPort(PinScript()));
    QVERIFY(peer.start({XPort::pinPort}));
    dspProgMode pins;
    pins.setTiming(shortTiming());
    QSignalSpy progress(&pins, &dspProgMode::signalIncreaseProgressBar);
    QSignalSpy errors(&pins, &dspProgMode::signalError);

    pins.setState(mode, peer.addressText());

    QCOMPARE(errorsOf(errors), QStringList());
    // One step for the connection attempt, then one for each of the four commands.
    QCOMPARE(progress.count(), 1 + 4);
    const QByteArray expected = hex("190700000007000000") + hex("1A0700000000000000") +
                                hex("1B0700000000000000") + lastCommand;
    // The peer records on its own thread and may see the last bytes or the close after setState
    // has returned, hence the polling.
    QTRY_COMPARE_WITH_TIMEOUT(peer.received(XPort::pinPort), expected, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(peer.closedConnections(XPort::pinPort), 1, 5000);
}

void tst_DspProgMode::pinReplies_data()
{
    QTest::addColumn<PinScript>("script");

    // The right answer to the levels is 1A 00 00 00 00; this one has the expected command byte and
    // length but the wrong value.
    PinScript wrongLevels;
    wrongLevels.replies.insert(1, hex("1A07000000"));
    QTest::newRow("error: levels answered 1A 07 00 00 00") << wrongLevels;
    // The empty entry makes the peer stay silent at the last step, so the reply wait has to run
    // out.
    PinScript silentStates;
    silentStates.replies.insert(3, QByteArray());
    QTest::newRow("error: no answer to the mode's states") << silentStates;
    // Five bytes are right; this row sends six and the next one four, with matching bytes as far
    // as they go.
    PinScript longer;
    longer.replies.insert(2, hex("1B0000000000"));
    QTest::newRow("error: one byte too many for Reset") << longer;
    PinScript shorter;
    shorter.replies.insert(2, hex("1B000000"));
    QTest::newRow("error: one byte too few for Reset") << shorter;
    // Only 19 07 arrives in time; the three zero bytes follow 1500 ms later.
    PinScript split;
    split.splitStep = 0;
    QTest::newRow("error: directions answered in two segments, the second late") << split;
}

// A wrong answer is reported once, and the remaining commands still go out.
void tst_DspProgMode::pinReplies()
{
    QFETCH(PinScript, script);

    FakePeer peer;
    peer.setHandler(XPort::pinPort, pinPort(script));
    QVERIFY(peer.start({XPort::pinPort}));
    dspProgMode pins;
    pins.setTiming(shortTiming());
    QSignalSpy progress(&pins, &dspProgMode::signalIncreaseProgressBar);
    QSignalSpy errors(&pins, &dspProgMode::signalError);

    pins.setState(dspProgMode::ProgControl, peer.addressText());

    // A list with one entry, so a second report for the same run would fail here.
    QCOMPARE(errorsOf(errors), QStringList{gpioError});
    // The same count as in a faultless run: the error does not cut the sequence short.
    QCOMPARE(progress.count(), 1 + 4);
    // Wait for the full length first; the last command can then be compared without polling.
    QTRY_COMPARE_WITH_TIMEOUT(
            peer.received(XPort::pinPort).size(), 4 * XPort::pinCommandLength, 5000);
    QCOMPARE(peer.received(XPort::pinPort).right(XPort::pinCommandLength),
             hex("1B0700000006000000"));
}

void tst_DspProgMode::pinPortUnreachable()
{
    const QHostAddress nobody = unusedLoopbackAddress();
    QVERIFY(!nobody.isNull());
    dspProgMode pins;
    pins.setTiming(shortTiming());
    QSignalSpy progress(&pins, &dspProgMode::signalIncreaseProgressBar);
    QSignalSpy errors(&pins, &dspProgMode::signalError);

    pins.setState(dspProgMode::Normal, nobody.toString());

    // One step per attempt and none for commands, since no connection came about.
    QCOMPARE(progress.count(), XPort::pinConnectAttempts);
    QCOMPARE(errorsOf(errors),
             QStringList{QStringLiteral("ERROR: Connection to port 30704 failed!")});
}

void tst_DspProgMode::pinPortAcceptsAtTheEleventhAttempt()
{
    FakePeer peer;
    peer.setHandler(XPort::pinPort, pinPort(PinScript()));
    QVERIFY(peer.start({XPort::pinPort}));
    // Start first and stop afterwards, so that the peer holds an address and a server that can
    // listen again.
    peer.stopListening(XPort::pinPort);

    dspProgMode pins;
    pins.setTiming(shortTiming());
    QSignalSpy errors(&pins, &dspProgMode::signalError);
    int steps = 0;
    bool listening = false;
    // A step comes before each attempt: the eleventh finds the port open.
    connect(&pins, &dspProgMode::signalIncreaseProgressBar, this, [&] {
        // Runs inside setState, between two attempts. resumeListening returns once the port is
        // open, so the attempt that follows cannot come too early.
        if (++steps == XPort::pinConnectAttempts)
            listening = peer.resumeListening(XPort::pinPort);
    });

    pins.setState(dspProgMode::ProgCommunication, peer.addressText());

    QVERIFY(listening);
    QCOMPARE(errorsOf(errors), QStringList());
    // Eleven attempts and four commands make 15 steps.
    QCOMPARE(steps, XPort::pinConnectAttempts + 4);
    // Refused attempts do not reach the server, so just the accepted one is counted.
    QCOMPARE(peer.connections(XPort::pinPort), 1);
    QTRY_COMPARE_WITH_TIMEOUT(peer.received(XPort::pinPort).right(XPort::pinCommandLength),
                              hex("1B0700000005000000"),
                              5000);
}

void tst_DspProgMode::unknownMode()
{
    FakePeer peer;
    // No handler is needed: a connection would still be counted, and the test expects none.
    QVERIFY(peer.start({XPort::pinPort}));
    dspProgMode pins;
    pins.setTiming(shortTiming());
    QSignalSpy errors(&pins, &dspProgMode::signalError);

    // The valid modes used above are 0 to 2, which makes 3 the first value past them.
    pins.setState(3, peer.addressText());

    QCOMPARE(errorsOf(errors), QStringList{QStringLiteral("ERROR: unknown DSP mode 3!")});
    QCOMPARE(peer.connections(XPort::pinPort), 0);
}

void tst_DspProgMode::loadBootloader_data()
{
    QTest::addColumn<BootScript>("script");
    QTest::addColumn<bool>("missingImage");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("imageSent");
    QTest::addColumn<int>("progressSteps"); // -1: not counted

    // Five steps for a full load; the failing rows stop earlier, after 2 at the echo and after 3
    // at the missing image.
    QTest::newRow("echo a: the image goes out byte for byte")
            << BootScript() << false << QString() << true << 5;
    // The last line goes out about 500 ms after the image. A load that ended sooner would find
    // fewer than five chunks counted.
    BootScript chatty;
    chatty.chatterChunks = 5;
    chatty.chatterGapMs = 100;
    QTest::newRow("loader prints after the image: the load waits until it is quiet")
            << chatty << false << QString() << true << -1;
    BootScript upper;
    upper.echo = "A";
    QTest::newRow("error: echo A")
            << upper << false << QStringLiteral("ERROR: autobaud failed!") << false << 2;
    // Nothing is written for the empty echo, so the load fails when its echo wait is over.
    BootScript silent;
    silent.echo = QByteArray();
    QTest::newRow("error: no echo")
            << silent << false << QStringLiteral("ERROR: autobaud failed!") << false << 2;
    // Starts with the right character, but one byte too many counts as a failure as well.
    BootScript twice;
    twice.echo = "aa";
    QTest::newRow("error: echo aa")
            << twice << false << QStringLiteral("ERROR: autobaud failed!") << false << 2;
    // The echo is right here, so the autobaud character has gone out, but no image byte may follow
    // it.
    QTest::newRow("error: image missing")
            << BootScript() << true << QStringLiteral("ERROR: Bootloader File not found!") << false
            << 3;
}

void tst_DspProgMode::loadBootloader()
{
    QFETCH(BootScript, script);
    QFETCH(bool, missingImage);
    QFETCH(QString, error);
    QFETCH(bool, imageSent);
    QFETCH(int, progressSteps);

    auto chatterSent = std::make_shared<std::atomic<int>>(0);
    FakePeer peer;
    peer.setHandler(XPort::pinPort, pinPort(PinScript()));
    peer.setHandler(XPort::tunnelPort, bootRom(script, chatterSent));
    QVERIFY(peer.start({XPort::pinPort, XPort::tunnelPort}));

    dspProgMode boot;
    boot.setTiming(shortTiming());
    if (missingImage)
        boot.setBootloaderPath(m_dir.filePath(QStringLiteral("missing.bin")));
    // This spy is in place before setState and covers both calls; it must still be empty once the
    // pins are set.
    QSignalSpy errors(&boot, &dspProgMode::signalError);
    boot.setState(dspProgMode::ProgCommunication, peer.addressText());
    QCOMPARE(errorsOf(errors), QStringList());
    // Created after setState, so that the steps of the pin change are not counted.
    QSignalSpy progress(&boot, &dspProgMode::signalIncreaseProgressBar);

    boot.loadBootloader();

    QCOMPARE(errorsOf(errors), error.isEmpty() ? QStringList() : QStringList{error});
    if (progressSteps >= 0)
        QCOMPARE(progress.count(), progressSteps);
    // The load ended only after the loader's last words.
    QCOMPARE(chatterSent->load(), script.chatterChunks);
    // One autobaud byte, then the whole image or nothing at all.
    const QByteArray sent =
            QByteArray(1, DspBoot::autobaudCharacter) + (imageSent ? m_image : QByteArray());
    // Once the connection has closed no more bytes can arrive, so what was received is final and
    // can be compared directly.
    QTRY_COMPARE_WITH_TIMEOUT(peer.closedConnections(XPort::tunnelPort), 1, 5000);
    QCOMPARE(peer.received(XPort::tunnelPort), sent);
}

void tst_DspProgMode::tunnelUnreachable()
{
    FakePeer peer;
    peer.setHandler(XPort::pinPort, pinPort(PinScript()));
    // The tunnel port is left out, so connections to it on the same address are refused.
    QVERIFY(peer.start({XPort::pinPort}));
    dspProgMode boot;
    boot.setTiming(shortTiming());
    QSignalSpy errors(&boot, &dspProgMode::signalError);
    boot.setState(dspProgMode::ProgControl, peer.addressText());
    QSignalSpy progress(&boot, &dspProgMode::signalIncreaseProgressBar);

    boot.loadBootloader();

    // Each refused attempt gives one step, and nothing else does.
    QCOMPARE(progress.count(), DspBoot::connectAttempts);
    QCOMPARE(errorsOf(errors),
             QStringList{QStringLiteral("ERROR: Connection to port 10001 failed!")});
}

void tst_DspProgMode::tunnelAcceptsLate_data()
{
    // Attempts count from 1.
    QTest::addColumn<int>("acceptingAttempt"); // 0: none
    QTest::addColumn<bool>("loaded");

    QTest::newRow("tunnel open at the second attempt") << 2 << true;
    QTest::newRow("tunnel open at the eleventh attempt") << 11 << true;
    QTest::newRow("error: eleven attempts refused") << 0 << false;
}

// A bridge that opens its tunnel late after the pin change: refused attempts are repeated, with
// a pause between them, eleven in all.
void tst_DspProgMode::tunnelAcceptsLate()
{
    QFETCH(int, acceptingAttempt);
    QFETCH(bool, loaded);

    auto chatterSent = std::make_shared<std::atomic<int>>(0);
    FakePeer peer;
    peer.setHandler(XPort::pinPort, pinPort(PinScript()));
    peer.setHandler(XPort::tunnelPort, bootRom(BootScript(), chatterSent));
    QVERIFY(peer.start({XPort::pinPort, XPort::tunnelPort}));
    dspProgMode boot;
    dspProgMode::Timing timing = shortTiming();
    // Longer than in shortTiming, so that missing pauses show clearly in the time measured below.
    timing.tunnelRetryPauseMs = 50;
    boot.setTiming(timing);
    QSignalSpy errors(&boot, &dspProgMode::signalError);
    boot.setState(dspProgMode::ProgControl, peer.addressText());
    QCOMPARE(errorsOf(errors), QStringList());
    // Closed after start had bound it, so that resumeListening can open it again on the same
    // address.
    peer.stopListening(XPort::tunnelPort);

    // A step follows each refused attempt; the port opens after the one before the accepting
    // attempt.
    int refused = 0;
    bool listening = false;
    QElapsedTimer sinceFirstRefusal;
    qint64 refusedForMs = -1;
    connect(&boot, &dspProgMode::signalIncreaseProgressBar, this, [&] {
        // Once the port is open, further steps belong to the load itself and are not refusals.
        if (listening)
            return;
        if (++refused == 1)
            sinceFirstRefusal.start();
        // For attempt 2 the port opens after the first refusal, for attempt 11 after the tenth.
        // With 0 the comparison is with -1, and the port stays closed.
        if (refused == acceptingAttempt - 1) {
            // Taken before the port opens. Between the first and the tenth refusal lie nine
            // pauses, at least 450 ms; for attempt 2 the bound is 0.
            refusedForMs = sinceFirstRefusal.elapsed();
            listening = peer.resumeListening(XPort::tunnelPort);
        }
    });

    boot.loadBootloader();

    if (loaded) {
        QVERIFY(listening);
        QCOMPARE(errorsOf(errors), QStringList());
        QCOMPARE(refused, acceptingAttempt - 1);
        QCOMPARE(peer.connections(XPort::tunnelPort), 1);
        QTRY_COMPARE_WITH_TIMEOUT(peer.closedConnections(XPort::tunnelPort), 1, 5000);
        QCOMPARE(peer.received(XPort::tunnelPort), QByteArray(1, 'a') + m_image);
        // The pauses between the refused attempts passed.
        QVERIFY2(refusedForMs >= (acceptingAttempt - 2) * timing.tunnelRetryPauseMs,
                 qPrintable(QString::number(refusedForMs)));
    } else {
        // The port never opened, so each step was counted as a refusal.
        QCOMPARE(refused, 11);
        QCOMPARE(errorsOf(errors),
                 QStringList{QStringLiteral("ERROR: Connection to port 10001 failed!")});
        QCOMPARE(peer.connections(XPort::tunnelPort), 0);
    }
}

void tst_DspProgMode::processorThatNeverFallsSilent()
{
    // Chatter for about 5000 ms with gaps of 50 ms: no quiet spell of 300 ms occurs before the
    // limit of 1000 ms.
    BootScript endless;
    endless.chatterChunks = 100;
    endless.chatterGapMs = 50;
    auto chatterSent = std::make_shared<std::atomic<int>>(0);
    FakePeer peer;
    peer.setHandler(XPort::pinPort, pinPort(PinScript()));
    peer.setHandler(XPort::tunnelPort, bootRom(endless, chatterSent));
    QVERIFY(peer.start({XPort::pinPort, XPort::tunnelPort}));
    dspProgMode boot;
    boot.setTiming(shortTiming());
    QSignalSpy errors(&boot, &dspProgMode::signalError);
    boot.setState(dspProgMode::ProgControl, peer.addressText());

    boot.loadBootloader();

    QCOMPARE(errorsOf(errors),
             QStringList{QStringLiteral("ERROR: DSP did not fall silent after the bootloader!")});
    // Shows that the load gave up while the loader was still printing and did not wait for its
    // end.
    QVERIFY(chatterSent->load() < endless.chatterChunks);
    // The tunnel is closed after this failure too.
    QTRY_COMPARE_WITH_TIMEOUT(peer.closedConnections(XPort::tunnelPort), 1, 5000);
}

QTEST_GUILESS_MAIN(tst_DspProgMode)
#include "tst_dspprogmode.moc"
