/*
 * Turns the command line into a command and a set of checked fields that describe one run. Control
 * goes from parse, which picks the command, to parseCommand, which declares that command's
 * options, answers a request for help and hands the toolkit's parser to the functions that read
 * the values. Failures come in two kinds: a usage error ends the parsing at once, while a refused
 * value is stored and parsing goes on, so an unreadable option further along still takes
 * precedence. Several readers depend on fields that earlier ones have filled, so their order
 * matters.
 */
#include "clioptions.h"

#include "app/appconfig.h"
#include "app/appconfigkeys.h"
#include "buildinfo.h"
#include "discovery/client.h"
#include "discovery/device.h"
#include "netconfig/addressrules.h"
#include "netconfig/changenetworkconfiguration.h"
#include "netconfig/netconfigprotocol.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QRegularExpression>

#include <utility>

namespace {

// Option names stand without their dashes, as the toolkit's parser takes them for declaring and
// looking up an option. Messages add the dashes through dashed(), but some translated texts spell
// an option out, as "--format" in readFormat, and must be changed along with its name.
const QString helpName = QStringLiteral("help");
const QString versionName = QStringLiteral("version");
const QString interfaceName = QStringLiteral("interface");
const QString formatName = QStringLiteral("format");
const QString scanTimeName = QStringLiteral("scan-time");
const QString unicastName = QStringLiteral("unicast");
const QString macName = QStringLiteral("mac");
const QString ipName = QStringLiteral("ip");
const QString maskName = QStringLiteral("mask");
const QString gatewayName = QStringLiteral("gateway");
const QString dhcpName = QStringLiteral("dhcp");
const QString bridgeName = QStringLiteral("bridge");
const QString toName = QStringLiteral("to");
const QString fileName = QStringLiteral("file");
const QString manualName = QStringLiteral("manual");
const QString codeName = QStringLiteral("code");
const QString timeoutName = QStringLiteral("timeout");
const QString scanCodeName = QStringLiteral("scan-code");
const QString jobsName = QStringLiteral("jobs");
const QString logDirName = QStringLiteral("log-dir");
const QString planName = QStringLiteral("plan");
const QString dryRunName = QStringLiteral("dry-run");
const QString noVerifyName = QStringLiteral("no-verify");
const QString settleName = QStringLiteral("settle");
const QString endOfOptions = QStringLiteral("--");

// The name as it is typed, for comparing with raw arguments and for messages: "mac" becomes
// "--mac".
QString dashed(const QString &name)
{
    return QStringLiteral("--") + name;
}

// The arguments before "--", where options can stand.
int optionsEnd(const QStringList &arguments)
{
    const int end = arguments.indexOf(endOfOptions);
    return end < 0 ? arguments.size() : end;
}

// Looks at the raw arguments instead of asking the parser, so help is shown even when another
// argument is unknown, incomplete or missing. Only whole words before "--" count: in "scan --
// --help" the last word is an ordinary argument.
bool asksForHelp(const QStringList &arguments)
{
    const int end = optionsEnd(arguments);
    for (int i = 0; i < end; ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("-h") || argument == dashed(helpName))
            return true;
    }
    return false;
}

QString addressText(quint32 address)
{
    return QHostAddress(address).toString();
}

} // namespace

// Empty when the address can be a host's. Otherwise a phrase, not a sentence: the callers set it
// between the option's name and their own conclusion.
QString CliOptions::nonHostReason(quint32 address, bool loopbackAllowed)
{
    return AddressRules::nonHostReason(address, loopbackAllowed);
}

int CliOptions::prefixLength(quint32 mask)
{
    return AddressRules::prefixLength(mask);
}

bool CliOptions::isContiguousMask(quint32 mask)
{
    return AddressRules::isContiguousMask(mask);
}

// Besides its use in texts, parseCommand puts this in front of the arguments, because the
// toolkit's parser takes the first entry for the program's name and skips it.
QString CliOptions::programName()
{
    return QStringLiteral("lumetra-cli");
}

// parse compares the first argument with these words and the help prints them, so a new command
// needs a case here and a place in parse's list of candidates. None gives an empty string and is
// not a candidate, so an empty first argument selects no command.
QString CliOptions::commandName(Command command)
{
    switch (command) {
    case Command::Scan:
        return QStringLiteral("scan");
    case Command::Interfaces:
        return QStringLiteral("interfaces");
    case Command::SetNetwork:
        return QStringLiteral("set-network");
    case Command::Upgrade:
        return QStringLiteral("upgrade");
    case Command::None:
        break;
    }
    return QString();
}

// One arg() call fills in each %1 of the long text, since QString replaces every occurrence of the
// lowest-numbered marker.
QString CliOptions::programHelp()
{
    return tr("Usage: %1 COMMAND [OPTIONS]\n"
              "Finds Quorvix instruments on the local networks, changes their network "
              "settings and upgrades their firmware, as the Lumetra window does.\n"
              "\n"
              "Commands:\n"
              "  scan          Find the instruments and print what they report.\n"
              "  interfaces    List the host's network interfaces.\n"
              "  set-network   Send new network settings to one instrument or a plan's.\n"
              "  upgrade       Install a firmware file on one or more instruments.\n"
              "\n"
              "Run '%1 COMMAND --help' for the options of a command.\n"
              "Settings come from the Lumetra settings file; options apply to one run only.\n")
                   .arg(programName()) +
           tr("'%1 --version' prints the version.\n").arg(programName()) + exitStatusHelp();
}

