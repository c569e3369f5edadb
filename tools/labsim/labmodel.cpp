/*
 * Turns a JSON lab description into checked lists of interfaces, instruments and bridges, and
 * turns those lists back into JSON or into the commands that build matching network namespaces.
 * loadFile passes its bytes to loadJson, which clears the lists and lets parse fill them.
 * Interfaces come first, because instruments and bridges refer to them by index. Entries with a
 * count are then expanded into plain ones, so generated and handwritten entries go through the
 * same checks. Fields are read through FieldReader objects that share the caller's error string,
 * and the first problem ends the load.
 */
#include "labmodel.h"

#include "ipv4.h"
#include "modulewire.h"
#include "wireconstants.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

const QString CrLf = QStringLiteral("\r\n");
// Counted from zero, so the DHCP flag is the fifth line of an instrument's text. dhcpOfText reads
// it and textWithDhcp rewrites it, and both must use the same index and separator.
const int DhcpLine = 4;

// Reads the fields of one JSON object, remembering the first problem with its path.
class FieldReader
{
public:
    // The object and path are held by value, but the error string belongs to the caller and must
    // outlive the reader. It is written only when something fails.
    FieldReader(const QJsonObject &object, const QString &path, QString *error)
        : m_object(object)
        , m_path(path)
        , m_error(error)
    {}

    bool ok() const { return m_ok; }
    // A JSON null counts as absent, so the getters give their fallback for it just as for a field
    // that was left out.
    bool has(const QString &key) const
    {
        return m_object.contains(key) && !m_object.value(key).isNull();
    }

    // After the first failure further calls do nothing, which lets callers read a run of fields
    // and test ok() once at the end. An empty key blames the object itself; otherwise path
    // "interfaces[0]" and key "name" give "interfaces[0].name: is missing".
    void fail(const QString &key, const QString &message)
    {
        if (!m_ok)
            return;
        m_ok = false;
        *m_error = (key.isEmpty() ? m_path : m_path + QLatin1Char('.') + key) +
                   QStringLiteral(": ") + message;
    }

    // A misspelt field would otherwise silently leave its default in force. "comment" is accepted
    // in each object checked here, as JSON has no comments of its own.
    void allowOnly(const QStringList &keys)
    {
        for (auto it = m_object.constBegin(); it != m_object.constEnd(); ++it) {
            if (!keys.contains(it.key()) && it.key() != QLatin1String("comment"))
                fail(QString(), QStringLiteral("unknown field \"%1\"").arg(it.key()));
        }
    }

    // A value of the wrong type records the failure and returns the fallback, so the caller can
    // read on. The result means nothing until ok() has been tested.
    QString string(const QString &key, const QString &fallback = QString())
    {
        if (!has(key))
            return fallback;
        const QJsonValue value = m_object.value(key);
        if (!value.isString()) {
            fail(key, QStringLiteral("must be a string"));
            return fallback;
        }
        return value.toString();
    }

    // Numbers and strings are refused, so 1 or "true" does not pass for true.
    bool boolean(const QString &key, bool fallback)
    {
        if (!has(key))
            return fallback;
        const QJsonValue value = m_object.value(key);
        if (!value.isBool()) {
            fail(key, QStringLiteral("must be true or false"));
            return fallback;
        }
        return value.toBool();
    }

    // The fallback is not checked against the range. Callers use this to tell an absent field from
    // a given one: a fallback of -1 with a minimum of 0 can only mean that the field was left out.
    int integer(const QString &key, int fallback, int minimum, int maximum)
    {
        if (!has(key))
            return fallback;
        const QJsonValue value = m_object.value(key);
        const double number = value.toDouble();
        // The range first: converting a number beyond it to an integer is undefined.
        if (!value.isDouble() || number < minimum || number > maximum ||
            number != std::trunc(number)) {
            fail(key,
                 QStringLiteral("must be a whole number from %1 to %2").arg(minimum).arg(maximum));
            return fallback;
        }
        return int(number);
    }

    // The fallback serves an absent field only. A text that cannot be parsed gives 0 together with
    // a recorded failure.
    quint32 address(const QString &key, quint32 fallback, bool required = false)
    {
        if (!has(key)) {
            if (required)
                fail(key, QStringLiteral("is missing"));
            return fallback;
        }
        const QString text = string(key);
        quint32 value = 0;
        // After an earlier failure the text may be just the empty fallback of string(), so it is
        // not parsed and the value stays 0.
        if (m_ok && !Ipv4::parseAddress(text, &value))
            fail(key, QStringLiteral("\"%1\" is not an IPv4 address").arg(text));
        return value;
    }

    // True means that the field was present and the reader has met no problem so far. An absent
    // optional field gives false without a failure and leaves both outputs untouched, so callers
    // may use the result as a "was given" flag.
    bool cidr(const QString &key, quint32 *address, int *prefix, bool required)
    {
        if (!has(key)) {
            if (required)
                fail(key, QStringLiteral("is missing"));
            return false;
        }
        const QString text = string(key);
        if (m_ok && !Ipv4::parseCidr(text, address, prefix))
            fail(key,
                 QStringLiteral("\"%1\" is not an address/prefix such as 192.168.1.1/23")
                         .arg(text));
        return m_ok;
    }

    QByteArray mac(const QString &key, const QByteArray &fallback)
    {
        if (!has(key))
            return fallback;
        const QString text = string(key);
        QByteArray value;
        if (m_ok && !Ipv4::parseMac(text, &value))
            fail(key,
                 QStringLiteral("\"%1\" is not a MAC address such as 00:0A:35:01:02:0F").arg(text));
        return value;
    }

    // White space and colons are dropped before the check, so "00:0A 35" becomes 000A35 and
    // decodes to three bytes. An absent field and an empty text both give an empty array; callers
    // that must tell them apart ask has() first.
    QByteArray hex(const QString &key)
    {
        QString text = string(key);
        text.remove(QRegularExpression(QStringLiteral("[\\s:]")));
        static const QRegularExpression pattern(QStringLiteral("^([0-9A-Fa-f]{2})*$"));
        if (m_ok && !pattern.match(text).hasMatch()) {
            fail(key, QStringLiteral("must be pairs of hexadecimal digits"));
            return QByteArray();
        }
        return QByteArray::fromHex(text.toLatin1());
    }

    // With each character at most 0xFF, one character is one Latin-1 byte, so the maximum is also
    // a limit in bytes. A longer text is refused, not cut.
    QString latin1(const QString &key, int maximum)
    {
        const QString text = string(key);
        for (const QChar c : text) {
            if (c.unicode() > 0xFF) {
                fail(key, QStringLiteral("must be Latin-1 text"));
                return QString();
            }
        }
        if (text.size() > maximum)
            fail(key, QStringLiteral("is longer than %1 characters").arg(maximum));
        return text;
    }

    // An absent field and a value of the wrong type both give an empty object, but only the second
    // records a failure. Where the presence of the object matters, callers ask has() as well.
    QJsonObject object(const QString &key)
    {
        if (!has(key))
            return QJsonObject();
        const QJsonValue value = m_object.value(key);
        if (!value.isObject())
            fail(key, QStringLiteral("must be an object"));
        return value.toObject();
    }

    QJsonArray array(const QString &key)
    {
        if (!has(key))
            return QJsonArray();
        const QJsonValue value = m_object.value(key);
        if (!value.isArray())
            fail(key, QStringLiteral("must be an array"));
        return value.toArray();
    }

    // One of the names; the index of the name given, else the fallback.
    int choice(const QString &key, const QStringList &names, int fallback)
    {
        if (!has(key))
            return fallback;
        const QString text = string(key);
        const int index = names.indexOf(text);
        if (m_ok && index < 0)
            fail(key,
                 QStringLiteral("\"%1\" is not one of %2")
                         .arg(text, names.join(QStringLiteral(", "))));
        // An unknown name records a failure but still gives the fallback, so the caller's cast to
        // an enum gets the value it passed in and not -1.
        return index < 0 ? fallback : index;
    }

private:
    QJsonObject m_object;
    QString m_path;
    QString *m_error;
    bool m_ok = true;
};

