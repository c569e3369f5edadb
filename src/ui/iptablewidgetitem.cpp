/*
 * Orders two table cells by the numbers behind their IPv4 texts and falls back to comparing the
 * texts when either one does not parse.
 */
#include "iptablewidgetitem.h"

#include <QHostAddress>

namespace {

bool parseIpv4(const QString &text, quint32 *value)
{
    QHostAddress address;
    // IPv6 texts parse too, so the protocol is checked as well.
    if (!address.setAddress(text) || address.protocol() != QAbstractSocket::IPv4Protocol)
        return false;
    *value = address.toIPv4Address();
    return true;
}

} // namespace

IpTableWidgetItem::IpTableWidgetItem(const QString &text)
    : QTableWidgetItem(text)
{}

bool IpTableWidgetItem::operator<(const QTableWidgetItem &other) const
{
    quint32 mine = 0;
    quint32 theirs = 0;
    if (parseIpv4(text(), &mine) && parseIpv4(other.text(), &theirs))
        return mine < theirs;
    return text() < other.text();
}
