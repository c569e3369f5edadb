/*
 * Decodes loader packets one byte at a time with a state machine whose state lives in members, so
 * a packet may be split across calls to take() at any byte. Each byte moves the machine at most
 * one field on, and startOver() is where it looks for a start byte again. The count of skipped
 * bytes also outlasts a call and is reported when the next packet opens. clear() forgets a
 * half-read packet and that count together.
 */
#include "loaderpacketreader.h"

#include "modulewire.h"

void LoaderPacketReader::take(const QByteArray &bytes,
                              QVector<Packet> *packets,
                              QStringList *faults)
{
    for (const char c : bytes) {
        const quint8 byte = quint8(c);
        switch (m_field) {
        case Field::Start:
            startOver(byte);
            break;
        case Field::Mark:
            if (byte == ModuleWire::PacketMark) {
                // Reported only here, once per gap: bytes after the last packet stay counted but
                // unreported until another packet opens.
                if (m_skipped > 0)
                    *faults << QStringLiteral("%1 %2 outside a packet skipped")
                                       .arg(m_skipped)
                                       .arg(m_skipped == 1 ? QStringLiteral("byte")
                                                           : QStringLiteral("bytes"));
                m_skipped = 0;
                m_packet = Packet();
                m_field = Field::Command;
            } else {
                // The start byte was not one.
                ++m_skipped;
                // The byte may itself be a start: in 0C 0C 0E the first 0C is counted as skipped
                // and the second opens the packet.
                startOver(byte);
            }
            break;
        case Field::Command:
            m_packet.command = byte;
            m_field = Field::Length;
            break;
        case Field::Length:
            m_length = byte;
            // With length 0 the payload state must be passed over, as it takes a byte before it
            // compares sizes.
            m_field = m_length == 0 ? Field::End : Field::Payload;
            break;
        case Field::Payload:
            m_packet.payload.append(char(byte));
            if (m_packet.payload.size() == m_length)
                m_field = Field::End;
            break;
        case Field::End:
            if (byte == ModuleWire::PacketMark) {
                packets->append(m_packet);
                m_field = Field::Start;
            } else {
                *faults << QStringLiteral("packet 0x%1 of %2 bytes without its end mark dropped")
                                   .arg(m_packet.command, 2, 16, QLatin1Char('0'))
                                   .arg(m_length);
                // Only this byte is looked at again; the payload already taken is not searched for
                // a packet start.
                startOver(byte);
            }
            break;
        }
    }
}

void LoaderPacketReader::startOver(quint8 byte)
{
    if (byte == ModuleWire::PacketStart) {
        m_field = Field::Mark;
    } else {
        ++m_skipped;
        m_field = Field::Start;
    }
}

void LoaderPacketReader::clear()
{
    m_field = Field::Start;
    m_packet = Packet();
    m_length = 0;
    m_skipped = 0;
}
