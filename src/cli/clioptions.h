#pragma once

#include "netconfig/addressrules.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QList>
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

// The command line of lumetra-cli: the sub-command and its options. A value that cannot be read
// (a malformed address, MAC, number or on/off) is a usage error; a readable value that the rules
// refuse (a multicast address, a gapped mask, a number out of range) is refused. Values that need
// the host (interface names, the firmware file) are checked when the command runs.
class CliOptions
{
    Q_DECLARE_TR_FUNCTIONS(CliOptions)

public:
    enum class Command { None, Scan, Interfaces, SetNetwork, Upgrade };
    enum class Format { Table, Json, Csv };
    // Refused: the command line reads well, but a value breaks a rule (exit status 1); a usage
    // error anywhere on the line comes first.
    enum class Result { Run, Help, UsageError, Refused };

    // The arguments as the process got them, the program first.
    Result parse(const QStringList &arguments);

    static QString programName();
    static QString commandName(Command command);
    static QString programHelp();
    // What "--version" before any command prints.
    static QString versionText();
    // The exit-status rule, as both helps end.
    static QString exitStatusHelp();

    // What an address names when no instrument can take it as its own, or an empty text for an
    // address of a host: "this network" (0.0.0.0/8), loopback, multicast and the reserved block
    // with the limited broadcast.
    static QString nonHostReason(quint32 address, bool loopbackAllowed = false);
    // Whether the one bits of the mask come first, without a gap.
    static bool isContiguousMask(quint32 mask);
    // The number of leading one bits.
    static int prefixLength(quint32 mask);
    // Subnets with longer prefixes have no network and broadcast address of their own.
    static constexpr int maxPrefixWithBroadcast = AddressRules::maxPrefixWithBroadcast;

    Command command = Command::None;
    QString helpText;  // with Result::Help: a help, or the version text
    QString errorText; // with UsageError or Refused: one line, without the program name

    Format format = Format::Table;
    QStringList interfaceNames;

    std::optional<int> scanTime;
    bool unicast = false;
    QHostAddress unicastStart;
    QHostAddress unicastEnd;

    QString mac; // six hexadecimal pairs separated by ':' or '-', as given
    quint32 ip = 0;
    quint32 mask = 0;
    quint32 gateway = 0;
    bool dhcp = false;
    bool bridge = false; // the target is behind a serial bridge: send the bridge's IP-SETUP
    std::optional<QHostAddress> to;

    QString planPath;     // set-network --plan: the settings of many instruments from a file
    bool dryRun = false;  // --plan: check and scan, print what would be sent, send nothing
    bool verify = true;   // after the send, wait settleMs and scan for the new settings
    int settleMs = defaultSettleMs;
    static constexpr int defaultSettleMs = 3000;
    static constexpr int maxSettleMs = 60000;

    QString firmwarePath;
    QHostAddress target;         // the first of targets; null with --scan-code
    QList<QHostAddress> targets; // every --ip in the order given, or the --manual address
    bool manual = false;         // the target is a power supply in recovery mode
    QString code;                // empty: the scan finds the code of each instrument at --ip
    QString scanCode;            // --scan-code: every instrument that the scan finds with this code
    int jobs = 1;                // upgrades at most this many instruments at once
    QString logDir;              // empty: no log files
    std::optional<int> updateTimeout;
    static constexpr int maxJobs = 50;

    // Whether the command scans: upgrade --ip without --code, or --scan-code.
    bool scansFirst() const;

private:
    Result parseCommand(const QStringList &rest);
    bool takeUnicast(QStringList &rest);
    bool readFormat(const QCommandLineParser &parser);
    bool readScanTime(const QCommandLineParser &parser);
    bool readSetNetwork(const QCommandLineParser &parser);
    bool readPlanOptions(const QCommandLineParser &parser);
    bool readUpgrade(const QCommandLineParser &parser);
    bool readUpgradeTimeout(const QCommandLineParser &parser);
    bool readUpgradeTargets(const QCommandLineParser &parser);
    bool readJobs(const QCommandLineParser &parser);
    void refuseSetValues();
    Result usageError(const QString &reason);
    // Keeps the first refusal; it is the result once the whole line has been read.
    void refuse(const QString &reason);

    QString m_refusal;
};
