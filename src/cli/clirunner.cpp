/*
 * Runs one lumetra-cli command, from the raw arguments to the exit status. The arguments become a
 * CliOptions, the interfaces are listed and narrowed by --interface, and one run method per
 * command does the work; an upgrade asks for the interfaces only when it has to scan. Results go
 * to m_out and messages, with a common prefix, to m_err, and the functions that write them return
 * the exit status so that callers can pass it on. The set-network paths check everything they can,
 * send, then wait and scan again to compare the answers with what was sent. The sources, factories
 * and timings held as members are replaceable and have to be set before run() is called.
 */
#include "clirunner.h"

#include "app/appconfig.h"
#include "cliupgrade.h"
#include "discovery/client.h"
#include "discovery/devicewarnings.h"
#include "discovery/discoveryprotocol.h"
#include "interfaceformat.h"
#include "interruptnotifier.h"
#include "netconfig/addressplan.h"
#include "netconfig/addressrules.h"
#include "netconfig/changenetworkconfiguration.h"
#include "netconfig/netconfigprotocol.h"
#include "report/deviceformat.h"
#include "report/textoutput.h"
#include "upgrade/updatequeue.h"
#include "upgradesummary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <cstdio>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

// Serves both as the progress value that marks the end of a scan and as the scale of the
// percentage shown.
constexpr int percentDone = 100;

// Keeps the order of first appearance and drops repeats, as several entries can carry one name:
// eth0, eth0, wlan0 gives eth0, wlan0. With selectedOnly, entries that are not selected are passed
// over.
QStringList distinctNames(const QList<interfaces_t> &interfaces, bool selectedOnly)
{
    QStringList names;
    for (const interfaces_t &entry : interfaces) {
        if ((!selectedOnly || entry.selected) && !names.contains(entry.name))
            names << entry.name;
    }
    return names;
}

bool anySelected(const QList<interfaces_t> &interfaces)
{
    return std::any_of(interfaces.cbegin(), interfaces.cend(), [](const interfaces_t &entry) {
        return entry.selected;
    });
}

// Why the address is no host's: the network or broadcast address of an interface's subnet; an
// empty text otherwise.
QString subnetAddressReason(quint32 address, const QList<interfaces_t> &interfaces)
{
    for (const interfaces_t &entry : interfaces) {
        const std::optional<quint32> ip = changeNetworkConfiguration::parseAddressText(entry.ip);
        const std::optional<quint32> mask =
                changeNetworkConfiguration::parseAddressText(entry.mask);
        // Such an entry cannot decide anything and is skipped, not reported. The two null tests
        // have to stay in front, because the later operands dereference the mask.
        if (!ip || !mask || !CliOptions::isContiguousMask(*mask) ||
            CliOptions::prefixLength(*mask) > CliOptions::maxPrefixWithBroadcast)
            continue;
        const quint32 network = *ip & *mask;
        const QString subnet = QStringLiteral("%1/%2")
                                       .arg(QHostAddress(network).toString())
                                       .arg(CliOptions::prefixLength(*mask));
        const QString text = QHostAddress(address).toString();
        if (address == (network | ~*mask)) {
            return CliRunner::tr("%1 is the broadcast address of the subnet %2 of %3")
                    .arg(text, subnet, entry.name);
        }
        if (address == network) {
            return CliRunner::tr("%1 is the network address of the subnet %2 of %3")
                    .arg(text, subnet, entry.name);
        }
    }
    return QString();
}

} // namespace

// Sets the working defaults: the host's own interfaces, a real sender, a scan with the stored
// settings and a blocking sleep. The default scan source opens the settings anew, read-only, for
// each scan. A QTextStream cannot be copied, so the runner refers to the caller's two streams, and
// they have to outlive it.
CliRunner::CliRunner(QTextStream &out, QTextStream &err, QObject *parent)
    : QObject(parent)
    , m_out(out)
    , m_err(err)
    , m_interfaceSource([] { return buildInterfaceList(hostAddressEntries(), {}); })
    , m_senderFactory([] { return std::make_unique<changeNetworkConfiguration>(); })
    , m_scanSource([this](const CliOptions &options, const QList<interfaces_t> &interfaces) {
        const AppConfig config(AppConfig::Access::ReadOnly);
        return scanDevices(options, interfaces, config);
    })
    , m_settleWait([](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); })
{}

CliRunner::~CliRunner() = default;

// takeInterfaces() calls the source each time it needs the list, so the source decides which
// entries are selected when no --interface is given.
void CliRunner::setInterfaceSource(InterfaceSource source)
{
    m_interfaceSource = std::move(source);
}

// The factory is called once for each send. Every row of a plan thus gets a sender of its own, and
// broadcastFrom and directedSent tell about that row alone.
void CliRunner::setSenderFactory(SenderFactory factory)
{
    m_senderFactory = std::move(factory);
}

// Only the set-network paths scan through this source, before and after a plan is sent and to
// confirm a single change. The scan and upgrade commands call scanDevices() directly and are not
// affected by it.
void CliRunner::setScanSource(ScanSource source)
{
    m_scanSource = std::move(source);
}

// The function gets the wait in milliseconds and has to return only when the time is over, because
// the confirming scan starts right after it. It is not called for a wait of 0.
void CliRunner::setSettleWait(SettleWait wait)
{
    m_settleWait = std::move(wait);
}

