/*
 * Carries serial bytes through a state machine that stands for the processor's boot ROM and
 * loader. receive() picks the path by state: the boot ROM waits for an autobaud character,
 * takeStream() feeds the boot stream to its reader, and bytes after a complete stream go to the
 * packet reader and then to a queue. runLoader() empties that queue until an erase starts;
 * onEraseDone() takes it up again. Resets and power-up all pass through stopLoader(), and of these
 * only power-up clears the flash. Answers leave through the transmit signal.
 */
#include "dspprocessor.h"

#include "bootstreamreader.h"
#include "labsimlog.h"
#include "modulerecord.h"
#include "modulewire.h"

#include <QTimer>

namespace {

// The loader's page buffer.
const int PageBytes = ModuleWire::PageWords * 2;
// Packets that may wait behind an erase; a full flash is a few thousand.
const int MaxQueuedPackets = 100000;

// The prefix is joined after the upper-casing, so its x stays small: 0x3F8000.
QString hexAddress(quint32 address)
{
    return QStringLiteral("0x") + QString::number(address, 16).toUpper();
}

} // namespace

// The module settings are copied, but the record is kept by reference and must outlive the
// processor.
DspProcessor::DspProcessor(int number,
                           const LabModule &module,
                           ModuleRecord &record,
                           QObject *parent)
    : QObject(parent)
    , m_number(number)
    , m_module(module)
    , m_record(record)
    , m_eraseTimer(new QTimer(this))
{
    m_eraseTimer->setSingleShot(true);
    connect(m_eraseTimer, &QTimer::timeout, this, &DspProcessor::onEraseDone);
}

// Erasing and hung are not states of their own: both are flags within Loader, and hung is tested
// first.
QString DspProcessor::stateName() const
{
    switch (m_state) {
    case State::Running:
        return QStringLiteral("running");
    case State::Reset:
        return QStringLiteral("reset");
    case State::BootRom:
        return QStringLiteral("bootRom");
    case State::Booting:
        return QStringLiteral("booting");
    case State::Loader:
        if (m_hung)
            return QStringLiteral("hung");
        return m_erasing ? QStringLiteral("erasing") : QStringLiteral("loader");
    case State::Halted:
        return QStringLiteral("halted");
    }
    return QString();
}

bool DspProcessor::inBootMode() const
{
    return m_state == State::BootRom || m_state == State::Booting || m_state == State::Loader ||
           m_state == State::Halted;
}

// The flash is left as it is, so what was programmed survives a reset.
void DspProcessor::holdReset()
{
    stopLoader();
    m_state = State::Reset;
}

void DspProcessor::releaseReset(bool bootPinLow)
{
    stopLoader();
    m_state = bootPinLow ? State::BootRom : State::Running;
    qCDebug(lcLab) << "processor" << m_number << "out of reset:" << stateName();
}

void DspProcessor::powerUp()
{
    stopLoader();
    m_state = State::Running;
    m_flash.erase();
}

// Drops all that belongs to a boot or loader session and leaves m_state to the caller. Stopping
// the timer also abandons a running erase: the flash is cleared only when the timer fires, so a
// reset before that keeps the old contents.
void DspProcessor::stopLoader()
{
    // A reset ends whatever ran; a stream it cut off stays short.
    if (m_stream && m_stream->state() == BootStreamReader::State::Reading)
        m_stream->markShort();
    m_stream.reset();
    m_streamSource = nullptr;
    m_eraseTimer->stop();
    m_erasing = false;
    m_hung = false;
    m_reader.clear();
    m_packets.clear();
    m_hasAddress = false;
    m_page.clear();
}

