#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QJsonObject>
#include <QString>
#include <QVector>

// A processor's boot ROM taking an 8-bit boot stream as it arrives: the key, the reserved words,
// the entry point, then blocks of (size in words, destination address, data) up to a block of
// size zero. Walks the stream to its end without keeping the data, and tells a malformed or
// short stream from a complete one.
class BootStreamReader
{
public:
    enum class State { Reading, Complete, Malformed, Short };

    struct Block
    {
        quint32 address = 0;
        int words = 0;
    };

    explicit BootStreamReader(int processor = 0);

    // Takes bytes of the stream; returns how many belong to it. Once the stream is complete or
    // malformed it takes nothing more: what follows the end is the loaded program's.
    int take(const QByteArray &bytes);
    // The stream stopped before its end (its connection went away).
    void markShort();

    State state() const { return m_state; }
    QString error() const { return m_error; }
    qint64 bytes() const { return m_bytes; }
    quint32 entryPoint() const { return m_entryPoint; }
    const QVector<Block> &blocks() const { return m_blocks; }
    int blockCount() const { return m_blockCount; }
    QJsonObject toJson() const;

    static QString stateName(State state);

private:
    enum class Field { Key, Reserved, EntryPoint, BlockSize, BlockAddress, BlockData };

    void onWord(quint16 word);

    int m_processor;
    State m_state = State::Reading;
    QString m_error;
    qint64 m_bytes = 0;
    QCryptographicHash m_sha256{QCryptographicHash::Sha256};
    Field m_field = Field::Key;
    int m_lowByte = -1;  // the first byte of a word in progress
    int m_wordsLeft = 0; // of the current field
    quint32 m_value = 0; // a 32-bit field in progress
    quint32 m_entryPoint = 0;
    Block m_block;
    QVector<Block> m_blocks;
    int m_blockCount = 0;
};