// parse hands this out in helpText with Result::Help, just like a help text, so it brings its own
// line break.
QString CliOptions::versionText()
{
    return programName() + QLatin1Char(' ') + QLatin1String(Build::version) + QLatin1Char('\n');
}

// Tells the user about the difference that parse makes between Result::Refused, described as
// status 1, and Result::UsageError, described as status 2. A check that moves from refuse() to
// usageError() or back has to move in this text too.
QString CliOptions::exitStatusHelp()
{
    return tr("Exit status: 0 on success. 1 when the command fails, or refuses a value that it "
              "could read (an address that an instrument cannot take, a gapped subnet mask, a "
              "number out of range, an interface this host does not have). 2 for a usage error: "
              "an unknown, missing or repeated option, or a value that cannot be read (a "
              "malformed address, MAC, code, number or on/off).\n");
}

// Stores the message and returns the result, so that parse and parseCommand can leave in one
// statement. The functions that return bool call it for the message alone and then return false,
// which parseCommand turns into Result::UsageError.
CliOptions::Result CliOptions::usageError(const QString &reason)
{
    errorText = reason;
    return Result::UsageError;
}

// Keeps the first refusal and lets the caller go on. parseCommand looks at it after everything has
// been read: with "--jobs 0 --timeout abc" the zero is refused first, yet the result is a usage
// error about the time limit.
void CliOptions::refuse(const QString &reason)
{
    if (m_refusal.isEmpty())
        m_refusal = reason;
}

// The first argument after the program's name decides between help, version, a command and an
// error. The fields are not cleared at the start, so a second call on the same object would add to
// the first one's targets and keep its refusal; use a new object for each command line.
CliOptions::Result CliOptions::parse(const QStringList &arguments)
{
    // mid(1) of an empty list is empty too, so a call without even a program name ends in the
    // error below.
    const QStringList rest = arguments.mid(1);
    if (rest.isEmpty())
        return usageError(tr("no command given (try '%1 --help')").arg(programName()));

    const QString first = rest.first();
    if (first == QLatin1String("-h") || first == dashed(helpName)) {
        helpText = programHelp();
        return Result::Help;
    }
    if (first == dashed(versionName)) {
        helpText = versionText();
        return Result::Help;
    }
    if (first == helpName) {
        // "help COMMAND" is "COMMAND --help".
        if (rest.size() == 1) {
            helpText = programHelp();
            return Result::Help;
        }
        // The help switch goes right behind the command, so a "--" among the other arguments
        // cannot hide it: "help scan -- x" is parsed as "scan --help -- x". The recursion ends
        // because each round drops one "help" word: "help help" becomes "help --help" and then
        // "--help --help", which gives the program's help.
        return parse(QStringList{arguments.first(), rest.at(1), dashed(helpName)} + rest.mid(2));
    }
    // Has to follow the tests for help and version, the only options accepted before the command.
    // Without this test "--format json scan" would be reported as an unknown command.
    if (first.startsWith(QLatin1Char('-')))
        return usageError(tr("unknown option '%1' before the command (try '%2 --help')")
                                  .arg(first, programName()));

    for (Command candidate :
         {Command::Scan, Command::Interfaces, Command::SetNetwork, Command::Upgrade}) {
        if (first == commandName(candidate))
            command = candidate;
    }
    // The loop sets command only on a match, so None means that nothing matched. This counts on
    // None being the value before the call.
    if (command == Command::None)
        return usageError(tr("unknown command '%1' (try '%2 --help')").arg(first, programName()));
    return parseCommand(rest.mid(1));
}