void DspProcessor::receive(const QByteArray &bytes, const void *source)
{
    switch (m_state) {
    case State::Running:
    case State::Reset:
    case State::Halted:
        return;
    case State::BootRom: {
        // The boot ROM locks on to the autobaud character and sends it back.
        int at = -1;
        // Bytes ahead of the first autobaud character are discarded; without one the boot ROM
        // keeps waiting.
        for (int i = 0; i < bytes.size() && at < 0; ++i) {
            if (bytes.at(i) == ModuleWire::AutobaudLower ||
                bytes.at(i) == ModuleWire::AutobaudUpper)
                at = i;
        }
        if (at < 0)
            return;
        // A module set to give no echo still goes on to Booting, so a client that sends its stream
        // regardless gets it loaded.
        if (m_module.echo)
            emit transmit(bytes.mid(at, 1));
        m_state = State::Booting;
        // The connection that sent last counts as the stream's source, since each later read in
        // Booting sets it again.
        m_streamSource = source;
        takeStream(bytes.mid(at + 1));
        return;
    }
    case State::Booting:
        m_streamSource = source;
        takeStream(bytes);
        return;
    case State::Loader:
        takeLoaderBytes(bytes);
        return;
    }
}

// Only the connection that last carried the stream can cut it short. A close before the first
// stream byte finds no m_stream and leaves the processor in Booting.
void DspProcessor::connectionClosed(const void *source)
{
    if (m_state != State::Booting || !m_stream || source != m_streamSource)
        return;
    m_stream->markShort();
    m_stream.reset();
    m_state = State::Halted;
    qCDebug(lcLab) << "processor" << m_number << "boot stream cut short";
}

// Feeds the reader until the stream ends. A complete stream leads to Loader, a bad one to Halted,
// where input is ignored until a reset or power-up.
void DspProcessor::takeStream(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    // The record gets its entry with the first byte of the stream, so an autobaud character alone
    // adds none.
    if (!m_stream)
        m_stream = m_record.addBootStream(m_number);
    const int used = m_stream->take(bytes);
    switch (m_stream->state()) {
    case BootStreamReader::State::Reading:
        return;
    case BootStreamReader::State::Complete:
        // The loaded program starts at once; bytes after the stream are its own.
        qCDebug(lcLab) << "processor" << m_number << "boot stream of" << m_stream->bytes()
                       << "bytes loaded";
        m_stream.reset();
        // The state has to change before the remaining bytes are handed on, as runLoader() handles
        // packets only in Loader. If the stream ends after 10 of 14 bytes, used is 10 and the last
        // 4 go to the loader.
        m_state = State::Loader;
        takeLoaderBytes(bytes.mid(used));
        return;
    case BootStreamReader::State::Malformed:
    case BootStreamReader::State::Short:
        qCDebug(lcLab).noquote() << "processor" << m_number << "boot stream:" << m_stream->error();
        m_stream.reset();
        m_state = State::Halted;
        return;
    }
}

// Splits the bytes into packets and queues them even when no erase runs, so that packets are
// handled in the order they came. Faults found by the reader are recorded before any packet of the
// same read is handled.
void DspProcessor::takeLoaderBytes(const QByteArray &bytes)
{
    if (bytes.isEmpty() || m_hung)
        return;
    QVector<LoaderPacketReader::Packet> packets;
    QStringList faults;
    m_reader.take(bytes, &packets, &faults);
    for (const QString &text : qAsConst(faults))
        fault(text);
    for (const LoaderPacketReader::Packet &packet : qAsConst(packets)) {
        if (m_packets.size() >= MaxQueuedPackets) {
            fault(QStringLiteral("packet dropped: more than %1 waiting").arg(MaxQueuedPackets));
            // Leaving the loop drops the rest of this read too, with one fault for all of it.
            break;
        }
        m_packets.enqueue(packet);
    }
    runLoader();
}

void DspProcessor::runLoader()
{
    // The conditions are tested again before each packet, because handling one can start an erase
    // or hang the loader.
    while (!m_packets.isEmpty() && !m_erasing && !m_hung && m_state == State::Loader)
        handlePacket(m_packets.dequeue());
}

