/*
 * Reads an address plan, given as CSV or JSON, into checked rows, writes rows back in both forms
 * and compares them with a device scan. Both readers pass each row's texts through the same
 * checks, which append issues to one shared result; a last pass then looks for duplicates, sorts
 * the issues, settles the status and drops the rows if there is an error. The scan checks expect
 * rows from a plan accepted that way, since they rely on its duplicates having been refused. Rows
 * and scan records are matched by parsed MAC bytes, not by the typed text.
 */
#include "addressplan.h"

#include "addressrules.h"
#include "changenetworkconfiguration.h"
#include "netconfigprotocol.h"
#include "report/textoutput.h"

#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>

#include <algorithm>
#include <optional>
#include <tuple>

namespace {

// These names serve as CSV column names, as JSON keys and as the field named in an issue, so
// changing one changes the accepted and the written format together.
const QString macField = QStringLiteral("macAddress");
const QString ipField = QStringLiteral("ipAddress");
const QString maskField = QStringLiteral("subnetMask");
const QString gatewayField = QStringLiteral("gateway");
const QString dhcpField = QStringLiteral("dhcp");
const QString groupField = QStringLiteral("group");
const QString serialField = QStringLiteral("serialNumber");

constexpr ushort byteOrderMark = 0xFEFF;

// The number is in host order, with the first octet in the highest byte: 0xC0A80001 gives
// 192.168.0.1.
QString addressText(quint32 address)
{
    return QHostAddress(address).toString();
}

// The line of each position: 1 plus the line feeds before it (a lone CR counts as a line end
// too).
class LineCounter
{
public:
    // Records the position of each line end in ascending order, which the binary search in
    // lineAt() depends on. Of a CR LF pair only the LF is recorded, so the pair counts once.
    explicit LineCounter(const QString &text)
    {
        for (int i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (c == QLatin1Char('\n') ||
                (c == QLatin1Char('\r') &&
                 (i + 1 >= text.size() || text.at(i + 1) != QLatin1Char('\n'))))
                m_ends << i;
        }
    }
    int lineAt(int position) const
    {
        return int(std::lower_bound(m_ends.cbegin(), m_ends.cend(), position) - m_ends.cbegin()) +
               1;
    }

private:
    QList<int> m_ends;
};

// Lenient with the decoding only: UTF-8, else Latin-1 (a spreadsheet's "CSV" of the
// workstation's code page); the values that count are ASCII either way.
QString decodeText(const QByteArray &data)
{
    // Valid UTF-8 is what converts back to the same bytes; the byte order mark is left out
    // first, as the toolkits differ in whether the conversion keeps it.
    static const QByteArray utf8Mark("\xEF\xBB\xBF");
    const QByteArray body = data.startsWith(utf8Mark) ? data.mid(utf8Mark.size()) : data;
    QString text = QString::fromUtf8(body);
    // Bytes that are not UTF-8 decode to replacement characters, which encode to something else
    // than the input; that difference selects Latin-1, where no byte can fail to decode.
    if (text.toUtf8() != body)
        text = QString::fromLatin1(body);
    if (!text.isEmpty() && text.at(0).unicode() == byteOrderMark)
        text.remove(0, 1);
    return text;
}

struct CsvRecord
{
    // The line on which the record starts; a quoted field can carry the record over further lines.
    int line = 0;
    QStringList fields;
};

// RFC 4180 records: a quoted field may hold the delimiter, doubled quotes and line ends.
// Records end in CR LF, LF or CR. False with the line and reason of the first fault.
bool splitCsv(const QString &text,
              QChar delimiter,
              QList<CsvRecord> *records,
              int *faultLine,
              QString *fault)
{
    const LineCounter lines(text);
    int i = 0;
    const int size = text.size();
    while (i < size) {
        CsvRecord record;
        record.line = lines.lineAt(i);
        bool recordEnded = false;
        while (!recordEnded) {
            // Each pass reads one field and then looks at what ended it. After a delimiter the
            // loop runs again even at the end of the text, so "a," gives two fields, the second
            // one empty.
            QString field;
            if (i < size && text.at(i) == QLatin1Char('"')) {
                const int opened = i;
                ++i;
                bool closed = false;
                while (i < size) {
                    const QChar c = text.at(i);
                    if (c == QLatin1Char('"')) {
                        // A doubled quote stands for one quote and keeps the field open: "a""b" in
                        // quotes reads as a"b. This must be tested before a quote is taken as the
                        // closing one.
                        if (i + 1 < size && text.at(i + 1) == QLatin1Char('"')) {
                            field += QLatin1Char('"');
                            i += 2;
                            continue;
                        }
                        ++i;
                        closed = true;
                        break;
                    }
                    field += c;
                    ++i;
                }
                // The text ran out inside the quotes. The line reported is that of the opening
                // quote, because the end of the text says nothing about where the quote was left
                // open.
                if (!closed) {
                    *faultLine = lines.lineAt(opened);
                    *fault = AddressPlan::tr("a quoted field is not closed");
                    return false;
                }
                // After the closing quote only a delimiter, a line end or the end of the text may
                // follow; the code below relies on standing on one of these.
                if (i < size && text.at(i) != delimiter && text.at(i) != QLatin1Char('\r') &&
                    text.at(i) != QLatin1Char('\n')) {
                    *faultLine = lines.lineAt(i);
                    *fault = AddressPlan::tr("text follows a quoted field's closing quote");
                    return false;
                }
            } else {
                while (i < size) {
                    const QChar c = text.at(i);
                    if (c == delimiter || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
                        break;
                    if (c == QLatin1Char('"')) {
                        *faultLine = lines.lineAt(i);
                        *fault = AddressPlan::tr("a quote inside a field that is not quoted");
                        return false;
                    }
                    field += c;
                    ++i;
                }
            }
            record.fields << field;
            // The end of the text closes the last record without a line end. A text that does end
            // in one leaves the outer loop at once, so no empty record is added.
            if (i >= size) {
                recordEnded = true;
            } else if (text.at(i) == delimiter) {
                ++i;
            } else {
                // CR LF, LF or a lone CR.
                if (text.at(i) == QLatin1Char('\r') && i + 1 < size &&
                    text.at(i + 1) == QLatin1Char('\n'))
                    ++i;
                ++i;
                recordEnded = true;
            }
        }
        // Blank lines are no rows, and do not count towards the bound.
        const bool blank =
                std::all_of(record.fields.cbegin(), record.fields.cend(), [](const QString &field) {
                    return field.trimmed().isEmpty();
                });
        // A row of nothing but delimiters, such as ",,,,", has only empty fields and is therefore
        // dropped as blank too.
        if (!blank)
            *records << record;
        // The extra one is the header, which is a record here but not a row of the plan. Testing
        // after each record stops an oversized plan early instead of splitting all of it.
        if (records->size() > AddressPlan::maxRows + 1) {
            *faultLine = record.line;
            *fault = AddressPlan::tr("the plan has more than %1 rows").arg(AddressPlan::maxRows);
            return false;
        }
    }
    return true;
}

// A spreadsheet set to a language with a decimal comma writes ';' between the fields: the
// header tells which.
QChar csvDelimiter(const QString &text)
{
    // Only the text up to the first line end outside quotes is counted. A doubled quote flips the
    // flag twice and so leaves it as it was.
    int commas = 0;
    int semicolons = 0;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && (c == QLatin1Char('\n') || c == QLatin1Char('\r')))
            break;
        else if (!quoted && c == QLatin1Char(','))
            ++commas;
        else if (!quoted && c == QLatin1Char(';'))
            ++semicolons;
    }
    // A single comma outside quotes decides for the comma: "a;b;c" is split at ';', but "a;b,c" at
    // ','. A header with neither is read with the comma as well.
    return commas == 0 && semicolons > 0 ? QLatin1Char(';') : QLatin1Char(',');
}

