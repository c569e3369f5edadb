#pragma once

#include <QByteArray>
#include <QtGlobal>

// Constants of the flash loader that the bootloader image runs on the processor: its packets
// on the bridge's data tunnel, the page layout and the programmable range.
namespace FlashLoader {

// Packet: 0C 0E, command, payload length, payload, 0E.
inline constexpr char packetStart[] = {'\x0C', '\x0E'};
inline constexpr char packetEnd = '\x0E';
inline constexpr quint8 eraseCommand = 0x0E;
inline constexpr quint8 addressCommand = 0x0A;
inline constexpr quint8 dataCommand = 0x0C;
inline constexpr quint8 programCommand = 0x0B;
inline constexpr quint8 eraseParameter = 0x0B;

// The only reply of the loader: a successful erase.
inline constexpr char eraseAcknowledgement[] = "ACK\n";

// Memory is addressed in 16-bit words.
inline constexpr int pageWords = 256;
inline constexpr int pageBytes = 2 * pageWords;
inline constexpr int maxDataPacketBytes = 32;
// A block or page may start at these word addresses and anywhere in between.
inline constexpr qint32 firstProgrammableAddress = 0x3E8000;
inline constexpr qint32 lastProgrammableAddress = 0x3F8F00;

// Inside a block, one progress step before every this-many-plus-one-th data packet.
inline constexpr int dataPacketsPerProgressStep = 50;

// Waits, in milliseconds: the processor's pace.
inline constexpr int connectWaitMs = 5000;
inline constexpr int settlePauseMs = 1000;
inline constexpr int writeWaitMs = 30000;
inline constexpr int replyFirstWaitMs = 1000;
inline constexpr int eraseQuietMs = 20000;
inline constexpr int pagePauseMs = 1000;

// Bounds of one reply, for a loader that never falls silent.
inline constexpr int maxReplyMs = 120000;
inline constexpr int maxReplyBytes = 1024;

inline QByteArray packet(quint8 command, const QByteArray &payload)
{
    QByteArray bytes(packetStart, sizeof packetStart);
    bytes.append(char(command));
    bytes.append(char(payload.size()));
    bytes.append(payload);
    bytes.append(packetEnd);
    return bytes;
}

inline QByteArray erasePacket()
{
    return packet(eraseCommand, QByteArray(1, char(eraseParameter)));
}

// The word address, most significant byte first.
inline QByteArray addressPacket(qint32 address)
{
    const quint32 value = quint32(address);
    QByteArray payload;
    for (int shift = 24; shift >= 0; shift -= 8)
        payload.append(char((value >> shift) & 0xFF));
    return packet(addressCommand, payload);
}

inline QByteArray dataPacket(const QByteArray &bytes)
{
    return packet(dataCommand, bytes);
}

inline QByteArray programPacket()
{
    return packet(programCommand, QByteArray());
}

} // namespace FlashLoader
