#include "clirunner.h"

#include "appconfig.h"
#include "changenetworkconfiguration.h"
#include "client.h"
#include "cliupgrade.h"
#include "deviceformat.h"
#include "discoveryprotocol.h"
#include "interfaceformat.h"
#include "netconfigprotocol.h"
#include "textoutput.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

constexpr int percentDone = 100;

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

CliRunner::CliRunner(QTextStream &out, QTextStream &err, QObject *parent)
    : QObject(parent)
    , m_out(out)
    , m_err(err)
    , m_interfaceSource([] { return buildInterfaceList(hostAddressEntries(), {}); })
    , m_senderFactory([] { return std::make_unique<changeNetworkConfiguration>(); })
{}

CliRunner::~CliRunner() = default;

void CliRunner::setInterfaceSource(InterfaceSource source)
{
    m_interfaceSource = std::move(source);
}

void CliRunner::setSenderFactory(SenderFactory factory)
{
    m_senderFactory = std::move(factory);
}

void CliRunner::setProgressShown(bool shown)
{
    m_progressShown = shown;
}

void CliRunner::setUpgradeTiming(const firmwareUpgrade::Timing &timing)
{
    m_upgradeTiming = timing;
}

bool CliRunner::standardErrorIsTerminal()
{
#ifdef Q_OS_WIN
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(STDERR_FILENO) != 0;
#endif
}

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
    for (interfaces_t &entry : list)
        entry.selected = names.contains(entry.name);
    return true;
}

int CliRunner::run(const QStringList &arguments)
{
    CliOptions options;
    const CliOptions::Result result = options.parse(arguments);
    m_errorPrefix = CliOptions::programName();
    if (options.command != CliOptions::Command::None)
        m_errorPrefix += QLatin1Char(' ') + CliOptions::commandName(options.command);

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
    if (!takeInterfaces(options, interfaces))
        return CliExit::failure;

    switch (options.command) {
    case CliOptions::Command::Scan:
        return runScan(options, interfaces);
    case CliOptions::Command::Interfaces:
        return runInterfaces(options, interfaces);
    case CliOptions::Command::SetNetwork:
        return runSetNetwork(options, interfaces);
    case CliOptions::Command::Upgrade:
    case CliOptions::Command::None:
        break;
    }
    return usageError(tr("no command given"));
}

bool CliRunner::takeInterfaces(const CliOptions &options, QList<interfaces_t> &interfaces)
{
    interfaces = m_interfaceSource();
    QString unknown;
    if (options.interfaceNames.isEmpty() ||
        selectInterfaces(interfaces, options.interfaceNames, &unknown))
        return true;
    const QStringList known = distinctNames(interfaces, false);
    failure(tr("--interface: no interface is named '%1' (there are: %2)")
                    .arg(unknown, known.isEmpty() ? tr("none") : known.join(QStringLiteral(", "))));
    return false;
}

int CliRunner::report(const QString &reason, int status)
{
    m_err << m_errorPrefix << QStringLiteral(": ") << TextOutput::printable(reason) << '\n';
    m_err.flush();
    return status;
}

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

int CliRunner::writeResult(const QString &text)
{
    m_out << text;
    m_out.flush();
    if (m_out.status() != QTextStream::Ok)
        return failure(tr("the output could not be written"));
    return CliExit::success;
}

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
        percent = std::min(percentDone - 1, m_progressSteps * percentDone / Discovery::scanSteps);
    }
    if (percent == m_progressShownPercent)
        return;
    m_progressShownPercent = percent;
    m_err << '\r' << tr("Scanning... %1%").arg(percent);
    if (percent == percentDone)
        m_err << '\n';
    m_err.flush();
}

int CliRunner::runScan(const CliOptions &options, QList<interfaces_t> interfaces)
{
    // The window's settings, read and never written: options hold for this run only.
    const AppConfig config(AppConfig::Access::ReadOnly);
    const std::optional<QList<Device_t>> devices = scanDevices(options, interfaces, config);
    if (!devices)
        return failure(tr("nothing to scan: no network interface is selected and unicast is off"));

    switch (options.format) {
    case CliOptions::Format::Json:
        return writeResult(DeviceFormat::toJson(*devices));
    case CliOptions::Format::Csv:
        return writeResult(DeviceFormat::toCsv(*devices));
    case CliOptions::Format::Table:
        break;
    }
    return writeResult(DeviceFormat::toTable(*devices));
}

