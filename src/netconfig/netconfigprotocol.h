#pragma once

#include "discovery/discoveryprotocol.h"

#include <QByteArray>
#include <QtGlobal>

// Constants of the network-set datagram and of the bridges' IP-SETUP datagram.
namespace NetConfig {

// Set datagrams go to the discovery port, directed and by broadcast; IP-SETUP datagrams go to
// the port on which the bridges answer discovery, by broadcast only.
inline constexpr quint16 setPort = Discovery::discoveryPort;
inline constexpr quint16 ipSetupPort = Discovery::bridgePort;

// The command-channel port of the instruments, the only port the window ever sets.
inline constexpr quint16 instrumentCommandPort = Discovery::commandPort;

inline constexpr char setMarker[] = "Quorvix Set:";
inline constexpr int markerLength = 12;

inline constexpr int macLength = 6;

// Set datagram layout. Multi-byte values are big-endian, except the little-endian DHCP switch.
inline constexpr int setLength = 36;
inline constexpr int setMacOffset = 12;
inline constexpr int setPortOffset = 18;
inline constexpr int setIpOffset = 20;
inline constexpr int setMaskOffset = 24;
inline constexpr int setGatewayOffset = 28;
inline constexpr int setDhcpOffset = 32;

// IP-SETUP datagram: a fixed prefix, MAC bytes 4 and 5, then the new address.
inline constexpr char ipSetupPrefixHex[] = "000000fc49502d53455455500000";
inline QByteArray ipSetupPrefix()
{
    return QByteArray::fromHex(ipSetupPrefixHex);
}
inline constexpr int ipSetupLength = 20;
inline constexpr int ipSetupMacTailFirst = 4;

// A MAC text: six two-digit hexadecimal groups, the pair k at position 3k.
inline constexpr int macTextLength = 17;
inline constexpr int macTextStride = 3;

// Blocking pause after each broadcast datagram.
inline constexpr unsigned long sendPauseMs = 5;

// The value of the DHCP switch in the set datagram.
inline constexpr quint32 dhcpOff = 0;
inline constexpr quint32 dhcpOn = 1;

} // namespace NetConfig