// The first line of each element of the top-level array, in order: where its '{' (or its first
// character) stands.
QList<int> jsonElementLines(const QString &text)
{
    // Meant for text that has already parsed as JSON: the scan only follows strings and nesting
    // depth and checks no syntax. For "[", "{}," and "5]" on three lines it returns 2 and 3.
    const LineCounter lines(text);
    QList<int> result;
    int depth = 0;
    bool inString = false;
    bool expectElement = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (inString) {
            // Skips the escaped character, so that \" does not end the string. Brackets and commas
            // inside strings must not reach the depth count below.
            if (c == QLatin1Char('\\'))
                ++i;
            else if (c == QLatin1Char('"'))
                inString = false;
            continue;
        }
        if (c.isSpace())
            continue;
        // This comes before the depth changes, while the element's own '{' is still seen at depth
        // 1. The ']' is excluded so that an empty array yields no element.
        if (depth == 1 && expectElement && c != QLatin1Char(']')) {
            result << lines.lineAt(i);
            expectElement = false;
        }
        if (c == QLatin1Char('"')) {
            inString = true;
        } else if (c == QLatin1Char('[') || c == QLatin1Char('{')) {
            ++depth;
            if (depth == 1)
                expectElement = true;
        } else if (c == QLatin1Char(']') || c == QLatin1Char('}')) {
            --depth;
        } else if (c == QLatin1Char(',') && depth == 1) {
            expectElement = true;
        }
    }
    return result;
}