void CliRunner::setProgressShown(bool shown)
{
    m_progressShown = shown;
}

// Until this is called, runUpgrade() leaves the upgrade's own timing as it is.
void CliRunner::setUpgradeTiming(const firmwareUpgrade::Timing &timing)
{
    m_upgradeTiming = timing;
}

// With a null notifier runUpgrade() arms nothing. One that is set has to stay alive while an
// upgrade runs.
void CliRunner::setInterruptNotifier(InterruptNotifier *notifier)
{
    m_interruptNotifier = notifier;
}

// Asks about standard error, not standard output, so redirecting the results to a file does not
// change the answer.
bool CliRunner::standardErrorIsTerminal()
{
#ifdef Q_OS_WIN
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(STDERR_FILENO) != 0;
#endif
}

// Works in two passes: all names are checked before any entry is changed, so an unknown name
// leaves the selection as it was. Only the first unknown name is handed back, and unknownName may
// be null. Names have to match exactly, including case.
bool CliRunner::selectInterfaces(QList<interfaces_t> &list,
                                 const QStringList &names,
                                 QString *unknownName)
{
    for (const QString &name : names) {
        const bool known = std::any_of(list.cbegin(), list.cend(), [&name](const interfaces_t &e) {
            return e.name == name;
        });
        if (!known) {
            if (unknownName)
                *unknownName = name;
            return false;
        }
    }
    // Replaces the earlier selection instead of adding to it, and marks every entry that bears a
    // given name. An empty list of names would unselect everything, which is why takeInterfaces()
    // does not call this without --interface.
    for (interfaces_t &entry : list)
        entry.selected = names.contains(entry.name);
    return true;
}

int CliRunner::run(const QStringList &arguments)
{
    CliOptions options;
    const CliOptions::Result result = options.parse(arguments);
    // Has to be set before the first message, since report() puts it in front of each one. It also
    // names the command if one is known, even when the rest of the line was not accepted.
    m_errorPrefix = CliOptions::programName();
    if (options.command != CliOptions::Command::None)
        m_errorPrefix += QLatin1Char(' ') + CliOptions::commandName(options.command);

    // A help text counts as a result, on m_out with status 0. A usage error gives status 2 and a
    // refused value status 1, both with their message on m_err.
    switch (result) {
    case CliOptions::Result::Help:
        return writeResult(options.helpText);
    case CliOptions::Result::UsageError:
        return usageError(options.errorText);
    case CliOptions::Result::Refused:
        return failure(options.errorText);
    case CliOptions::Result::Run:
        break;
    }

    // An upgrade looks at the interfaces only when it scans.
    if (options.command == CliOptions::Command::Upgrade)
        return runUpgrade(options);

    QList<interfaces_t> interfaces;
    // takeInterfaces() has already written the reason, so only the status is left to return.
    if (!takeInterfaces(options, interfaces))
        return CliExit::failure;

    switch (options.command) {
    case CliOptions::Command::Scan:
        return runScan(options, interfaces);
    case CliOptions::Command::Interfaces:
        return runInterfaces(options, interfaces);
    case CliOptions::Command::SetNetwork:
        return runSetNetwork(options, interfaces);
    // Upgrade has returned above; it is listed here so that the switch names every Command value.
    case CliOptions::Command::Upgrade:
    case CliOptions::Command::None:
        break;
    }
    return usageError(tr("no command given"));
}

// Fills the list and applies --interface to it. Without that option the selection made by the
// interface source stands. On false the message has been written and the caller must not write
// another.
bool CliRunner::takeInterfaces(const CliOptions &options, QList<interfaces_t> &interfaces)
{
    interfaces = m_interfaceSource();
    QString unknown;
    if (options.interfaceNames.isEmpty() ||
        selectInterfaces(interfaces, options.interfaceNames, &unknown))
        return true;
    // Unselected interfaces are listed too, so the message shows every name that could have been
    // given.
    const QStringList known = distinctNames(interfaces, false);
    failure(tr("--interface: no interface is named '%1' (there are: %2)")
                    .arg(unknown, known.isEmpty() ? tr("none") : known.join(QStringLiteral(", "))));
    return false;
}

// Every message passes through here. It hands the given status back, so a caller can write the
// reason and return in one statement.
int CliRunner::report(const QString &reason, int status)
{
    // The reason can hold text that came from a device or a file, so it goes through
    // TextOutput::printable; the prefix is the program's own text.
    m_err << m_errorPrefix << QStringLiteral(": ") << TextOutput::printable(reason) << '\n';
    m_err.flush();
    return status;
}

// The status that report() returns is dropped on purpose: a warning does not end the command or
// change its exit status.
void CliRunner::warning(const QString &reason)
{
    report(tr("warning: %1").arg(reason), CliExit::success);
}

int CliRunner::usageError(const QString &reason)
{
    return report(reason, CliExit::usage);
}

int CliRunner::failure(const QString &reason)
{
    return report(reason, CliExit::failure);
}

// The stream is buffered, so a write error, such as a full disk, may show only after the flush.
// The status is therefore read last, and a lost result turns success into failure.
int CliRunner::writeResult(const QString &text)
{
    m_out << text;
    m_out.flush();
    if (m_out.status() != QTextStream::Ok)
        return failure(tr("the output could not be written"));
    return CliExit::success;
}