// A name's position is the numeric value of its BridgeBehaviour: parse casts the index to the enum
// and behaviourName looks the name up by it. Reordering or inserting on one side needs the same
// change on the other.
const QStringList BehaviourNames = {QStringLiteral("driver"),
                                    QStringLiteral("silent"),
                                    QStringLiteral("refuse"),
                                    QStringLiteral("nodriver"),
                                    QStringLiteral("trickle"),
                                    QStringLiteral("nocr")};

// Position equals enumerator value here too, for CommandFault, and in the next two lists for
// RebootAnswer and UploadFault. parseFirmware and firmwareToJson rely on it in opposite
// directions.
const QStringList CommandFaultNames = {QStringLiteral("normal"),
                                       QStringLiteral("refuse"),
                                       QStringLiteral("silent"),
                                       QStringLiteral("close"),
                                       QStringLiteral("nak"),
                                       QStringLiteral("flood"),
                                       QStringLiteral("trickle")};
const QStringList RebootNames = {
        QStringLiteral("ack"), QStringLiteral("nak"), QStringLiteral("silent")};
const QStringList UploadFaultNames = {QStringLiteral("normal"),
                                      QStringLiteral("refuse"),
                                      QStringLiteral("close"),
                                      QStringLiteral("silent"),
                                      QStringLiteral("flood")};
const QString AckResult = QStringLiteral("ack");
// What follows the colon is the reason, so "nak:bad image" stands for a refusal with the reason
// "bad image".
const QString NakResultPrefix = QStringLiteral("nak:");
// Longest text of a firmware answer; a reply is one short line.
const int MaxFirmwareText = 4096;
// Bounds the "progress" and "installText" arrays, each counted on its own.
const int MaxFirmwareListEntries = 1000;
const int MaxPercent = 100;
// Ten minutes, the upper limit of the longer waits such as installMs and eraseMs.
const int MaxMs = 600000;

// The "firmware" object of an instrument: answers and faults of its command channel and upload
// port.
bool parseFirmware(const QJsonObject &object,
                   const QString &path,
                   const QString &code,
                   LabFirmware *firmware,
                   QString *error)
{
    // The firmware arrives holding its defaults, and many reads below pass the current value as
    // the fallback, so an absent field keeps it. After a failure the structure may be partly
    // filled, and the caller drops it.
    FieldReader reader(object, path, error);
    reader.allowOnly({QStringLiteral("version"),        QStringLiteral("mver"),
                      QStringLiteral("status"),         QStringLiteral("mstReply"),
                      QStringLiteral("dcLink"),         QStringLiteral("dcLimit"),
                      QStringLiteral("mrpReply"),       QStringLiteral("mrgReply"),
                      QStringLiteral("reboot"),         QStringLiteral("flashAnswer"),
                      QStringLiteral("command"),        QStringLiteral("splitReplies"),
                      QStringLiteral("splitMs"),        QStringLiteral("silentAfterLines"),
                      QStringLiteral("replyDelayMs"),   QStringLiteral("upload"),
                      QStringLiteral("expectBytes"),    QStringLiteral("uploadIdleMs"),
                      QStringLiteral("uploadRateKBps"), QStringLiteral("installMs"),
                      QStringLiteral("progress"),       QStringLiteral("installText"),
                      QStringLiteral("result"),         QStringLiteral("installBurst"),
                      QStringLiteral("trickleMs"),      QStringLiteral("splitResult"),
                      QStringLiteral("refusedLine")});
    // Later problems do not return at once. The reader keeps the first of them, the reads after it
    // are harmless, and the last line reports the outcome.
    if (!reader.ok())
        return false;

    // Without the has() test an absent field would replace its default with the empty string that
    // latin1 returns.
    const auto text = [&reader](const QString &key, QString *value) {
        if (reader.has(key))
            *value = reader.latin1(key, MaxFirmwareText);
    };
    // The flag separates a reply given as an empty text, which counts as present, from a reply
    // that was not given at all.
    const auto raw = [&reader](const QString &key, bool *present, QString *value) {
        *present = reader.has(key);
        if (*present)
            *value = reader.latin1(key, MaxFirmwareText);
    };
    // The default version reply carries the instrument's own code between the fixed prefix and
    // suffix. It has to be built before "version" is read, because a given version replaces the
    // whole text.
    firmware->version = QString::fromLatin1(Wire::VersionReplyPrefix) + code +
                        QString::fromLatin1(Wire::VersionReplySuffix);
    text(QStringLiteral("version"), &firmware->version);
    text(QStringLiteral("mver"), &firmware->mver);
    text(QStringLiteral("status"), &firmware->status);
    static const QRegularExpression hexPattern(QStringLiteral("^[0-9A-Fa-f]{1,16}$"));
    // This tests whatever status is now in force, given or default. The raw mstReply below is not
    // held to the hexadecimal form, which is why the message points there.
    if (reader.ok() && !hexPattern.match(firmware->status).hasMatch())
        reader.fail(QStringLiteral("status"),
                    QStringLiteral("\"%1\" is not 1 to 16 hexadecimal digits; give mstReply for "
                                   "an unreadable status")
                            .arg(firmware->status));
    raw(QStringLiteral("mstReply"), &firmware->hasMstReply, &firmware->mstReply);
    text(QStringLiteral("dcLink"), &firmware->dcLink);
    text(QStringLiteral("dcLimit"), &firmware->dcLimit);
    raw(QStringLiteral("mrpReply"), &firmware->hasMrpReply, &firmware->mrpReply);
    raw(QStringLiteral("mrgReply"), &firmware->hasMrgReply, &firmware->mrgReply);
    // Passing the current value as the fallback index keeps the default when the field is absent;
    // the cast back works because the names stand in enumerator order.
    firmware->reboot = RebootAnswer(
            reader.choice(QStringLiteral("reboot"), RebootNames, int(firmware->reboot)));
    text(QStringLiteral("flashAnswer"), &firmware->flashAnswer);
    firmware->command = CommandFault(
            reader.choice(QStringLiteral("command"), CommandFaultNames, int(firmware->command)));
    firmware->splitReplies = reader.boolean(QStringLiteral("splitReplies"), false);
    firmware->splitMs = reader.integer(QStringLiteral("splitMs"), firmware->splitMs, 0, 10000);
    // Here 0 is a real setting, so absence needs a value of its own, -1, which the file itself
    // cannot give because the range starts at 0.
    firmware->silentAfterLines =
            reader.integer(QStringLiteral("silentAfterLines"), -1, 0, 100000000);
    firmware->replyDelayMs = reader.integer(QStringLiteral("replyDelayMs"), 0, 0, 60000);
    // -1 again means not given, but this range starts at 1, so 0 is refused.
    firmware->refusedLine = reader.integer(QStringLiteral("refusedLine"), -1, 1, 100000000);
    firmware->trickleMs =
            reader.integer(QStringLiteral("trickleMs"), firmware->trickleMs, 1, 10000);

    firmware->upload = UploadFault(
            reader.choice(QStringLiteral("upload"), UploadFaultNames, int(firmware->upload)));
    // The maximum is the largest 32-bit int, which a double holds exactly, so the reader's
    // conversion to int cannot overflow.
    firmware->expectBytes = reader.integer(QStringLiteral("expectBytes"), -1, 0, 2147483647);
    firmware->uploadIdleMs =
            reader.integer(QStringLiteral("uploadIdleMs"), firmware->uploadIdleMs, 1, MaxMs);
    firmware->uploadRateKBps = reader.integer(QStringLiteral("uploadRateKBps"), 0, 0, 1000000);
    firmware->installMs =
            reader.integer(QStringLiteral("installMs"), firmware->installMs, 0, MaxMs);

    // A given list replaces the default one entirely. An empty array therefore means no progress
    // entries, while leaving the field out keeps the defaults.
    if (reader.has(QStringLiteral("progress"))) {
        const QJsonArray progress = reader.array(QStringLiteral("progress"));
        // This does not return; the ok() in the loop condition is what keeps an oversized list
        // from being walked.
        if (progress.size() > MaxFirmwareListEntries)
            reader.fail(QStringLiteral("progress"),
                        QStringLiteral("has more than %1 entries").arg(MaxFirmwareListEntries));
        firmware->progress.clear();
        for (int i = 0; i < progress.size() && reader.ok(); ++i) {
            // A non-number turns into -1, which lies outside the range. The value is compared as a
            // double before the cast, so 50.5 is refused and not rounded.
            const double value = progress.at(i).toDouble(-1);
            if (!progress.at(i).isDouble() || value < 0 || value > MaxPercent ||
                value != std::trunc(value))
                reader.fail(QStringLiteral("progress[%1]").arg(i),
                            QStringLiteral("must be a whole number from 0 to %1").arg(MaxPercent));
            else
                firmware->progress << int(value);
        }
    }
    // Handled like progress: the given lines replace the defaults, and an empty array leaves no
    // lines.
    if (reader.has(QStringLiteral("installText"))) {
        const QJsonArray lines = reader.array(QStringLiteral("installText"));
        if (lines.size() > MaxFirmwareListEntries)
            reader.fail(QStringLiteral("installText"),
                        QStringLiteral("has more than %1 entries").arg(MaxFirmwareListEntries));
        firmware->installText.clear();
        for (int i = 0; i < lines.size() && reader.ok(); ++i) {
            const QString line = lines.at(i).toString();
            const bool latin1 = std::all_of(
                    line.cbegin(), line.cend(), [](QChar c) { return c.unicode() <= 0xFF; });
            // toString gives an empty string for a value that is not a string, and an empty line
            // is allowed here, so the type needs its own test.
            if (!lines.at(i).isString() || !latin1 || line.size() > MaxFirmwareText)
                reader.fail(QStringLiteral("installText[%1]").arg(i),
                            QStringLiteral("must be Latin-1 text of at most %1 characters")
                                    .arg(MaxFirmwareText));
            else
                firmware->installText << line;
        }
    }
    const QString result = reader.string(QStringLiteral("result"), AckResult);
    if (result.startsWith(NakResultPrefix)) {
        // For "nak:CRC error" the reason becomes "CRC error". A bare "nak:" is accepted and leaves
        // the reason empty.
        firmware->resultAck = false;
        firmware->nakReason = result.mid(NakResultPrefix.size());
    } else if (result != AckResult) {
        reader.fail(
                QStringLiteral("result"),
                QStringLiteral("\"%1\" is neither \"ack\" nor \"nak:\" and a reason").arg(result));
    }
    // Characters below 0x20 are refused because a CR or LF in the reason would break the one-line
    // result, and those above 0xFF because they have no Latin-1 byte.
    if (reader.ok() && result.contains(QRegularExpression(QStringLiteral("[^\\x{20}-\\x{FF}]"))))
        reader.fail(QStringLiteral("result"), QStringLiteral("must be one line of Latin-1 text"));
    firmware->installBurst = reader.boolean(QStringLiteral("installBurst"), false);
    firmware->splitResult = reader.boolean(QStringLiteral("splitResult"), false);
    return reader.ok();
}

