/*
 * Holds the names and limits that AppConfig uses both to fill the file and to check what it reads
 * and stores, so a change here reaches all of these together.
 */
#pragma once

// Keys, defaults and ranges of the settings file.
namespace ConfigKeys {

inline constexpr char fileName[] = "lumetraConfig.ini";

// The part before the slash is the INI section: this key stands as scanTime under [scan]. After a
// renaming, values stored under the old name are no longer read.
inline constexpr char scanTime[] = "scan/scanTime";
inline constexpr char sendUnicast[] = "scan/sendUnicast";
inline constexpr char startIp[] = "scan/startIp";
inline constexpr char endIp[] = "scan/endIp";
inline constexpr char updateTimeout[] = "update/timeout";
inline constexpr char manualIp[] = "update/manualIp";
inline constexpr char fwDefaultDir[] = "update/fwDefaultDir";
inline constexpr char nThreads[] = "tcp/nThreads";
inline constexpr char waitWritten[] = "tcp/waitWritten";
inline constexpr char waitRead[] = "tcp/waitRead";
inline constexpr char waitConnected[] = "tcp/waitConnected";

// Every integer key takes 1 up to its own maximum.
inline constexpr int minimumValue = 1;

// Getters return a default unchecked, so keep it between minimumValue and its maximum.
inline constexpr int defaultScanTime = 200;
inline constexpr int maxScanTime = 99000;
inline constexpr char defaultStartIp[] = "192.168.0.1";
inline constexpr char defaultEndIp[] = "192.168.0.254";
inline constexpr int defaultUpdateTimeout = 120000;
inline constexpr int maxUpdateTimeout = 999000;
inline constexpr int defaultNThreads = 10;
inline constexpr int maxNThreads = 50;
inline constexpr int defaultTcpWait = 1000;
inline constexpr int maxTcpWait = 999000;

} // namespace ConfigKeys