// Works in stages whose order matters: declare the options, since the help is made from them;
// answer a request for help; take out --unicast; parse; reject repeated options; read the values;
// and last report a refusal, when no usage error is left to find.
CliOptions::Result CliOptions::parseCommand(const QStringList &commandArguments)
{
    const QString name = commandName(command);
    QCommandLineParser parser;
    parser.addOption(QCommandLineOption({QStringLiteral("h"), helpName}, tr("Show this help.")));
    QString interfaceText =
            tr("Use this interface only; repeat for more. Default: every interface.");
    if (command == Command::SetNetwork) {
        interfaceText = tr("Broadcast on this interface only; repeat for more. Default: every "
                           "interface.");
    } else if (command == Command::Upgrade) {
        interfaceText = tr("Scan on this interface only (without --code); repeat for more. "
                           "Default: every interface.");
    }
    parser.addOption(QCommandLineOption(interfaceName, interfaceText, tr("name")));
    // Shared by scan and by upgrade, which may scan first. The declaration of --unicast serves the
    // help text: takeUnicast has removed the option from the arguments before the parser reads
    // them.
    const auto addScanOptions = [&parser] {
        parser.addOption(QCommandLineOption(
                unicastName,
                tr("Also query every address from START to END. Default: from the settings."),
                tr("START END")));
        parser.addOption(QCommandLineOption(
                scanTimeName,
                tr("Length of the reply window in milliseconds (1 to %1). Default: from the "
                   "settings.")
                        .arg(ConfigKeys::maxScanTime),
                tr("ms")));
    };

    // Each command declares just the options it takes, so the parser itself rejects another
    // command's option as unknown, as in "interfaces --mac". An option added here also needs a
    // place in the list of single options below, unless it may be repeated.
    switch (command) {
    case Command::Scan:
        parser.setApplicationDescription(tr("Finds the instruments on the selected interfaces "
                                            "with one scan, as the window runs it."));
        addScanOptions();
        parser.addOption(QCommandLineOption(
                formatName, tr("Output format: table (default), json or csv."), tr("format")));
        break;
    case Command::Interfaces:
        parser.setApplicationDescription(tr("Lists the host's network interfaces: name, "
                                            "address, mask and whether a scan would use it."));
        parser.addOption(QCommandLineOption(
                formatName, tr("Output format: table (default), json or csv."), tr("format")));
        break;
    case Command::SetNetwork:
        parser.setApplicationDescription(
                tr("Sends new network settings to one instrument, named by its MAC address, "
                   "with the set datagram: once directly to --to, and once by broadcast on every "
                   "selected interface. Without --to only the broadcasts are sent. Nothing is "
                   "answered: after --settle milliseconds one scan (as the scan command runs it) "
                   "shows whether the instrument took them (confirmed, unchanged or missing; "
                   "--no-verify skips it).\n"
                   "Required: --mac, --ip, --mask and --gateway. The MAC address is six "
                   "two-digit hexadecimal pairs separated by ':' or '-', as 00:0A:35:00:00:01; "
                   "addresses are four decimal octets, as 192.168.0.20.\n"
                   "With --plan FILE instead, the settings of many instruments come from a CSV "
                   "file with a header or a JSON array of objects, with the fields of the scan "
                   "command's records: macAddress, ipAddress, subnetMask, gateway and, "
                   "optionally, dhcp (1 or 0, default 0); other columns are ignored. The whole "
                   "plan is checked, then one scan finds every instrument; a MAC the scan does "
                   "not find, an address that an instrument the plan does not move answers at, "
                   "or a bad row refuses the plan and nothing is sent. Each row goes out as for "
                   "one instrument, directly to its current address and by broadcast, with the "
                   "bridge's IP-SETUP for a Varnox driver or its bridge (codes 4100, 4200). "
                   "Exit status 0 only when every row is confirmed (with --no-verify: sent); "
                   "a plan that cannot be read is a usage error (2)."));
        parser.addOption(QCommandLineOption(
                macName, tr("MAC address of the instrument (required)."), tr("mac")));
        parser.addOption(
                QCommandLineOption(ipName, tr("New IPv4 address (required)."), tr("address")));
        parser.addOption(
                QCommandLineOption(maskName, tr("New subnet mask (required)."), tr("mask")));
        parser.addOption(
                QCommandLineOption(gatewayName, tr("New gateway (required)."), tr("address")));
        parser.addOption(QCommandLineOption(
                dhcpName, tr("DHCP switch: on or off (default)."), tr("on|off")));
        parser.addOption(QCommandLineOption(
                toName,
                tr("The instrument's current address, for the directed copy: the unicast "
                   "address of a host, not a broadcast, multicast or loopback address."),
                tr("address")));
        parser.addOption(QCommandLineOption(
                bridgeName,
                tr("The target is a Varnox driver or its serial bridge (codes 4100, 4200): "
                   "follow each broadcast with the bridge's IP-SETUP datagram. It names its "
                   "target by the last two MAC bytes only, so every bridge whose MAC ends in the "
                   "same two bytes takes the new address: never give it for an instrument.")));
        // The parser cannot express that one option rules out others. readSetNetwork enforces what
        // this text says, and it also turns down --dry-run and --format when there is no plan.
        parser.addOption(QCommandLineOption(
                planName,
                tr("Set the instruments of this address plan (CSV or JSON) instead of one; "
                   "--mac, --ip, --mask, --gateway, --dhcp, --to and --bridge then have no use."),
                tr("file")));
        parser.addOption(QCommandLineOption(
                dryRunName,
                tr("With --plan: check the plan and scan, print what would be sent and send "
                   "nothing.")));
        parser.addOption(QCommandLineOption(
                noVerifyName,
                tr("Do not scan after the send to see whether the instruments took the "
                   "settings.")));
        parser.addOption(QCommandLineOption(
                settleName,
                tr("Wait this many milliseconds after the send before the confirming scan (0 "
                   "to %1). Default: %2.")
                        .arg(maxSettleMs)
                        .arg(defaultSettleMs),
                tr("ms")));
        parser.addOption(QCommandLineOption(
                formatName,
                tr("With --plan, the format of the report: table (default), json or csv."),
                tr("format")));
        break;
    case Command::Upgrade:
        parser.setApplicationDescription(
                tr("Installs a firmware file on instruments with the window's upgrade "
                   "procedures, one worker per instrument, and prints their log on standard "
                   "output as it comes, each line headed by the instrument's address, then a "
                   "summary: address, code, outcome and seconds of each. With --ip (repeat for "
                   "more) each instrument's code chooses the procedure: the code given by --code, "
                   "or else the code of the instrument that one scan (run as the scan command "
                   "runs it) finds at that address. With --scan-code the scan chooses the "
                   "instruments: every one it finds with that code. With --manual the address is "
                   "upgraded as a power supply in recovery mode: no scan, no version check.\n"
                   "As on the update page, the instruments of one run all have the same code and "
                   "a Varnox driver (codes 4100, 4200) is upgraded alone. Each instrument has its "
                   "own time limit, counted from its own start. Ctrl+C starts no further "
                   "instrument and lets the running ones reach their end."));
        parser.addOption(
                QCommandLineOption(fileName, tr("The firmware file to install."), tr("file")));
        parser.addOption(QCommandLineOption(
                ipName,
                tr("IPv4 address of an instrument; repeat for more, upgraded in this order."),
                tr("address")));
        parser.addOption(QCommandLineOption(
                scanCodeName,
                tr("Instead of --ip: every instrument that the scan finds with this code, in the "
                   "scan's order."),
                tr("code")));
        parser.addOption(QCommandLineOption(
                manualName,
                tr("IPv4 address of a power supply in recovery mode, instead of --ip."),
                tr("address")));
        parser.addOption(QCommandLineOption(
                codeName,
                tr("The instruments' code, four upper-case hexadecimal digits (for example "
                   "1100); the scan is skipped."),
                tr("code")));
        parser.addOption(QCommandLineOption(
                jobsName,
                tr("Upgrade at most this many instruments at once (1 to %1). Default: 1, one "
                   "after the other.")
                        .arg(maxJobs),
                tr("n")));
        parser.addOption(QCommandLineOption(
                timeoutName,
                tr("Time limit of each instrument's upgrade in milliseconds (1 to %1). Default: "
                   "from the settings.")
                        .arg(ConfigKeys::maxUpdateTimeout),
                tr("ms")));
        parser.addOption(QCommandLineOption(
                logDirName,
                tr("Also write each instrument's log to update_log_ADDRESS_DATE.txt in this "
                   "folder, which is created if needed."),
                tr("folder")));
        parser.addOption(QCommandLineOption(
                formatName,
                tr("Format of the summary: table (default), json or csv. With json or csv "
                   "standard output holds the summary only and the log goes to standard error."),
                tr("format")));
        // An upgrade with --code or --manual does not scan, and readUpgrade then turns these
        // options down.
        addScanOptions();
        break;
    case Command::None:
        break;
    }

    // Answered before the arguments are taken apart, so "upgrade --help" works without the
    // required --file.
    if (asksForHelp(commandArguments)) {
        QString text = parser.helpText();
        // The toolkit names the running executable; the help names the command instead.
        const int firstLineEnd = text.indexOf(QLatin1Char('\n'));
        // The replaced part stops short of the line break, so only the toolkit's usage line
        // changes and its description and option list stay.
        text.replace(0, firstLineEnd, tr("Usage: %1 %2 [options]").arg(programName(), name));
        helpText = text + QLatin1Char('\n') + exitStatusHelp();
        return Result::Help;
    }

    QStringList rest = commandArguments;
    // Must come before the parser, which would give --unicast one value and take the end address
    // for a stray argument. The function works on a copy of the arguments, from which it removes
    // words.
    if ((command == Command::Scan || command == Command::Upgrade) && !takeUnicast(rest))
        return Result::UsageError;

    if (!parser.parse(QStringList{programName()} + rest))
        return usageError(parser.errorText());
    // No command takes bare words, so what the parser could not attach to an option is an error.
    // Words after "--" end up here as well.
    if (!parser.positionalArguments().isEmpty())
        return usageError(tr("unexpected argument '%1'").arg(parser.positionalArguments().first()));

    // For a repeated option the parser's value() returns the last one, which would drop the
    // earlier ones silently. Names that the command does not declare do no harm in this list, as
    // their count is zero. --interface is not listed because it may be repeated, and takeUnicast
    // makes this check for its own option.
    for (const QString &single : {formatName,
                                  scanTimeName,
                                  macName,
                                  ipName,
                                  maskName,
                                  gatewayName,
                                  dhcpName,
                                  toName,
                                  bridgeName,
                                  fileName,
                                  manualName,
                                  codeName,
                                  timeoutName,
                                  scanCodeName,
                                  jobsName,
                                  logDirName,
                                  planName,
                                  settleName}) {
        // An upgrade takes one --ip per instrument.
        if (command == Command::Upgrade && single == ipName)
            continue;
        // optionNames() holds a name once for each time it was given.
        if (parser.optionNames().count(single) > 1)
            return usageError(tr("%1 is given more than once").arg(dashed(single)));
    }

    interfaceNames = parser.values(interfaceName);
    // set-network is not in this condition: its --format is valid with a plan only, so
    // readPlanOptions reads it.
    if ((command == Command::Scan || command == Command::Interfaces ||
         command == Command::Upgrade) &&
        !readFormat(parser))
        return Result::UsageError;
    if ((command == Command::Scan || command == Command::Upgrade) && !readScanTime(parser))
        return Result::UsageError;
    // Goes ahead of readPlanOptions because it fills planPath, on which that function and the
    // condition for refuseSetValues depend.
    if (command == Command::SetNetwork && !readSetNetwork(parser))
        return Result::UsageError;
    if (command == Command::SetNetwork && !readPlanOptions(parser))
        return Result::UsageError;
    if (command == Command::Upgrade && !readUpgrade(parser))
        return Result::UsageError;
    // With a plan the fields mac, ip, mask and gateway are not filled from the command line, so
    // there is nothing to check here.
    if (command == Command::SetNetwork && planPath.isEmpty())
        refuseSetValues();
    // By now every option could be read. After a refusal a field may hold the refused value or
    // lack the given one, so the fields are fit for use only when the result is Run.
    if (!m_refusal.isEmpty()) {
        errorText = m_refusal;
        return Result::Refused;
    }
    return Result::Run;
}

