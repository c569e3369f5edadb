#pragma once

#include <QBitArray>
#include <QByteArray>
#include <QJsonObject>
#include <QVector>

// One processor's flash as words (word address -> 16-bit word) over its whole range. Erased, it
// holds no words; a word reads as FFFF until programmed. Programming only clears bits, as flash
// does: a word written twice without an erase keeps the AND of both.
class FlashImage
{
public:
    FlashImage();

    void erase();
    // Programs the bytes at a word address, two bytes a word, the first the high byte (the
    // order of a HEX file's data), a last odd byte with FF below it. Words outside the flash
    // are left out; returns how many were written.
    int program(quint32 address, const QByteArray &bytes);

    static bool contains(quint32 address);
    int words() const { return m_count; }
    quint16 word(quint32 address) const;
    // words, sha256 (of every block's bytes in address order) and the blocks of contiguous
    // programmed words: [{address, hex}], bytes in the order they were programmed.
    QJsonObject toJson() const;

private:
    QVector<quint16> m_words;
    QBitArray m_written;
    int m_count = 0;
};
