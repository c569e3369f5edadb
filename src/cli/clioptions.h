#pragma once

#include <QCoreApplication>
#include <QHostAddress>
#include <QString>
#include <QStringList>

#include <optional>

QT_BEGIN_NAMESPACE
class QCommandLineParser;
QT_END_NAMESPACE

// Exit statuses of lumetra-cli.
namespace CliExit {
inline constexpr int success = 0;
inline constexpr int failure = 1;
inline constexpr int usage = 2;
} // namespace CliExit

// The command line of lumetra-cli: the sub-command and its options, checked for form. Values that
// need the host (interface names, the firmware file) or the network-set rules (MAC, addresses)
// are checked when the command runs.
class CliOptions
{
    Q_DECLARE_TR_FUNCTIONS(CliOptions)

public:
    enum class Command { None, Scan, Interfaces, SetNetwork, Upgrade };
    enum class Format { Table, Json, Csv };
    enum class Result { Run, Help, UsageError };

    // The arguments as the process got them, the program first.
    Result parse(const QStringList &arguments);

    static QString programName();
    static QString commandName(Command command);
    static QString programHelp();

    Command command = Command::None;
    QString helpText;  // with Result::Help
    QString errorText; // with Result::UsageError: one line, without the program name

    Format format = Format::Table;
    QStringList interfaceNames;

    std::optional<int> scanTime;
    bool unicast = false;
    QHostAddress unicastStart;
    QHostAddress unicastEnd;

    QString mac;
    QString ip;
    QString mask;
    QString gateway;
    bool dhcp = false;
    std::optional<QHostAddress> to;

    QString firmwarePath;
    QHostAddress target; // --ip or --manual, whichever is given
    bool manual = false; // the target is a power supply in recovery mode
    QString code;        // empty: the scan finds the code of the instrument at --ip
    std::optional<int> updateTimeout;

    // Whether the command scans: upgrade --ip without --code.
    bool scansFirst() const;

private:
    Result parseCommand(const QStringList &rest);
    bool takeUnicast(QStringList &rest);
    bool readFormat(const QCommandLineParser &parser);
    bool readScanTime(const QCommandLineParser &parser);
    bool readSetNetwork(const QCommandLineParser &parser);
    bool readUpgrade(const QCommandLineParser &parser);
    bool readUpgradeTimeout(const QCommandLineParser &parser);
    Result usageError(const QString &reason);
};
