/*
 * Parses a boot stream with a state machine that can be fed in pieces of any size. take() hashes
 * and counts bytes and joins them into words, and onWord() moves from field to field, with
 * m_wordsLeft counting down the current one. The overall state leaves Reading once, on a bad key,
 * a zero block size or markShort(), and take() consumes nothing after that. toJson() can be called
 * at any point and reports the progress so far.
 */
#include "bootstreamreader.h"

#include "modulewire.h"

#include <QJsonArray>

namespace {

// Blocks listed in the record; the count goes on beyond.
const int MaxBlocksShown = 1000;

// Upper-cases the digits before the prefix is joined, so 0x stays lower case. Padding only widens:
// a value with more digits is shown in full.
QString hexWord(quint32 value, int digits)
{
    return QStringLiteral("0x") +
           QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

} // namespace

BootStreamReader::BootStreamReader(int processor)
    : m_processor(processor)
{}

int BootStreamReader::take(const QByteArray &bytes)
{
    int used = 0;
    // The state is tested before each byte, so reading stops right after the word that ended the
    // stream, and the return value tells the caller where the remaining bytes begin.
    while (used < bytes.size() && m_state == State::Reading) {
        const quint8 byte = quint8(bytes.at(used++));
        m_sha256.addData(reinterpret_cast<const char *>(&byte), 1);
        ++m_bytes;
        // -1 means no byte is pending, which keeps a low byte of 0 distinct. The member outlives
        // the call, so a word may be split between two calls.
        if (m_lowByte < 0) {
            m_lowByte = byte;
            continue;
        }
        // Low byte first: 0x34 then 0x12 gives 0x1234.
        const quint16 word = quint16(m_lowByte | (byte << 8));
        m_lowByte = -1;
        onWord(word);
    }
    return used;
}

void BootStreamReader::onWord(quint16 word)
{
    switch (m_field) {
    case Field::Key:
        if (word != ModuleWire::BootKey) {
            m_state = State::Malformed;
            m_error = QStringLiteral("key %1 is not the 8-bit key %2")
                              .arg(hexWord(word, 4), hexWord(ModuleWire::BootKey, 4));
            return;
        }
        m_field = Field::Reserved;
        m_wordsLeft = ModuleWire::BootReservedWords;
        return;
    case Field::Reserved:
        // The last reserved word also prepares the two-word entry point, clearing m_value because
        // the words are shifted into it.
        if (--m_wordsLeft == 0) {
            m_field = Field::EntryPoint;
            m_wordsLeft = 2;
            m_value = 0;
        }
        return;
    case Field::EntryPoint:
    case Field::BlockAddress:
        // High word first.
        m_value = (m_value << 16) | word;
        // For example, 0x0001 then 0x2000 gives 0x00012000.
        if (--m_wordsLeft > 0)
            return;
        if (m_field == Field::EntryPoint) {
            m_entryPoint = m_value;
            m_field = Field::BlockSize;
            return;
        }
        m_block.address = m_value;
        m_field = Field::BlockData;
        // Never 0, because a zero size ends the stream before an address is read; the countdown
        // over the data relies on that.
        m_wordsLeft = m_block.words;
        return;
    case Field::BlockSize:
        if (word == 0) {
            m_state = State::Complete;
            return;
        }
        m_block = Block();
        m_block.words = word;
        m_field = Field::BlockAddress;
        m_wordsLeft = 2;
        m_value = 0;
        return;
    case Field::BlockData:
        if (--m_wordsLeft > 0)
            return;
        // Counted after the last data word, so a block cut off midway appears in neither the count
        // nor the list.
        ++m_blockCount;
        if (m_blocks.size() < MaxBlocksShown)
            m_blocks << m_block;
        m_field = Field::BlockSize;
        return;
    }
}

void BootStreamReader::markShort()
{
    // A stream already complete or malformed keeps its result when the connection closes.
    if (m_state != State::Reading)
        return;
    m_state = State::Short;
    // Indexed by the numeric value of Field, so the order must follow that enum.
    static const char *const names[] = {"the key",
                                        "the reserved words",
                                        "the entry point",
                                        "a block size",
                                        "a block address",
                                        "a block's data"};
    m_error = QStringLiteral("ended after %1 bytes, in %2")
                      .arg(m_bytes)
                      .arg(QLatin1String(names[int(m_field)]));
}

QJsonObject BootStreamReader::toJson() const
{
    QJsonArray blocks;
    // A double holds any 32-bit address exactly, while a signed int would not above 0x7FFFFFFF.
    for (const Block &block : m_blocks)
        blocks.append(QJsonObject{{QStringLiteral("address"), double(block.address)},
                                  {QStringLiteral("words"), block.words}});
    QJsonObject object;
    object.insert(QStringLiteral("processor"), m_processor);
    object.insert(QStringLiteral("bytes"), double(m_bytes));
    // Reading a running hash leaves it running: the stream may still be coming.
    object.insert(QStringLiteral("sha256"), QString::fromLatin1(m_sha256.result().toHex()));
    object.insert(QStringLiteral("state"), stateName(m_state));
    if (!m_error.isEmpty())
        object.insert(QStringLiteral("error"), m_error);
    object.insert(QStringLiteral("entryPoint"), double(m_entryPoint));
    object.insert(QStringLiteral("blockCount"), m_blockCount);
    object.insert(QStringLiteral("blocks"), blocks);
    return object;
}

QString BootStreamReader::stateName(State state)
{
    switch (state) {
    case State::Reading:
        return QStringLiteral("reading");
    case State::Complete:
        return QStringLiteral("complete");
    case State::Malformed:
        return QStringLiteral("malformed");
    case State::Short:
        return QStringLiteral("short");
    }
    return QString();
}