// Writes the field names that parseFirmware reads. Values that merely mark "not given" are left
// out, since the parser would take them as given or refuse them.
QJsonObject firmwareToJson(const LabFirmware &firmware)
{
    QJsonObject object;
    object.insert(QStringLiteral("version"), firmware.version);
    object.insert(QStringLiteral("mver"), firmware.mver);
    object.insert(QStringLiteral("status"), firmware.status);
    // Writing the reply without its flag would turn "not given" into a given empty reply on the
    // next load. The same goes for mrpReply and mrgReply.
    if (firmware.hasMstReply)
        object.insert(QStringLiteral("mstReply"), firmware.mstReply);
    object.insert(QStringLiteral("dcLink"), firmware.dcLink);
    object.insert(QStringLiteral("dcLimit"), firmware.dcLimit);
    if (firmware.hasMrpReply)
        object.insert(QStringLiteral("mrpReply"), firmware.mrpReply);
    if (firmware.hasMrgReply)
        object.insert(QStringLiteral("mrgReply"), firmware.mrgReply);
    object.insert(QStringLiteral("reboot"), RebootNames.value(int(firmware.reboot)));
    object.insert(QStringLiteral("flashAnswer"), firmware.flashAnswer);
    object.insert(QStringLiteral("command"), CommandFaultNames.value(int(firmware.command)));
    object.insert(QStringLiteral("splitReplies"), firmware.splitReplies);
    object.insert(QStringLiteral("splitMs"), firmware.splitMs);
    // The -1 for "not given" lies below the parser's minimum, so writing it would make the output
    // fail to load. expectBytes is treated the same way.
    if (firmware.silentAfterLines >= 0)
        object.insert(QStringLiteral("silentAfterLines"), firmware.silentAfterLines);
    object.insert(QStringLiteral("replyDelayMs"), firmware.replyDelayMs);
    object.insert(QStringLiteral("upload"), UploadFaultNames.value(int(firmware.upload)));
    if (firmware.expectBytes >= 0)
        object.insert(QStringLiteral("expectBytes"), firmware.expectBytes);
    object.insert(QStringLiteral("uploadIdleMs"), firmware.uploadIdleMs);
    object.insert(QStringLiteral("uploadRateKBps"), firmware.uploadRateKBps);
    object.insert(QStringLiteral("installMs"), firmware.installMs);
    QJsonArray progress;
    for (const int percent : firmware.progress)
        progress.append(percent);
    object.insert(QStringLiteral("progress"), progress);
    object.insert(QStringLiteral("installText"), QJsonArray::fromStringList(firmware.installText));
    // Rebuilds the single "result" text from the two fields that parseFirmware splits it into:
    // false with the reason "CRC error" gives "nak:CRC error" again.
    object.insert(QStringLiteral("result"),
                  firmware.resultAck ? AckResult : NakResultPrefix + firmware.nakReason);
    object.insert(QStringLiteral("installBurst"), firmware.installBurst);
    // Appears only together with the trickle fault. Under another command setting, a trickleMs
    // given in the lab file does not show in the output.
    if (firmware.command == CommandFault::Trickle)
        object.insert(QStringLiteral("trickleMs"), firmware.trickleMs);
    if (firmware.splitResult)
        object.insert(QStringLiteral("splitResult"), true);
    if (firmware.refusedLine > 0)
        object.insert(QStringLiteral("refusedLine"), firmware.refusedLine);
    return object;
}

// As with the firmware lists, positions match the enumerators, here and in the two lists below:
// PinFault, SetupFault and EraseAnswer.
const QStringList PinFaultNames = {QStringLiteral("normal"),
                                   QStringLiteral("wrongReply"),
                                   QStringLiteral("silent"),
                                   QStringLiteral("refuse")};
const QStringList SetupFaultNames = {QStringLiteral("normal"),
                                     QStringLiteral("noPrompt"),
                                     QStringLiteral("refuse"),
                                     QStringLiteral("trickle"),
                                     QStringLiteral("refuseAfterStore")};
const QStringList EraseAnswerNames = {
        QStringLiteral("ack"), QStringLiteral("fail"), QStringLiteral("silent")};