// Turns the engine's progress values into one line that rewrites itself: 0 starts the count again,
// 100 ends it, and any other value is a number of steps to add.
void CliRunner::showProgress(int value)
{
    if (!m_progressShown)
        return;
    int percent = 0;
    if (value == 0) {
        m_progressSteps = 0;
    } else if (value == percentDone) {
        percent = percentDone;
    } else {
        // Like the window's bar: any other value is added.
        m_progressSteps += value;
        // Integer division, held at 99 so that 100 appears only with the engine's own end value.
        // If scanSteps were 40, three single steps would show 3 * 100 / 40 = 7.
        percent = std::min(percentDone - 1, m_progressSteps * percentDone / Discovery::scanSteps);
    }
    // Many steps round to the same percentage; the line is written only when the number changes.
    if (percent == m_progressShownPercent)
        return;
    m_progressShownPercent = percent;
    // The carriage return goes back to the start of the line, so each number overwrites the last.
    // The newline at 100 lets the next message start on a line of its own.
    m_err << '\r' << tr("Scanning... %1%").arg(percent);
    if (percent == percentDone)
        m_err << '\n';
    m_err.flush();
}

int CliRunner::runScan(const CliOptions &options, QList<interfaces_t> interfaces)
{
    // The window's settings, read and never written: options hold for this run only.
    const AppConfig config(AppConfig::Access::ReadOnly);
    // No value means that there was no way to scan, which is an error. An empty list means that no
    // instrument was found, and it is written as a normal result.
    const std::optional<QList<Device_t>> devices = scanDevices(options, interfaces, config);
    if (!devices)
        return failure(tr("nothing to scan: no network interface is selected and unicast is off"));

    const QList<QStringList> warnings = DeviceWarnings::forDevices(*devices, interfaces);
    switch (options.format) {
    case CliOptions::Format::Json:
        return writeResult(DeviceFormat::toJson(*devices, warnings));
    case CliOptions::Format::Csv:
        return writeResult(DeviceFormat::toCsv(*devices, warnings));
    case CliOptions::Format::Table:
        break;
    }
    return writeResult(DeviceFormat::toTable(*devices, warnings));
}

// Runs one scan, with the command line taking precedence over the stored settings. Returns no
// value when neither a selected interface nor unicast gives the scan a way out; callers word that
// failure themselves.
std::optional<QList<Device_t>> CliRunner::scanDevices(const CliOptions &options,
                                                      const QList<interfaces_t> &interfaces,
                                                      const AppConfig &config)
{
    Client client;
    client.scanTime = options.scanTime.value_or(config.scanTime());
    // --unicast can only switch unicast on. Without it the stored setting still applies, so a scan
    // may use unicast although the option was not given.
    client.sendUnicast = options.unicast || config.sendUnicast();
    // Start and end come from the same source, both from the options or both from the settings, so
    // a given start is never paired with a stored end.
    client.startIp = options.unicast ? options.unicastStart : config.startIp();
    client.endIp = options.unicast ? options.unicastEnd : config.endIp();
    client.setNThreads(config.nThreads());
    client.waitWritten = config.waitWritten();
    client.waitRead = config.waitRead();
    client.waitConnected = config.waitConnected();

    if (!anySelected(interfaces) && !client.sendUnicast)
        return std::nullopt;

    // No percentage equals -1, so the first one is written, even when it is 0 or the number that
    // an earlier scan ended on.
    m_progressShownPercent = -1;
    // The engine reads replies only while this receiver lets events run.
    connect(&client, &Client::signalUpdateProgressBar, this, [this](int value) {
        showProgress(value);
        QCoreApplication::processEvents();
    });
    // The connection above has to exist before this call, because the progress signals arrive
    // while the scan runs.
    const QList<Device_t> devices = client.scan(interfaces);
    // The devices are held in a list of their own by now, so emptying the client's list does not
    // touch the result.
    client.clearDevices();
    return devices;
}

int CliRunner::runInterfaces(const CliOptions &options, const QList<interfaces_t> &interfaces)
{
    switch (options.format) {
    case CliOptions::Format::Json:
        return writeResult(InterfaceFormat::toJson(interfaces));
    case CliOptions::Format::Csv:
        return writeResult(InterfaceFormat::toCsv(interfaces));
    case CliOptions::Format::Table:
        break;
    }
    return writeResult(InterfaceFormat::toTable(interfaces));
}