// The toolkit's parser gives an option one value; "--unicast START END" takes two.
bool CliOptions::takeUnicast(QStringList &rest)
{
    const QString option = dashed(unicastName);
    // The end is worked out anew on each pass, because removing an option shortens the list.
    for (int i = 0; i < optionsEnd(rest); ++i) {
        const QString &argument = rest.at(i);
        // The form with '=' has room for one address only, so it gets a message that shows the
        // right form.
        if (argument.startsWith(option + QLatin1Char('='))) {
            usageError(tr("%1 takes two addresses: %1 START END").arg(option));
            return false;
        }
        if (argument != option)
            continue;
        if (unicast) {
            usageError(tr("%1 is given more than once").arg(option));
            return false;
        }
        if (i + 2 >= optionsEnd(rest) || rest.at(i + 1).startsWith(QLatin1Char('-')) ||
            rest.at(i + 2).startsWith(QLatin1Char('-'))) {
            usageError(tr("%1 needs a start and an end address").arg(option));
            return false;
        }
        const QString startText = rest.at(i + 1);
        const QString endText = rest.at(i + 2);
        const std::optional<quint32> startValue =
                changeNetworkConfiguration::parseAddressText(startText);
        const std::optional<quint32> endValue =
                changeNetworkConfiguration::parseAddressText(endText);
        if (!startValue || !endValue) {
            // Names the start if it cannot be read, even when the end is bad too.
            usageError(tr("%1: '%2' is not an IPv4 address (four decimal octets)")
                               .arg(option, startValue ? endText : startText));
            return false;
        }
        const QHostAddress start(*startValue);
        const QHostAddress end(*endValue);
        // Widened to 64 bits so that the count below cannot overflow: the full IPv4 span has
        // 4294967296 addresses, which 32 bits would turn into 0.
        const quint64 first = *startValue;
        const quint64 last = *endValue;
        if (!AppConfig::isRangeAddress(start) || !AppConfig::isRangeAddress(end)) {
            const quint32 refused = AppConfig::isRangeAddress(start) ? *endValue : *startValue;
            refuse(tr("%1: %2, not an address to query").arg(option, nonHostReason(refused)));
        } else if (first > last) {
            refuse(tr("%1: the start %2 lies after the end %3").arg(option, startText, endText));
        } else if (last - first + 1 > quint64(Client::maxUnicastRange)) {
            refuse(tr("%1: the range holds more than %2 addresses")
                           .arg(option)
                           .arg(Client::maxUnicastRange));
        } else if (Client::unicastRange(start, end).isEmpty()) {
            refuse(tr("%1: the range holds no address to query").arg(option));
        }
        // Set for a refused range as well: the flag is what makes a second --unicast an error, and
        // the stored refusal keeps parseCommand from returning Run.
        unicast = true;
        unicastStart = start;
        unicastEnd = end;
        // Drops the option and its two addresses. The next word moves to index i, so i steps back
        // to make up for the loop's increment: with the option at 2, the word from 5 lands at 2
        // and is looked at next.
        rest.erase(rest.begin() + i, rest.begin() + i + 3);
        --i;
    }
    return true;
}

