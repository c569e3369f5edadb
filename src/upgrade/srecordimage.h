#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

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

// Reads the whole image and checks each line: a record ("S" and a digit) with hexadecimal
// digits in pairs, a byte count that matches the line, an address that fits in the record, data
// that lies within the flash's 256 sectors, and the checksum. Every line is sent to the
// instrument's flash writer, so a line that is not a record is a problem; only an empty last
// line is not. Returns the first problem, or nothing for a sound image; an image without any
// S1, S2 or S3 record is a problem too, since it would program nothing.
std::optional<Problem> checkImage(QIODevice &image);

// The 64 KiB flash sector that an S1, S2 or S3 record line's address lies in, held in one byte
// (the first of sectorsOf, wrapped); nothing for any other line.
std::optional<quint8> sectorOf(const QByteArray &line);

// Every 64 KiB flash sector that an S1, S2 or S3 record line writes to, from its address to its
// last data byte, read from the line's start (type, byte count, address); empty for any other
// line. A record without data gives its address's sector.
QVector<int> sectorsOf(const QByteArray &line);

} // namespace SRecord
