#pragma once

#include "discovery/discoveryprotocol.h"

#include <QtGlobal>

// Constants of the instruments' command channel and firmware upload port, and the fixed waits
// of the upgrade procedures.
namespace Upgrade {

// The ASCII command channel; on a driver it is also the bridge's serial data tunnel.
inline constexpr quint16 commandPort = Discovery::commandPort;
// Power supplies take their update file here and answer with the installation output.
inline constexpr quint16 uploadPort = 13192;

// Commands end in CR LF; the beamline flash commands in CR alone.
inline constexpr char versionCommand[] = "VER\r\n";
inline constexpr char driverVersionCommand[] = "MVER\r\n";
inline constexpr char statusCommand[] = "MST\r\n";
inline constexpr char statusReplyPrefix[] = "#MST:";
inline constexpr char dcLinkCommand[] = "MRP\r\n";
inline constexpr char dcLinkLimitCommand[] = "MRG:83\r\n";
inline constexpr char rebootCommand[] = "MREBOOT\r\n";
inline constexpr char acknowledgement[] = "#AK\r\n";
inline constexpr char refusal[] = "NAK";
// The maker's refusal word; a flash command or image line answered with it was not taken.
inline constexpr char flashRefusal[] = "#NAK";
inline constexpr char eraseSectorCommand[] = "EPCSER:";
inline constexpr char flashWriteCommand[] = "EPCSWR\r";
inline constexpr char flashEndCommand[] = "E\r\n";
inline constexpr char lineEnd[] = "\r\n";
inline constexpr char carriageReturn[] = "\r";

// A status reply: the word in one to eight hexadecimal digits, and the line end.
inline constexpr char statusReplyPattern[] = "^#MST:[0-9A-Fa-f]{1,8}\\r\\n?\\z";

// A reply, or a line of installation output, longer than this is no answer of an instrument:
// the step ends as a failure. The log shows at most the first excerptChars of it.
inline constexpr int maxReplyBytes = 4096;
inline constexpr int maxInstallLineBytes = 4096;
// All the installation output of one upload; an instrument prints a few KiB.
inline constexpr int maxInstallOutputBytes = 1024 * 1024;
inline constexpr int excerptChars = 64;

// Fields of the DC link replies, counted from 0 between the ":" separators.
inline constexpr int dcLinkField = 1;
inline constexpr int dcLinkLimitField = 2;
inline constexpr quint32 outputOnBit = 0x1;

// Installation output of a power supply.
inline constexpr char progressPattern[] = "\\$\\:([^\\n]+)\\n";
inline constexpr char progressMarker[] = "$:";
inline constexpr char finalAnswerMarker[] = "#";
inline constexpr char successAnswer[] = "#ACK";
inline constexpr char failureAnswerPrefix[] = "#NAK:";

// The power supply's installation reaches this bar value by its own progress lines.
inline constexpr int installationProgressTarget = 50;

inline constexpr int uploadPieceBytes = 16384;
inline constexpr int piecesPerProgressStep = 200;
// Pieces handed to the socket at once (1 MiB).
inline constexpr int uploadBatchPieces = 64;

// The beamline flash: 64 KiB sectors, records read in pieces of at most this many characters.
inline constexpr int sectorShift = 16;
inline constexpr int maxRecordLineChars = 99;
inline constexpr int beamlineProgressSteps = 70;
// Steps of the whole beamline procedure before its final 100: the reading, the erasing, the
// writing; more would wrap the bar.
inline constexpr int beamlineProgressTotal = 100;
// Sector numbers go out as one byte: an image must not reach past the 256th sector.
inline constexpr int flashSectors = 256;

// Fixed waits, in milliseconds (the tcp settings are the scan's, not these).
inline constexpr int connectWaitMs = 500;
inline constexpr int commandReplyWaitMs = 10000;
inline constexpr int commandReplyWaits = 10240;
inline constexpr int uploadWriteWaitMs = 500;
inline constexpr int installationWaitMs = 4000;
inline constexpr int beamlineConnectAttempts = 10;
inline constexpr int beamlineConnectPauseMs = 200;
inline constexpr int beamlineReplyWaitMs = 10000;
inline constexpr int beamlineReplyWaits = 3;
inline constexpr int erasePauseMs = 200;
inline constexpr int linePauseMs = 1;
// A precise pause sleeps until this long before its end and spins the rest: a sleep wakes late
// by the system's latency.
inline constexpr int pauseSpinUs = 200;

// The driver: a processor is chosen by the firmware path, and the bridge is left alone for about
// ten seconds after each change.
inline constexpr char communicationDspName[] = "Varnox_Communication_DSP";
inline constexpr char controlDspName[] = "Varnox_Control_DSP";
inline constexpr int communicationDsp = 1;
inline constexpr int controlDsp = 2;
inline constexpr int bridgeSettleSteps = 10;
inline constexpr int bridgeSettleStepMs = 1000;
inline constexpr int bridgeSettleEventsMs = 100;
inline constexpr int finalProgrammingProgress = 70;

// The firmware file kinds, by their suffix, compared without case.
inline constexpr char powerSupplyFileSuffix[] = ".updt";
inline constexpr char beamlineFileSuffix[] = ".flash";
inline constexpr char driverFileSuffix[] = ".hex";

// Long socket waits are cut into slices of this length, so that a request to stop is noticed.
inline constexpr int waitSliceMs = 100;

} // namespace Upgrade
