/*
 * Collects what one module has seen in plain counters and in lists, and addTo() turns both into
 * JSON on request. Each list is guarded by roomFor() before it grows, while the counters have no
 * limit. Entries refused by any list share one dropped count, which addTo() leaves out and
 * recordsDropped() returns.
 */
#include "modulerecord.h"

#include <QJsonArray>

namespace {

// Keeps a runaway client from growing the simulator without bound.
const int MaxRecords = 10000;

} // namespace

// Call it once per entry about to be added, since a refusal is counted here. At size 9999 it
// returns true and the list reaches 10000; the next call returns false, and the oldest entries are
// the ones kept.
bool ModuleRecord::roomFor(int size)
{
    if (size < MaxRecords)
        return true;
    ++m_recordsDropped;
    return false;
}

void ModuleRecord::countSetupSession()
{
    ++m_setupSessions;
}

void ModuleRecord::countSetupStore()
{
    ++m_setupStores;
}

void ModuleRecord::recordSetupLine(const QByteArray &line)
{
    if (roomFor(m_setupLines.size()))
        m_setupLines << QString::fromLatin1(line);
}

void ModuleRecord::countPinConnection()
{
    ++m_pinConnections;
}

void ModuleRecord::recordPinCommand(const QByteArray &command)
{
    // Two hex digits per byte, so a 9-byte command becomes 18 characters.
    if (roomFor(m_pinCommands.size()))
        m_pinCommands << QString::fromLatin1(command.toHex());
}

// Returns a usable stream even when the list is full, so the caller needs no null check; that
// stream is then missing from the answer.
std::shared_ptr<BootStreamReader> ModuleRecord::addBootStream(int processor)
{
    auto stream = std::make_shared<BootStreamReader>(processor);
    if (roomFor(m_bootStreams.size()))
        m_bootStreams << stream;
    return stream;
}

void ModuleRecord::recordErase(int processor)
{
    if (roomFor(m_erases.size()))
        m_erases << processor;
}

void ModuleRecord::recordLoaderFault(int processor, const QString &text)
{
    if (roomFor(m_loaderFaults.size()))
        m_loaderFaults << QStringLiteral("processor %1: %2").arg(processor).arg(text);
}

void ModuleRecord::countUnheard(int bytes)
{
    m_unheardBytes += bytes;
}

// Clears the dropped count too. A boot stream still held by its reader lives on, but what it reads
// later no longer shows in this record.
void ModuleRecord::reset()
{
    *this = ModuleRecord();
}

void ModuleRecord::addTo(QJsonObject *object) const
{
    QJsonArray streams;
    for (const std::shared_ptr<BootStreamReader> &stream : m_bootStreams)
        streams.append(stream->toJson());
    QJsonArray erases;
    for (const int processor : m_erases)
        erases.append(processor);
    object->insert(QStringLiteral("setupSessions"), m_setupSessions);
    object->insert(QStringLiteral("setupStores"), m_setupStores);
    object->insert(QStringLiteral("setupLines"), QJsonArray::fromStringList(m_setupLines));
    object->insert(QStringLiteral("pinConnections"), m_pinConnections);
    object->insert(QStringLiteral("pinCommands"), QJsonArray::fromStringList(m_pinCommands));
    object->insert(QStringLiteral("bootStreams"), streams);
    object->insert(QStringLiteral("erases"), erases);
    object->insert(QStringLiteral("loaderFaults"), QJsonArray::fromStringList(m_loaderFaults));
    // JSON numbers are doubles, which hold whole counts exactly up to 2^53.
    object->insert(QStringLiteral("unheardBytes"), double(m_unheardBytes));
}