// Sends one instrument its settings and, unless --no-verify is given, checks by a scan that it
// took them. All returns before sendNewConfiguration() mean that nothing has left the host; after
// it the line about what was sent is written even when the command fails.
int CliRunner::runSetNetwork(const CliOptions &options, const QList<interfaces_t> &interfaces)
{
    if (!options.planPath.isEmpty())
        return runSetNetworkPlan(options, interfaces);

    // The copy for --to would reach every device of a subnet, whatever the selection.
    if (options.to) {
        const QString reason = subnetAddressReason(options.to->toIPv4Address(), interfaces);
        if (!reason.isEmpty())
            return failure(tr("--to: %1, not the address of an instrument").arg(reason));
    }

    if (!anySelected(interfaces) && !options.to)
        return failure(tr("no interface to broadcast on and no --to address: the settings "
                          "would reach no instrument"));

    const QString ipText = QHostAddress(options.ip).toString();
    const QString maskText = QHostAddress(options.mask).toString();
    const QString gatewayText = QHostAddress(options.gateway).toString();
    if ((options.gateway & options.mask) != (options.ip & options.mask)) {
        warning(tr("the gateway %1 lies outside the new subnet %2/%3")
                        .arg(gatewayText, QHostAddress(options.ip & options.mask).toString())
                        .arg(CliOptions::prefixLength(options.mask)));
    }

    // Without --to the directed copy goes to 0.0.0.0, as from the multi-device dialog: only
    // the broadcasts reach an instrument.
    const QHostAddress destination = options.to.value_or(QHostAddress(QHostAddress::AnyIPv4));
    const std::unique_ptr<changeNetworkConfiguration> sender = m_senderFactory();
    // False means that the values were refused before anything was sent. True does not yet say
    // that a datagram left; broadcastFrom and directedSent tell that and are read below.
    if (!sender->sendNewConfiguration(interfaces,
                                      options.mac,
                                      NetConfig::instrumentCommandPort,
                                      options.ip,
                                      options.mask,
                                      options.gateway,
                                      options.dhcp ? NetConfig::dhcpOn : NetConfig::dhcpOff,
                                      destination,
                                      options.bridge ? changeNetworkConfiguration::IpSetup::Send
                                                     : changeNetworkConfiguration::IpSetup::Skip)) {
        return failure(tr("the settings were refused; nothing was sent"));
    }

    // What went out, not what was meant to.
    QStringList unsent;
    for (const interfaces_t &entry : interfaces) {
        if (entry.selected && !sender->broadcastFrom.contains(entry))
            unsent << tr("%1 (%2)").arg(entry.name, entry.ip);
    }
    const bool directed = options.to && sender->directedSent;
    const QStringList broadcastNames = distinctNames(sender->broadcastFrom, true);
    const QString unsentReason =
            tr("the broadcast could not be sent from %1: its address could not be bound to UDP "
               "port %2, or the datagram was not taken")
                    .arg(unsent.join(QStringLiteral(", ")))
                    .arg(NetConfig::setPort);
    const QString directedReason =
            options.to ? tr("the copy to %1 could not be sent").arg(options.to->toString())
                       : QString();
    // The command fails only when no way worked. If one of two interfaces sent its broadcast, the
    // other becomes a warning and the command goes on.
    if (!directed && broadcastNames.isEmpty()) {
        QStringList reasons;
        if (!unsent.isEmpty())
            reasons << unsentReason;
        if (options.to)
            reasons << directedReason;
        return failure(tr("nothing was sent: %1").arg(reasons.join(QStringLiteral("; "))));
    }
    if (!unsent.isEmpty())
        warning(unsentReason);
    if (options.to && !directed)
        warning(directedReason);

    QStringList ways;
    if (!broadcastNames.isEmpty()) {
        ways << (options.bridge ? tr("by broadcast on %1 with the bridge's IP-SETUP")
                                : tr("by broadcast on %1"))
                        .arg(broadcastNames.join(QStringLiteral(", ")));
    }
    if (directed)
        ways << tr("directly to %1").arg(options.to->toString());
    const QString sent = tr("Sent %1: address %2, mask %3, gateway %4, DHCP %5, %6.")
                                 .arg(options.mac,
                                      ipText,
                                      maskText,
                                      gatewayText,
                                      options.dhcp ? tr("on") : tr("off"),
                                      ways.join(tr(" and ")));
    if (!options.verify)
        return writeResult(sent + tr(" Scan to see whether the instrument took them.\n"));

    // The single change is put into the form of a plan row, so that AddressPlan::outcome() judges
    // it by the same rule as the rows of a plan. The MAC is needed twice: as given for display and
    // parsed for finding the device.
    AddressPlanRow row;
    row.macAddress = options.mac;
    row.mac = changeNetworkConfiguration::parseMacText(options.mac);
    row.ip = options.ip;
    row.mask = options.mask;
    row.gateway = options.gateway;
    row.dhcp = options.dhcp;
    const std::optional<QList<Device_t>> after = confirmingScan(options, interfaces);
    // The settings are already out, so the user still gets the line that says so before the
    // failure.
    if (!after) {
        writeResult(sent + QLatin1Char('\n'));
        return failure(tr("not confirmed: nothing to scan, no network interface is selected and "
                          "unicast is off (--no-verify skips the confirmation)"));
    }
    // Receives the index of the instrument in the confirming scan. It is used only for Unchanged,
    // where the instrument did answer.
    int found = -1;
    switch (AddressPlan::outcome(row, *after, &found)) {
    case AddressPlan::Outcome::Confirmed:
        return writeResult(sent + tr(" Confirmed: the instrument answers with the new settings "
                                     "after %1 ms.\n")
                                          .arg(options.settleMs));
    case AddressPlan::Outcome::Unchanged: {
        const Device_t &device = after->at(found);
        // The result of this write is not looked at, because the command returns failure in any
        // case. The values shown are those the instrument reports, not those that were sent.
        writeResult(sent + tr(" Unchanged: after %1 ms the instrument answers at %2 (mask %3, "
                              "gateway %4, DHCP %5).\n")
                                   .arg(options.settleMs)
                                   .arg(TextOutput::printable(device.ipAddress),
                                        TextOutput::printable(device.subnetMask),
                                        TextOutput::printable(device.gateway),
                                        TextOutput::printable(device.dhcp)));
        return failure(tr("the instrument did not take the settings"));
    }
    case AddressPlan::Outcome::Missing:
        break;
    }
    writeResult(sent + tr(" Missing: after %1 ms no instrument with this MAC answers.\n")
                               .arg(options.settleMs));
    return failure(tr("the instrument is missing from the confirming scan"));
}