// The "module" object of a bridge: its setup mode, pin control port and processors.
bool parseModule(const QJsonObject &object, const QString &path, LabModule *module, QString *error)
{
    // Works like parseFirmware: the module arrives with its defaults, absent fields mostly keep
    // them, and the first problem decides the result.
    FieldReader reader(object, path, error);
    reader.allowOnly({QStringLiteral("baud"),
                      QStringLiteral("pins"),
                      QStringLiteral("setup"),
                      QStringLiteral("bannerGapMs"),
                      QStringLiteral("setupTrickleMs"),
                      QStringLiteral("tunnelClosedMs"),
                      QStringLiteral("channelQuestions"),
                      QStringLiteral("echo"),
                      QStringLiteral("erase"),
                      QStringLiteral("eraseMs"),
                      QStringLiteral("eraseFailReply")});
    if (!reader.ok())
        return false;
    module->baud = reader.integer(QStringLiteral("baud"), module->baud, 1, 100000000);
    // The range above merely ensures a positive whole number; the rate must also be in
    // ModuleWire's table. The module's default rate goes through the same test when the field is
    // absent.
    const auto &rates = ModuleWire::BaudRates;
    if (reader.ok() &&
        std::find(std::begin(rates), std::end(rates), module->baud) == std::end(rates)) {
        // The message is built from the table itself, so a rate added there is also named here.
        QStringList names;
        for (const int rate : rates)
            names << QString::number(rate);
        reader.fail(QStringLiteral("baud"),
                    QStringLiteral("%1 is not one of %2")
                            .arg(module->baud)
                            .arg(names.join(QStringLiteral(", "))));
    }
    module->pins =
            PinFault(reader.choice(QStringLiteral("pins"), PinFaultNames, int(module->pins)));
    module->setup =
            SetupFault(reader.choice(QStringLiteral("setup"), SetupFaultNames, int(module->setup)));
    // An absent gap means 0 whatever the module held before, unlike setupTrickleMs, which falls
    // back to the module's own value. tunnelClosedMs behaves like this one.
    module->bannerGapMs = reader.integer(QStringLiteral("bannerGapMs"), 0, 0, 60000);
    module->setupTrickleMs =
            reader.integer(QStringLiteral("setupTrickleMs"), module->setupTrickleMs, 1, 60000);
    module->tunnelClosedMs = reader.integer(QStringLiteral("tunnelClosedMs"), 0, 0, MaxMs);
    module->channelQuestions = reader.integer(QStringLiteral("channelQuestions"),
                                              module->channelQuestions,
                                              0,
                                              ModuleWire::ChannelQuestionCount);
    module->echo = reader.boolean(QStringLiteral("echo"), true);
    module->erase = EraseAnswer(
            reader.choice(QStringLiteral("erase"), EraseAnswerNames, int(module->erase)));
    module->eraseMs = reader.integer(QStringLiteral("eraseMs"), module->eraseMs, 0, MaxMs);
    // Guarded so that the default reply survives when the field is absent; latin1 would return an
    // empty text for it.
    if (reader.has(QStringLiteral("eraseFailReply")))
        module->eraseFailReply = reader.latin1(QStringLiteral("eraseFailReply"), MaxFirmwareText);
    return reader.ok();
}

// No field of a module uses a "not given" value, so everything parseModule accepts is written,
// defaults included.
QJsonObject moduleToJson(const LabModule &module)
{
    QJsonObject object;
    object.insert(QStringLiteral("baud"), module.baud);
    object.insert(QStringLiteral("pins"), PinFaultNames.value(int(module.pins)));
    object.insert(QStringLiteral("setup"), SetupFaultNames.value(int(module.setup)));
    object.insert(QStringLiteral("bannerGapMs"), module.bannerGapMs);
    object.insert(QStringLiteral("setupTrickleMs"), module.setupTrickleMs);
    object.insert(QStringLiteral("tunnelClosedMs"), module.tunnelClosedMs);
    object.insert(QStringLiteral("channelQuestions"), module.channelQuestions);
    object.insert(QStringLiteral("echo"), module.echo);
    object.insert(QStringLiteral("erase"), EraseAnswerNames.value(int(module.erase)));
    object.insert(QStringLiteral("eraseMs"), module.eraseMs);
    object.insert(QStringLiteral("eraseFailReply"), module.eraseFailReply);
    return object;
}

// A locally administered MAC made from the address, for entries that give none.
QByteArray macFromAddress(quint8 second, quint32 address)
{
    QByteArray mac(6, '\0');
    mac[0] = char(0x02);
    mac[1] = char(second);
    Ipv4::putBigEndian(&mac, 2, address);
    return mac;
}

// Looks for an instrument network that holds the address, then for an interface subnet, and gives
// the index of the first match. The index is the position in the list, the form in which
// instruments and bridges store their interface.
int interfaceFor(const QVector<LabInterface> &interfaces, quint32 address)
{
    for (int i = 0; i < interfaces.size(); ++i) {
        const LabInterface &lab = interfaces.at(i);
        if (lab.hasInstrumentNet &&
            Ipv4::contains(lab.instrumentNet, lab.instrumentPrefix, address))
            return i;
    }
    for (int i = 0; i < interfaces.size(); ++i) {
        if (Ipv4::contains(interfaces.at(i).address, interfaces.at(i).prefixLength, address))
            return i;
    }
    // With a single interface there is nothing to choose, so an address outside its subnet still
    // lands there. With several, -1 leaves it to the caller to report the problem or carry on.
    return interfaces.size() == 1 ? 0 : -1;
}

// A named interface wins even when the address lies in another subnet, which is how an instrument
// with a foreign address is placed in a lab with several interfaces. Without a name the address
// decides.
int interfaceField(FieldReader &reader, const QVector<LabInterface> &interfaces, quint32 address)
{
    if (reader.has(QStringLiteral("interface"))) {
        const QString name = reader.string(QStringLiteral("interface"));
        for (int i = 0; i < interfaces.size(); ++i) {
            if (interfaces.at(i).name == name)
                return i;
        }
        reader.fail(QStringLiteral("interface"),
                    QStringLiteral("no interface is named \"%1\"").arg(name));
        // Returns a valid index along with the failure, since callers may go on reading fields
        // before they test ok(). The list is known to hold at least one interface by then.
        return 0;
    }
    const int index = interfaceFor(interfaces, address);
    if (index < 0) {
        reader.fail(QStringLiteral("ip"),
                    QStringLiteral("%1 lies on no interface; give \"interface\"")
                            .arg(Ipv4::toString(address)));
        return 0;
    }
    return index;
}

// A text with fewer than five lines has no flag and gives the fallback. Otherwise just "1", spaces
// around it aside, means on: "a", "b", "c", "d" and "1" joined by CR LF give true, and a fifth
// line "yes" gives false.
bool dhcpOfText(const QString &text, bool fallback)
{
    const QStringList lines = text.split(CrLf);
    if (lines.size() <= DhcpLine)
        return fallback;
    return lines.at(DhcpLine).trimmed() == QLatin1String("1");
}

// How many entries one generated entry may stand for.
const int MaxGenerated = 65536;

struct LabEntry
{
    QString path;
    QJsonObject object;
};

// Whether a generated entry may take the address on that interface: not the network or
// broadcast address of its instrumentNet (when that holds the address, else of its subnet), nor
// the host's or the simulator's own address.
bool usableAddress(const LabInterface &lab, quint32 address)
{
    const bool inNet = lab.hasInstrumentNet &&
                       Ipv4::contains(lab.instrumentNet, lab.instrumentPrefix, address);
    const quint32 mask = Ipv4::prefixMask(inNet ? lab.instrumentPrefix : lab.prefixLength);
    const quint32 host = address & ~mask;
    return host != 0 && host != ~mask && address != lab.address && address != lab.simAddress;
}

