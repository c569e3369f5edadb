/*
 * Lists the host's addresses and reduces them to the IPv4 ones offered for scanning. The system
 * query is separate from the filtering, which works on the entries it is given and carries the
 * user's earlier selection over.
 */
#include "interfaces.h"

#include <QNetworkInterface>

QList<HostAddressEntry> hostAddressEntries()
{
    QList<HostAddressEntry> entries;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        const QList<QNetworkAddressEntry> addresses = interface.addressEntries();
        for (const QNetworkAddressEntry &address : addresses)
            entries.append({interface.humanReadableName(), address.ip(), address.netmask()});
    }
    return entries;
}

QList<interfaces_t> buildInterfaceList(const QList<HostAddressEntry> &entries,
                                       const QList<interfaces_t> &previous)
{
    QList<interfaces_t> list;
    for (const HostAddressEntry &entry : entries) {
        bool isIpv4 = false;
        const quint32 ipv4 = entry.ip.toIPv4Address(&isIpv4);
        if (!isIpv4 || ipv4 == 0)
            continue;
        const QHostAddress ip(ipv4);
        if (ip == QHostAddress(QHostAddress::LocalHost))
            continue;

        interfaces_t record;
        record.name = entry.name;
        record.ip = ip.toString();
        record.mask = QHostAddress(entry.netmask.toIPv4Address()).toString();
        record.selected = true;
        for (const interfaces_t &old : previous) {
            // Only the name is compared, so a changed address keeps its selection, and all
            // addresses of one interface follow its first previous entry.
            if (old.name == entry.name) {
                record.selected = old.selected;
                break;
            }
        }
        list.append(record);
    }
    return list;
}
