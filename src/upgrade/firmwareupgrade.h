#pragma once

#include "discovery/device.h"
#include "dsp/dspprogmode.h"
#include "dsp/sendfirmware.h"
#include "dsp/xportconfiguration.h"
#include "upgradeprotocol.h"

#include <QFile>
#include <QList>
#include <QString>
#include <QThread>

#include <atomic>
#include <chrono>

QT_BEGIN_NAMESPACE
class QTcpSocket;
QT_END_NAMESPACE

// The worker that upgrades one instrument: it takes the first selected device of its copy of
// the list (and then the manual address, if any), chooses the procedure by the device's code
// and family, and reports log lines, progress and one outcome per procedure through signals.
class firmwareUpgrade : public QThread
{
    Q_OBJECT

public:
    // The fixed waits of the procedures; tests shorten them, the program never does.
    struct Timing
    {
        int connectWaitMs = Upgrade::connectWaitMs;
        int commandReplyWaitMs = Upgrade::commandReplyWaitMs;
        int commandReplyWaits = Upgrade::commandReplyWaits;
        int uploadWriteWaitMs = Upgrade::uploadWriteWaitMs;
        int installationWaitMs = Upgrade::installationWaitMs;
        int beamlineConnectAttempts = Upgrade::beamlineConnectAttempts;
        int beamlineConnectPauseMs = Upgrade::beamlineConnectPauseMs;
        int beamlineReplyWaitMs = Upgrade::beamlineReplyWaitMs;
        int beamlineReplyWaits = Upgrade::beamlineReplyWaits;
        int erasePauseMs = Upgrade::erasePauseMs;
        int linePauseMs = Upgrade::linePauseMs;
        // The driver: the wait after each change of the bridge, and the step objects' waits.
        int bridgeSettleSteps = Upgrade::bridgeSettleSteps;
        int bridgeSettleStepMs = Upgrade::bridgeSettleStepMs;
        xPortConfiguration::Timing bridge;
        dspProgMode::Timing pins;
        SendFirmware::Timing loader;
    };

    firmwareUpgrade(QObject *parent,
                    const QString &firmwarePath,
                    int deviceCount,
                    const QList<bool> &selectedDevices,
                    const QList<Device_t> &deviceList,
                    const QString &manualAddress);
    // Asks a running worker to stop (requestStop) and waits until it has.
    ~firmwareUpgrade() override;

    // Asks the worker to stop, from any thread, and returns at once; QThread::finished follows
    // once it has. The instruments' command channel and the power supplies' and beamline
    // procedures stop at their next wait. The driver's sequence never cuts a wait short: it
    // stops only at a point where the driver can be left sound (see updateVarnox).
    void requestStop();

    // Before start() only.
    void setTiming(const Timing &timing);

    // One command and its reply on the command channel, on this worker's thread with a socket
    // it created: the reply exactly as received (possibly empty), once it holds a CR. The wait
    // also ends when the update time-out has requested the worker's interruption.
    QString sendCommand(QTcpSocket *socket, const QString &command);

    // Whether the update time-out expired while this worker ran; it stays true after the end,
    // when the thread's own interruption request is gone.
    bool updateTimeExpired() const;
    // Whether the time-out ended a procedure: it failed because the wait the time-out cut
    // short, or the step it stopped, was its own. A procedure that does not watch the timer
    // (the beamline's, the driver's) fails for its own reasons, also after the time-out.
    bool endedByTimeOut() const;

    // The kind of file a device's procedure sends (".updt", ".flash", ".hex"), by its code or,
    // for the manual address, as a power supply; empty where no procedure sends a file.
    static QString expectedFileSuffix(const QString &code, bool manualAddress);
    // The CRITICAL line that refuses a file of another kind, or nothing when it fits.
    static QString fileKindRefusal(const QString &code, bool manualAddress, const QString &path);
    // Called by the update timer: records the expiry and requests the interruption.
    void expireUpdateTime();

signals:
    void signalPrintMessage(QString message, bool append = true);
    void signalProgressBarUpdate(int value);
    void signalErrorDetected();
    void signalProcedureCompleted();
    void signalRemoveSelectedDevice(int index);

public slots:
    void onIncreaseProgressBar();
    void onErrorDetected(QString errorMessage);
    void onPrintMessage(QString message);
    void onLantronixTimeoutReset();

protected:
    void run() override;

private:
    void upgradeSelectedDevice();
    void connectAndCheckVersion();
    void updateByFamily();
    void updatePowerSupply(bool checkDcLink);
    void updateBeamline();
    void updateVarnox();
    void programDsp(const QString &address, const QString &path, int target);
    // The step objects report to the relay slots at once, on this thread, so that a failure is
    // recorded before the step returns.
    void connectStep(xPortConfiguration *bridge);
    void connectStep(dspProgMode *pins);
    void connectStep(SendFirmware *loader);
    // Changes the bridge's baud rate; false (recorded in stepError, reported) when its
    // dialogue broke off, or, when required, when the setup port could not be reached.
    bool setBridgeBaudrate(const QString &address, int baudrate, bool required);
    // The wait after a change of the bridge; never cut short.
    void waitForBridge();
    // A stop requested before the erase: the bridge back to its normal rate and, once the pins
    // were changed, both processors back to normal mode; then the run ends as failed.
    void stopBeforeErase(const QString &address, bool pinsChanged);