// An entry with "count" stands for that many instruments (or bridges) at the first usable
// addresses of its "range", every other field shared; an instrument entry's "codes" mixes
// their codes. The rest of the entries are taken as they stand, in their order.
bool expandEntries(const QJsonArray &entries,
                   const QString &listName,
                   bool instruments,
                   const QVector<LabInterface> &interfaces,
                   QVector<LabEntry> *out,
                   QString *error)
{
    for (int i = 0; i < entries.size(); ++i) {
        const QString path = QStringLiteral("%1[%2]").arg(listName).arg(i);
        if (!entries.at(i).isObject()) {
            *error = path + QStringLiteral(": must be an object");
            return false;
        }
        const QJsonObject entry = entries.at(i).toObject();
        if (!entry.contains(QStringLiteral("count"))) {
            // Plain entries are passed on unchecked; parse validates their fields later, under
            // this same path.
            out->append({path, entry});
            continue;
        }
        // Unknown fields are not refused at this point. They are copied into the generated
        // entries, and parse finds them there.
        FieldReader reader(entry, path, error);
        const int count = reader.integer(QStringLiteral("count"), 0, 1, MaxGenerated);
        // A shared MAC would make the generated devices indistinguishable by it, and a given ip
        // would be overwritten below, so both are refused and not ignored.
        for (const QString &key : {QStringLiteral("ip"), QStringLiteral("mac")}) {
            if (reader.has(key))
                reader.fail(key,
                            QStringLiteral("a generated entry takes its addresses from range "
                                           "and its MACs from them"));
        }
        const QString range = reader.string(QStringLiteral("range"));
        if (reader.ok() && !reader.has(QStringLiteral("range")))
            reader.fail(QStringLiteral("range"), QStringLiteral("is missing"));
        const QStringList ends = range.split(QLatin1Char('-'));
        quint32 first = 0;
        quint32 last = 0;
        // Equal ends are allowed and make a range of one address. The order is checked because the
        // loop below counts upwards and would make nothing from a reversed range. Spaces around
        // either end are trimmed.
        if (reader.ok() &&
            (ends.size() != 2 || !Ipv4::parseAddress(ends.at(0).trimmed(), &first) ||
             !Ipv4::parseAddress(ends.at(1).trimmed(), &last) || first > last))
            reader.fail(QStringLiteral("range"),
                        QStringLiteral("\"%1\" is not FIRST-LAST, such as "
                                       "192.168.0.10-192.168.3.250")
                                .arg(range));

        // The codes in turn, each as many times in a row as its weight.
        QStringList codes;
        if (!instruments && reader.has(QStringLiteral("codes")))
            reader.fail(QStringLiteral("codes"), QStringLiteral("is for instruments"));
        if (reader.has(QStringLiteral("codes"))) {
            // The mix would overwrite a single code in the generated entries, so giving both is an
            // error.
            if (reader.has(QStringLiteral("code")))
                reader.fail(QStringLiteral("code"), QStringLiteral("give code or codes"));
            const QJsonObject mix = reader.object(QStringLiteral("codes"));
            if (reader.ok() && mix.isEmpty())
                reader.fail(QStringLiteral("codes"),
                            QStringLiteral("needs at least one code and its weight"));
            // QJsonObject keeps its keys sorted, so the codes come in key order and not in the
            // order of the file: weights of 1 for "0B00" and 2 for "0A00" give 0A00, 0A00, 0B00.
            for (auto it = mix.constBegin(); reader.ok() && it != mix.constEnd(); ++it) {
                const double weight = it.value().toDouble();
                if (!it.value().isDouble() || weight < 1 || weight > 1000 ||
                    weight != std::trunc(weight)) {
                    reader.fail(QStringLiteral("codes"),
                                QStringLiteral("the weight of \"%1\" must be a whole number "
                                               "from 1 to 1000")
                                        .arg(it.key()));
                    break;
                }
                for (int n = 0; n < int(weight); ++n)
                    codes << it.key();
            }
        }
        // Past this point the count, the range and the weights are known to be good, so the loops
        // below need no further checks on them.
        if (!reader.ok())
            return false;

        // One interface is chosen for the whole range, by name or by the first address, and its
        // reserved addresses are the ones skipped. -1 means that none was found, and then no
        // address is skipped.
        int lab = -1;
        if (reader.has(QStringLiteral("interface"))) {
            const QString name = reader.string(QStringLiteral("interface"));
            for (int k = 0; k < interfaces.size(); ++k) {
                if (interfaces.at(k).name == name)
                    lab = k;
            }
        } else {
            lab = interfaceFor(interfaces, first);
        }
        // count, range and codes must go because parse does not know them and would refuse the
        // generated entries. What remains is common to them, including a "firmware" or "module"
        // object.
        QJsonObject shared = entry;
        for (const QString &key : {QStringLiteral("count"), QStringLiteral("range"),
                                   QStringLiteral("codes"), QStringLiteral("comment")})
            shared.remove(key);
        int made = 0;
        for (quint64 address = first; address <= last && made < count; ++address) {
            // An unknown interface is reported by the entries' own check.
            if (lab >= 0 && !usableAddress(interfaces.at(lab), quint32(address)))
                continue;
            QJsonObject object = shared;
            object.insert(QStringLiteral("ip"), Ipv4::toString(quint32(address)));
            // The count so far picks the code, so skipped addresses do not disturb the mix. With
            // the list 0A00, 0A00, 0B00 the fourth entry starts over at 0A00.
            if (!codes.isEmpty())
                object.insert(QStringLiteral("code"), codes.at(made % codes.size()));
            ++made;
            out->append({QStringLiteral("%1 (%2 of %3, %4)")
                                 .arg(path)
                                 .arg(made)
                                 .arg(count)
                                 .arg(Ipv4::toString(quint32(address))),
                         object});
        }
        if (made < count) {
            *error = path + QStringLiteral(".range: holds %1 usable addresses, count asks for %2")
                                    .arg(made)
                                    .arg(count);
            return false;
        }
    }
    return true;
}

} // namespace

// An unreadable file is reported with its full path. Problems with the content get just the file
// name in front, as in "lab.json: instruments[0].ip: is missing". The error pointer must not be
// null.
bool LabModel::loadFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    QString reason;
    if (!loadJson(file.readAll(), &reason)) {
        *error = QFileInfo(path).fileName() + QStringLiteral(": ") + reason;
        return false;
    }
    return true;
}

bool LabModel::loadJson(const QByteArray &json, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error = QStringLiteral("not valid JSON at offset %1: %2")
                         .arg(parseError.offset)
                         .arg(parseError.errorString());
        return false;
    }
    if (!document.isObject()) {
        *error = QStringLiteral("the top level must be an object");
        return false;
    }
    // Cleared only once the document is known to be an object, so broken JSON leaves an earlier
    // model in place. A failure inside parse, however, leaves the lists with what was read up to
    // that entry.
    m_interfaces.clear();
    m_instruments.clear();
    m_bridges.clear();
    return parse(document.object(), error);
}

