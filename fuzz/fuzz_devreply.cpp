// A Dev discovery reply as any instrument (or anything on the network) may send it.

#include "fuzzsupport.h"

#include "discovery/devicecodec.h"
#include "discovery/discoveryprotocol.h"
#include "netconfig/changenetworkconfiguration.h"

#include <QRegularExpression>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray datagram = FuzzSupport::bytes(data, size).left(Discovery::datagramLimit);
    FuzzSupport::keep(QString::number(hasMarker(datagram, Discovery::devReplyMarker)));

    const Device_t device = parseDevRecord(datagram);
    for (int i = 0; i < Device_t::textFieldCount; ++i)
        FuzzSupport::keep(device.field(i));

    // The fixed-layout fields are the same shape whatever the bytes.
    static const QRegularExpression code(QStringLiteral("^[0-9A-F]{4}$"));
    static const QRegularExpression mac(QStringLiteral("^[0-9A-F]{2}(:[0-9A-F]{2}){5}$"));
    FUZZ_CHECK(code.match(device.code).hasMatch());
    FUZZ_CHECK(mac.match(device.macAddress).hasMatch());
    FUZZ_CHECK(changeNetworkConfiguration::parseAddressText(device.ipAddress).has_value());
    FUZZ_CHECK(changeNetworkConfiguration::parseAddressText(device.subnetMask).has_value());
    FUZZ_CHECK(changeNetworkConfiguration::parseAddressText(device.gateway).has_value());
    return 0;
}
