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
#include <QRegularExpression>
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
    case CliOptions::Result::Run:
        break;
    }

    // An upgrade looks at the interfaces only when it scans.
    if (options.command == CliOptions::Command::Upgrade)
        return runUpgrade(options);

    QList<interfaces_t> interfaces;
    if (!takeInterfaces(options, interfaces))
        return CliExit::usage;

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
    usageError(
            tr("--interface: no interface is named '%1' (there are: %2)")
                    .arg(unknown, known.isEmpty() ? tr("none") : known.join(QStringLiteral(", "))));
    return false;
}

int CliRunner::report(const QString &reason, int status)
{
    m_err << m_errorPrefix << QStringLiteral(": ") << TextOutput::printable(reason) << '\n';
    m_err.flush();
    return status;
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
    const AppConfig config;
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
    // Stricter than the engine's reading, which skips the separators unseen: a typed MAC with a
    // missing or extra digit must not name another instrument.
    static const QRegularExpression macPattern(
            QStringLiteral("^[0-9A-Fa-f]{2}([:-][0-9A-Fa-f]{2}){5}$"));
    if (!macPattern.match(options.mac).hasMatch()) {
        return failure(tr("--mac: '%1' is not a MAC address (six hexadecimal pairs separated "
                          "by ':' or '-')")
                               .arg(options.mac));
    }
    const std::optional<quint32> ip = changeNetworkConfiguration::parseAddressText(options.ip);
    if (!ip)
        return failure(tr("--ip: '%1' is not an IPv4 address").arg(options.ip));
    const std::optional<quint32> mask = changeNetworkConfiguration::parseAddressText(options.mask);
    if (!mask)
        return failure(tr("--mask: '%1' is not an IPv4 address").arg(options.mask));
    const std::optional<quint32> gateway =
            changeNetworkConfiguration::parseAddressText(options.gateway);
    if (!gateway)
        return failure(tr("--gateway: '%1' is not an IPv4 address").arg(options.gateway));

    const quint16 port = NetConfig::instrumentCommandPort;
    switch (changeNetworkConfiguration::checkValues(options.mac, port, *ip, *mask, *gateway)) {
    case changeNetworkConfiguration::Check::Valid:
        break;
    case changeNetworkConfiguration::Check::InvalidMac:
        return failure(tr("--mac: '%1' is not a MAC address").arg(options.mac));
    case changeNetworkConfiguration::Check::InvalidAddress:
        return failure(tr("--ip: the address must not be 0.0.0.0 or 255.255.255.255"));
    case changeNetworkConfiguration::Check::InvalidPort:
        return failure(tr("the command port must not be 0"));
    case changeNetworkConfiguration::Check::InvalidMask:
        return failure(tr("--mask: the subnet mask must not be 0.0.0.0 or 255.255.255.255"));
    case changeNetworkConfiguration::Check::InvalidGateway:
        return failure(tr("--gateway: the gateway must not be 0.0.0.0 or 255.255.255.255"));
    }

    if (!anySelected(interfaces) && !options.to)
        return failure(tr("no interface to broadcast on and no --to address: the settings "
                          "would reach no instrument"));

    // Without --to the directed copy goes to 0.0.0.0, as from the multi-device dialog: only
    // the broadcasts reach an instrument.
    const QHostAddress destination = options.to.value_or(QHostAddress(QHostAddress::AnyIPv4));
    const std::unique_ptr<changeNetworkConfiguration> sender = m_senderFactory();
    if (!sender->sendNewConfiguration(interfaces,
                                      options.mac,
                                      port,
                                      *ip,
                                      *mask,
                                      *gateway,
                                      options.dhcp ? NetConfig::dhcpOn : NetConfig::dhcpOff,
                                      destination)) {
        return failure(tr("the settings were refused; nothing was sent"));
    }

    QStringList ways;
    const QStringList broadcastNames = distinctNames(interfaces, true);
    if (!broadcastNames.isEmpty())
        ways << tr("by broadcast on %1").arg(broadcastNames.join(QStringLiteral(", ")));
    if (options.to)
        ways << tr("directly to %1").arg(options.to->toString());
    return writeResult(tr("Sent %1: address %2, mask %3, gateway %4, DHCP %5, %6. Scan to see "
                          "whether the instrument took them.\n")
                               .arg(options.mac,
                                    QHostAddress(*ip).toString(),
                                    QHostAddress(*mask).toString(),
                                    QHostAddress(*gateway).toString(),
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
    const AppConfig config;
    const QString address = options.target.toString();
    QString code = options.code;
    if (options.scansFirst()) {
        QList<interfaces_t> interfaces;
        if (!takeInterfaces(options, interfaces))
            return CliExit::usage;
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