// Issues beyond maxErrors are dropped, which bounds the report for a plan that is wrong
// throughout. The plan stays refused all the same, as finish() clears the rows whenever an error
// is held. The unreadable flag separates a value that could not be read from one that was read but
// breaks a rule.
void addIssue(AddressPlan::Result *result,
              int line,
              const QString &field,
              const QString &text,
              bool unreadable)
{
    if (result->errors.size() < AddressPlan::maxErrors)
        result->errors << AddressPlan::Issue{line, field, text, unreadable};
}

} // namespace

QString AddressPlan::Issue::message() const
{
    if (line <= 0)
        return text;
    if (field.isEmpty())
        return tr("line %1: %2").arg(line).arg(text);
    // Field and text go into one arg() call, so that a "%3" occurring inside the first would not
    // be replaced by the second.
    return tr("line %1, %2: %3").arg(line).arg(field, text);
}

// toCsv() writes its values in this order behind the group and the serial number, so a change of
// order here must be made there too.
QStringList AddressPlan::fieldNames()
{
    return {macField, ipField, maskField, gatewayField, dhcpField};
}

// The two failures here return before read() and so never reach finish(); that is why they set the
// status themselves.
AddressPlan::Result AddressPlan::readFile(const QString &path)
{
    Result result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        addIssue(&result,
                 0,
                 QString(),
                 tr("'%1' cannot be read: %2").arg(path, file.errorString()),
                 true);
        result.status = Status::Unreadable;
        return result;
    }
    // One byte more than allowed is asked for: getting it proves the file too large without
    // loading the rest, while a file of exactly maxFileBytes still passes.
    const QByteArray data = file.read(maxFileBytes + 1);
    if (data.size() > maxFileBytes) {
        addIssue(&result,
                 0,
                 QString(),
                 tr("'%1' is larger than %2 bytes, not a plan").arg(path).arg(maxFileBytes),
                 true);
        result.status = Status::Unreadable;
        return result;
    }
    return read(data);
}

AddressPlan::Result AddressPlan::read(const QByteArray &data)
{
    // The limit is tested again because data can also be handed in directly, without going through
    // readFile().
    if (data.size() > maxFileBytes) {
        Result result;
        addIssue(&result,
                 0,
                 QString(),
                 tr("the plan is larger than %1 bytes").arg(maxFileBytes),
                 true);
        result.status = Status::Unreadable;
        return result;
    }
    const QString text = decodeText(data);
    // The trimmed copy only serves to recognise the format. The readers get the untrimmed text, so
    // blank lines at the start still count in the line numbers.
    const QString start = text.trimmed();
    // A CSV header cannot begin with a bracket or a brace.
    const bool json = start.startsWith(QLatin1Char('[')) || start.startsWith(QLatin1Char('{'));
    // JSON is encoded again from the decoded text, so the parser receives UTF-8 without a byte
    // order mark even when the input was Latin-1.
    Result result = json ? readJson(text.toUtf8()) : readCsv(text);
    // Runs after either reader, also when it gave up early, because the status is settled only
    // there.
    finish(&result);
    return result;
}