// Gives the instrument time to take the settings before it is asked, 3000 ms by default; with 0
// the scan starts at once. A missing value from the scan source is passed on, and the two callers
// treat it differently.
std::optional<QList<Device_t>> CliRunner::confirmingScan(const CliOptions &options,
                                                         const QList<interfaces_t> &interfaces)
{
    if (options.settleMs > 0)
        m_settleWait(options.settleMs);
    return m_scanSource(options, interfaces);
}

int CliRunner::writePlanReport(const CliOptions &options, const QList<PlanReport::Row> &rows)
{
    switch (options.format) {
    case CliOptions::Format::Json:
        return writeResult(PlanReport::toJson(rows));
    case CliOptions::Format::Csv:
        return writeResult(PlanReport::toCsv(rows));
    case CliOptions::Format::Table:
        break;
    }
    return writeResult(PlanReport::toTable(rows));
}

// Handles a plan in stages: read the file, scan, compare, send, confirm. A problem in the file or
// a row that does not fit the scan stops the whole plan before the first send, so no part of it is
// applied. Once sending has begun, a row that fails does not hold up the others.
int CliRunner::runSetNetworkPlan(const CliOptions &options, const QList<interfaces_t> &interfaces)
{
    const QString &path = options.planPath;
    const AddressPlan::Result plan = AddressPlan::readFile(path);
    for (const AddressPlan::Issue &issue : plan.warnings)
        warning(tr("%1: %2").arg(path, issue.message()));
    if (plan.status != AddressPlan::Status::Valid) {
        for (const AddressPlan::Issue &issue : plan.errors)
            report(tr("%1: %2").arg(path, issue.message()), CliExit::failure);
        // A file that cannot be read gives status 2, like a malformed value on the command line. A
        // readable plan that breaks a rule gives status 1.
        const bool unreadable = plan.status == AddressPlan::Status::Unreadable;
        return report(unreadable ? tr("the plan cannot be read; nothing was sent")
                                 : tr("the plan is refused; nothing was sent"),
                      unreadable ? CliExit::usage : CliExit::failure);
    }

    // Needed for a dry run too: the scan supplies each instrument's code and present address,
    // which decide how its row is sent.
    const std::optional<QList<Device_t>> before = m_scanSource(options, interfaces);
    if (!before)
        return failure(tr("nothing to scan: no network interface is selected and unicast is off; "
                          "nothing was sent"));
    const QList<AddressPlan::Issue> misfits = AddressPlan::checkAgainstScan(plan.rows, *before);
    if (!misfits.isEmpty()) {
        for (const AddressPlan::Issue &issue : misfits)
            report(tr("%1: %2").arg(path, issue.message()), CliExit::failure);
        return failure(tr("the plan does not fit what the scan found (%1 instruments); nothing "
                          "was sent")
                               .arg(before->size()));
    }

    QList<PlanReport::Row> rows;
    for (const AddressPlanRow &planRow : plan.rows) {
        // findDevice() gives an index into the scan's list, and at() needs a valid one, so this
        // loop has to stay behind the checkAgainstScan() test.
        const Device_t &device = before->at(AddressPlan::findDevice(planRow.mac, *before));
        PlanReport::Row row;
        row.plan = planRow;
        row.code = device.code;
        row.oldIpAddress = device.ipAddress;
        // In a plan the code found by the scan decides about the bridge's IP-SETUP for each row,
        // where a single change goes by the bridge option.
        row.ipSetup = isVarnoxDevice(device.code);
        // The directed copy goes only to a host's address: one to a subnet's broadcast address
        // would leave by whatever interface the routing picks.
        const std::optional<quint32> current =
                changeNetworkConfiguration::parseAddressText(device.ipAddress);
        // If the present address does not parse or is no host's, directedTo stays empty and the
        // row is sent by broadcast alone. The null test has to come first, as the other two
        // dereference the value.
        if (current && AddressRules::nonHostReason(*current).isEmpty() &&
            subnetAddressReason(*current, interfaces).isEmpty())
            row.directedTo = QHostAddress(*current).toString();
        if (options.dryRun)
            row.outcome = QStringLiteral("planned");
        rows << row;
    }
    // Ends a dry run before the first sender is created.
    if (options.dryRun)
        return writePlanReport(options, rows);

    int unsent = 0;
    for (PlanReport::Row &row : rows) {
        const std::unique_ptr<changeNetworkConfiguration> sender = m_senderFactory();
        const QHostAddress destination = row.directedTo.isEmpty()
                                                 ? QHostAddress(QHostAddress::AnyIPv4)
                                                 : QHostAddress(row.directedTo);
        const bool valid = sender->sendNewConfiguration(
                interfaces,
                row.plan.macAddress,
                NetConfig::instrumentCommandPort,
                row.plan.ip,
                row.plan.mask,
                row.plan.gateway,
                row.plan.dhcp ? NetConfig::dhcpOn : NetConfig::dhcpOff,
                destination,
                row.ipSetup ? changeNetworkConfiguration::IpSetup::Send
                            : changeNetworkConfiguration::IpSetup::Skip);
        const bool sent = valid && ((!row.directedTo.isEmpty() && sender->directedSent) ||
                                    !sender->broadcastFrom.isEmpty());
        row.outcome = sent ? QStringLiteral("sent") : QStringLiteral("not sent");
        if (!sent)
            ++unsent;
    }

    // Without a confirming scan the send itself is all that can be judged. The report is written
    // first, so it is complete even when some rows were not sent and the status becomes failure.
    if (!options.verify) {
        const int status = writePlanReport(options, rows);
        if (unsent > 0)
            return failure(tr("%1 of %2 rows were not sent").arg(unsent).arg(rows.size()));
        return status;
    }

    // If nothing could be scanned, the empty list stands in for the answer: no device matches a
    // row, so the report still comes out, with no row confirmed.
    const QList<Device_t> after = confirmingScan(options, interfaces).value_or(QList<Device_t>());
    QStringList unconfirmed;
    for (PlanReport::Row &row : rows) {
        int found = -1;
        const AddressPlan::Outcome outcome = AddressPlan::outcome(row.plan, after, &found);
        // The scan's verdict replaces "sent" or "not sent". From here on a row is judged by what
        // its instrument answers, not by whether the datagram left.
        row.outcome = AddressPlan::outcomeName(outcome);
        // Stays -1 when the instrument was not found, and the row then keeps no device.
        if (found >= 0)
            row.found = after.at(found);
        if (outcome != AddressPlan::Outcome::Confirmed)
            unconfirmed << tr("%1 (%2)").arg(row.plan.macAddress, row.outcome);
    }
    const int status = writePlanReport(options, rows);
    // One unconfirmed row makes the whole command fail, for example with "2 of 12 rows not
    // confirmed after 3000 ms" and the MACs with their outcomes.
    if (!unconfirmed.isEmpty()) {
        return failure(tr("%1 of %2 rows not confirmed after %3 ms: %4")
                               .arg(unconfirmed.size())
                               .arg(rows.size())
                               .arg(options.settleMs)
                               .arg(unconfirmed.join(QStringLiteral(", "))));
    }
    return status;
}

