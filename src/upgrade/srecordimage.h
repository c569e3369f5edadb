#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

QT_BEGIN_NAMESPACE
class QIODevice;
QT_END_NAMESPACE

// Motorola S-record images of the beamline instruments' configuration flash.
namespace SRecord {

// What is wrong with an image: the first faulty line (counted from 1) and why.
struct Problem
{
    int line = 0;
    QString reason;
};

// Whether a line is an S-record at all: "S" followed by a digit.
bool isRecordLine(const QByteArray &line);

// Reads the whole image and checks each record line: hexadecimal digits in pairs, a byte count
// that matches the line, an address that fits in the record, and the checksum. Lines that are
// not records are not checked. Returns the first problem, or nothing for a sound image;
// an image without any S1, S2 or S3 record is a problem too, since it would program nothing.
std::optional<Problem> checkImage(QIODevice &image);

// The 64 KiB flash sector that an S1, S2 or S3 record line writes to, held in one byte;
// nothing for any other line.
std::optional<quint8> sectorOf(const QByteArray &line);

} // namespace SRecord
