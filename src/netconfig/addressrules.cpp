/*
 * Judges IPv4 addresses and masks held as 32-bit numbers with the first octet in the top byte. The
 * reason functions return a translated sentence when a rule is broken and an empty text otherwise,
 * so a caller tests for emptiness. They keep no state and can be called in any order.
 */
#include "addressrules.h"

#include <QHostAddress>

namespace {

// Below 1.0.0.0: "this network", which a connection takes for the host itself.
constexpr quint32 firstNetworkAddress = 0x01000000u;
constexpr quint32 loopbackNetwork = 0x7F000000u;
constexpr quint32 loopbackMask = 0xFF000000u;
// 240.0.0.0 and above: the reserved block and the limited broadcast.
constexpr quint32 firstReservedAddress = 0xF0000000u;
constexpr quint32 allOnes = 0xFFFFFFFFu;

QString addressText(quint32 address)
{
    return QHostAddress(address).toString();
}

} // namespace

QString AddressRules::nonHostReason(quint32 address, bool loopbackAllowed)
{
    const QString text = addressText(address);
    if (address < firstNetworkAddress)
        return tr("%1 lies in 0.0.0.0/8, which stands for this host").arg(text);
    if (!loopbackAllowed && (address & loopbackMask) == loopbackNetwork)
        return tr("%1 is a loopback address").arg(text);
    if (QHostAddress(address).isMulticast())
        return tr("%1 is a multicast address").arg(text);
    // Tested before the reserved block, which also contains this address and would give the vaguer
    // reason.
    if (address == allOnes)
        return tr("%1 is the limited broadcast address").arg(text);
    if (address >= firstReservedAddress)
        return tr("%1 lies in the reserved block 240.0.0.0/4").arg(text);
    return QString();
}

int AddressRules::prefixLength(quint32 mask)
{
    int length = 0;
    for (quint32 bit = 0x80000000u; bit != 0 && (mask & bit); bit >>= 1)
        ++length;
    return length;
}

bool AddressRules::isContiguousMask(quint32 mask)
{
    const quint32 hostBits = ~mask;
    return (hostBits & (hostBits + 1)) == 0;
}

QString AddressRules::subnetText(quint32 ip, quint32 mask)
{
    return QStringLiteral("%1/%2").arg(addressText(ip & mask)).arg(prefixLength(mask));
}

QString AddressRules::subnetEndReason(quint32 ip, quint32 mask)
{
    if (!isContiguousMask(mask) || prefixLength(mask) > maxPrefixWithBroadcast)
        return QString();
    const quint32 hostPart = ip & ~mask;
    if (hostPart == 0) {
        return tr("%1 is the network address of the subnet %2")
                .arg(addressText(ip), subnetText(ip, mask));
    }
    if (hostPart == ~mask) {
        return tr("%1 is the broadcast address of the subnet %2")
                .arg(addressText(ip), subnetText(ip, mask));
    }
    return QString();
}