// Leaves the field as it was when the option is absent. The comparison is case-sensitive, so
// "JSON" is a usage error.
bool CliOptions::readFormat(const QCommandLineParser &parser)
{
    if (!parser.isSet(formatName))
        return true;
    const QString value = parser.value(formatName);
    if (value == QLatin1String("table")) {
        format = Format::Table;
    } else if (value == QLatin1String("json")) {
        format = Format::Json;
    } else if (value == QLatin1String("csv")) {
        format = Format::Csv;
    } else {
        usageError(tr("--format: '%1' is not one of json, csv, table").arg(value));
        return false;
    }
    return true;
}

// Returns false for text that is no number, which stops the parsing, but true for a number out of
// range, which is refused while the remaining options are still read. readJobs, readUpgradeTimeout
// and the --settle part of readPlanOptions follow the same pattern.
bool CliOptions::readScanTime(const QCommandLineParser &parser)
{
    if (!parser.isSet(scanTimeName))
        return true;
    const QString value = parser.value(scanTimeName);
    bool ok = false;
    const int ms = value.toInt(&ok);
    if (!ok) {
        usageError(tr("--scan-time: '%1' is not a number of milliseconds").arg(value));
        return false;
    }
    // "0" gets here and is refused, while "5s" has already failed in toInt as a usage error.
    if (ms < 1 || ms > ConfigKeys::maxScanTime) {
        refuse(tr("--scan-time: %1 ms lies outside 1 to %2 ms")
                       .arg(ms)
                       .arg(ConfigKeys::maxScanTime));
        return true;
    }
    scanTime = ms;
    return true;
}

