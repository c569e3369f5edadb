#pragma once

#include <QByteArray>
#include <QString>

// Dotted-decimal, CIDR and MAC texts of the lab file, held as host-order numbers and raw bytes.
namespace Ipv4 {

bool parseAddress(const QString &text, quint32 *address);
bool parseCidr(const QString &text, quint32 *address, int *prefixLength);
bool parseMac(const QString &text, QByteArray *mac);
QString toString(quint32 address);
QString cidrToString(quint32 address, int prefixLength);
QString macToString(const QByteArray &mac);
quint32 prefixMask(int prefixLength);
bool contains(quint32 network, int prefixLength, quint32 address);
void putBigEndian(QByteArray *bytes, int offset, quint32 value);
quint32 getBigEndian(const QByteArray &bytes, int offset);

} // namespace Ipv4
