#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QJsonObject>
#include <QStringList>
#include <QVector>

#include <memory>

// What one instrument's firmware side has seen since start or the last reset: the commands on
// its command channel, the files sent to its upload port and the lines written to its flash.
// Files and images are kept as counts and running hashes, never whole.
class FirmwareRecord
{
public:
    // The upload connections of the whole lab, shared by every instrument's record: how many
    // are open now, the most that were open at once and how many were made since the last
    // reset (the stats reset it).
    struct UploadGauge
    {
        int open = 0;
        int atOnce = 0;
        int made = 0;
    };

    // One connection to the upload port; its session adds the bytes as they arrive and closes
    // it when the connection ends.
    struct Upload
    {
        qint64 bytes = 0;
        QCryptographicHash sha256{QCryptographicHash::Sha256};
        QByteArray head; // the first bytes, for a look at the file's header
        int order = 0;   // its place among the lab's upload connections since the last reset
        std::shared_ptr<UploadGauge> gauge;
        bool closed = false;

        void add(const QByteArray &data);
        void close();
    };

    explicit FirmwareRecord(std::shared_ptr<UploadGauge> uploadGauge = {});

    void countCommandConnection();
    // The command without its line end.
    void recordCommand(const QByteArray &command);
    // A new upload record, shown until the next reset; the session keeps it alive.
    std::shared_ptr<Upload> addUpload();
    void recordErase(int sector);
    // One image line exactly as received, line end included.
    void appendFlashLine(const QByteArray &line);
    // More bytes of the last image line: the LF of a CR LF that arrived after its CR.
    void extendFlashLine(const QByteArray &tail);
    void countRestart();
    void countReboot();

    void reset();
    QJsonObject toJson() const;
    int recordsDropped() const { return m_recordsDropped; }

private:
    std::shared_ptr<UploadGauge> m_uploadGauge;
    QStringList m_commands;
    int m_commandConnections = 0;
    int m_uploadConnections = 0;
    QVector<std::shared_ptr<Upload>> m_uploads;
    QVector<int> m_erased;
    QVector<QByteArray> m_flash;
    qint64 m_flashLines = 0;
    qint64 m_flashBytes = 0;
    QCryptographicHash m_flashSha256{QCryptographicHash::Sha256};
    int m_restarts = 0;
    int m_reboots = 0;
    int m_recordsDropped = 0;
};