// Serves two forms of the command: with --plan the values come from the file and the function
// returns early, otherwise they come from the single options. It only reads; an address that is
// well formed but unfit passes here and is left to refuseSetValues.
bool CliOptions::readSetNetwork(const QCommandLineParser &parser)
{
    if (parser.isSet(planName)) {
        for (const QString &single :
             {macName, ipName, maskName, gatewayName, dhcpName, toName, bridgeName}) {
            if (parser.isSet(single)) {
                usageError(tr("%1 has no use with --plan, which gives the settings of each "
                              "instrument")
                                   .arg(dashed(single)));
                return false;
            }
        }
        planPath = parser.value(planName);
        // An empty planPath means "no plan" to the code that runs after this, so "--plan=" has to
        // be stopped here. Otherwise it would go on as a call for one instrument without any
        // values.
        if (planPath.isEmpty()) {
            usageError(tr("--plan: no file given"));
            return false;
        }
        return true;
    }
    // Turned down rather than ignored: whoever types --dry-run expects that nothing is sent.
    for (const QString &single : {dryRunName, formatName}) {
        if (parser.isSet(single)) {
            usageError(tr("%1 has no use without --plan").arg(dashed(single)));
            return false;
        }
    }
    // Done before any value is read, so a missing option is reported ahead of a malformed one.
    for (const QString &required : {macName, ipName, maskName, gatewayName}) {
        if (!parser.isSet(required)) {
            usageError(tr("%1 is missing").arg(dashed(required)));
            return false;
        }
    }
    // Stricter than the engine's reading, which skips the separators unseen: a typed MAC with a
    // missing or extra digit must not name another instrument.
    static const QRegularExpression macPattern(
            QStringLiteral("^[0-9A-Fa-f]{2}([:-][0-9A-Fa-f]{2}){5}$"));
    mac = parser.value(macName);
    // Each separator may be ':' or '-', even mixed within one address. "0:0A:35:00:00:01" fails
    // because its first pair has a single digit.
    if (!macPattern.match(mac).hasMatch()) {
        usageError(tr("--mac: '%1' is not a MAC address: six two-digit hexadecimal pairs "
                      "separated by ':' or '-', as 00:0A:35:00:00:01")
                           .arg(mac));
        return false;
    }
    // Pairs each option with a pointer to the field it fills; a field is written only when its
    // text could be read.
    for (const auto &[name, value] :
         {std::pair(ipName, &ip), std::pair(maskName, &mask), std::pair(gatewayName, &gateway)}) {
        const QString text = parser.value(name);
        const std::optional<quint32> address = changeNetworkConfiguration::parseAddressText(text);
        if (!address) {
            usageError(tr("%1: '%2' is not an IPv4 address (four decimal octets)")
                               .arg(dashed(name), text));
            return false;
        }
        *value = *address;
    }

    if (parser.isSet(dhcpName)) {
        const QString value = parser.value(dhcpName);
        // Only these two lower-case words count. Without the option dhcp keeps its initial value.
        if (value != QLatin1String("on") && value != QLatin1String("off")) {
            usageError(tr("--dhcp: '%1' is neither on nor off").arg(value));
            return false;
        }
        dhcp = value == QLatin1String("on");
    }
    bridge = parser.isSet(bridgeName);

    // Without --to the optional stays empty and only broadcasts remain. The text is merely read
    // here; refuseSetValues decides whether it can be an instrument's address.
    if (parser.isSet(toName)) {
        const QString value = parser.value(toName);
        const std::optional<quint32> address = changeNetworkConfiguration::parseAddressText(value);
        if (!address) {
            usageError(tr("--to: '%1' is not an IPv4 address (four decimal octets)").arg(value));
            return false;
        }
        to = QHostAddress(*address);
    }
    return true;
}

// Runs for a single instrument as well as for a plan, since --no-verify and --settle apply to
// both.
bool CliOptions::readPlanOptions(const QCommandLineParser &parser)
{
    // Without a plan readSetNetwork has already turned --format down, so there is nothing to read.
    if (!planPath.isEmpty() && !readFormat(parser))
        return false;
    dryRun = parser.isSet(dryRunName);
    verify = !parser.isSet(noVerifyName);
    if (dryRun && !verify) {
        usageError(tr("--no-verify has no use with --dry-run, which sends nothing"));
        return false;
    }
    if (!parser.isSet(settleName))
        return true;
    // Just one of the two conditions can hold, since the combination was rejected above; dryRun
    // therefore decides which option the message names.
    if (!verify || dryRun) {
        usageError(tr("--settle has no use with %1, which scans for no confirmation")
                           .arg(dryRun ? dashed(dryRunName) : dashed(noVerifyName)));
        return false;
    }
    const QString value = parser.value(settleName);
    bool ok = false;
    const int ms = value.toInt(&ok);
    if (!ok) {
        usageError(tr("--settle: '%1' is not a number of milliseconds").arg(value));
        return false;
    }
    // 0 is allowed, unlike for --scan-time: the confirming scan then follows the send without a
    // wait.
    if (ms < 0 || ms > maxSettleMs) {
        refuse(tr("--settle: %1 ms lies outside 0 to %2 ms").arg(ms).arg(maxSettleMs));
        return true;
    }
    settleMs = ms;
    return true;
}