// Checks in order of cost: the file, then the targets (by a scan if needed), the rule for one
// queue, the kind of file and the log folder. Only when all of them pass does an upgrade start, so
// a failure up to that point leaves every instrument untouched.
int CliRunner::runUpgrade(const CliOptions &options)
{
    // Checked before anything is scanned or sent; the procedures would find out only after
    // talking to the instrument.
    const QString &path = options.firmwarePath;
    // Also false for a folder and for a path that does not exist.
    if (!QFileInfo(path).isFile())
        return failure(tr("--file: '%1' is not a file").arg(path));
    QFile file(path);
    // Opened only to learn whether it can be read, and closed again; the upgrade gets the path,
    // not this handle.
    if (!file.open(QIODevice::ReadOnly))
        return failure(tr("--file: '%1' cannot be read: %2").arg(path, file.errorString()));
    file.close();

    // The window's settings, read and never written: options hold for this run only.
    const AppConfig config(AppConfig::Access::ReadOnly);
    QList<CliUpgrade::Target> targets;
    if (options.scansFirst()) {
        QList<interfaces_t> interfaces;
        if (!takeInterfaces(options, interfaces))
            return CliExit::failure;
        const std::optional<QList<Device_t>> devices = scanDevices(options, interfaces, config);
        // The same lack of a way to scan has two messages: here the addresses from --ip were
        // sought, below a code from --scan-code. Only the first can suggest --code as a way to do
        // without the scan.
        if (!devices && options.scanCode.isEmpty()) {
            QStringList addresses;
            for (const QHostAddress &address : options.targets)
                addresses << address.toString();
            return failure(tr("%1: not found, nothing was scanned: no network interface is "
                              "selected and unicast is off (give --code to upgrade without a "
                              "scan)")
                                   .arg(addresses.join(QStringLiteral(", "))));
        }
        if (!devices) {
            return failure(tr("no instrument with code %1 found, nothing was scanned: no network "
                              "interface is selected and unicast is off")
                                   .arg(options.scanCode));
        }
        const std::optional<QList<CliUpgrade::Target>> found = scannedTargets(options, *devices);
        if (!found)
            return CliExit::failure;
        targets = *found;
    } else {
        // Without a scan nothing tells the instruments apart, so every target gets the code and
        // the mode from the command line.
        for (const QHostAddress &address : options.targets)
            targets << CliUpgrade::Target{address.toString(), options.code, options.manual};
    }
    // A given driver code with more than one address is a usage error already; what a scan
    // found is a readable value the rule refuses.
    const QString refusal = queueRefusal(targets);
    if (!refusal.isEmpty())
        return failure(refusal);
    // A file of another family's kind is refused before any instrument is touched; the queue
    // holds one code, so the first target decides.
    if (!targets.isEmpty()) {
        const QString kindRefusal = firmwareUpgrade::fileKindRefusal(
                targets.first().code, targets.first().manual, path);
        if (!kindRefusal.isEmpty())
            return failure(kindRefusal);
    }

    if (!options.logDir.isEmpty()) {
        const QString folder = options.logDir;
        // mkpath() also makes missing parent folders and succeeds for a folder that is already
        // there. This is done before the upgrade, so an unusable folder does not show up only
        // while firmware is being sent.
        if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
            return failure(
                    tr("--log-dir: '%1' is not a folder and cannot be made one").arg(folder));
        if (!QFileInfo(folder).isWritable())
            return failure(tr("--log-dir: the folder '%1' cannot be written").arg(folder));
    }

    // A script that asks for JSON or CSV reads the summary alone on standard output.
    const bool summaryOnly = options.format != CliOptions::Format::Table;
    // With the table format the log and the summary share m_out. With JSON or CSV the log moves to
    // m_err.
    CliUpgrade upgrade(summaryOnly ? m_err : m_out, m_err);
    upgrade.setProgressShown(m_progressShown);
    upgrade.setNoticePrefix(m_errorPrefix);
    if (m_upgradeTiming)
        upgrade.setTiming(*m_upgradeTiming);
    upgrade.setJobs(options.jobs);
    upgrade.setLogFolder(options.logDir);
    const int timeoutMs = options.updateTimeout.value_or(config.updateTimeout());

    // True only when there is a notifier and arm() succeeded; the same flag decides below whether
    // there is anything to undo.
    const bool armed = m_interruptNotifier && m_interruptNotifier->arm();
    QMetaObject::Connection interruption;
    if (armed) {
        // The handler refers to the local upgrade object and runs while upgrade.run() is busy. It
        // stops the queue first and then counts, so the notice names the upgrades that still have
        // to end.
        interruption = connect(
                m_interruptNotifier, &InterruptNotifier::signalInterrupted, &upgrade, [&upgrade] {
                    upgrade.stopStarting();
                    upgrade.writeNotice(
                            tr("interrupted: no further upgrade is started; the running "
                               "ones go on to their end (%1 running; Ctrl+C again ends "
                               "the program at once)")
                                    .arg(upgrade.runningCount()));
                });
    }
    const QList<CliUpgrade::Result> results = upgrade.run(path, targets, timeoutMs);
    if (armed) {
        // Undone as soon as the run is over: an interrupt during the summary must not announce
        // running upgrades.
        disconnect(interruption);
        m_interruptNotifier->disarm();
    }

    switch (options.format) {
    case CliOptions::Format::Json:
        m_out << UpgradeSummary::toJson(results);
        break;
    case CliOptions::Format::Csv:
        m_out << UpgradeSummary::toCsv(results);
        break;
    case CliOptions::Format::Table:
        // The empty line separates the table from the log, which was written to the same stream.
        m_out << QLatin1Char('\n') << UpgradeSummary::toTable(results);
        break;
    }
    // Has to come before upgradeStatus(), which reads the stream's status and would miss an error
    // in text that is still buffered.
    m_out.flush();
    return upgradeStatus(results);
}