// Works in three stages: split the text, map the header's names to column positions, then read the
// rows through that map. A fault in one of the first two ends the reading, while a faulty row is
// reported and the next one is still read.
AddressPlan::Result AddressPlan::readCsv(const QString &text)
{
    Result result;
    QList<CsvRecord> records;
    int faultLine = 0;
    QString fault;
    if (!splitCsv(text, csvDelimiter(text), &records, &faultLine, &fault)) {
        addIssue(&result, faultLine, QString(), fault, true);
        return result;
    }
    if (records.isEmpty()) {
        addIssue(&result, 0, QString(), tr("the plan is empty: no header, no row"), true);
        return result;
    }

    const CsvRecord &header = records.first();
    // Maps a known field to its position, so the columns may stand in any order. Names are
    // compared without regard to case or surrounding blanks, and columns with other names are
    // ignored.
    QHash<QString, int> columns;
    const QStringList known = fieldNames() << groupField << serialField;
    for (int i = 0; i < header.fields.size(); ++i) {
        const QString name = header.fields.at(i).trimmed();
        for (const QString &field : known) {
            if (name.compare(field, Qt::CaseInsensitive) != 0)
                continue;
            if (columns.contains(field)) {
                addIssue(&result,
                         header.line,
                         field,
                         tr("the column is named twice in the header"),
                         true);
            }
            columns.insert(field, i);
        }
    }
    // The dhcp column is not required: without it each row gets an empty text, which readRow()
    // takes as DHCP off. Every missing column is reported, not just the first.
    for (const QString &required : {macField, ipField, maskField, gatewayField}) {
        if (!columns.contains(required)) {
            addIssue(&result,
                     header.line,
                     required,
                     tr("the header has no such column (it names the columns: macAddress, "
                        "ipAddress, subnetMask, gateway and, optionally, dhcp)"),
                     true);
        }
    }
    // Without a sound header the values cannot be assigned to fields, and each row would only
    // repeat the same fault.
    if (!result.errors.isEmpty())
        return result;

    // Gives an empty text both for a column the header lacks and for a record that is too short. A
    // short row is thus not refused for its length; readRow() reports a required value as missing.
    const auto value = [&columns](const CsvRecord &record, const QString &field) {
        const int column = columns.value(field, -1);
        return column < 0 ? QString() : record.fields.value(column);
    };
    for (int r = 1; r < records.size(); ++r) {
        const CsvRecord &record = records.at(r);
        // Surplus fields suggest that the values have shifted, so none of them is read. With five
        // header columns, a row of six fields is refused here, one of four goes on.
        if (record.fields.size() > header.fields.size()) {
            addIssue(&result,
                     record.line,
                     QString(),
                     tr("%1 fields, but the header has %2 (a value with a comma that is not "
                        "quoted?)")
                             .arg(record.fields.size())
                             .arg(header.fields.size()),
                     true);
            continue;
        }
        AddressPlanRow row;
        if (readRow(record.line,
                    value(record, macField),
                    value(record, ipField),
                    value(record, maskField),
                    value(record, gatewayField),
                    value(record, dhcpField),
                    &row,
                    &result)) {
            // Group and serial number are carried along as they stand, without trimming or
            // checking.
            row.group = value(record, groupField);
            row.serialNumber = value(record, serialField);
            result.rows << row;
        }
    }
    return result;
}