bool LabModel::parse(const QJsonObject &root, QString *error)
{
    FieldReader top(root, QStringLiteral("lab"), error);
    top.allowOnly({QStringLiteral("interfaces"),
                   QStringLiteral("instruments"),
                   QStringLiteral("bridges")});
    // Absent lists count as empty. That is fine for instruments and bridges, while a lab without
    // interfaces is refused below.
    const QJsonArray interfaces = top.array(QStringLiteral("interfaces"));
    const QJsonArray instruments = top.array(QStringLiteral("instruments"));
    const QJsonArray bridges = top.array(QStringLiteral("bridges"));
    if (!top.ok())
        return false;
    if (interfaces.isEmpty()) {
        *error = QStringLiteral("interfaces: at least one interface is needed");
        return false;
    }

    // Linux limits interface names to 15 characters. The character set also lets the names stand
    // unquoted in the commands of netnsCommands, and "lo" is excluded because each namespace
    // already has a loopback of that name.
    static const QRegularExpression namePattern(QStringLiteral("^[A-Za-z0-9_.-]{1,15}$"));
    QSet<QString> names;
    for (int i = 0; i < interfaces.size(); ++i) {
        const QString path = QStringLiteral("interfaces[%1]").arg(i);
        if (!interfaces.at(i).isObject()) {
            *error = path + QStringLiteral(": must be an object");
            return false;
        }
        FieldReader reader(interfaces.at(i).toObject(), path, error);
        reader.allowOnly({QStringLiteral("name"),
                          QStringLiteral("address"),
                          QStringLiteral("simAddress"),
                          QStringLiteral("instrumentNet")});
        LabInterface lab;
        // The far end of the link is named by position, s0, s1 and so on, so these names are
        // unique without a check.
        lab.simName = QStringLiteral("s%1").arg(i);
        lab.name = reader.string(QStringLiteral("name"));
        if (!reader.has(QStringLiteral("name")))
            reader.fail(QStringLiteral("name"), QStringLiteral("is missing"));
        else if (!namePattern.match(lab.name).hasMatch() || lab.name == QLatin1String("lo"))
            reader.fail(QStringLiteral("name"),
                        QStringLiteral("\"%1\" is not a usable interface name (letters, digits, "
                                       "'_', '.', '-', at most 15)")
                                .arg(lab.name));
        else if (names.contains(lab.name))
            reader.fail(QStringLiteral("name"),
                        QStringLiteral("\"%1\" is used twice").arg(lab.name));
        names.insert(lab.name);
        reader.cidr(QStringLiteral("address"), &lab.address, &lab.prefixLength, true);
        // The calculations below need a valid address and prefix, so a failure cannot wait until
        // the end here.
        if (!reader.ok())
            return false;
        // A /30 has exactly two host addresses, one for the host and one for the simulator. Longer
        // prefixes leave no room for both.
        if (lab.prefixLength > 30)
            reader.fail(QStringLiteral("address"), QStringLiteral("needs a prefix of 30 or less"));
        const quint32 mask = Ipv4::prefixMask(lab.prefixLength);
        if (reader.has(QStringLiteral("simAddress"))) {
            int simPrefix = 0;
            reader.cidr(QStringLiteral("simAddress"), &lab.simAddress, &simPrefix, true);
            if (reader.ok() && simPrefix != lab.prefixLength)
                reader.fail(QStringLiteral("simAddress"),
                            QStringLiteral("must have the prefix of address (/%1)")
                                    .arg(lab.prefixLength));
        } else {
            // The last usable address of the host's subnet.
            lab.simAddress = ((lab.address & mask) | ~mask) - 1;
            if (lab.simAddress == lab.address)
                lab.simAddress -= 1;
        }
        // Host bits that are all zero name the network and all one the broadcast address, and
        // neither can be given to an interface. The test covers the derived address as well as a
        // given one.
        if (reader.ok() && (!Ipv4::contains(lab.address, lab.prefixLength, lab.simAddress) ||
                            lab.simAddress == lab.address || (lab.simAddress & ~mask) == 0 ||
                            (lab.simAddress & ~mask) == ~mask))
            reader.fail(QStringLiteral("simAddress"),
                        QStringLiteral("must be another host address of the subnet of %1")
                                .arg(Ipv4::cidrToString(lab.address, lab.prefixLength)));
        if (reader.has(QStringLiteral("instrumentNet"))) {
            // cidr gives false for a malformed network, so the flag is set only when both values
            // were read.
            lab.hasInstrumentNet = reader.cidr(QStringLiteral("instrumentNet"),
                                               &lab.instrumentNet,
                                               &lab.instrumentPrefix,
                                               true);
            if (reader.ok()) {
                const quint32 netMask = Ipv4::prefixMask(lab.instrumentPrefix);
                if ((lab.instrumentNet & ~netMask) != 0)
                    reader.fail(QStringLiteral("instrumentNet"),
                                QStringLiteral("must be a network address"));
                else if (lab.instrumentPrefix < lab.prefixLength ||
                         !Ipv4::contains(lab.address, lab.prefixLength, lab.instrumentNet))
                    reader.fail(QStringLiteral("instrumentNet"),
                                QStringLiteral("must lie inside the subnet of %1")
                                        .arg(Ipv4::cidrToString(lab.address, lab.prefixLength)));
                else if (Ipv4::contains(lab.instrumentNet, lab.instrumentPrefix, lab.address))
                    reader.fail(QStringLiteral("address"),
                                QStringLiteral("must lie outside instrumentNet %1")
                                        .arg(Ipv4::cidrToString(lab.instrumentNet,
                                                                lab.instrumentPrefix)));
            }
        }
        for (const LabInterface &other : qAsConst(m_interfaces)) {
            const int shorter = qMin(other.prefixLength, lab.prefixLength);
            if (reader.ok() && Ipv4::contains(other.address, shorter, lab.address))
                reader.fail(QStringLiteral("address"),
                            QStringLiteral("its subnet overlaps that of %1").arg(other.name));
        }
        if (!reader.ok())
            return false;
        // Appended in file order once its checks have passed, so an interface's index equals its
        // position in the array.
        m_interfaces.append(lab);
    }

    // Addresses with a listener on TCP 10001, which bridges and firmware instruments share.
    QSet<quint32> listening;
    // These two are kept apart from the listening addresses because a device that refuses
    // connections opens no listener, yet still has to be unique by address.
    QSet<quint32> firmwareAddresses;
    QSet<quint32> moduleAddresses;
    QVector<LabEntry> instrumentEntries;
    QVector<LabEntry> bridgeEntries;
    // Both lists are expanded before the fields of plain entries are checked, so a bad range among
    // the bridges is reported ahead of a bad field in an instrument. The expansion needs the
    // finished interface list to skip reserved addresses.
    if (!expandEntries(instruments, QStringLiteral("instruments"), true, m_interfaces,
                       &instrumentEntries, error) ||
        !expandEntries(bridges, QStringLiteral("bridges"), false, m_interfaces, &bridgeEntries,
                       error))
        return false;
    for (const LabEntry &entry : qAsConst(instrumentEntries)) {
        const QString &path = entry.path;
        FieldReader reader(entry.object, path, error);
        reader.allowOnly({QStringLiteral("interface"),
                          QStringLiteral("ip"),
                          QStringLiteral("reply"),
                          QStringLiteral("code"),
                          QStringLiteral("mac"),
                          QStringLiteral("mask"),
                          QStringLiteral("gateway"),
                          QStringLiteral("dhcp"),
                          QStringLiteral("commandPort"),
                          QStringLiteral("text"),
                          QStringLiteral("moduleIdChars"),
                          QStringLiteral("fwChars"),
                          QStringLiteral("serialHex"),
                          QStringLiteral("moduleText"),
                          QStringLiteral("rawHex"),
                          QStringLiteral("length"),
                          QStringLiteral("answerBroadcast"),
                          QStringLiteral("answerUnicast"),
                          QStringLiteral("ignoreSet"),
                          QStringLiteral("repeat"),
                          QStringLiteral("delayMs"),
                          QStringLiteral("json"),
                          QStringLiteral("jsonText"),
                          QStringLiteral("firmware")});
        LabInstrument device;
        // Read first and checked at once, because the interface, the default MAC and the default
        // gateway are derived from it.
        device.ip = reader.address(QStringLiteral("ip"), 0, true);
        if (!reader.ok())
            return false;
        device.interfaceIndex = interfaceField(reader, m_interfaces, device.ip);
        if (!reader.ok())
            return false;
        const LabInterface &lab = m_interfaces.at(device.interfaceIndex);

        const QString reply = reader.string(QStringLiteral("reply"), QStringLiteral("dev"));
        if (reply == QLatin1String("ms2"))
            device.form = ReplyForm::Ms2;
        else if (reply != QLatin1String("dev"))
            reader.fail(QStringLiteral("reply"),
                        QStringLiteral("\"%1\" is neither \"dev\" nor \"ms2\"").arg(reply));

        static const QRegularExpression codePattern(QStringLiteral("^[0-9A-Fa-f]{4}$"));
        // Stored in upper case, so "1a2b" and "1A2B" are the same code from here on, including in
        // the default version reply. The default code has to match the pattern too.
        device.code = reader.string(QStringLiteral("code"), device.code).toUpper();
        if (reader.ok() && !codePattern.match(device.code).hasMatch())
            reader.fail(QStringLiteral("code"),
                        QStringLiteral("\"%1\" is not four hexadecimal digits").arg(device.code));
        device.mac = reader.mac(QStringLiteral("mac"), macFromAddress(0x00, device.ip));
        // Without an instrument network the default is /24, whatever the prefix of the interface.
        const quint32 defaultMask =
                lab.hasInstrumentNet ? Ipv4::prefixMask(lab.instrumentPrefix) : 0xFFFFFF00u;
        device.mask = reader.address(QStringLiteral("mask"), defaultMask);
        device.gateway = reader.address(QStringLiteral("gateway"), (device.ip & device.mask) | 1);
        device.commandPort = quint16(
                reader.integer(QStringLiteral("commandPort"), Wire::DefaultCommandPort, 0, 65535));

        // The flag records that a text was given, even an empty one, which the string alone could
        // not show.
        device.hasText = reader.has(QStringLiteral("text"));
        device.text = reader.string(QStringLiteral("text"));
        device.moduleIdChars =
                reader.latin1(QStringLiteral("moduleIdChars"), Wire::DevModuleIdLength);
        device.fwChars = reader.latin1(QStringLiteral("fwChars"), Wire::DevFirmwareLength);
        if (reader.has(QStringLiteral("serialHex"))) {
            device.serial = reader.hex(QStringLiteral("serialHex"));
            // An absent serial stays empty, while a given one must have the full length. toJson
            // uses the emptiness to tell the two cases apart.
            if (reader.ok() && device.serial.size() != Wire::DevSerialLength)
                reader.fail(QStringLiteral("serialHex"),
                            QStringLiteral("must be four bytes (eight hexadecimal digits)"));
        }
        device.moduleText = reader.latin1(QStringLiteral("moduleText"), Wire::DevModuleTextLength);
        // The text takes up the bytes where these three fields would go, so they cannot be
        // combined. moduleIdChars is not among them and may be given with a text.
        if (device.hasText &&
            (reader.has(QStringLiteral("fwChars")) || reader.has(QStringLiteral("serialHex")) ||
             reader.has(QStringLiteral("moduleText"))))
            reader.fail(QStringLiteral("text"),
                        QStringLiteral("occupies bytes %1 on; drop fwChars, serialHex and "
                                       "moduleText")
                                .arg(Wire::DevTextOffset));
        // An explicit "dhcp" wins over the flag inside the text. With neither, DHCP is off. The
        // text must have been read by now.
        device.dhcp = reader.boolean(QStringLiteral("dhcp"), dhcpOfText(device.text, false));
        device.hasRaw = reader.has(QStringLiteral("rawHex"));
        if (device.hasRaw)
            device.raw = reader.hex(QStringLiteral("rawHex"));
        device.length = reader.integer(QStringLiteral("length"), -1, 0, Wire::MaxDatagram);
        device.answerBroadcast = reader.boolean(QStringLiteral("answerBroadcast"), true);
        device.answerUnicast = reader.boolean(QStringLiteral("answerUnicast"), true);
        device.ignoreSet = reader.boolean(QStringLiteral("ignoreSet"), false);
        device.repeat = reader.integer(QStringLiteral("repeat"), 1, 0, 100);
        device.delayMs = reader.integer(QStringLiteral("delayMs"), 0, 0, 60000);
        device.json = reader.object(QStringLiteral("json"));
        device.hasJsonText = reader.has(QStringLiteral("jsonText"));
        device.jsonText = reader.string(QStringLiteral("jsonText"));
        // The default object is built when an ms2 instrument gives neither form of JSON. An
        // explicitly empty "json" object stays empty, so an instrument without those members can
        // be described.
        if (device.form == ReplyForm::Ms2 && !reader.has(QStringLiteral("json")) &&
            !device.hasJsonText) {
            device.json.insert(QStringLiteral("CODE"), device.code);
            device.json.insert(QStringLiteral("MAC"), Ipv4::macToString(device.mac));
            device.json.insert(QStringLiteral("IP"), Ipv4::toString(device.ip));
            device.json.insert(QStringLiteral("NETMASK"), Ipv4::toString(device.mask));
            device.json.insert(QStringLiteral("GATEWAY"), Ipv4::toString(device.gateway));
        }
        // An ms2 instrument without a "mac" field takes the one named in its JSON, so that the
        // model and the reply agree. If the JSON holds no readable MAC, the one derived from the
        // address stays. jsonText is not searched.
        if (device.form == ReplyForm::Ms2 && !reader.has(QStringLiteral("mac"))) {
            QByteArray jsonMac;
            if (Ipv4::parseMac(device.json.value(QStringLiteral("MAC")).toString(), &jsonMac))
                device.mac = jsonMac;
        }
        device.hasFirmware = reader.has(QStringLiteral("firmware"));
        const QJsonObject firmware = reader.object(QStringLiteral("firmware"));
        if (!reader.ok())
            return false;
        // The nested reader writes into the same error string under the longer path, so the
        // failure is complete when it returns and this reader adds nothing.
        if (device.hasFirmware && !parseFirmware(firmware,
                                                 path + QStringLiteral(".firmware"),
                                                 device.code,
                                                 &device.firmware,
                                                 error))
            return false;
        // Instruments without firmware may share an address; just those with firmware have to be
        // unique.
        if (device.hasFirmware) {
            // The control socket names a firmware instrument by its address.
            if (firmwareAddresses.contains(device.ip)) {
                reader.fail(QStringLiteral("ip"),
                            QStringLiteral("%1 already carries an instrument with firmware")
                                    .arg(Ipv4::toString(device.ip)));
                return false;
            }
            firmwareAddresses.insert(device.ip);
            // A refusing command channel opens no listener, so a bridge may still use the address.
            if (device.firmware.command != CommandFault::Refuse)
                listening.insert(device.ip);
        }
        m_instruments.append(device);
    }

    for (const LabEntry &entry : qAsConst(bridgeEntries)) {
        const QString &path = entry.path;
        FieldReader reader(entry.object, path, error);
        reader.allowOnly({QStringLiteral("interface"),
                          QStringLiteral("ip"),
                          QStringLiteral("mac"),
                          QStringLiteral("behaviour"),
                          QStringLiteral("mver"),
                          QStringLiteral("mrg"),
                          QStringLiteral("trickleMs"),
                          QStringLiteral("replyLength"),
                          QStringLiteral("module")});
        LabBridge bridge;
        bridge.ip = reader.address(QStringLiteral("ip"), 0, true);
        if (!reader.ok())
            return false;
        // Reading goes on after a failure here, which works because interfaceField gives a usable
        // index in that case too.
        bridge.interfaceIndex = interfaceField(reader, m_interfaces, bridge.ip);
        bridge.mac = reader.mac(QStringLiteral("mac"), macFromAddress(0x01, bridge.ip));
        const QString behaviour =
                reader.string(QStringLiteral("behaviour"), QStringLiteral("driver"));
        const int behaviourIndex = BehaviourNames.indexOf(behaviour);
        if (behaviourIndex < 0)
            reader.fail(QStringLiteral("behaviour"),
                        QStringLiteral("\"%1\" is not one of %2")
                                .arg(behaviour, BehaviourNames.join(QStringLiteral(", "))));
        else
            bridge.behaviour = BridgeBehaviour(behaviourIndex);
        bridge.mver = reader.string(QStringLiteral("mver"), bridge.mver);
        bridge.mrg = reader.string(QStringLiteral("mrg"), bridge.mrg);
        bridge.trickleMs = reader.integer(QStringLiteral("trickleMs"), bridge.trickleMs, 0, 10000);
        bridge.replyLength = reader.integer(
                QStringLiteral("replyLength"), bridge.replyLength, 0, Wire::MaxDatagram);
        bridge.hasModule = reader.has(QStringLiteral("module"));
        const QJsonObject module = reader.object(QStringLiteral("module"));
        if (!reader.ok())
            return false;
        if (bridge.hasModule &&
            !parseModule(module, path + QStringLiteral(".module"), &bridge.module, error))
            return false;
        // Bridges without a module are left out of this rule. They are held apart by the listener
        // check below, unless they refuse connections.
        if (bridge.hasModule) {
            // The module's own ports and the control socket name it by its address.
            if (moduleAddresses.contains(bridge.ip)) {
                reader.fail(QStringLiteral("ip"),
                            QStringLiteral("%1 already carries a bridge with a module")
                                    .arg(Ipv4::toString(bridge.ip)));
                return false;
            }
            moduleAddresses.insert(bridge.ip);
        }
        if (reader.ok() && bridge.behaviour != BridgeBehaviour::Refuse) {
            // The instruments were entered before this loop, so the clash found here may be with
            // an instrument's command channel or with an earlier bridge, and the error is put on
            // the bridge at hand.
            if (listening.contains(bridge.ip))
                reader.fail(QStringLiteral("ip"),
                            QStringLiteral("%1 already has a listener on TCP %2")
                                    .arg(Ipv4::toString(bridge.ip))
                                    .arg(Wire::BridgeTunnelPort));
            listening.insert(bridge.ip);
        }
        if (!reader.ok())
            return false;
        m_bridges.append(bridge);
    }
    return true;
}