// Turns a scan into upgrade targets, either for the addresses given with --ip or for all
// instruments with the code of --scan-code. Both ways first build a list of addresses, which one
// loop then turns into targets with the code that the scan found. No value means that the reason
// has already been written.
std::optional<QList<CliUpgrade::Target>> CliRunner::scannedTargets(const CliOptions &options,
                                                                   const QList<Device_t> &devices)
{
    // Compares addresses as numbers, not as text. A device whose address does not parse gives an
    // empty optional, which equals no number, so it is never matched. All matches are returned,
    // because more than one at an address is an error further down.
    const auto devicesAt = [&devices](quint32 address) {
        QList<Device_t> matches;
        for (const Device_t &device : devices) {
            if (changeNetworkConfiguration::parseAddressText(device.ipAddress) == address)
                matches << device;
        }
        return matches;
    };

    QList<quint32> addresses;
    if (options.scanCode.isEmpty()) {
        QStringList missing;
        // Goes through all targets before failing, so one message names every address that did not
        // answer.
        for (const QHostAddress &target : options.targets) {
            addresses << target.toIPv4Address();
            if (devicesAt(target.toIPv4Address()).isEmpty())
                missing << target.toString();
        }
        if (!missing.isEmpty()) {
            // Helps to tell a wrong address from a silent network. With targets .5 and .6 and
            // instruments at .5, .9 and .10, the message names .6 and counts 2 elsewhere. An
            // unreadable address counts as elsewhere too. The list of addresses is complete by
            // now, as the loop above does not stop early.
            const int elsewhere =
                    int(std::count_if(devices.cbegin(), devices.cend(), [&](const Device_t &d) {
                        const std::optional<quint32> address =
                                changeNetworkConfiguration::parseAddressText(d.ipAddress);
                        return !address || !addresses.contains(*address);
                    }));
            failure((missing.size() == 1
                             ? tr("%1: not found, the scan found no instrument at this address "
                                  "(%2 elsewhere)")
                             : tr("%1: not found, the scan found no instrument at these "
                                  "addresses (%2 elsewhere)"))
                            .arg(missing.join(QStringLiteral(", ")))
                            .arg(elsewhere));
            return std::nullopt;
        }
    } else {
        for (const Device_t &device : devices) {
            if (device.code != options.scanCode)
                continue;
            const std::optional<quint32> address =
                    changeNetworkConfiguration::parseAddressText(device.ipAddress);
            if (!address) {
                // Only this instrument is dropped; the others with the code are still upgraded.
                warning(tr("the instrument %1 with code %2 reports no address it could be "
                           "reached at ('%3'); it is left out")
                                .arg(device.macAddress, device.code, device.ipAddress));
            } else if (!addresses.contains(*address)) {
                // Each address is taken once. A second instrument at the same address is not lost:
                // devicesAt() finds both below, and the run is refused.
                addresses << *address;
            }
        }
        if (addresses.isEmpty()) {
            failure(tr("no instrument with code %1 found (the scan found %2 of other codes)")
                            .arg(options.scanCode)
                            .arg(devices.size()));
            return std::nullopt;
        }
    }

    QList<CliUpgrade::Target> targets;
    for (const quint32 address : qAsConst(addresses)) {
        // Holds at least one device for every address: those from --ip were checked above, and
        // those from --scan-code come from the devices themselves. That is what makes first()
        // valid below.
        const QList<Device_t> matches = devicesAt(address);
        const QString text = QHostAddress(address).toString();
        // Two instruments on one address: a connection would reach either of them.
        if (matches.size() > 1) {
            QStringList macs;
            for (const Device_t &device : matches)
                macs << device.macAddress;
            failure(tr("%1: %2 instruments answer at this address (%3); nothing was sent")
                            .arg(text)
                            .arg(matches.size())
                            .arg(macs.join(QStringLiteral(", "))));
            return std::nullopt;
        }
        // The code is the one the instrument reported, and a scanned target is never in manual
        // mode.
        targets << CliUpgrade::Target{text, matches.first().code, false};
    }
    return targets;
}