// The rules of the values, once every one of them could be read.
void CliOptions::refuseSetValues()
{
    // checkValues returns one verdict, and each fault leaves the function, so the finer tests
    // below see only values that passed this one. The port is a constant of the program, not
    // something the user typed.
    switch (changeNetworkConfiguration::checkValues(
            mac, NetConfig::instrumentCommandPort, ip, mask, gateway)) {
    case changeNetworkConfiguration::Check::Valid:
        break;
    case changeNetworkConfiguration::Check::InvalidMac:
        refuse(tr("--mac: '%1' is not a MAC address").arg(mac));
        return;
    case changeNetworkConfiguration::Check::InvalidAddress:
        refuse(tr("--ip: the address must not be 0.0.0.0 or 255.255.255.255"));
        return;
    case changeNetworkConfiguration::Check::InvalidPort:
        refuse(tr("the command port must not be 0"));
        return;
    case changeNetworkConfiguration::Check::InvalidMask:
        refuse(tr("--mask: the subnet mask must not be 0.0.0.0 or 255.255.255.255"));
        return;
    case changeNetworkConfiguration::Check::InvalidGateway:
        refuse(tr("--gateway: the gateway must not be 0.0.0.0 or 255.255.255.255"));
        return;
    }

    // Loopback is not requested as an exception here, in contrast to the targets of an upgrade.
    const QString ipReason = nonHostReason(ip);
    if (!ipReason.isEmpty()) {
        refuse(tr("--ip: %1, not an address that an instrument can take").arg(ipReason));
        return;
    }
    if (!isContiguousMask(mask)) {
        refuse(tr("--mask: %1 is not a subnet mask: its one bits must come first, without a gap")
                       .arg(addressText(mask)));
        return;
    }
    const int prefix = prefixLength(mask);
    // Longer prefixes leave no room for a separate network and broadcast address, so the two tests
    // below do not apply to them.
    if (prefix <= maxPrefixWithBroadcast) {
        const quint32 hostPart = ip & ~mask;
        const QString subnet = QStringLiteral("%1/%2").arg(addressText(ip & mask)).arg(prefix);
        if (hostPart == 0) {
            refuse(tr("--ip: %1 is the network address of the new subnet %2")
                           .arg(addressText(ip), subnet));
            return;
        }
        if (hostPart == ~mask) {
            refuse(tr("--ip: %1 is the broadcast address of the new subnet %2")
                           .arg(addressText(ip), subnet));
            return;
        }
    }
    // Reached only when the new settings have passed, so a fault in them is reported ahead of one
    // in --to.
    if (to) {
        // A broadcast or multicast "directed" copy would leave by whatever interface the
        // routing picks, whatever the selection.
        const QString toReason = nonHostReason(to->toIPv4Address());
        if (!toReason.isEmpty())
            refuse(tr("--to: %1, not the address of an instrument").arg(toReason));
    }
}

// An upgrade scans when it needs codes or targets from the network: with --ip but no --code, or
// with --scan-code. The answer holds only after readUpgradeTargets has set manual and readUpgrade
// has stored the code.
bool CliOptions::scansFirst() const
{
    return command == Command::Upgrade && !manual && code.isEmpty();
}

// Settles first what is upgraded, then with which code, and then whether the other options fit
// that choice. The tests compare fields that were filled above them; moved further up, they would
// pass on empty values.
bool CliOptions::readUpgrade(const QCommandLineParser &parser)
{
    if (!parser.isSet(fileName)) {
        usageError(tr("--file is missing"));
        return false;
    }
    firmwarePath = parser.value(fileName);
    if (!readUpgradeTargets(parser))
        return false;

    // "110A" is accepted, "110a" is a usage error. The anchors make the pattern cover the whole
    // text, so a longer number does not pass for its first four digits.
    static const QRegularExpression codePattern(QStringLiteral("^[0-9A-F]{4}$"));
    for (const auto &[name, value] :
         {std::pair(codeName, &code), std::pair(scanCodeName, &scanCode)}) {
        if (!parser.isSet(name))
            continue;
        const QString text = parser.value(name);
        if (!codePattern.match(text).hasMatch()) {
            usageError(tr("%1: '%2' is not four upper-case hexadecimal digits")
                               .arg(dashed(name), text));
            return false;
        }
        *value = text;
    }
    // --manual together with --scan-code needs no test here, as readUpgradeTargets has already
    // rejected that pair.
    if (!code.isEmpty() && manual) {
        usageError(tr("--code has no use with --manual, which upgrades a power supply in "
                      "recovery mode"));
        return false;
    }
    if (!code.isEmpty() && !scanCode.isEmpty()) {
        usageError(tr("--code has no use with --scan-code, which names the code"));
        return false;
    }
    // The update page's rule: a driver is upgraded alone.
    if (isVarnoxDevice(code) && targets.size() > 1) {
        // The rule can be applied here only to --code with its listed addresses; with --scan-code
        // the list of targets is still empty.
        usageError(tr("--code %1 is a Varnox driver's, which is upgraded alone: give one --ip")
                           .arg(code));
        return false;
    }

    // Options of the scan are refused where nothing is scanned, rather than silently dropped.
    if (!scansFirst()) {
        const QString reason =
                manual ? tr("--manual upgrades without a scan") : tr("--code skips the scan");
        // --unicast is tested through its field because takeUnicast removed it from what the
        // parser saw. If several options are out of place, the message names the first one in this
        // order.
        QStringList given;
        if (parser.isSet(interfaceName))
            given << dashed(interfaceName);
        if (unicast)
            given << dashed(unicastName);
        if (parser.isSet(scanTimeName))
            given << dashed(scanTimeName);
        if (!given.isEmpty()) {
            usageError(tr("%1 has no use here: %2").arg(given.first(), reason));
            return false;
        }
    }

    // An empty name, as in "--log-dir=", is a usage error. Whether the folder exists is not looked
    // at here.
    if (parser.isSet(logDirName)) {
        logDir = parser.value(logDirName);
        if (logDir.isEmpty()) {
            usageError(tr("--log-dir: no folder given"));
            return false;
        }
    }
    // A refused number makes readJobs return true, so --timeout is still read after "--jobs 0";
    // after an unreadable --jobs it is not.
    return readJobs(parser) && readUpgradeTimeout(parser);
}