// Writes the model as it stands now, under the field names that parse reads. Defaults and derived
// values are spelled out, and an entry with a count appears as the separate devices it produced,
// each with its own ip and mac. Interfaces are given by name, since an index is not a form the lab
// file uses.
QJsonObject LabModel::toJson() const
{
    QJsonArray interfaces;
    for (const LabInterface &lab : m_interfaces) {
        QJsonObject object;
        object.insert(QStringLiteral("name"), lab.name);
        object.insert(QStringLiteral("address"), Ipv4::cidrToString(lab.address, lab.prefixLength));
        // One prefix serves both addresses, because parse refuses a simAddress with a prefix of
        // its own.
        object.insert(QStringLiteral("simAddress"),
                      Ipv4::cidrToString(lab.simAddress, lab.prefixLength));
        if (lab.hasInstrumentNet)
            object.insert(QStringLiteral("instrumentNet"),
                          Ipv4::cidrToString(lab.instrumentNet, lab.instrumentPrefix));
        interfaces.append(object);
    }
    QJsonArray instruments;
    for (const LabInstrument &device : m_instruments) {
        QJsonObject object;
        object.insert(QStringLiteral("interface"), interfaceName(device.interfaceIndex));
        object.insert(QStringLiteral("ip"), Ipv4::toString(device.ip));
        object.insert(QStringLiteral("reply"),
                      device.form == ReplyForm::Ms2 ? QStringLiteral("ms2")
                                                    : QStringLiteral("dev"));
        object.insert(QStringLiteral("code"), device.code);
        object.insert(QStringLiteral("mac"), Ipv4::macToString(device.mac));
        object.insert(QStringLiteral("mask"), Ipv4::toString(device.mask));
        object.insert(QStringLiteral("gateway"), Ipv4::toString(device.gateway));
        object.insert(QStringLiteral("dhcp"), device.dhcp);
        object.insert(QStringLiteral("commandPort"), int(device.commandPort));
        // Follows the rule in parse that a text excludes these fields; writing both groups would
        // make the output fail to load.
        if (device.hasText) {
            object.insert(QStringLiteral("text"), device.text);
        } else {
            object.insert(QStringLiteral("fwChars"), device.fwChars);
            // An empty serial means that none was given, and parse would refuse it for its length.
            if (!device.serial.isEmpty())
                object.insert(QStringLiteral("serialHex"),
                              QString::fromLatin1(device.serial.toHex().toUpper()));
            object.insert(QStringLiteral("moduleText"), device.moduleText);
        }
        object.insert(QStringLiteral("moduleIdChars"), device.moduleIdChars);
        if (device.hasRaw)
            object.insert(QStringLiteral("rawHex"), QString::fromLatin1(device.raw.toHex()));
        if (device.length >= 0)
            object.insert(QStringLiteral("length"), device.length);
        object.insert(QStringLiteral("answerBroadcast"), device.answerBroadcast);
        object.insert(QStringLiteral("answerUnicast"), device.answerUnicast);
        if (device.ignoreSet)
            object.insert(QStringLiteral("ignoreSet"), true);
        object.insert(QStringLiteral("repeat"), device.repeat);
        object.insert(QStringLiteral("delayMs"), device.delayMs);
        // For an ms2 instrument with both forms, jsonText is written and the object left out. For
        // a "dev" instrument neither appears, even if the lab file gave one.
        if (device.form == ReplyForm::Ms2) {
            if (device.hasJsonText)
                object.insert(QStringLiteral("jsonText"), device.jsonText);
            else
                object.insert(QStringLiteral("json"), device.json);
        }
        if (device.hasFirmware)
            object.insert(QStringLiteral("firmware"), firmwareToJson(device.firmware));
        instruments.append(object);
    }
    QJsonArray bridges;
    for (const LabBridge &bridge : m_bridges) {
        QJsonObject object;
        object.insert(QStringLiteral("interface"), interfaceName(bridge.interfaceIndex));
        object.insert(QStringLiteral("ip"), Ipv4::toString(bridge.ip));
        object.insert(QStringLiteral("mac"), Ipv4::macToString(bridge.mac));
        object.insert(QStringLiteral("behaviour"), behaviourName(bridge.behaviour));
        object.insert(QStringLiteral("mver"), bridge.mver);
        object.insert(QStringLiteral("mrg"), bridge.mrg);
        object.insert(QStringLiteral("trickleMs"), bridge.trickleMs);
        object.insert(QStringLiteral("replyLength"), bridge.replyLength);
        if (bridge.hasModule)
            object.insert(QStringLiteral("module"), moduleToJson(bridge.module));
        bridges.append(object);
    }
    QJsonObject root;
    root.insert(QStringLiteral("interfaces"), interfaces);
    root.insert(QStringLiteral("instruments"), instruments);
    root.insert(QStringLiteral("bridges"), bridges);
    return root;
}

