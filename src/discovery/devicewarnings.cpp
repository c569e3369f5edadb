/*
 * Works out address conflicts, unreachable subnets and replacement addresses from the texts in the
 * records. Addresses and masks are parsed into 32-bit numbers first, and a record whose address is
 * not IPv4 simply gets no warning. forDevices groups the records by address and runs both checks
 * on each, while conflictingMacs does the conflict check for a single record. suggestedAddress
 * starts from the same subnet test and then searches the chosen interface's subnet. Everything
 * that needs an interface goes through usableInterfaces, which is what allows the later code to
 * use parsed values without testing them again.
 */
#include "devicewarnings.h"

#include <QHash>
#include <QHostAddress>
#include <QSet>

#include <algorithm>

#include <optional>

namespace {

std::optional<quint32> ipv4Of(const QString &text)
{
    QHostAddress address;
    if (text.trimmed().isEmpty() || !address.setAddress(text.trimmed()) ||
        address.protocol() != QAbstractSocket::IPv4Protocol) {
        return std::nullopt;
    }
    return address.toIPv4Address();
}

// A netmask is ones then zeros.
std::optional<quint32> maskOf(const QString &text)
{
    const std::optional<quint32> mask = ipv4Of(text);
    if (!mask)
        return std::nullopt;
    const quint32 inverted = ~*mask;
    if ((inverted & (inverted + 1)) != 0)
        return std::nullopt;
    return mask;
}

int prefixLength(quint32 mask)
{
    int length = 0;
    for (quint32 bit = 0x80000000u; bit != 0 && (mask & bit); bit >>= 1)
        ++length;
    return length;
}

QString subnetText(quint32 address, quint32 mask)
{
    return QHostAddress(address & mask).toString() + QLatin1Char('/') +
           QString::number(prefixLength(mask));
}

// The MACs of the candidates (indices of records, in list order) that use the address of the
// record at index under another MAC, each once, in the order of first appearance.
QStringList conflictingMacsAmong(const QList<Device_t> &devices,
                                 int index,
                                 quint32 address,
                                 const QList<int> &candidates,
                                 const QList<std::optional<quint32>> &addresses)
{
    const QString mac = devices.at(index).macAddress;
    QStringList macs;
    for (int i : candidates) {
        const Device_t &other = devices.at(i);
        // Two records with one MAC count as the same instrument, whatever the case of the letters,
        // and do not conflict with each other.
        if (i == index || other.macAddress.compare(mac, Qt::CaseInsensitive) == 0)
            continue;
        // Needed when the candidates are the whole list, as conflictingMacs passes it; a record
        // without an IPv4 address holds no value and never equals the address.
        if (addresses.at(i) != address)
            continue;
        const bool listed = std::any_of(macs.cbegin(), macs.cend(), [&other](const QString &m) {
            return m.compare(other.macAddress, Qt::CaseInsensitive) == 0;
        });
        if (!listed)
            macs.append(other.macAddress);
    }
    return macs;
}

} // namespace

QList<interfaces_t> DeviceWarnings::usableInterfaces(const QList<interfaces_t> &interfaces)
{
    QList<interfaces_t> usable;
    for (const interfaces_t &entry : interfaces) {
        const std::optional<quint32> ip = ipv4Of(entry.ip);
        // Callers dereference ipv4Of and maskOf of these entries unchecked, so loosening this
        // condition would break them.
        if (entry.selected && ip && *ip != 0 && maskOf(entry.mask))
            usable.append(entry);
    }
    return usable;
}

QStringList DeviceWarnings::conflictingMacs(const QList<Device_t> &devices, int index)
{
    if (index < 0 || index >= devices.size())
        return {};
    const std::optional<quint32> address = ipv4Of(devices.at(index).ipAddress);
    if (!address)
        return {};
    QList<std::optional<quint32>> addresses;
    QList<int> all;
    addresses.reserve(devices.size());
    all.reserve(devices.size());
    // Both lists get one entry per record, IPv4 or not, so that index i means the same record in
    // all of them.
    for (int i = 0; i < devices.size(); ++i) {
        addresses.append(ipv4Of(devices.at(i).ipAddress));
        all.append(i);
    }
    return conflictingMacsAmong(devices, index, *address, all, addresses);
}

bool DeviceWarnings::isOutsideSelectedSubnets(const Device_t &device,
                                              const QList<interfaces_t> &interfaces)
{
    const std::optional<quint32> address = ipv4Of(device.ipAddress);
    const QList<interfaces_t> usable = usableInterfaces(interfaces);
    if (!address || usable.isEmpty())
        return false;
    for (const interfaces_t &entry : usable) {
        const quint32 ip = *ipv4Of(entry.ip);
        const quint32 mask = *maskOf(entry.mask);
        if ((ip & mask) == (*address & mask))
            return false;
    }
    return true;
}