    // One command's reply, bounded: what came, and why the wait ended early.
    struct CommandReply
    {
        QString text;
        bool tooLong = false;      // more than a reply's bytes came: a protocol error
        bool cutByTimeOut = false; // the update time-out ended the wait before a line end
    };
    // With pastTimeOut, the time-out does not cut the wait short, but leaves it one more wait.
    CommandReply exchange(QTcpSocket *socket, const QString &command, bool pastTimeOut = false);
    void logProtocolError(const QString &what, const QString &text);

    void log(const QString &message);
    void fail();
    // The failure the update time-out caused.
    void failByTimeOut();
    // The power supply's time-out lines and failure.
    void endOnTimeOut();
    void printBanner(const QString &address);
    // Refuses a firmware file that the device's procedure must not send; true when it did.
    bool refuseFirmwareFile();
    // Refuses a file of another kind than the procedure's; true when it did.
    bool refuseFileKind(bool manual);
    // Refuses an update file that cannot be read or is empty; true when it did.
    bool refuseUpdateFile();
    // The driver's file check (a path that names a processor, a file the loader writes whole),
    // before the version check or the sequence touches the bridge; true when it refused.
    bool refuseDriverFile();
    bool refuseAddress();
    // Connects only to a plain dotted IPv4 address: a device's address is a text from the
    // network or from the user, and must never become a host-name lookup.
    static void connectTo(QTcpSocket &socket, const QString &address, quint16 port);
    bool stopping() const;
    // Waits like QTcpSocket's own waits, in slices that notice the destructor's request.
    // With untilTimeOut, the update time-out's interruption request ends the wait too.
    bool waitForReadyRead(QTcpSocket *socket, int ms, bool untilTimeOut = false) const;
    bool waitForConnected(QTcpSocket *socket, int ms) const;
    void pause(int ms) const;
    // A pause that lasts at least ms from the given moment, and as little more as the host
    // allows.
    void pausePrecisely(std::chrono::steady_clock::time_point from, int ms) const;
    void discardPending(QTcpSocket *socket) const;
    bool sendUploadBatch(QTcpSocket *socket, const QByteArray &batch);
    CommandReply beamlineReply(QTcpSocket *socket);
    void writeFlashBytes(QTcpSocket *socket, const QByteArray &bytes);
    // False (reported) when no reply came or the instrument refused what it names.
    bool awaitFlashReply(QTcpSocket *socket, const QString &what);
    bool beamlineExchange(QTcpSocket *socket, const QByteArray &bytes);

    QString firmwarePath;
    int deviceCount = 0;
    QList<bool> selectedDevices;
    QList<Device_t> deviceList;
    QString manualAddress;
    QFile firmwareFile;
    QString deviceIp;
    QString deviceCode;
    std::atomic<bool> stepError{false};
    int dspTarget = 0;
    // When the last beamline reply was complete: the pause before the next line counts from it.
    std::chrono::steady_clock::time_point flashReplyAt;

    Timing timing;
    std::atomic<bool> quitting{false};
    std::atomic<bool> updateTimeOver{false};
    std::atomic<bool> timeOutEnded{false};
};

// Starts a worker whose signals are connected, with its single-shot update timer owned by
// timerOwner: when the time-out expires while the worker still runs, its interruption is
// requested. The timer is precise, so the time-out never ends an upgrade early, and it never
// reaches a worker that is gone; worker and timer are deleted once the worker has finished.
void startFirmwareUpgrade(firmwareUpgrade *worker, QObject *timerOwner, int timeoutMs);