// An index outside the list gives an empty string and no out-of-range access.
QString LabModel::interfaceName(int index) const
{
    return index >= 0 && index < m_interfaces.size() ? m_interfaces.at(index).name : QString();
}

// Builds the command texts without running them. They depend on their order: namespaces and their
// settings come first, then for each interface the link, its addresses, both ends up and the local
// route. The prefix goes in as it is, so it should have passed isValidPrefix.
QStringList LabModel::netnsCommands(const QString &prefix) const
{
    // The prefix "lab" gives the namespaces "labh" for the host side and "labs" for the simulator.
    const QString host = prefix + QLatin1Char('h');
    const QString sim = prefix + QLatin1Char('s');
    QStringList commands;
    for (const QString &ns : {host, sim}) {
        commands << QStringLiteral("ip netns add %1").arg(ns);
        // Instruments may be moved out of every routed subnet and still answer broadcasts, so
        // no reverse-path filter; IPv6 only adds chatter on the links.
        for (const QString &conf : {QStringLiteral("all"), QStringLiteral("default")}) {
            // Both scopes are needed: "default" is inherited by links created later, so it must be
            // set before they exist, and for rp_filter the kernel uses the higher of the "all" and
            // the per-interface value.
            commands << QStringLiteral("ip netns exec %1 sysctl -qew net.ipv4.conf.%2.rp_filter=0")
                                .arg(ns, conf);
            commands << QStringLiteral(
                                "ip netns exec %1 sysctl -qew net.ipv6.conf.%2.disable_ipv6=1")
                                .arg(ns, conf);
        }
        // The loopback of a new namespace starts down, and the local routes below are attached to
        // it.
        commands << QStringLiteral("ip -n %1 link set lo up").arg(ns);
    }
    for (const LabInterface &lab : m_interfaces) {
        // Creates both ends of the link in one step, the named end in the host namespace and the
        // s0-style end directly in the simulator's.
        commands << QStringLiteral("ip -n %1 link add %2 type veth peer name %3 netns %4")
                            .arg(host, lab.name, lab.simName, sim);
        commands << QStringLiteral("ip -n %1 addr add %2 dev %3")
                            .arg(host, Ipv4::cidrToString(lab.address, lab.prefixLength), lab.name);
        commands << QStringLiteral("ip -n %1 addr add %2 dev %3")
                            .arg(sim,
                                 Ipv4::cidrToString(lab.simAddress, lab.prefixLength),
                                 lab.simName);
        commands << QStringLiteral("ip -n %1 link set %2 up").arg(host, lab.name);
        commands << QStringLiteral("ip -n %1 link set %2 up").arg(sim, lab.simName);
        // A local route makes the kernel treat the whole network as the namespace's own addresses,
        // so services can bind to them without an address being added for each. For a /22 one
        // route covers 1024 addresses.
        if (lab.hasInstrumentNet)
            commands << QStringLiteral("ip -n %1 route add local %2 dev lo")
                                .arg(sim,
                                     Ipv4::cidrToString(lab.instrumentNet, lab.instrumentPrefix));
    }
    return commands;
}

// Excludes spaces, slashes, quotes and other shell characters, because netnsCommands puts the
// prefix unquoted into namespace names. An empty prefix is refused too.
bool LabModel::isValidPrefix(const QString &prefix)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{1,32}$"));
    return pattern.match(prefix).hasMatch();
}

// A value beyond the list gives an empty string, as QList::value does for an index out of range.
QString LabModel::behaviourName(BridgeBehaviour behaviour)
{
    return BehaviourNames.value(int(behaviour));
}

// The counterpart of dhcpOfText: it replaces the fifth line and keeps the others as they are.
// Splitting and joining at the same separator preserves empty lines and a trailing CR LF. A text
// with fewer than five lines has no place for the flag and comes back unchanged.
QString LabModel::textWithDhcp(const QString &text, bool dhcp)
{
    QStringList lines = text.split(CrLf);
    if (lines.size() <= DhcpLine)
        return text;
    lines[DhcpLine] = dhcp ? QStringLiteral("1") : QStringLiteral("0");
    return lines.join(CrLf);
}