// Reads each object into the same texts a CSV row would give and leaves their checking to
// readRow(), so both formats follow the same rules.
AddressPlan::Result AddressPlan::readJson(const QByteArray &data)
{
    Result result;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    const QString decoded = QString::fromUtf8(data);
    if (error.error != QJsonParseError::NoError) {
        // The offset counts bytes; the line is that of the byte.
        const int line = int(data.left(error.offset).count('\n')) + 1;
        addIssue(&result, line, QString(), tr("not JSON: %1").arg(error.errorString()), true);
        return result;
    }
    if (!document.isArray()) {
        addIssue(&result, 1, QString(), tr("a JSON plan is an array of objects"), true);
        return result;
    }
    const QJsonArray array = document.array();
    if (array.size() > maxRows) {
        addIssue(&result, 1, QString(), tr("the plan has more than %1 rows").arg(maxRows), true);
        return result;
    }
    const QList<int> lines = jsonElementLines(decoded);
    for (int i = 0; i < array.size(); ++i) {
        const int line = lines.value(i, 1);
        if (!array.at(i).isObject()) {
            addIssue(&result, line, QString(), tr("an element that is not an object"), true);
            continue;
        }
        const QJsonObject object = array.at(i).toObject();
        bool typesRead = true;
        // Turns a value into the text readRow() expects. An absent key and null both become empty.
        // Only dhcp may be something other than a string: true and 1 become "1", false and 0
        // become "0", while a number such as 0.5 is reported.
        const auto valueText = [&](const QString &field) {
            const QJsonValue value = object.value(field);
            if (value.isUndefined() || value.isNull())
                return QString();
            if (value.isString())
                return value.toString();
            if (field == dhcpField && value.isBool())
                return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
            if (field == dhcpField && value.isDouble() &&
                (value.toDouble() == 0 || value.toDouble() == 1))
                return value.toDouble() == 1 ? QStringLiteral("1") : QStringLiteral("0");
            addIssue(&result, line, field, tr("the value is not a text"), true);
            typesRead = false;
            return QString();
        };
        const QString mac = valueText(macField);
        const QString ip = valueText(ipField);
        const QString mask = valueText(maskField);
        const QString gateway = valueText(gatewayField);
        const QString dhcp = valueText(dhcpField);
        const QString group = valueText(groupField);
        const QString serial = valueText(serialField);
        // All fields are converted first, so each wrong type in the object is reported. The row is
        // skipped then, since a wrongly typed value was returned as empty and would be reported a
        // second time as missing.
        if (!typesRead)
            continue;
        AddressPlanRow row;
        if (readRow(line, mac, ip, mask, gateway, dhcp, &row, &result)) {
            row.group = group;
            row.serialNumber = serial;
            result.rows << row;
        }
    }
    return result;
}

// Checks in stages: are the values readable, do they pass set-network's rules, do address and mask
// fit together. A stage starts only if the one before added no issue, so later checks do not work
// on values that were not parsed. The row is filled in along the way, and the caller keeps it only
// when this returns true.
bool AddressPlan::readRow(int line,
                          const QString &macText,
                          const QString &ipText,
                          const QString &maskText,
                          const QString &gatewayText,
                          const QString &dhcpText,
                          AddressPlanRow *row,
                          Result *result)
{
    // The list already holds the issues of earlier rows, so a fault in this row shows as growth of
    // the list, not as a list that is not empty.
    const int errorsBefore = result->errors.size();
    row->line = line;
    // As strict as set-network's --mac: a typed MAC with a missing or extra digit must not name
    // another instrument.
    static const QRegularExpression macPattern(
            QStringLiteral("^[0-9A-Fa-f]{2}([:-][0-9A-Fa-f]{2}){5}$"));
    row->macAddress = macText.trimmed();
    if (row->macAddress.isEmpty()) {
        addIssue(result, line, macField, tr("missing"), true);
    } else if (!macPattern.match(row->macAddress).hasMatch()) {
        addIssue(result,
                 line,
                 macField,
                 tr("'%1' is not a MAC address: six two-digit hexadecimal pairs separated by ':' "
                    "or '-'")
                         .arg(TextOutput::printable(row->macAddress)),
                 true);
    } else {
        row->mac = changeNetworkConfiguration::parseMacText(row->macAddress);
    }

    // The three addresses are read alike, each with the place in the row it is stored to. The loop
    // goes on after a fault, so one pass reports all of them.
    for (const auto &[field, text, value] :
         {std::tuple(ipField, ipText, &row->ip),
          std::tuple(maskField, maskText, &row->mask),
          std::tuple(gatewayField, gatewayText, &row->gateway)}) {
        if (text.trimmed().isEmpty()) {
            addIssue(result, line, field, tr("missing"), true);
            continue;
        }
        const std::optional<quint32> address = changeNetworkConfiguration::parseAddressText(text);
        if (!address) {
            addIssue(result,
                     line,
                     field,
                     tr("'%1' is not an IPv4 address (four decimal octets)")
                             .arg(TextOutput::printable(text.trimmed())),
                     true);
            continue;
        }
        *value = *address;
    }

    // Stricter than the JSON conversion: a text such as "true" or "yes" is refused, while an empty
    // one means off.
    const QString dhcp = dhcpText.trimmed();
    if (dhcp == QLatin1String("1")) {
        row->dhcp = true;
    } else if (dhcp.isEmpty() || dhcp == QLatin1String("0")) {
        row->dhcp = false;
    } else {
        addIssue(result,
                 line,
                 dhcpField,
                 tr("'%1' is neither 1 nor 0").arg(TextOutput::printable(dhcp)),
                 true);
    }
    if (result->errors.size() != errorsBefore)
        return false;

    // The values read; now the rules of set-network.
    switch (changeNetworkConfiguration::checkValues(
            row->macAddress, NetConfig::instrumentCommandPort, row->ip, row->mask, row->gateway)) {
    // The MAC has passed the pattern above and the port is a constant rather than a value of the
    // row, so these two results raise no issue.
    case changeNetworkConfiguration::Check::Valid:
    case changeNetworkConfiguration::Check::InvalidMac:
    case changeNetworkConfiguration::Check::InvalidPort:
        break;
    case changeNetworkConfiguration::Check::InvalidAddress:
        addIssue(result,
                 line,
                 ipField,
                 tr("the address must not be 0.0.0.0 or 255.255.255.255"),
                 false);
        break;
    case changeNetworkConfiguration::Check::InvalidMask:
        addIssue(result,
                 line,
                 maskField,
                 tr("the subnet mask must not be 0.0.0.0 or 255.255.255.255"),
                 false);
        break;
    case changeNetworkConfiguration::Check::InvalidGateway:
        addIssue(result,
                 line,
                 gatewayField,
                 tr("the gateway must not be 0.0.0.0 or 255.255.255.255"),
                 false);
        break;
    }
    if (result->errors.size() != errorsBefore)
        return false;

    const QString ipReason = AddressRules::nonHostReason(row->ip);
    if (!ipReason.isEmpty()) {
        addIssue(result,
                 line,
                 ipField,
                 tr("%1, not an address that an instrument can take").arg(ipReason),
                 false);
    } else if (!AddressRules::isContiguousMask(row->mask)) {
        addIssue(result,
                 line,
                 maskField,
                 tr("%1 is not a subnet mask: its one bits must come first, without a gap")
                         .arg(addressText(row->mask)),
                 false);
    } else {
        const QString endReason = AddressRules::subnetEndReason(row->ip, row->mask);
        if (!endReason.isEmpty())
            addIssue(result, line, ipField, endReason, false);
    }
    if (result->errors.size() != errorsBefore)
        return false;

    if ((row->gateway & row->mask) != (row->ip & row->mask)) {
        result->warnings << Issue{line,
                                  gatewayField,
                                  tr("the gateway %1 lies outside the new subnet %2")
                                          .arg(addressText(row->gateway),
                                               AddressRules::subnetText(row->ip, row->mask)),
                                  false};
    }
    return true;
}

