#pragma once

#include "ipv4.h"
#include "modulewire.h"
#include "wireconstants.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVector>

// Plain records of one lab: the host-side interfaces, the instruments behind them and the
// bridge modules. LabModel fills them from the lab file; the services change addresses at run
// time when a set or IP-SETUP datagram names them.

struct LabInterface
{
    QString name;        // host-side name, as the application sees it
    QString simName;     // sim-side peer of the veth pair
    quint32 address = 0; // host address
    int prefixLength = 0;
    quint32 simAddress = 0; // the simulator's own address on the link
    bool hasInstrumentNet = false;
    quint32 instrumentNet = 0; // made local in the sim namespace (AnyIP)
    int instrumentPrefix = 0;

    quint32 mask() const { return Ipv4::prefixMask(prefixLength); }
    quint32 subnetBroadcast() const { return simAddress | ~mask(); }
};

enum class ReplyForm { Dev, Ms2 };

enum class CommandFault { Normal, Refuse, Silent, Close, Nak, Flood, Trickle };
enum class RebootAnswer { Ack, Nak, Silent };
enum class UploadFault { Normal, Refuse, Close, Silent, Flood };

// The firmware-upgrade side of an instrument: its command channel on TCP 10001 and the upload
// port on TCP 13192, with the answers and faults the lab file gives them.
struct LabFirmware
{
    QString version; // without its line end; the default is made from the code
    QString mver = QStringLiteral("#MVER:VARNOX:0:1.00");
    QString status = QStringLiteral("0");
    bool hasMstReply = false;
    QString mstReply; // sent exactly instead of the status reply
    QString dcLink = QStringLiteral("0");
    QString dcLimit = QStringLiteral("50");
    bool hasMrpReply = false;
    QString mrpReply;
    bool hasMrgReply = false;
    QString mrgReply;
    RebootAnswer reboot = RebootAnswer::Ack;
    QString flashAnswer = QString::fromLatin1(Wire::DefaultFlashAnswer);
    CommandFault command = CommandFault::Normal;
    bool splitReplies = false;
    int splitMs = 50;
    int silentAfterLines = -1; // -1: answers every image line
    int refusedLine = -1;      // this image line of a write mode (from 1) is answered "#NAK" CR
    int replyDelayMs = 0;
    int trickleMs = 20; // command "trickle": the pause between reply bytes

    UploadFault upload = UploadFault::Normal;
    int expectBytes = -1; // -1: the file ends when nothing arrived for uploadIdleMs
    int uploadIdleMs = 300;
    int uploadRateKBps = 0; // 0: read as fast as the bytes come
    int installMs = 200;
    QVector<int> progress = {20, 60, 100};
    QStringList installText = {QStringLiteral("Installing firmware")};
    bool resultAck = true;
    QString nakReason; // when not resultAck
    bool installBurst = false;
    bool splitResult = false; // the final answer in two writes, splitMs apart
};

struct LabInstrument
{
    int interfaceIndex = 0;
    quint32 ip = 0;
    ReplyForm form = ReplyForm::Dev;
    QString code = QStringLiteral("1100");
    QByteArray mac;
    quint32 mask = 0;
    quint32 gateway = 0;
    quint16 commandPort = Wire::DefaultCommandPort;
    bool dhcp = false;
    bool hasText = false;
    QString text;
    QString moduleIdChars;
    QString fwChars;
    QByteArray serial; // four bytes
    QString moduleText;
    bool hasRaw = false;
    QByteArray raw;  // sent instead of the reply form
    int length = -1; // -1: natural length of the reply form
    bool answerBroadcast = true;
    bool answerUnicast = true;
    bool ignoreSet = false; // a fault: set datagrams for its MAC are recorded and not taken
    int repeat = 1;
    int delayMs = 0;
    QJsonObject json;
    bool hasJsonText = false;
    QString jsonText;
    bool hasFirmware = false; // listens on the command and upload ports only with it
    LabFirmware firmware;
};

enum class BridgeBehaviour { Driver, Silent, Refuse, NoDriver, Trickle, NoCr };

enum class PinFault { Normal, WrongReply, Silent, Refuse };
enum class SetupFault { Normal, NoPrompt, Refuse, Trickle, RefuseAfterStore };
enum class EraseAnswer { Ack, Fail, Silent };

// The bridge module's own services and the driver's two processors behind it: the setup mode on
// TCP 9999, the pin control port on TCP 30704, and the processors' boot ROM and loader on the
// serial tunnel, with the faults the lab file gives them.
struct LabModule
{
    int baud = ModuleWire::DefaultBaud; // the stored serial rate at start
    PinFault pins = PinFault::Normal;
    SetupFault setup = SetupFault::Normal;
    int bannerGapMs = 0;      // above 0: the banner in two bursts, the prompt this much later
    int setupTrickleMs = 500; // setup "trickle": one byte this often after the banner's head
    int tunnelClosedMs = 0;   // above 0: the tunnel refuses connections this long after the
                              // pins put a processor in boot mode
    int channelQuestions = ModuleWire::ChannelQuestionCount; // asked after the baud rate
    bool echo = true;
    EraseAnswer erase = EraseAnswer::Ack;
    int eraseMs = 500;
    QString eraseFailReply = QString::fromLatin1(ModuleWire::DefaultEraseFailReply);
};

struct LabBridge
{
    int interfaceIndex = 0;
    quint32 ip = 0;
    QByteArray mac;
    BridgeBehaviour behaviour = BridgeBehaviour::Driver;
    QString mver = QStringLiteral("#MVER:VARNOX:0:1.00");
    QString mrg = QStringLiteral("VX-0001");
    int trickleMs = 20;
    int replyLength = Wire::BridgeReplyLength;
    bool hasModule = false; // setup mode, pins and processors only with it
    LabModule module;
};
