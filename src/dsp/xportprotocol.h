#pragma once

#include "discovery/discoveryprotocol.h"

#include <QByteArray>
#include <QtGlobal>

// Constants of the serial bridge's services used to program the driver's processors: the text
// setup mode, the configurable-pin control port and the serial data tunnel.
namespace XPort {

inline constexpr quint16 setupPort = 9999;
inline constexpr quint16 pinPort = 30704;
inline constexpr quint16 tunnelPort = Discovery::commandPort;

// Serial rates: the processors' boot loader is spoken to at the first, the driver runs at the
// second.
inline constexpr int programmingBaudrate = 38400;
inline constexpr int normalBaudrate = 921600;

// Setup mode: the texts awaited and the keys pressed.
inline constexpr char setupModePrompt[] = "Press Enter for Setup Mode";
inline constexpr char menuPrompt[] = "Your choice ?";
inline constexpr char baudratePrompt[] = "Baudrate";
inline constexpr char enterKey[] = "\r\n";
inline constexpr char channelMenuChoice[] = "1";
inline constexpr char saveAndExitChoice[] = "9";

// Setup-mode waits, in milliseconds: the module's pace.
inline constexpr int setupConnectWaitMs = 4000;
inline constexpr int quietWaitMs = 1000;
inline constexpr int keyPauseMs = 100;
inline constexpr int writeWaitMs = 30000;
inline constexpr int settlePauseMs = 1000;

// Bounds of the dialogue. After the new rate the module asks its remaining channel questions one
// per Enter (about twenty); a step that needs more reads than this has lost the dialogue. One
// read of a module that never falls silent ends after maxReadMs or maxReadBytes.
inline constexpr int maxReadsPerStep = 40;
inline constexpr int maxReadMs = 30000;
inline constexpr int maxReadBytes = 65536;
// The whole dialogue, from the connection to the store: a module answers it in well under half
// of this (about a second a question); one that trickles bytes without ever prompting is given
// up here rather than after maxReadsPerStep reads of maxReadMs each.
inline constexpr int maxDialogueMs = 60000;

// Pin control: 9-byte commands (command, mask, value; little-endian) answered by 5 bytes
// (command, resulting value).
inline constexpr quint8 setDirectionsCommand = 0x19;
inline constexpr quint8 setActiveLevelsCommand = 0x1A;
inline constexpr quint8 setStatesCommand = 0x1B;
inline constexpr quint32 pinMask = 0x7;
inline constexpr quint32 allOutputs = 0x7;
inline constexpr quint32 activeHigh = 0x0;
inline constexpr int pinCommandLength = 9;
inline constexpr int pinReplyLength = 5;

// Pin states: all low holds both processors in reset; a low bit 1 boots the Communication DSP
// from its serial line, a low bit 0 the Control DSP.
inline constexpr quint32 statesReset = 0x0;
inline constexpr quint32 statesNormal = 0x7;
inline constexpr quint32 statesProgCommunication = 0x5;
inline constexpr quint32 statesProgControl = 0x6;

// The names of the four steps of a mode change.
inline constexpr char directionsStepName[] = "Set directions: Output";
inline constexpr char activeLevelsStepName[] = "Set active levels: Active High";
inline constexpr char resetStepName[] = "Set current states: Reset";
inline constexpr char normalStepName[] = "Set current states: NORMAL";
inline constexpr char progCommunicationStepName[] = "Set current states: Prog. Communication";
inline constexpr char progControlStepName[] = "Set current states: Prog. Control";

inline constexpr int pinConnectAttempts = 11;
inline constexpr int pinConnectWaitMs = 5000;
inline constexpr int pinCommandPauseMs = 100;
inline constexpr int pinReplyWaitMs = 1000;

inline void appendLittleEndian(QByteArray &bytes, quint32 value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.append(char((value >> shift) & 0xFF));
}

inline QByteArray pinCommand(quint8 command, quint32 value)
{
    QByteArray bytes(1, char(command));
    appendLittleEndian(bytes, pinMask);
    appendLittleEndian(bytes, value);
    return bytes;
}

inline QByteArray pinReply(quint8 command, quint32 value)
{
    QByteArray bytes(1, char(command));
    appendLittleEndian(bytes, value);
    return bytes;
}

} // namespace XPort