// Does what needs all rows at once and must therefore run after the last one has been read.
// Afterwards only a valid result still holds rows.
void AddressPlan::finish(Result *result)
{
    QHash<QByteArray, int> macLines;
    QHash<quint32, int> addressLines;
    for (const AddressPlanRow &row : qAsConst(result->rows)) {
        const auto mac = macLines.constFind(row.mac);
        if (mac != macLines.constEnd()) {
            addIssue(result,
                     row.line,
                     macField,
                     tr("%1 is named on line %2 already").arg(row.macAddress).arg(*mac),
                     false);
        } else {
            macLines.insert(row.mac, row.line);
        }
        // With DHCP on, the server gives the address; the one in the row is not taken.
        if (row.dhcp)
            continue;
        const auto address = addressLines.constFind(row.ip);
        if (address != addressLines.constEnd()) {
            addIssue(result,
                     row.line,
                     ipField,
                     tr("%1 is given to the instrument on line %2 already")
                             .arg(addressText(row.ip))
                             .arg(*address),
                     false);
        } else {
            addressLines.insert(row.ip, row.line);
        }
    }
    // Added only when nothing else went wrong; otherwise the rows are absent because of faults
    // already reported.
    if (result->errors.isEmpty() && result->rows.isEmpty())
        addIssue(result, 0, QString(), tr("the plan holds no row"), false);

    // The duplicates were found after all other faults and have to be moved to their lines. The
    // sort is stable, so issues on the same line keep the order in which they were found.
    std::stable_sort(result->errors.begin(),
                     result->errors.end(),
                     [](const Issue &a, const Issue &b) { return a.line < b.line; });
    if (result->errors.isEmpty()) {
        result->status = Status::Valid;
        return;
    }
    // One unreadable value outweighs any number of broken rules: the plan is Refused only when
    // every issue kept concerns values that could be read.
    const bool unreadable = std::any_of(result->errors.cbegin(),
                                        result->errors.cend(),
                                        [](const Issue &issue) { return issue.unreadable; });
    result->status = unreadable ? Status::Unreadable : Status::Refused;
    // An error in one row withdraws all of them, so a caller cannot carry out part of a faulty
    // plan.
    result->rows.clear();
}

