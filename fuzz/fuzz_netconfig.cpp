// The MAC and address texts of the configuration page, the multi-device dialog and the command
// line, through the checks and the datagram builders; the dialog's rows through applyRows with
// the sending replaced, so nothing leaves the process.

#include "fuzzsupport.h"

#include "netconfig/changenetworkconfiguration.h"

#include <QHostAddress>

#include <fuzzer/FuzzedDataProvider.h>

namespace {

// Cuts texts and numbers from the input, parses them, and compares what the parsers, the value
// check, the datagram builders and the senders say about the same values. RecordingSender stands
// in for the two sending methods and counts the calls, first for a single configuration and then
// for a list of rows. The counts must agree with the returned results and the rejected rows.
constexpr int maxRows = 4;
constexpr int maxRowTexts = 7;
constexpr int macBytes = 6;
constexpr int setDatagramBytes = 36;
constexpr int ipSetupDatagramBytes = 20;

// Counts what would be sent instead of sending it.
class RecordingSender : public changeNetworkConfiguration
{
public:
    void sendDirected(const QHostAddress &,
                      const QByteArray &mac,
                      quint16,
                      quint32,
                      quint32,
                      quint32,
                      quint32) override
    {
        // A text that parses to an empty MAC must have been turned away before this point.
        FUZZ_CHECK(mac.size() == macBytes);
        ++directed;
    }
    void sendBroadcast(const QByteArray &mac, quint16, quint32, quint32, quint32, quint32) override
    {
        FUZZ_CHECK(mac.size() == macBytes);
        ++broadcasts;
    }

    int directed = 0;
    int broadcasts = 0;
};

QString text(FuzzedDataProvider &input)
{
    // A backslash followed by another character ends the text early, so one input can hold
    // several; bytes that are not UTF-8 become replacement characters.
    const std::string bytes = input.ConsumeRandomLengthString(64);
    return QString::fromUtf8(bytes.data(), int(bytes.size()));
}

quint32 address(const QString &text)
{
    const std::optional<quint32> value = changeNetworkConfiguration::parseAddressText(text);
    if (value) {
        // An accepted text names the address the toolkit writes for it.
        FUZZ_CHECK(changeNetworkConfiguration::parseAddressText(QHostAddress(*value).toString()) ==
                   value);
    }
    // A refused text becomes 0, so the checks and builders also run on the value of 0.0.0.0.
    return value.value_or(0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);

    const QString macText = text(input);
    const QString ipText = text(input);
    const QString maskText = text(input);
    const QString gatewayText = text(input);
    const quint16 port = input.ConsumeIntegral<quint16>();
    const quint32 dhcp = input.ConsumeIntegral<quint32>();

    const QByteArray mac = changeNetworkConfiguration::parseMacText(macText);
    FUZZ_CHECK(mac.isEmpty() || mac.size() == macBytes);
    const quint32 ip = address(ipText);
    const quint32 mask = address(maskText);
    const quint32 gateway = address(gatewayText);

    const changeNetworkConfiguration::Check check =
            changeNetworkConfiguration::checkValues(macText, port, ip, mask, gateway);
    // Holds in both directions: a bad MAC is reported as such even when an address is wrong too.
    FUZZ_CHECK((check == changeNetworkConfiguration::Check::InvalidMac) == mac.isEmpty());

    const QByteArray setDatagram =
            changeNetworkConfiguration::buildSetDatagram(mac, port, ip, mask, gateway, dhcp);
    FUZZ_CHECK(setDatagram.size() == (mac.isEmpty() ? 0 : setDatagramBytes));
    const QByteArray ipSetup = changeNetworkConfiguration::buildIpSetupDatagram(mac, ip);
    FUZZ_CHECK(ipSetup.size() == (mac.isEmpty() ? 0 : ipSetupDatagramBytes));

    RecordingSender single;
    const bool sent = single.sendNewConfiguration(
            {}, macText, port, ip, mask, gateway, dhcp, QHostAddress(QHostAddress::LocalHost));
    FUZZ_CHECK(sent == (check == changeNetworkConfiguration::Check::Valid));
    // One directed and one broadcast send on success, none of either otherwise.
    FUZZ_CHECK(single.directed == int(sent) && single.broadcasts == int(sent));

    QList<QStringList> rows;
    const int rowCount = input.ConsumeIntegralInRange(0, maxRows);
    for (int r = 0; r < rowCount; ++r) {
        QStringList row;
        const int texts = input.ConsumeIntegralInRange(0, maxRowTexts);
        for (int t = 0; t < texts; ++t)
            row.append(text(input));
        rows.append(row);
    }
    RecordingSender dialog;
    QList<int> rejected;
    const bool allSent = dialog.applyRows({}, rows, &rejected);
    // An empty list counts as not sent, though no row was rejected.
    FUZZ_CHECK(allSent == (!rows.isEmpty() && rejected.isEmpty()));
    FUZZ_CHECK(dialog.directed == dialog.broadcasts);
    // Each row is either sent or rejected: of 3 rows with 1 rejected, 2 are broadcast.
    FUZZ_CHECK(dialog.broadcasts + rejected.size() == rows.size());
    for (int i = 0; i < rejected.size(); ++i) {
        FUZZ_CHECK(rejected.at(i) >= 0 && rejected.at(i) < rows.size());
        // Strictly rising, so no row is listed twice; the test for 0 keeps at(-1) from being
        // reached.
        FUZZ_CHECK(i == 0 || rejected.at(i) > rejected.at(i - 1));
    }
    return 0;
}