// Returns why these targets cannot share one run, or an empty text when they can. Fewer than two
// targets have nothing to clash with.
QString CliRunner::queueRefusal(const QList<CliUpgrade::Target> &targets)
{
    if (targets.size() < 2)
        return QString();
    // Each other target is compared with the first one only, and the first that does not fit ends
    // the check. With codes A, A, B the reason names the first and the third target.
    const CliUpgrade::Target &first = targets.first();
    for (int i = 1; i < targets.size(); ++i) {
        const CliUpgrade::Target &other = targets.at(i);
        if (UpdateQueue::compatible(first.code, other.code, false))
            continue;
        // Picks the target to blame: the first if it is a Varnox driver, otherwise the other one.
        // The choice may still be no driver, so it is tested again; if neither is, the general
        // message about different codes follows.
        const CliUpgrade::Target &driver = isVarnoxDevice(first.code) ? first : other;
        if (isVarnoxDevice(driver.code)) {
            return tr("%1 is a Varnox driver (code %2), which is upgraded alone; nothing was "
                      "sent")
                    .arg(driver.address, driver.code);
        }
        return tr("the instruments have different codes (%1 at %2, %3 at %4), and one run "
                  "upgrades instruments of one code only; nothing was sent")
                .arg(first.code, first.address, other.code, other.address);
    }
    return QString();
}

// Turns the results into the exit status: 0 only if every upgrade completed, otherwise 1 with a
// message that names the ones that did not.
int CliRunner::upgradeStatus(const QList<CliUpgrade::Result> &results)
{
    QList<CliUpgrade::Result> unfinished;
    for (const CliUpgrade::Result &result : results) {
        if (result.outcome != CliUpgrade::Outcome::Completed)
            unfinished << result;
    }
    // The status tells the upgrades' outcome, also when the log or the summary was lost.
    const bool outputLost = m_out.status() != QTextStream::Ok;
    if (unfinished.isEmpty()) {
        if (!outputLost)
            return CliExit::success;
        const QString reason =
                results.size() == 1
                        ? tr("the upgrade of %1 completed, but its log could not be written")
                                  .arg(results.first().target.address)
                        : tr("every upgrade completed, but the log or the summary could not be "
                             "written");
        // The loss is reported, but the status stays 0: the instruments are upgraded, and a script
        // must not take this for a reason to repeat the run.
        return report(reason, CliExit::success);
    }
    // A single upgrade gets a sentence of its own for each outcome; several are counted and listed
    // further down.
    if (results.size() == 1) {
        const QString address = results.first().target.address;
        switch (results.first().outcome) {
        case CliUpgrade::Outcome::Failed:
            return failure(tr("the upgrade of %1 failed; the log says why").arg(address));
        case CliUpgrade::Outcome::TimedOut:
            return failure(tr("the upgrade of %1 timed out; the log says why").arg(address));
        case CliUpgrade::Outcome::NoOutcome:
            return failure(tr("the upgrade of %1 ended without a result").arg(address));
        // Completed cannot occur here, since the only result is among the unfinished ones. It is
        // listed to cover the enumeration, and the text after the switch is for NotStarted.
        case CliUpgrade::Outcome::NotStarted:
        case CliUpgrade::Outcome::Completed:
            break;
        }
        return failure(tr("the upgrade of %1 was not started").arg(address));
    }
    QStringList named;
    for (const CliUpgrade::Result &result : qAsConst(unfinished)) {
        named << tr("%1 (%2)").arg(result.target.address, CliUpgrade::outcomeName(result.outcome));
    }
    // With three results, one failed and one not started, this reads "2 of 3 upgrades did not
    // complete", followed by both addresses with their outcomes.
    return failure(tr("%1 of %2 upgrades did not complete: %3; the log says why")
                           .arg(unfinished.size())
                           .arg(results.size())
                           .arg(named.join(QStringLiteral(", "))));
}
