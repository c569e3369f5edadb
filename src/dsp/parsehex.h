#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

// Reads an Intel HEX firmware file into addressed data records and joins the records that
// follow one another in memory into blocks. Addresses count 16-bit words: a record of n bytes
// covers n/2 words. The reader knows nothing of the device or its programmable range.
class ParseHex : public QObject
{
    Q_OBJECT

public:
    // Start word addresses and contents of the blocks, parallel lists.
    using BlockList = QPair<QList<qint32>, QList<QByteArray>>;

    // Results of parseFile.
    static constexpr int fileRead = 0;
    static constexpr int fileFailed = 1;
    // Results of parseLine.
    static constexpr int lineAccepted = 0;
    static constexpr int lineMalformed = 1;
    static constexpr int lineChecksumError = 2;

    // Characters of a line, its line end (LF or CR LF) not counted.
    static constexpr int maxLineLength = 127;

    explicit ParseHex(QObject *parent = nullptr);

    // fileRead when the whole file was read; fileFailed when it cannot be opened or a line is
    // refused. Starts from empty lists and upper address 0. Characters after the last line feed
    // are not read.
    int parseFile(const QString &filePath);
    // One line without its line feed: lineAccepted, lineMalformed or lineChecksumError. At most
    // length characters of line are looked at.
    int parseLine(const QByteArray &line, int length);
    // The blocks of the records read; the reader's state is not changed.
    BlockList mergeBlocks() const;

    QList<QByteArray> dataRecords;
    QList<qint32> recordAddresses; // parallel to dataRecords
    qint32 recordCount = 0;
    quint32 upperAddress = 0; // bits 16-31 from the last extended linear address record

private:
    void clear();
};
