#pragma once

#include <QByteArray>
#include <QStringList>
#include <QVector>

// The framing of the processors' loader packets (0C 0E command length payload 0E), read as the
// bytes come in however they are split. Bytes outside a packet are skipped up to the next
// 0C 0E, and a packet without its end mark is dropped; both are reported.
class LoaderPacketReader
{
public:
    struct Packet
    {
        quint8 command = 0;
        QByteArray payload;
    };

    // Appends every packet that the bytes complete to *packets, and one line per framing fault
    // to *faults.
    void take(const QByteArray &bytes, QVector<Packet> *packets, QStringList *faults);
    void clear();

private:
    enum class Field { Start, Mark, Command, Length, Payload, End };

    void startOver(quint8 byte);

    Field m_field = Field::Start;
    Packet m_packet;
    int m_length = 0;
    int m_skipped = 0; // bytes outside a packet since the last one
};