QString AddressPlan::macText(const QByteArray &mac)
{
    QStringList pairs;
    // The cast matters where char is signed: the byte 0xC0 would be negative there and not come
    // out as two digits. Padding with zeros keeps each pair at two, so 0x0A gives "0A".
    for (const char byte : mac)
        pairs << QStringLiteral("%1").arg(quint8(byte), 2, 16, QLatin1Char('0')).toUpper();
    return pairs.join(QLatin1Char(':'));
}

// Writes the column names that readCsv() looks for. Without rows the text is the header alone,
// which read() would refuse as a plan that holds no row.
QString AddressPlan::toCsv(const QList<AddressPlanRow> &rows)
{
    QString text = TextOutput::csvRecord(QStringList{groupField, serialField} + fieldNames());
    for (const AddressPlanRow &row : rows) {
        text += TextOutput::csvRecord({row.group,
                                       row.serialNumber,
                                       row.macAddress,
                                       addressText(row.ip),
                                       addressText(row.mask),
                                       addressText(row.gateway),
                                       row.dhcp ? QStringLiteral("1") : QStringLiteral("0")});
    }
    return text;
}

QString AddressPlan::toJson(const QList<AddressPlanRow> &rows)
{
    QJsonArray array;
    for (const AddressPlanRow &row : rows) {
        QJsonObject object;
        object.insert(groupField, row.group);
        object.insert(serialField, row.serialNumber);
        object.insert(macField, row.macAddress);
        object.insert(ipField, addressText(row.ip));
        object.insert(maskField, addressText(row.mask));
        object.insert(gatewayField, addressText(row.gateway));
        // Written as a text, not as a JSON boolean, to match the CSV form; readJson() accepts
        // either.
        object.insert(dhcpField, row.dhcp ? QStringLiteral("1") : QStringLiteral("0"));
        array.append(object);
    }
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented));
}

int AddressPlan::findDevice(const QByteArray &mac, const QList<Device_t> &devices)
{
    // Without this, an empty MAC would match the first record whose own MAC text parses to
    // nothing.
    if (mac.isEmpty())
        return -1;
    for (int i = 0; i < devices.size(); ++i) {
        if (changeNetworkConfiguration::parseMacText(devices.at(i).macAddress) == mac)
            return i;
    }
    return -1;
}

