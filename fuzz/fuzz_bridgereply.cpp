// A reply to the bridges' discovery query, from an IPv4, IPv6 or IPv4-mapped sender.

#include "fuzzsupport.h"

#include "discovery/devicecodec.h"
#include "discovery/discoveryprotocol.h"

#include <QHostAddress>
#include <QRegularExpression>

#include <fuzzer/FuzzedDataProvider.h>

namespace {

// Builds the sender from the fuzz input. FuzzedDataProvider takes integers from the end of the
// data, so the datagram bytes stay at the front.
QHostAddress senderAddress(FuzzedDataProvider &input)
{
    switch (input.ConsumeIntegralInRange(0, 3)) {
    case 0:
        return QHostAddress(input.ConsumeIntegral<quint32>());
    case 1: {
        Q_IPV6ADDR address{};
        for (quint8 &byte : address.c)
            byte = input.ConsumeIntegral<quint8>();
        return QHostAddress(address);
    }
    case 2:
        return QHostAddress(QStringLiteral("::ffff:") +
                            QHostAddress(input.ConsumeIntegral<quint32>()).toString());
    // A null address, so the handler also meets a sender without one.
    default:
        return QHostAddress();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const QHostAddress sender = senderAddress(input);
    const std::string rest = input.ConsumeRemainingBytesAsString();
    const QByteArray datagram =
            QByteArray(rest.data(), int(rest.size())).left(Discovery::datagramLimit);

    const std::optional<Device_t> device = handleBridgeReply(datagram, sender);
    // Length alone decides: a reply of the minimum size must give a device whatever its bytes or
    // sender, and one byte less must give none.
    FUZZ_CHECK(device.has_value() == (datagram.size() >= Discovery::bridgeReplyMinimum));
    if (!device)
        return 0;
    // Static, so the pattern is compiled once, not for each input.
    static const QRegularExpression mac(QStringLiteral("^[0-9A-F]{2}(:[0-9A-F]{2}){5}$"));
    FUZZ_CHECK(mac.match(device->macAddress).hasMatch());
    FUZZ_CHECK(device->code == QLatin1String(Discovery::bridgeCode));
    FuzzSupport::keep(device->ipAddress);
    return 0;
}