// Each address parsed once and the records grouped by it: a site's list takes time in
// proportion to its size, not to its square.
QList<QStringList> DeviceWarnings::forDevices(const QList<Device_t> &devices,
                                              const QList<interfaces_t> &interfaces)
{
    QList<std::optional<quint32>> addresses;
    addresses.reserve(devices.size());
    QHash<quint32, QList<int>> byAddress;
    for (int i = 0; i < devices.size(); ++i) {
        addresses.append(ipv4Of(devices.at(i).ipAddress));
        // Indexes are appended in list order, which gives the conflict texts the order of the
        // records.
        if (addresses.last())
            byAddress[*addresses.last()].append(i);
    }
    const QList<interfaces_t> usable = usableInterfaces(interfaces);

    QList<QStringList> warnings;
    warnings.reserve(devices.size());
    for (int i = 0; i < devices.size(); ++i) {
        const Device_t &device = devices.at(i);
        QStringList texts;
        if (addresses.at(i)) {
            // The key exists, since this record put it there, so the lookup adds no entry. A group
            // of one holds just the record itself and needs no comparison.
            const QList<int> &sharing = byAddress[*addresses.at(i)];
            const QStringList macs =
                    sharing.size() > 1
                            ? conflictingMacsAmong(devices, i, *addresses.at(i), sharing, addresses)
                            : QStringList();
            if (!macs.isEmpty()) {
                texts << tr("Address conflict: %1 is also used by %2.")
                                 .arg(device.ipAddress, macs.join(QLatin1String(", ")));
            }
        }
        if (!usable.isEmpty() && isOutsideSelectedSubnets(device, usable)) {
            // The address is present here because isOutsideSelectedSubnets returns true only for
            // an IPv4 address.
            const quint32 address = *addresses.at(i);
            const std::optional<quint32> mask = maskOf(device.subnetMask);
            // Without a valid netmask from the device no subnet can be named, so the bare address
            // is shown instead.
            const QString subnet = mask ? subnetText(address, *mask) : device.ipAddress;
            texts << tr("Not reachable: the device is on subnet %1, outside the subnets of the "
                        "selected interfaces. Its network settings can be changed on the "
                        "configuration page.")
                             .arg(subnet);
        }
        // Appended even when empty, so the result stays aligned with the devices by index.
        warnings.append(texts);
    }
    return warnings;
}

QString DeviceWarnings::suggestedAddress(const Device_t &device,
                                         const QList<Device_t> &devices,
                                         const QList<interfaces_t> &interfaces,
                                         const QString &answeredOn)
{
    // Returning here also guarantees that at least one usable interface exists, which first()
    // below relies on.
    if (!isOutsideSelectedSubnets(device, interfaces))
        return {};
    const QList<interfaces_t> usable = usableInterfaces(interfaces);
    interfaces_t chosen = usable.first();
    const std::optional<quint32> answeredIp = ipv4Of(answeredOn);
    for (const interfaces_t &entry : usable) {
        if (answeredIp && ipv4Of(entry.ip) == answeredIp) {
            chosen = entry;
            break;
        }
    }

    const quint32 ip = *ipv4Of(chosen.ip);
    const quint32 mask = *maskOf(chosen.mask);
    const quint32 network = ip & mask;
    const quint32 broadcast = network | ~mask;
    // A /31 or /32 has no address to spare beside the interface's own.
    if (broadcast - network < 2)
        return {};

    QSet<quint32> taken{ip};
    for (const Device_t &other : devices) {
        for (const QString &text : {other.ipAddress, other.gateway}) {
            if (const std::optional<quint32> used = ipv4Of(text))
                taken.insert(*used);
        }
    }
    // Goes over all interfaces, not just the usable ones, so the address of an unselected
    // interface of this host is not suggested either.
    for (const interfaces_t &entry : interfaces) {
        if (const std::optional<quint32> used = ipv4Of(entry.ip))
            taken.insert(*used);
    }

    const quint32 first = network + 1;
    const quint32 last = broadcast - 1;
    const quint64 count = quint64(last) - first + 1;
    // An interface on the last host address has no successor, so the search then starts at the
    // first one.
    const quint32 start = ip >= first && ip < last ? ip + 1 : first;
    for (quint64 step = 0; step < count; ++step) {
        const quint32 candidate = quint32(first + (quint64(start - first) + step) % count);
        if (!taken.contains(candidate))
            return QHostAddress(candidate).toString();
    }
    return {};
}
