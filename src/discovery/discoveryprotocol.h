#pragma once

#include <QByteArray>
#include <QtGlobal>

// Constants of the discovery protocol and of the bridges' discovery service.
namespace Discovery {

inline constexpr quint16 discoveryPort = 30719;
inline constexpr quint16 bridgePort = 30718;

inline constexpr char query[] = "Quorvix Dev?";
inline constexpr char devReplyMarker[] = "Quorvix Dev:";
inline constexpr char ms2ReplyMarker[] = "Quorvix MS2:";
inline constexpr int markerLength = 12;

inline constexpr char bridgeQueryBytes[] = {'\x00', '\x01', '\x00', '\xF6'};
inline QByteArray bridgeQuery() { return QByteArray(bridgeQueryBytes, sizeof bridgeQueryBytes); }

// Replies are read into a buffer of this size; anything beyond it is dropped.
inline constexpr int datagramLimit = 2048;

// A bridge reply carries the module's MAC address in bytes 24 to 29.
inline constexpr int bridgeMacOffset = 24;
inline constexpr int bridgeReplyMinimum = 30;

// Wait steps of a scan's reply window.
inline constexpr int scanSteps = 80;

// Command channel of the driver behind a bridge.
inline constexpr quint16 commandPort = 10001;
inline constexpr char versionCommand[] = "MVER\r\n";
inline constexpr char versionReplyPrefix[] = "#MVER";
inline constexpr char driverName[] = "VARNOX";
inline constexpr char serialNumberCommand[] = "MRG:22\r\n";

// Placeholders of a bridge record: the module's real settings are not queried.
inline constexpr char bridgeSubnetMask[] = "255.255.255.0";
inline constexpr char bridgeGateway[] = "192.168.0.1";
inline constexpr char bridgeDhcp[] = "NA";

inline constexpr char bridgeCode[] = "4100";
inline constexpr char driverCode[] = "4200";

} // namespace Discovery