// A page is built up over several packets: an address, then data, then program. A packet that
// breaks a rule is reported and the loader carries on with the next.
void DspProcessor::handlePacket(const LoaderPacketReader::Packet &packet)
{
    const QByteArray &payload = packet.payload;
    switch (packet.command) {
    case ModuleWire::EraseCommand:
        if (payload != QByteArray(1, char(ModuleWire::EraseParameter))) {
            fault(QStringLiteral("erase with payload %1 ignored")
                          .arg(QString::fromLatin1(payload.toHex())));
            return;
        }
        erase();
        return;
    case ModuleWire::AddressCommand:
        if (payload.size() != ModuleWire::AddressPayload) {
            fault(QStringLiteral("address packet of %1 bytes ignored").arg(payload.size()));
            return;
        }
        m_pageAddress = 0;
        // The most significant byte comes first: 12 then 34 gives 0x1234.
        for (const char c : payload)
            m_pageAddress = (m_pageAddress << 8) | quint8(c);
        m_hasAddress = true;
        // A new address discards the data collected so far, so data has to follow its address.
        m_page.clear();
        return;
    case ModuleWire::DataCommand:
        if (payload.isEmpty() || payload.size() > ModuleWire::MaxDataPayload) {
            fault(QStringLiteral("data packet of %1 bytes ignored").arg(payload.size()));
            return;
        }
        if (m_page.size() + payload.size() > PageBytes) {
            fault(QStringLiteral("page of more than %1 bytes: the rest dropped").arg(PageBytes));
            // The page is filled to its limit and kept, so a later program command still writes
            // that part.
            m_page += payload.left(PageBytes - m_page.size());
            return;
        }
        m_page += payload;
        return;
    case ModuleWire::ProgramCommand:
        if (!payload.isEmpty()) {
            fault(QStringLiteral("program packet with %1 payload bytes ignored")
                          .arg(payload.size()));
            return;
        }
        program();
        return;
    default:
        fault(QStringLiteral("unknown command 0x%1 ignored")
                      .arg(packet.command, 2, 16, QLatin1Char('0')));
        return;
    }
}

void DspProcessor::erase()
{
    m_record.recordErase(m_number);
    switch (m_module.erase) {
    case EraseAnswer::Ack:
    case EraseAnswer::Fail:
        // Busy until done: what comes meanwhile waits in the serial buffer.
        m_erasing = true;
        m_eraseTimer->start(m_module.eraseMs);
        return;
    case EraseAnswer::Silent:
        // The hang lasts until stopLoader() clears it; until then takeLoaderBytes() ignores
        // whatever arrives.
        m_hung = true;
        m_packets.clear();
        return;
    }
}

void DspProcessor::onEraseDone()
{
    // Must be cleared first, or runLoader() would leave the waiting packets in the queue.
    m_erasing = false;
    if (m_module.erase == EraseAnswer::Ack) {
        m_flash.erase();
        emit transmit(ModuleWire::EraseAcknowledge);
    } else {
        // A failed erase leaves the flash contents in place, and the packets that waited are
        // handled all the same.
        emit transmit(m_module.eraseFailReply.toLatin1());
    }
    runLoader();
}

// Writes the collected page. The page is emptied before any check, so data refused for want of an
// address cannot slip into the next page.
void DspProcessor::program()
{
    const QByteArray page = m_page;
    m_page.clear();
    if (!m_hasAddress) {
        fault(QStringLiteral("program without an address: %1 bytes dropped").arg(page.size()));
        return;
    }
    // An address serves one program command; the next page needs its own.
    m_hasAddress = false;
    if (page.size() % 2 != 0)
        fault(QStringLiteral("page at %1 of an odd %2 bytes")
                      .arg(hexAddress(m_pageAddress))
                      .arg(page.size()));
    // Rounds up as FlashImage::program() does, which fills an odd last byte to a word: 5 bytes are
    // 3 words.
    const int words = (page.size() + 1) / 2;
    const int written = m_flash.program(m_pageAddress, page);
    // The words inside the flash are already written by now. Four words starting at FlashLast give
    // written 1 and the report "3 of 4".
    if (written < words)
        fault(QStringLiteral("page at %1: %2 of %3 words outside the flash %4-%5")
                      .arg(hexAddress(m_pageAddress))
                      .arg(words - written)
                      .arg(words)
                      .arg(hexAddress(ModuleWire::FlashFirst), hexAddress(ModuleWire::FlashLast)));
}

// Reports only: neither the state nor the queue changes.
void DspProcessor::fault(const QString &text)
{
    m_record.recordLoaderFault(m_number, text);
    qCDebug(lcLab).noquote() << "processor" << m_number << "loader:" << text;
}