// --ip (any number of them), --scan-code or --manual: exactly one of the three.
bool CliOptions::readUpgradeTargets(const QCommandLineParser &parser)
{
    // Collected in a fixed order, so the message does not depend on the order on the command line:
    // with all three given it names --ip and --scan-code.
    QStringList given;
    for (const QString &name : {ipName, scanCodeName, manualName}) {
        if (parser.isSet(name))
            given << dashed(name);
    }
    if (given.size() > 1) {
        usageError(tr("%1 and %2 exclude each other").arg(given.at(0), given.at(1)));
        return false;
    }
    if (given.isEmpty()) {
        usageError(tr("--ip, --scan-code or --manual is missing"));
        return false;
    }
    // With --scan-code the option looked up is --ip, which then has no values, so the loop does
    // not run and targets stays empty. With --manual there is one value, since parseCommand has
    // rejected a repetition.
    manual = parser.isSet(manualName);
    const QString addressOption = manual ? manualName : ipName;
    // Holds the parsed numbers, so duplicates are found by address and not by spelling.
    QList<quint32> seen;
    for (const QString &targetText : parser.values(addressOption)) {
        const std::optional<quint32> address =
                changeNetworkConfiguration::parseAddressText(targetText);
        if (!address) {
            usageError(tr("%1: '%2' is not an IPv4 address (four decimal octets)")
                               .arg(dashed(addressOption), targetText));
            return false;
        }
        // Two workers on one instrument would interleave two uploads.
        if (seen.contains(*address)) {
            usageError(tr("%1: %2 is named more than once")
                               .arg(dashed(addressOption), addressText(*address)));
            return false;
        }
        seen << *address;
        // Loopback is allowed: an instrument's stand-in on this host.
        const QString reason = nonHostReason(*address, true);
        // The loop goes on after a refusal, so an unreadable address later in the list still ends
        // in a usage error. The refused address joins targets too, which has no effect because the
        // result is then not Run.
        if (!reason.isEmpty()) {
            refuse(tr("%1: %2, not the address of an instrument")
                           .arg(dashed(addressOption), reason));
        }
        targets << QHostAddress(*address);
    }
    // The first address in the order given; with --scan-code target is left untouched.
    if (!targets.isEmpty())
        target = targets.first();
    return true;
}

// Depends on readUpgradeTargets having set manual. Without the option jobs keeps its initial
// value.
bool CliOptions::readJobs(const QCommandLineParser &parser)
{
    if (!parser.isSet(jobsName))
        return true;
    if (manual) {
        usageError(tr("--jobs has no use with --manual, which upgrades one power supply"));
        return false;
    }
    const QString value = parser.value(jobsName);
    bool ok = false;
    const int count = value.toInt(&ok);
    if (!ok) {
        usageError(tr("--jobs: '%1' is not a number").arg(value));
        return false;
    }
    // The number of targets plays no part in this limit: more jobs than addresses is accepted, and
    // with --scan-code the number is not known yet.
    if (count < 1 || count > maxJobs) {
        refuse(tr("--jobs: %1 lies outside 1 to %2").arg(count).arg(maxJobs));
        return true;
    }
    jobs = count;
    return true;
}

// Without the option updateTimeout is left alone, and the limit comes from the settings, as the
// help says.
bool CliOptions::readUpgradeTimeout(const QCommandLineParser &parser)
{
    if (!parser.isSet(timeoutName))
        return true;
    const QString value = parser.value(timeoutName);
    bool ok = false;
    const int ms = value.toInt(&ok);
    if (!ok) {
        usageError(tr("--timeout: '%1' is not a number of milliseconds").arg(value));
        return false;
    }
    // Zero is refused, so there is no value that switches the time limit off.
    if (ms < 1 || ms > ConfigKeys::maxUpdateTimeout) {
        refuse(tr("--timeout: %1 ms lies outside 1 to %2 ms")
                       .arg(ms)
                       .arg(ConfigKeys::maxUpdateTimeout));
        return true;
    }
    updateTimeout = ms;
    return true;
}