// Indexes the scan once and then checks each row for three things: whether its instrument
// answered, whether its new address is held by an instrument that stays there, and whether another
// bridge shares the last two MAC bytes. An empty list means none of these was found.
QList<AddressPlan::Issue> AddressPlan::checkAgainstScan(const QList<AddressPlanRow> &rows,
                                                        const QList<Device_t> &devices)
{
    // Holds pointers into the caller's list, which must not change during the call. It answers
    // whether the present holder of an address is itself moved by the plan.
    QHash<QByteArray, const AddressPlanRow *> planned;
    for (const AddressPlanRow &row : rows)
        planned.insert(row.mac, &row);

    // Each record read once: a plan and a scan of a site are a thousand rows and records each.
    QList<QByteArray> deviceMacs;
    QHash<QByteArray, int> firstWithMac;            // as findDevice() finds it
    QHash<quint32, QList<int>> withAddress;         // in the scan's order
    QHash<QByteArray, QList<int>> bridgesByLastTwo; // the same
    deviceMacs.reserve(devices.size());
    for (int i = 0; i < devices.size(); ++i) {
        const Device_t &device = devices.at(i);
        const QByteArray mac = changeNetworkConfiguration::parseMacText(device.macAddress);
        // Appended even when empty, so that an index into this list is also the index into
        // devices.
        deviceMacs << mac;
        if (!mac.isEmpty() && !firstWithMac.contains(mac))
            firstWithMac.insert(mac, i);
        // A record whose address does not parse is left out here and cannot cause an address
        // conflict.
        if (const std::optional<quint32> ip =
                    changeNetworkConfiguration::parseAddressText(device.ipAddress))
            withAddress[*ip] << i;
        if (isVarnoxDevice(device.code) && !mac.isEmpty())
            bridgesByLastTwo[mac.right(2)] << i;
    }

    QList<Issue> issues;
    for (const AddressPlanRow &row : rows) {
        const int index = firstWithMac.value(row.mac, -1);
        if (index < 0) {
            issues << Issue{
                    row.line,
                    macField,
                    tr("%1: no instrument with this MAC answered the scan").arg(row.macAddress),
                    false};
            // The remaining checks are about an instrument that is present, so they are skipped
            // for this row.
            continue;
        }
        const Device_t &target = devices.at(index);

        if (!row.dhcp) {
            for (const int i : withAddress.value(row.ip)) {
                const QByteArray &otherMac = deviceMacs.at(i);
                // The same MAC on this address is the row's own instrument, which already has it.
                if (otherMac == row.mac)
                    continue;
                const AddressPlanRow *move = planned.value(otherMac);
                // Two rows on one address are refused when the plan is read already.
                if (move && (move->dhcp || move->ip != row.ip))
                    continue;
                const Device_t &other = devices.at(i);
                issues << Issue{row.line,
                                ipField,
                                tr("%1 is answered by %2 (%3), which the plan does not move "
                                   "away")
                                        .arg(addressText(row.ip),
                                             TextOutput::printable(other.macAddress),
                                             TextOutput::printable(other.code)),
                                false};
            }
        }

        // The IP-SETUP names its bridge by the last two MAC bytes.
        if (isVarnoxDevice(target.code)) {
            // Two bridges whose MACs both end in 4F:02 are found under the same key. This is
            // checked for DHCP rows too, as it depends on the MAC and not on the address.
            for (const int i : bridgesByLastTwo.value(row.mac.right(2))) {
                if (deviceMacs.at(i) == row.mac)
                    continue;
                issues << Issue{
                        row.line,
                        macField,
                        tr("the bridge's IP-SETUP names its target by the last two MAC "
                           "bytes, which the bridge %1 shares: it would take %2 too")
                                .arg(TextOutput::printable(devices.at(i).macAddress),
                                     addressText(row.ip)),
                        false};
            }
        }
    }
    return issues;
}

// Tells whether a scan record already matches what the row asks for. With DHCP on in the row only
// the switch is compared, because the address then comes from the server.
bool AddressPlan::showsSettings(const Device_t &device, const AddressPlanRow &row)
{
    const bool dhcpOn = device.dhcp.trimmed() == QLatin1String("1");
    if (row.dhcp)
        return dhcpOn;
    // An address that does not parse gives an empty optional, which is unequal to any number, so
    // such a record never counts as showing the settings.
    if (dhcpOn || changeNetworkConfiguration::parseAddressText(device.ipAddress) != row.ip)
        return false;
    // A bridge's IP-SETUP carries the address alone, and its record's mask and gateway are
    // not the bridge's own.
    if (isVarnoxDevice(device.code))
        return true;
    // Only what a record reports is compared.
    const std::optional<quint32> mask =
            changeNetworkConfiguration::parseAddressText(device.subnetMask);
    const std::optional<quint32> gateway =
            changeNetworkConfiguration::parseAddressText(device.gateway);
    // A mask or gateway that does not parse is passed over, so a record without them can match by
    // its address alone; one that reports a different value does not.
    return (!mask || *mask == row.mask) && (!gateway || *gateway == row.gateway);
}

AddressPlan::Outcome
AddressPlan::outcome(const AddressPlanRow &row, const QList<Device_t> &devices, int *found)
{
    // With several records of one MAC the first decides. The index is handed out even when it is
    // -1, so the caller's variable is set in each case; the pointer itself may be null.
    const int index = findDevice(row.mac, devices);
    if (found)
        *found = index;
    if (index < 0)
        return Outcome::Missing;
    return showsSettings(devices.at(index), row) ? Outcome::Confirmed : Outcome::Unchanged;
}

// The names are fixed words and not passed through tr(), so they stay the same in every language.
// Missing shares the final return, which gives the function a value on every path.
QString AddressPlan::outcomeName(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Confirmed:
        return QStringLiteral("confirmed");
    case Outcome::Unchanged:
        return QStringLiteral("unchanged");
    case Outcome::Missing:
        break;
    }
    return QStringLiteral("missing");
}