std::optional<QList<Device_t>> CliRunner::scanDevices(const CliOptions &options,
                                                      const QList<interfaces_t> &interfaces,
                                                      const AppConfig &config)
{
    Client client;
    client.scanTime = options.scanTime.value_or(config.scanTime());
    client.sendUnicast = options.unicast || config.sendUnicast();
    client.startIp = options.unicast ? options.unicastStart : config.startIp();
    client.endIp = options.unicast ? options.unicastEnd : config.endIp();
    client.setNThreads(config.nThreads());
    client.waitWritten = config.waitWritten();
    client.waitRead = config.waitRead();
    client.waitConnected = config.waitConnected();

    if (!anySelected(interfaces) && !client.sendUnicast)
        return std::nullopt;

    m_progressShownPercent = -1;
    // The engine reads replies only while this receiver lets events run.
    connect(&client, &Client::signalUpdateProgressBar, this, [this](int value) {
        showProgress(value);
        QCoreApplication::processEvents();
    });
    const QList<Device_t> devices = client.scan(interfaces);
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

int CliRunner::runSetNetwork(const CliOptions &options, const QList<interfaces_t> &interfaces)
{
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
    return writeResult(tr("Sent %1: address %2, mask %3, gateway %4, DHCP %5, %6. Scan to see "
                          "whether the instrument took them.\n")
                               .arg(options.mac,
                                    ipText,
                                    maskText,
                                    gatewayText,
                                    options.dhcp ? tr("on") : tr("off"),
                                    ways.join(tr(" and "))));
}

int CliRunner::runUpgrade(const CliOptions &options)
{
    // Checked before anything is scanned or sent; the procedures would find out only after
    // talking to the instrument.
    const QString &path = options.firmwarePath;
    if (!QFileInfo(path).isFile())
        return failure(tr("--file: '%1' is not a file").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failure(tr("--file: '%1' cannot be read: %2").arg(path, file.errorString()));
    file.close();

    // The window's settings, read and never written: options hold for this run only.
    const AppConfig config(AppConfig::Access::ReadOnly);
    const QString address = options.target.toString();
    QString code = options.code;
    if (options.scansFirst()) {
        QList<interfaces_t> interfaces;
        if (!takeInterfaces(options, interfaces))
            return CliExit::failure;
        const std::optional<QList<Device_t>> devices = scanDevices(options, interfaces, config);
        if (!devices) {
            return failure(tr("%1: not found, nothing was scanned: no network interface is "
                              "selected and unicast is off (give --code to upgrade without a "
                              "scan)")
                                   .arg(address));
        }
        QList<Device_t> matches;
        for (const Device_t &device : *devices) {
            if (changeNetworkConfiguration::parseAddressText(device.ipAddress) ==
                options.target.toIPv4Address())
                matches << device;
        }
        if (matches.isEmpty()) {
            return failure(tr("%1: not found, the scan found no instrument at this address "
                              "(%2 elsewhere)")
                                   .arg(address)
                                   .arg(devices->size()));
        }
        // Two instruments on one address: a connection would reach either of them.
        if (matches.size() > 1) {
            QStringList macs;
            for (const Device_t &device : qAsConst(matches))
                macs << device.macAddress;
            return failure(tr("%1: %2 instruments answer at this address (%3); nothing was sent")
                                   .arg(address)
                                   .arg(matches.size())
                                   .arg(macs.join(QStringLiteral(", "))));
        }
        code = matches.first().code;
    }

    CliUpgrade upgrade(m_out, m_err);
    upgrade.setProgressShown(m_progressShown);
    if (m_upgradeTiming)
        upgrade.setTiming(*m_upgradeTiming);
    const int timeoutMs = options.updateTimeout.value_or(config.updateTimeout());
    const CliUpgrade::Outcome outcome =
            options.manual ? upgrade.upgradeManual(path, address, timeoutMs)
                           : upgrade.upgradeDevice(path, code, address, timeoutMs);
    switch (outcome) {
    case CliUpgrade::Outcome::Completed:
        break;
    case CliUpgrade::Outcome::Failed:
        return failure(tr("the upgrade of %1 failed; the log says why").arg(address));
    case CliUpgrade::Outcome::NoOutcome:
        return failure(tr("the upgrade of %1 ended without a result").arg(address));
    }
    // The status tells the upgrade's outcome, also when its log was lost.
    if (m_out.status() != QTextStream::Ok)
        return report(
                tr("the upgrade of %1 completed, but its log could not be written").arg(address),
                CliExit::success);
    return CliExit::success;
}
