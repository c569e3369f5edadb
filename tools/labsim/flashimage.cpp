/*
 * Models a flash as an array of words with a bit beside each that tells whether it was programmed.
 * Programming and erasing keep the words, the bits and the count in step, and the JSON output
 * lists the programmed runs by those bits.
 */
#include "flashimage.h"

#include "modulewire.h"

#include <QCryptographicHash>
#include <QJsonArray>

namespace {

// Both ends belong to the flash, hence the one added.
const int FlashWords = int(ModuleWire::FlashLast - ModuleWire::FlashFirst + 1);

} // namespace

FlashImage::FlashImage()
    : m_words(FlashWords, ModuleWire::ErasedWord)
    , m_written(FlashWords)
{}

void FlashImage::erase()
{
    m_words.fill(ModuleWire::ErasedWord);
    m_written.fill(false);
    m_count = 0;
}

// Each word is checked by itself, so a page reaching over an edge of the flash is written in part.
int FlashImage::program(quint32 address, const QByteArray &bytes)
{
    int written = 0;
    for (int i = 0; i < bytes.size(); i += 2) {
        const quint32 at = address + quint32(i / 2);
        if (!contains(at))
            continue;
        const quint8 high = quint8(bytes.at(i));
        const quint8 low = i + 1 < bytes.size() ? quint8(bytes.at(i + 1)) : 0xFF;
        const int index = int(at - ModuleWire::FlashFirst);
        // Bits can go from 1 to 0 only: 1234 programmed over with 0FFF reads 0234.
        m_words[index] &= quint16((high << 8) | low);
        // A word programmed again is not counted twice, but it does count in the return value.
        if (!m_written.testBit(index)) {
            m_written.setBit(index);
            ++m_count;
        }
        ++written;
    }
    return written;
}

bool FlashImage::contains(quint32 address)
{
    return address >= ModuleWire::FlashFirst && address <= ModuleWire::FlashLast;
}

quint16 FlashImage::word(quint32 address) const
{
    return contains(address) ? m_words.at(int(address - ModuleWire::FlashFirst))
                             : ModuleWire::ErasedWord;
}

// The written bits decide what is listed, so a word programmed with FFFF appears although it reads
// like an erased one.
QJsonObject FlashImage::toJson() const
{
    QJsonArray blocks;
    QCryptographicHash sha256(QCryptographicHash::Sha256);
    int index = 0;
    while (index < FlashWords) {
        if (!m_written.testBit(index)) {
            ++index;
            continue;
        }
        QByteArray bytes;
        const int start = index;
        // Ends at the first gap or at the end of the flash, leaving index there for the outer
        // loop. Words 0, 1 and 5 give two blocks, starting at 0 and 5.
        for (; index < FlashWords && m_written.testBit(index); ++index) {
            bytes.append(char(m_words.at(index) >> 8));
            bytes.append(char(m_words.at(index) & 0xFF));
        }
        sha256.addData(bytes);
        blocks.append(QJsonObject{
                {QStringLiteral("address"), double(ModuleWire::FlashFirst + quint32(start))},
                {QStringLiteral("hex"), QString::fromLatin1(bytes.toHex())}});
    }
    QJsonObject object;
    object.insert(QStringLiteral("words"), m_count);
    object.insert(QStringLiteral("sha256"), QString::fromLatin1(sha256.result().toHex()));
    object.insert(QStringLiteral("blocks"), blocks);
    return object;
}
