#pragma once

#include "bootstreamreader.h"

#include <QJsonObject>
#include <QStringList>
#include <QVector>

#include <memory>

// What one bridge module and its processors have seen since start or the last reset: setup
// sessions and their lines, pin commands, boot streams, erases and the loader's faults. Boot
// streams are kept as counts and running hashes, never whole.
class ModuleRecord
{
public:
    void countSetupSession();
    void countSetupStore();
    // A line typed in setup mode, without its line end.
    void recordSetupLine(const QByteArray &line);
    void countPinConnection();
    // The 9 bytes of a pin command.
    void recordPinCommand(const QByteArray &command);
    // A new boot stream record; the processor reading the stream keeps it alive.
    std::shared_ptr<BootStreamReader> addBootStream(int processor);
    void recordErase(int processor);
    void recordLoaderFault(int processor, const QString &text);
    // Bytes on the serial line that no processor could hear (held in reset, another rate).
    void countUnheard(int bytes);

    void reset();
    // Adds the record's fields to a module's answer.
    void addTo(QJsonObject *object) const;
    int recordsDropped() const { return m_recordsDropped; }

private:
    bool roomFor(int size);

    int m_setupSessions = 0;
    int m_setupStores = 0;
    QStringList m_setupLines;
    int m_pinConnections = 0;
    QStringList m_pinCommands;
    QVector<std::shared_ptr<BootStreamReader>> m_bootStreams;
    QVector<int> m_erases;
    QStringList m_loaderFaults;
    qint64 m_unheardBytes = 0;
    int m_recordsDropped = 0;
};
