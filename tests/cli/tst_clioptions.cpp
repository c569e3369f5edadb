/*
 * Feeds argument lists to CliOptions::parse and checks the result, the chosen command, the values
 * it stored and the texts it produced. The table-driven tests take their rows from the _data slot
 * of the same name, while the others spell out one command line per CliOptions object. Two
 * distinctions run through the tables: a value that cannot be read is a UsageError and a readable
 * but unacceptable one is Refused, and when a line holds both kinds the UsageError is reported.
 * The last tests tie the help texts to the shared exit status rule. Nothing is sent or opened
 * here; only parsing is tested.
 */
#include "cli/clioptions.h"

#include <QtTest>

// The three enums travel through test tables as QVariant values, and QTest::addColumn and QFETCH
// need their types registered as metatypes for that.
Q_DECLARE_METATYPE(CliOptions::Result)
Q_DECLARE_METATYPE(CliOptions::Command)
Q_DECLARE_METATYPE(CliOptions::Format)

// The command line of lumetra-cli: which command, which values, and a one-line reason for
// everything that is not a valid command line.
class tst_CliOptions : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs slots by name: parse_data fills the table and parse then runs once per row.
    // Renaming one without the other breaks the pair.
    void parse_data();
    void parse();
    void scanValues();
    void scanDefaults();
    void setNetworkValues();
    void setNetworkDefaults();
    void setNetworkValueRules_data();
    void setNetworkValueRules();
    void upgradeValues_data();
    void upgradeValues();
    void upgradeManyValues_data();
    void upgradeManyValues();
    void commandHelpNamesTheCommand_data();
    void commandHelpNamesTheCommand();
    void exitStatusRule();
};

// Each row gives the arguments after the program name, which parse() puts in front. The reason is
// a fragment that errorText must contain, so the rest of the wording may change. It stays empty
// for Help and Run rows, where no error text is expected.
void tst_CliOptions::parse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<CliOptions::Result>("result");
    QTest::addColumn<CliOptions::Command>("command");
    QTest::addColumn<QString>("reason");

    using R = CliOptions::Result;
    using C = CliOptions::Command;
    // A complete set-network line with the four required options and nothing else. Later rows
    // append to it or take options out, so it must stay valid by itself or those rows would fail
    // for another reason than the one they name.
    const QStringList setNetwork = {"set-network", "--mac", "00:0A:35:00:00:01", "--ip",
                                    "192.168.0.20", "--mask", "255.255.255.0", "--gateway",
                                    "192.168.0.1"};

    // As long as no known command has been read, the command stays None, for errors as well as for
    // the general help.
    QTest::newRow("no arguments") << QStringList() << R::UsageError << C::None << "no command";
    QTest::newRow("--help") << QStringList{"--help"} << R::Help << C::None << "";
    QTest::newRow("-h") << QStringList{"-h"} << R::Help << C::None << "";
    QTest::newRow("help") << QStringList{"help"} << R::Help << C::None << "";
    // "help scan" gives the same outcome as "scan --help": Help with the command set to Scan,
    // which selects that command's own help.
    QTest::newRow("help scan") << QStringList{"help", "scan"} << R::Help << C::Scan << "";
    QTest::newRow("help for an unknown command") << QStringList{"help", "frob"}
                                                 << R::UsageError << C::None << "'frob'";
    QTest::newRow("unknown command") << QStringList{"frob"} << R::UsageError << C::None
                                     << "unknown command 'frob'";
    // The command must come first. An option in front of it is reported by name, and the later
    // "scan" is not picked up as the command.
    QTest::newRow("option before the command")
            << QStringList{"--format", "json", "scan"} << R::UsageError << C::None
            << "'--format'";

    QTest::newRow("scan") << QStringList{"scan"} << R::Run << C::Scan << "";
    QTest::newRow("scan --help") << QStringList{"scan", "--help"} << R::Help << C::Scan << "";
    // A help request wins over a bad option on the same line, even when the bad option comes
    // first. Without -h, the next row, the same option is an error.
    QTest::newRow("scan -h with a bad option") << QStringList{"scan", "--bogus", "-h"} << R::Help
                                               << C::Scan << "";
    QTest::newRow("scan, unknown option") << QStringList{"scan", "--bogus"} << R::UsageError
                                          << C::Scan << "bogus";
    // Commands take no positional arguments, so an interface name without --interface in front is
    // reported instead of being taken as a filter.
    QTest::newRow("scan, stray argument") << QStringList{"scan", "lab0"} << R::UsageError
                                          << C::Scan << "'lab0'";
    QTest::newRow("scan, --interface without a name") << QStringList{"scan", "--interface"}
                                                      << R::UsageError << C::Scan << "interface";
    QTest::newRow("scan, format xml") << QStringList{"scan", "--format", "xml"}
                                      << R::UsageError << C::Scan << "'xml'";
    // A repeated --format is an error even though each value is valid alone; neither the first nor
    // the last one silently wins. --interface, in contrast, may be repeated, as scanValues()
    // shows.
    QTest::newRow("scan, format twice")
            << QStringList{"scan", "--format", "json", "--format", "csv"} << R::UsageError
            << C::Scan << "--format is given more than once";
    // 0 is a readable number outside the accepted range, so it is Refused, while "2s" below is no
    // number and gives a UsageError.
    QTest::newRow("scan, scan time 0") << QStringList{"scan", "--scan-time", "0"}
                                       << R::Refused << C::Scan << "--scan-time: 0 ms";
    QTest::newRow("scan, scan time 99001") << QStringList{"scan", "--scan-time", "99001"}
                                           << R::Refused << C::Scan << "99001";
    QTest::newRow("scan, scan time not a number") << QStringList{"scan", "--scan-time", "2s"}
                                                  << R::UsageError << C::Scan << "'2s'";
    // The upper bound itself is accepted: 99000 runs and 99001 is refused.
    QTest::newRow("scan, scan time 99000") << QStringList{"scan", "--scan-time", "99000"}
                                           << R::Run << C::Scan << "";
    // --unicast consumes two separate arguments, a start and an end.
    QTest::newRow("scan, unicast with one address")
            << QStringList{"scan", "--unicast", "10.0.0.1"} << R::UsageError << C::Scan
            << "needs a start and an end";
    // The option that follows is not swallowed as the end address: "--format" does not count as
    // the second value, so the range is incomplete.
    QTest::newRow("scan, unicast followed by an option")
            << QStringList{"scan", "--unicast", "10.0.0.1", "--format", "json"}
            << R::UsageError << C::Scan << "needs a start and an end";
    // The "=" form can carry one value only, so it cannot express a range and gets its own
    // message.
    QTest::newRow("scan, unicast with =") << QStringList{"scan", "--unicast=10.0.0.1"}
                                          << R::UsageError << C::Scan << "takes two addresses";
    // Both addresses are readable; only their order is wrong, which makes this Refused and not a
    // UsageError.
    QTest::newRow("scan, unicast start after end")
            << QStringList{"scan", "--unicast", "10.0.0.9", "10.0.0.1"} << R::Refused
            << C::Scan << "lies after the end";
    // A shorthand with three parts is rejected instead of being expanded to a full address, so the
    // range cannot start somewhere the user did not write.
    QTest::newRow("scan, unicast shorthand address")
            << QStringList{"scan", "--unicast", "192.168.1", "192.168.1.9"} << R::UsageError
            << C::Scan << "'192.168.1'";
    QTest::newRow("scan, unicast loopback")
            << QStringList{"scan", "--unicast", "127.0.0.1", "127.0.0.9"} << R::Refused
            << C::Scan << "127.0.0.1 is a loopback address";
    QTest::newRow("scan, unicast to the limited broadcast")
            << QStringList{"scan", "--unicast", "255.255.255.250", "255.255.255.255"}
            << R::Refused << C::Scan << "255.255.255.255 is the limited broadcast";
    QTest::newRow("scan, unicast range too large")
            << QStringList{"scan", "--unicast", "10.0.0.0", "10.1.0.0"} << R::Refused
            << C::Scan << "more than 65536";
    // Start and end may be equal, but here the single address ends in .0 and leaves nothing to
    // query, so the range is refused as empty.
    QTest::newRow("scan, unicast range of a .0 only")
            << QStringList{"scan", "--unicast", "10.1.1.0", "10.1.1.0"} << R::Refused
            << C::Scan << "no address to query";
    // Two faults on one line. The reversed range alone would be Refused, but the unreadable format
    // decides the result although it comes later. Refusals therefore must not be returned before
    // the whole line has been checked for usage errors.
    QTest::newRow("scan, a usage error comes before a refused value")
            << QStringList{"scan", "--unicast", "10.0.0.9", "10.0.0.1", "--format", "xml"}
            << R::UsageError << C::Scan << "'xml'";
    QTest::newRow("scan, unicast twice")
            << QStringList{"scan", "--unicast", "10.0.0.1", "10.0.0.2", "--unicast",
                           "10.0.0.3", "10.0.0.4"}
            << R::UsageError << C::Scan << "more than once";
    // After "--" everything is positional, so "--unicast" is reported as a stray argument and not
    // parsed as an option.
    QTest::newRow("scan, unicast after --")
            << QStringList{"scan", "--", "--unicast", "10.0.0.1", "10.0.0.2"} << R::UsageError
            << C::Scan << "unexpected argument '--unicast'";
    QTest::newRow("scan, largest unicast range")
            << QStringList{"scan", "--unicast", "10.7.0.0", "10.7.255.255"} << R::Run
            << C::Scan << "";

    QTest::newRow("interfaces") << QStringList{"interfaces"} << R::Run << C::Interfaces << "";
    // Options belong to commands: --scan-time is valid for scan but unknown to interfaces,
    // whatever its value.
    QTest::newRow("interfaces, scan option") << QStringList{"interfaces", "--scan-time", "5"}
                                             << R::UsageError << C::Interfaces << "scan-time";
    QTest::newRow("interfaces, unicast")
            << QStringList{"interfaces", "--unicast", "10.0.0.1", "10.0.0.2"} << R::UsageError
            << C::Interfaces << "unicast";

    QTest::newRow("set-network") << setNetwork << R::Run << C::SetNetwork << "";
    QTest::newRow("set-network, bridge") << setNetwork + QStringList{"--bridge"} << R::Run
                                         << C::SetNetwork << "";
    // One row per required option, each with only that option missing, so the message must name
    // the right one.
    for (const char *required : {"--mac", "--ip", "--mask", "--gateway"}) {
        QStringList arguments = setNetwork;
        const int at = arguments.indexOf(required);
        // The first removal takes the option, which moves its value to the same index, so the
        // second removal takes the value. For --mask, at is 5 and the value moves from 6 to 5.
        arguments.removeAt(at);
        arguments.removeAt(at);
        QTest::addRow("set-network without %s", required)
                << arguments << R::UsageError << C::SetNetwork
                << QString(required) + " is missing";
    }
    // --dhcp takes on or off; another word cannot be read and is a UsageError, not a refusal.
    QTest::newRow("set-network, dhcp maybe") << setNetwork + QStringList{"--dhcp", "maybe"}
                                             << R::UsageError << C::SetNetwork << "'maybe'";
    // The base line already holds --ip, so the appended one is the second. For set-network a
    // second address is an error, while upgrade accepts several.
    QTest::newRow("set-network, ip twice") << setNetwork + QStringList{"--ip", "192.168.0.21"}
                                           << R::UsageError << C::SetNetwork
                                           << "--ip is given more than once";
    QTest::newRow("set-network, to not an address")
            << setNetwork + QStringList{"--to", "instrument"} << R::UsageError
            << C::SetNetwork << "'instrument'";
    // --bridge is a switch, so a value attached with "=" is an error and is not ignored.
    QTest::newRow("set-network, bridge with a value")
            << setNetwork + QStringList{"--bridge=yes"} << R::UsageError << C::SetNetwork
            << "bridge";
    // --format is turned down for a single instrument; setNetworkDefaults() shows it accepted
    // together with --plan.
    QTest::newRow("set-network, format") << setNetwork + QStringList{"--format", "json"}
                                         << R::UsageError << C::SetNetwork << "format";

    // Two valid base lines for the rows below: the first names the instrument with --ip and leaves
    // the code to a scan, the second uses --manual and runs without a scan. Which options may be
    // added depends on that difference.
    const QStringList upgrade = {"upgrade", "--file", "ps.updt", "--ip", "192.168.0.10"};
    const QStringList manual = {"upgrade", "--file", "ps.updt", "--manual", "192.168.0.10"};
    QTest::newRow("upgrade by address") << upgrade << R::Run << C::Upgrade << "";
    QTest::newRow("upgrade by address and code") << upgrade + QStringList{"--code", "1F80"}
                                                 << R::Run << C::Upgrade << "";
    QTest::newRow("upgrade at the manual address") << manual << R::Run << C::Upgrade << "";
    // With --ip and no --code the scan comes first, so the scan options have a use and are
    // accepted. The rows with --code or --manual further down reject the same options.
    QTest::newRow("upgrade, scan options with a scan")
            << upgrade + QStringList{"--interface", "lab0", "--unicast", "10.0.0.1", "10.0.0.9",
                                     "--scan-time", "300"}
            << R::Run << C::Upgrade << "";
    // The upper bound of --timeout itself is accepted; 999001 is refused further down.
    QTest::newRow("upgrade, longest timeout") << upgrade + QStringList{"--timeout", "999000"}
                                              << R::Run << C::Upgrade << "";
    QTest::newRow("upgrade --help") << QStringList{"upgrade", "--help"} << R::Help << C::Upgrade
                                    << "";
    // --file is required even when the target is complete.
    QTest::newRow("upgrade without --file")
            << QStringList{"upgrade", "--ip", "192.168.0.10"} << R::UsageError << C::Upgrade
            << "--file is missing";
    // Exactly one way of choosing the target is allowed: --ip, --scan-code or --manual. This row
    // has two, the next has none, and the other pairs follow below.
    QTest::newRow("upgrade with both --ip and --manual")
            << upgrade + QStringList{"--manual", "192.168.0.11"} << R::UsageError << C::Upgrade
            << "--ip and --manual exclude each other";
    QTest::newRow("upgrade with neither --ip nor --manual")
            << QStringList{"upgrade", "--file", "ps.updt"} << R::UsageError << C::Upgrade
            << "--ip, --scan-code or --manual is missing";
    // A code is exactly four hexadecimal digits with letters in upper case: "1F80" passes above,
    // while "1f80" is not converted but rejected. The rows after this one vary the length and the
    // digits.
    QTest::newRow("upgrade, code in lower case") << upgrade + QStringList{"--code", "1f80"}
                                                 << R::UsageError << C::Upgrade
                                                 << "--code: '1f80'";
    QTest::newRow("upgrade, code of three digits") << upgrade + QStringList{"--code", "110"}
                                                   << R::UsageError << C::Upgrade << "'110'";
    QTest::newRow("upgrade, code of five digits") << upgrade + QStringList{"--code", "11000"}
                                                  << R::UsageError << C::Upgrade << "'11000'";
    QTest::newRow("upgrade, code not hexadecimal") << upgrade + QStringList{"--code", "11G0"}
                                                   << R::UsageError << C::Upgrade << "'11G0'";
    // An empty code is not the same as no code: leaving --code out is valid and lets the scan find
    // it, but giving it without content is an error.
    QTest::newRow("upgrade, empty code") << upgrade + QStringList{"--code", ""}
                                         << R::UsageError << C::Upgrade << "--code: ''";
    // This conflict depends on the combination and not on the value: 1F80 is a valid code with
    // --ip.
    QTest::newRow("upgrade, code with --manual") << manual + QStringList{"--code", "1F80"}
                                                 << R::UsageError << C::Upgrade
                                                 << "--code has no use with --manual";
    // Addresses must be four decimal parts. This row and the next three cover forms that other
    // address parsers or a resolver may accept: a shortened address, a host name, a hexadecimal
    // part and IPv6.
    QTest::newRow("upgrade, address shorthand")
            << QStringList{"upgrade", "--file", "ps.updt", "--ip", "192.168.1"}
            << R::UsageError << C::Upgrade << "--ip: '192.168.1' is not an IPv4 address";
    QTest::newRow("upgrade, address a host name")
            << QStringList{"upgrade", "--file", "ps.updt", "--ip", "instrument.lab"}
            << R::UsageError << C::Upgrade << "'instrument.lab'";
    QTest::newRow("upgrade, address hexadecimal")
            << QStringList{"upgrade", "--file", "ps.updt", "--ip", "0x7f.0.0.1"}
            << R::UsageError << C::Upgrade << "'0x7f.0.0.1'";
    QTest::newRow("upgrade, address IPv6")
            << QStringList{"upgrade", "--file", "ps.updt", "--ip", "::1"} << R::UsageError
            << C::Upgrade << "'::1'";
    QTest::newRow("upgrade, address 0.0.0.0, the host itself")
            << QStringList{"upgrade", "--file", "ps.updt", "--ip", "0.0.0.0"} << R::Refused
            << C::Upgrade << "--ip: 0.0.0.0 lies in 0.0.0.0/8";
    // The address rules hold for --manual as for --ip, and the message starts with the option that
    // was actually used.
    QTest::newRow("upgrade, manual address the limited broadcast")
            << QStringList{"upgrade", "--file", "ps.updt", "--manual", "255.255.255.255"}
            << R::Refused << C::Upgrade << "--manual: 255.255.255.255";
    QTest::newRow("upgrade, manual address multicast")
            << QStringList{"upgrade", "--file", "ps.updt", "--manual", "224.0.0.1"}
            << R::Refused << C::Upgrade << "--manual: 224.0.0.1 is a multicast address";
    // upgrade accepts a loopback address, unlike scan --unicast above and set-network --to, which
    // refuse it. A shared address check has to keep this difference.
    QTest::newRow("upgrade, a loopback stand-in") << QStringList{"upgrade", "--file", "ps.updt",
                                                                 "--ip", "127.0.0.5"}
                                                  << R::Run << C::Upgrade << "";
    QTest::newRow("upgrade, refused address with a code conflict: the usage error")
            << QStringList{"upgrade", "--file", "ps.updt", "--manual", "0.0.0.0", "--code",
                           "1100"}
            << R::UsageError << C::Upgrade << "--code has no use with --manual";
    // Same split as for --scan-time: 0 and 999001 are readable but out of range, "2m" is not a
    // number.
    QTest::newRow("upgrade, timeout 0") << upgrade + QStringList{"--timeout", "0"}
                                        << R::Refused << C::Upgrade << "--timeout: 0 ms";
    QTest::newRow("upgrade, timeout 999001") << upgrade + QStringList{"--timeout", "999001"}
                                             << R::Refused << C::Upgrade << "999001";
    QTest::newRow("upgrade, timeout not a number") << upgrade + QStringList{"--timeout", "2m"}
                                                   << R::UsageError << C::Upgrade << "'2m'";
    // Only the target address may be repeated on an upgrade line; a second --file is rejected, so
    // one run has one firmware file.
    QTest::newRow("upgrade, --file twice") << upgrade + QStringList{"--file", "other.updt"}
                                           << R::UsageError << C::Upgrade
                                           << "--file is given more than once";
    // A given code makes the scan unnecessary, so an option that only shapes the scan is reported
    // instead of being silently ignored. The text after the colon names the option that rules the
    // scan out.
    QTest::newRow("upgrade, --interface with --code")
            << upgrade + QStringList{"--code", "1100", "--interface", "lab0"} << R::UsageError
            << C::Upgrade << "--interface has no use here: --code skips the scan";
    QTest::newRow("upgrade, --scan-time with --code")
            << upgrade + QStringList{"--code", "1100", "--scan-time", "300"} << R::UsageError
            << C::Upgrade << "--scan-time has no use here";
    // The same rule with the other cause: here it is --manual that leaves out the scan, and the
    // message says so.
    QTest::newRow("upgrade, --unicast with --manual")
            << manual + QStringList{"--unicast", "10.0.0.1", "10.0.0.9"} << R::UsageError
            << C::Upgrade << "--unicast has no use here: --manual upgrades without a scan";
    QTest::newRow("upgrade, format xml") << upgrade + QStringList{"--format", "xml"}
                                         << R::UsageError << C::Upgrade << "--format: 'xml'";
    // --ip may be repeated to upgrade several instruments, and --jobs, --log-dir and --format can
    // be combined with that.
    QTest::newRow("upgrade, several addresses, jobs, log folder and a format")
            << upgrade + QStringList{"--ip", "192.168.0.11", "--jobs", "2", "--log-dir", "logs",
                                     "--format", "csv"}
            << R::Run << C::Upgrade << "";
    // The duplicate is the address from the base line, with another one in between, so the check
    // must compare against every earlier address and not just the previous one.
    QTest::newRow("upgrade, an address named twice")
            << upgrade + QStringList{"--ip", "192.168.0.11", "--ip", "192.168.0.10"}
            << R::UsageError << C::Upgrade << "--ip: 192.168.0.10 is named more than once";
    QTest::newRow("upgrade, an address named twice in two spellings")
            << upgrade + QStringList{"--ip", "192.168.000.010"} << R::UsageError << C::Upgrade
            << "--ip: 192.168.0.10 is named more than once";
    // Every --ip value is checked: the first address is fine here and the second alone makes the
    // line refused.
    QTest::newRow("upgrade, a second address refused")
            << upgrade + QStringList{"--ip", "224.0.0.1"} << R::Refused << C::Upgrade
            << "--ip: 224.0.0.1 is a multicast address";
    QTest::newRow("upgrade, a second address malformed, after a refused one: the usage error")
            << upgrade + QStringList{"--ip", "224.0.0.1", "--ip", "192.168.0"} << R::UsageError
            << C::Upgrade << "--ip: '192.168.0'";
    // Codes 4100 and 4200 belong to drivers that are upgraded alone, so either of them with two
    // addresses is a usage error. Neither the code nor the addresses are wrong by themselves.
    QTest::newRow("upgrade, driver code with two addresses")
            << upgrade + QStringList{"--ip", "192.168.0.11", "--code", "4100"} << R::UsageError
            << C::Upgrade << "--code 4100 is a Varnox driver's, which is upgraded alone";
    QTest::newRow("upgrade, driver behind its bridge with two addresses")
            << upgrade + QStringList{"--ip", "192.168.0.11", "--code", "4200"} << R::UsageError
            << C::Upgrade << "--code 4200 is a Varnox driver's";
    // The counterpart: the same code with the single address of the base line runs.
    QTest::newRow("upgrade, driver code with one address")
            << upgrade + QStringList{"--code", "4100"} << R::Run << C::Upgrade << "";
    // --scan-code picks the instruments from a scan, so the scan options are valid here, and so is
    // --jobs, although no address is named.
    QTest::newRow("upgrade by scan code, with scan options")
            << QStringList{"upgrade", "--file", "ps.updt", "--scan-code", "1100", "--interface",
                           "lab0", "--scan-time", "300", "--jobs", "3"}
            << R::Run << C::Upgrade << "";
    // The remaining pairs of target options. The base lines already hold --ip or --manual, so
    // adding --scan-code creates the conflict.
    QTest::newRow("upgrade, --scan-code with --ip")
            << upgrade + QStringList{"--scan-code", "1100"} << R::UsageError << C::Upgrade
            << "--ip and --scan-code exclude each other";
    QTest::newRow("upgrade, --scan-code with --manual")
            << manual + QStringList{"--scan-code", "1100"} << R::UsageError << C::Upgrade
            << "--scan-code and --manual exclude each other";
    // --scan-code follows the same upper-case rule as --code but is named in its own message.
    QTest::newRow("upgrade, --scan-code in lower case")
            << QStringList{"upgrade", "--file", "ps.updt", "--scan-code", "1f80"}
            << R::UsageError << C::Upgrade << "--scan-code: '1f80'";
    // Even equal codes are not accepted together: --scan-code already states the code, so --code
    // adds nothing.
    QTest::newRow("upgrade, --scan-code with --code")
            << QStringList{"upgrade", "--file", "ps.updt", "--scan-code", "1100", "--code",
                           "1100"}
            << R::UsageError << C::Upgrade << "--code has no use with --scan-code";
    QTest::newRow("upgrade, --scan-code twice")
            << QStringList{"upgrade", "--file", "ps.updt", "--scan-code", "1100", "--scan-code",
                           "1200"}
            << R::UsageError << C::Upgrade << "--scan-code is given more than once";
    // --jobs accepts 1 to 50 inclusive. 0 and 51 are the nearest values outside and are refused,
    // and 50 runs.
    QTest::newRow("upgrade, jobs 0") << upgrade + QStringList{"--jobs", "0"} << R::Refused
                                     << C::Upgrade << "--jobs: 0 lies outside 1 to 50";
    QTest::newRow("upgrade, jobs 51") << upgrade + QStringList{"--jobs", "51"} << R::Refused
                                      << C::Upgrade << "--jobs: 51";
    QTest::newRow("upgrade, jobs 50") << upgrade + QStringList{"--jobs", "50"} << R::Run
                                      << C::Upgrade << "";
    QTest::newRow("upgrade, jobs not a number") << upgrade + QStringList{"--jobs", "all"}
                                                << R::UsageError << C::Upgrade << "'all'";
    QTest::newRow("upgrade, jobs twice") << upgrade + QStringList{"--jobs", "2", "--jobs", "3"}
                                         << R::UsageError << C::Upgrade
                                         << "--jobs is given more than once";
    // --manual names a single target, so a number of parallel jobs is rejected rather than
    // ignored.
    QTest::newRow("upgrade, jobs with --manual") << manual + QStringList{"--jobs", "2"}
                                                 << R::UsageError << C::Upgrade
                                                 << "--jobs has no use with --manual";
    // "--log-dir=" passes an empty value, which counts as given but unusable. Leaving the option
    // out is valid and means no log files.
    QTest::newRow("upgrade, empty log folder") << upgrade + QStringList{"--log-dir="}
                                               << R::UsageError << C::Upgrade
                                               << "--log-dir: no folder given";
    QTest::newRow("upgrade, stray argument") << upgrade + QStringList{"now"} << R::UsageError
                                             << C::Upgrade << "'now'";
}

// Checks more than the returned result: errorText and helpText are never both filled, and the
// result tells which one is set. A caller can rely on that to choose what to print.
void tst_CliOptions::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(CliOptions::Result, result);
    QFETCH(CliOptions::Command, command);
    QFETCH(QString, reason);

    CliOptions options;
    // The table leaves out the program name, which parse() expects as the first element, as in
    // QCoreApplication::arguments().
    QCOMPARE(options.parse(QStringList{"lumetra-cli"} + arguments), result);
    QCOMPARE(options.command, command);
    // The switch lists the four results without a default, so a compiler that warns about
    // unhandled enum values can point here when one is added.
    switch (result) {
    case CliOptions::Result::UsageError:
    case CliOptions::Result::Refused:
        QVERIFY2(options.errorText.contains(reason), qPrintable(options.errorText));
        // The reason must fit on one line, whatever the row's arguments were.
        QVERIFY(!options.errorText.contains('\n'));
        QVERIFY(options.helpText.isEmpty());
        break;
    case CliOptions::Result::Help:
        QVERIFY(options.helpText.startsWith("Usage: lumetra-cli "));
        QVERIFY(options.errorText.isEmpty());
        break;
    case CliOptions::Result::Run:
        QVERIFY(options.errorText.isEmpty());
        QVERIFY(options.helpText.isEmpty());
        break;
    }
}

void tst_CliOptions::scanValues()
{
    CliOptions options;
    // Mixes the two spellings, "--option value" and "--option=value", on one line. The value "lab
    // 1" contains a space and arrives as one list element, so it must not be split.
    QCOMPARE(options.parse({"lumetra-cli", "scan", "--interface", "lab0", "--format", "csv",
                            "--unicast", "10.20.0.25", "10.20.0.35", "--interface=lab 1",
                            "--scan-time=750"}),
             CliOptions::Result::Run);
    // Repeated --interface options add up in the order given.
    QCOMPARE(options.interfaceNames, QStringList({"lab0", "lab 1"}));
    QCOMPARE(options.format, CliOptions::Format::Csv);
    // The flag and the two addresses belong together: the flag tells whether a range was given,
    // and the addresses hold its ends.
    QVERIFY(options.unicast);
    QCOMPARE(options.unicastStart, QHostAddress("10.20.0.25"));
    QCOMPARE(options.unicastEnd, QHostAddress("10.20.0.35"));
    QCOMPARE(options.scanTime, std::optional<int>(750));
}

void tst_CliOptions::scanDefaults()
{
    CliOptions options;
    QCOMPARE(options.parse({"lumetra-cli", "scan"}), CliOptions::Result::Run);
    QVERIFY(options.interfaceNames.isEmpty());
    QCOMPARE(options.format, CliOptions::Format::Table);
    QVERIFY(!options.unicast);
    // A missing --scan-time stays an empty optional instead of becoming a number, so the caller
    // can tell "not given" from any given time.
    QVERIFY(!options.scanTime.has_value());

    // A second object is used, so nothing parsed for scan can carry over into the interfaces line.
    CliOptions json;
    QCOMPARE(json.parse({"lumetra-cli", "interfaces", "--format", "json"}),
             CliOptions::Result::Run);
    QCOMPARE(json.format, CliOptions::Format::Json);
}

void tst_CliOptions::setNetworkValues()
{
    CliOptions options;
    // The MAC is given with '-' and lower-case digits, the other accepted form besides ':' and
    // upper case.
    QCOMPARE(options.parse({"lumetra-cli", "set-network", "--mac", "00-0a-35-00-00-01", "--ip",
                            "10.0.0.5", "--mask", "255.0.0.0", "--gateway", "10.0.0.1",
                            "--dhcp", "on", "--to", "192.168.0.20", "--interface", "lab1"}),
             CliOptions::Result::Run);
    // The MAC is kept exactly as typed; parse() checks its form but normalises neither the
    // separators nor the case.
    QCOMPARE(options.mac, QStringLiteral("00-0a-35-00-00-01"));
    // Wrapping the values in QHostAddress compares them as addresses, so this does not depend on
    // how they are written.
    QCOMPARE(QHostAddress(options.ip), QHostAddress("10.0.0.5"));
    QCOMPARE(QHostAddress(options.mask), QHostAddress("255.0.0.0"));
    QCOMPARE(QHostAddress(options.gateway), QHostAddress("10.0.0.1"));
    QVERIFY(options.dhcp);
    QVERIFY(!options.bridge);
    QCOMPARE(options.to, std::optional<QHostAddress>(QHostAddress("192.168.0.20")));
    QCOMPARE(options.interfaceNames, QStringList{"lab1"});
}

void tst_CliOptions::setNetworkDefaults()
{
    CliOptions options;
    // --dhcp off is written out here, so the false checked below shows that "off" is read as a
    // value.
    QCOMPARE(options.parse({"lumetra-cli", "set-network", "--mac", "00:0A:35:00:00:01", "--ip",
                            "10.0.0.5", "--mask", "255.0.0.0", "--gateway", "10.0.0.1",
                            "--dhcp", "off"}),
             CliOptions::Result::Run);
    QVERIFY(!options.dhcp);
    // Without --to the optional is empty, which stays distinct from any address that could be
    // given.
    QVERIFY(!options.to.has_value());
    QVERIFY(options.interfaceNames.isEmpty());

    CliOptions bridge;
    QCOMPARE(bridge.parse({"lumetra-cli", "set-network", "--mac", "00:20:4A:00:00:50", "--ip",
                           "10.0.0.5", "--mask", "255.0.0.0", "--gateway", "10.0.0.1",
                           "--bridge"}),
             CliOptions::Result::Run);
    // --bridge is set by its presence alone. The same object also serves for the defaults of the
    // confirming scan, as the line gives neither --settle nor --no-verify.
    QVERIFY(bridge.bridge);
    // One instrument: confirmed by a scan after three seconds, unless told otherwise.
    QVERIFY(options.verify);
    QCOMPARE(options.settleMs, 3000);
    QVERIFY(options.planPath.isEmpty());

    CliOptions plan;
    // With --plan the four required options are not needed, as the values for the instruments come
    // from the plan. --format is accepted here, and --settle 0 is a valid time, unlike 0 for
    // --scan-time or --timeout.
    QCOMPARE(plan.parse({"lumetra-cli", "set-network", "--plan", "site.csv", "--settle", "0",
                         "--format", "csv", "--interface", "eth1"}),
             CliOptions::Result::Run);
    QCOMPARE(plan.planPath, QStringLiteral("site.csv"));
    QCOMPARE(plan.settleMs, 0);
    QCOMPARE(plan.format, CliOptions::Format::Csv);
    // Neither switch was given: confirming stays on and the dry run stays off by default.
    QVERIFY(plan.verify && !plan.dryRun);
    QCOMPARE(plan.interfaceNames, QStringList{"eth1"});

    CliOptions dry;
    QCOMPARE(dry.parse({"lumetra-cli", "set-network", "--plan", "site.json", "--dry-run"}),
             CliOptions::Result::Run);
    QVERIFY(dry.dryRun);
    CliOptions unverified;
    // --no-verify clears verify, which is otherwise true, so the option is stored as its opposite.
    QCOMPARE(unverified.parse({"lumetra-cli", "set-network", "--plan", "site.json",
                               "--no-verify"}),
             CliOptions::Result::Run);
    QVERIFY(!unverified.verify);
}

// A value that cannot be read is a usage error; a readable one that no instrument can take is
// refused. Each row replaces one option of a valid line.
void tst_CliOptions::setNetworkValueRules_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("value");
    QTest::addColumn<CliOptions::Result>("result");
    QTest::addColumn<QString>("reason");

    using R = CliOptions::Result;
    // A MAC must have six pairs of two digits. The next rows break this one way at a time: a digit
    // too many or too few, no separators, a letter that is not hexadecimal, and a word.
    QTest::newRow("mac not a MAC") << "--mac" << "x" << R::UsageError
                                   << "--mac: 'x' is not a MAC address: six two-digit";
    QTest::newRow("mac with a digit too many") << "--mac" << "00:0A:35:00:00:011"
                                               << R::UsageError << "'00:0A:35:00:00:011'";
    QTest::newRow("mac with a digit too few") << "--mac" << "00:0A:35:00:00:1" << R::UsageError
                                              << "--mac";
    QTest::newRow("mac without separators") << "--mac" << "000A35000001" << R::UsageError
                                            << "--mac";
    QTest::newRow("mac with a non-hex pair") << "--mac" << "00:0A:35:00:00:0G"
                                             << R::UsageError << "--mac";
    QTest::newRow("mac Unknown") << "--mac" << "Unknown" << R::UsageError << "'Unknown'";
    QTest::newRow("ip shorthand") << "--ip" << "192.168.1" << R::UsageError
                                  << "--ip: '192.168.1' is not an IPv4 address";
    // 300 does not fit in one part of an address, so this counts as unreadable, a UsageError, and
    // not as an address out of range.
    QTest::newRow("ip octet above 255") << "--ip" << "192.168.0.300" << R::UsageError
                                        << "'192.168.0.300'";
    // The mask must be written as an address; the prefix form /24 is not translated to
    // 255.255.255.0.
    QTest::newRow("mask as a prefix") << "--mask" << "/24" << R::UsageError << "--mask: '/24'";
    QTest::newRow("gateway a name") << "--gateway" << "router" << R::UsageError
                                    << "--gateway: 'router'";

    // From here on the values are readable and the rules about their meaning apply, so the
    // expected result changes to Refused.
    QTest::newRow("ip 0") << "--ip" << "0.0.0.0" << R::Refused
                          << "--ip: the address must not be";
    QTest::newRow("ip all ones") << "--ip" << "255.255.255.255" << R::Refused
                                 << "--ip: the address must not be";
    QTest::newRow("ip multicast") << "--ip" << "224.0.0.1" << R::Refused
                                  << "--ip: 224.0.0.1 is a multicast address";
    QTest::newRow("ip last multicast") << "--ip" << "239.255.255.255" << R::Refused
                                       << "multicast";
    QTest::newRow("ip loopback") << "--ip" << "127.0.0.1" << R::Refused << "loopback";
    QTest::newRow("ip reserved") << "--ip" << "240.0.0.1" << R::Refused << "reserved";
    QTest::newRow("ip the network address of its subnet")
            << "--ip" << "192.168.0.0" << R::Refused
            << "--ip: 192.168.0.0 is the network address of the new subnet 192.168.0.0/24";
    QTest::newRow("ip the broadcast address of its subnet")
            << "--ip" << "192.168.0.255" << R::Refused
            << "--ip: 192.168.0.255 is the broadcast address of the new subnet 192.168.0.0/24";
    QTest::newRow("mask 0") << "--mask" << "0.0.0.0" << R::Refused
                            << "--mask: the subnet mask must not be";
    QTest::newRow("mask all ones") << "--mask" << "255.255.255.255" << R::Refused
                                   << "--mask: the subnet mask must not be";
    QTest::newRow("mask with a gap") << "--mask" << "255.0.255.0" << R::Refused
                                     << "--mask: 255.0.255.0 is not a subnet mask";
    QTest::newRow("mask with a last bit set") << "--mask" << "255.255.255.1" << R::Refused
                                              << "255.255.255.1";
    QTest::newRow("gateway 0") << "--gateway" << "0.0.0.0" << R::Refused
                               << "--gateway: the gateway must not be";
    QTest::newRow("gateway all ones") << "--gateway" << "255.255.255.255" << R::Refused
                                      << "--gateway: the gateway must not be";
    QTest::newRow("mask /31: no broadcast address") << "--mask" << "255.255.255.254" << R::Run
                                                    << "";
    QTest::newRow("gateway outside the subnet is not refused")
            << "--gateway" << "10.0.0.1" << R::Run << "";

    // --to: a host's unicast address; the bounds of each refused block.
    const QList<QPair<QString, QString>> refusedTo = {
            {"0.0.0.0", "lies in 0.0.0.0/8"},
            {"0.255.255.255", "lies in 0.0.0.0/8"},
            {"127.0.0.1", "is a loopback address"},
            {"127.255.255.255", "is a loopback address"},
            {"224.0.0.0", "is a multicast address"},
            {"239.255.255.255", "is a multicast address"},
            {"240.0.0.0", "lies in the reserved block"},
            {"255.255.255.254", "lies in the reserved block"},
            {"255.255.255.255", "is the limited broadcast address"},
    };
    for (const auto &[address, why] : refusedTo) {
        QTest::addRow("to %s refused", qPrintable(address))
                << "--to" << address << R::Refused << "--to: " + address + " " + why;
    }
    for (const char *accepted : {"1.0.0.1", "126.255.255.254", "128.0.0.1", "223.255.255.254"})
        QTest::addRow("to %s accepted", accepted) << "--to" << accepted << R::Run << "";
}

// Puts the row's value into a valid command line, so a failure can only come from the option under
// test or from how it fits with the others.
void tst_CliOptions::setNetworkValueRules()
{
    QFETCH(QString, option);
    QFETCH(QString, value);
    QFETCH(CliOptions::Result, result);
    QFETCH(QString, reason);

    QStringList arguments = {"lumetra-cli", "set-network", "--mac", "00:0A:35:00:00:01", "--ip",
                             "192.168.0.20", "--mask", "255.255.255.0", "--gateway",
                             "192.168.0.1"};
    const int at = arguments.indexOf(option);
    // The value is overwritten in place, because appending a second --mask would fail as a
    // repeated option. For --mask, at is 6 and the value at index 7 is replaced. --to is not in
    // the base line, so indexOf returns -1 and the option is appended.
    if (at < 0)
        arguments << option << value;
    else
        arguments[at + 1] = value;

    CliOptions options;
    QCOMPARE(options.parse(arguments), result);
    // The command is known even when a value fails, so a caller can name it in front of the
    // reason.
    QCOMPARE(options.command, CliOptions::Command::SetNetwork);
    if (result == CliOptions::Result::Run) {
        QVERIFY(options.errorText.isEmpty());
        return;
    }
    QVERIFY2(options.errorText.contains(reason), qPrintable(options.errorText));
    QVERIFY(!options.errorText.contains('\n'));
}

// The table holds only what follows "upgrade --file ...", and each row is a valid line. The
// scansFirst column is the consequence to watch: the scan is needed when neither a code nor a
// manual address is given.
void tst_CliOptions::upgradeValues_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("manual");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("timeout"); // 0: from the settings
    QTest::addColumn<bool>("scansFirst");

    QTest::newRow("by address: the scan finds the code")
            << QStringList{"--ip", "10.20.0.10"} << "10.20.0.10" << false << "" << 0 << true;
    QTest::newRow("by address and code: no scan")
            << QStringList{"--ip", "10.20.0.10", "--code", "2100", "--timeout", "5000"}
            << "10.20.0.10" << false << "2100" << 5000 << false;
    // With --manual the code stays empty and there is still no scan, so an empty code alone does
    // not mean that a scan is needed.
    QTest::newRow("manual address: no scan") << QStringList{"--manual=192.168.0.10"}
                                             << "192.168.0.10" << true << "" << 0 << false;
    QTest::newRow("address written with leading zeros")
            << QStringList{"--ip", "010.020.000.010"} << "10.20.0.10" << false << "" << 0
            << true;
}

void tst_CliOptions::upgradeValues()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, target);
    QFETCH(bool, manual);
    QFETCH(QString, code);
    QFETCH(int, timeout);
    QFETCH(bool, scansFirst);

    CliOptions options;
    // The file path contains a space and is one argument. parse() must hand it on unchanged, and
    // the file need not exist for the line to be valid.
    QCOMPARE(options.parse(QStringList{"lumetra-cli", "upgrade", "--file", "fw/ps 1.updt"}
                           + arguments),
             CliOptions::Result::Run);
    QCOMPARE(options.firmwarePath, QStringLiteral("fw/ps 1.updt"));
    QCOMPARE(options.target, QHostAddress(target));
    QCOMPARE(options.manual, manual);
    QCOMPARE(options.code, code);
    // A 0 in the table means that --timeout was not given, so an empty optional is expected. 0 can
    // serve as this mark because parse() refuses it as a real timeout.
    QCOMPARE(options.updateTimeout,
             timeout > 0 ? std::optional<int>(timeout) : std::optional<int>());
    QCOMPARE(options.scansFirst(), scansFirst);
    // No row gives a scan option, so both must stay unset, also in the rows that scan first.
    QVERIFY(!options.unicast);
    QVERIFY(!options.scanTime.has_value());
}

// Covers the options for several instruments together with their defaults. An empty scanCode or
// logDir in a row means that the option was not given.
void tst_CliOptions::upgradeManyValues_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("targets");
    QTest::addColumn<QString>("scanCode");
    QTest::addColumn<int>("jobs");
    QTest::addColumn<QString>("logDir");
    QTest::addColumn<CliOptions::Format>("format");
    QTest::addColumn<bool>("scansFirst");

    using F = CliOptions::Format;
    QTest::newRow("defaults: one job, no log files, a table")
            << QStringList{"--ip", "10.20.0.10"} << QStringList{"10.20.0.10"} << "" << 1 << ""
            << F::Table << true;
    // The addresses are deliberately unsorted, 12, 10, 11, so sorting them would be noticed. The
    // code applies to the three of them and makes the scan unnecessary.
    QTest::newRow("three addresses in the order given, with a code")
            << QStringList{"--ip", "10.20.0.12", "--ip", "10.20.0.10", "--ip=10.20.0.11", "--code",
                           "1100", "--jobs", "3"}
            << QStringList{"10.20.0.12", "10.20.0.10", "10.20.0.11"} << "" << 3 << "" << F::Table
            << false;
    // With --scan-code the targets are known only after the scan, so the list stays empty and
    // scansFirst() must be true.
    QTest::newRow("by scan code, log files, JSON")
            << QStringList{"--scan-code", "1F80", "--log-dir", "fw logs", "--format", "json"}
            << QStringList() << "1F80" << 1 << "fw logs" << F::Json << true;
    // The manual address also goes into the targets list, so code that walks the list needs no
    // separate case for it.
    QTest::newRow("manual address: one target")
            << QStringList{"--manual", "192.168.0.10", "--format", "csv"}
            << QStringList{"192.168.0.10"} << "" << 1 << "" << F::Csv << false;
}

void tst_CliOptions::upgradeManyValues()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, targets);
    QFETCH(QString, scanCode);
    QFETCH(int, jobs);
    QFETCH(QString, logDir);
    QFETCH(CliOptions::Format, format);
    QFETCH(bool, scansFirst);

    CliOptions options;
    QCOMPARE(options.parse(QStringList{"lumetra-cli", "upgrade", "--file", "ps.updt"}
                           + arguments),
             CliOptions::Result::Run);
    QStringList parsed;
    // Converting back to text gives the normal spelling and keeps the order, so both are compared
    // in one step and a mismatch is printed readably.
    for (const QHostAddress &address : options.targets)
        parsed << address.toString();
    QCOMPARE(parsed, targets);
    // The single target mirrors the first entry of the list, and is a null QHostAddress when the
    // list is empty. Code that uses target must expect null with --scan-code.
    QCOMPARE(options.target,
             targets.isEmpty() ? QHostAddress() : QHostAddress(targets.first()));
    QCOMPARE(options.scanCode, scanCode);
    QCOMPARE(options.jobs, jobs);
    QCOMPARE(options.logDir, logDir);
    QCOMPARE(options.format, format);
    QCOMPARE(options.scansFirst(), scansFirst);
}

void tst_CliOptions::commandHelpNamesTheCommand_data()
{
    QTest::addColumn<QString>("command");
    // Text fragments that the help must contain: mostly option names, but for set-network also
    // whole sentences, so rewording those in the help means changing them here too.
    QTest::addColumn<QStringList>("options");

    QTest::newRow("scan") << "scan" << QStringList{"--interface", "--unicast", "--scan-time",
                                                   "--format"};
    QTest::newRow("interfaces") << "interfaces" << QStringList{"--interface", "--format"};
    QTest::newRow("set-network: the required options and the MAC form")
            << "set-network"
            << QStringList{"--mac", "--ip", "--mask", "--gateway", "--dhcp", "--to",
                           "--interface", "--bridge", "--plan", "--dry-run", "--no-verify",
                           "--settle", "--format",
                           "Required: --mac, --ip, --mask and --gateway.",
                           "six two-digit hexadecimal pairs separated by ':' or '-', as "
                           "00:0A:35:00:00:01"};
    // Each option that upgrade gains should be added here, because the test looks only for the
    // listed fragments and does not notice an undocumented option.
    QTest::newRow("upgrade") << "upgrade"
                             << QStringList{"--file", "--ip", "--manual", "--code", "--timeout",
                                            "--interface", "--unicast", "--scan-time",
                                            "--scan-code", "--jobs", "--log-dir", "--format"};
}

void tst_CliOptions::commandHelpNamesTheCommand()
{
    QFETCH(QString, command);
    QFETCH(QStringList, options);

    CliOptions parsed;
    QCOMPARE(parsed.parse({"lumetra-cli", command, "--help"}), CliOptions::Result::Help);
    // The line break is part of the comparison, so the usage line must end right after
    // "[options]".
    QVERIFY2(parsed.helpText.startsWith("Usage: lumetra-cli " + command + " [options]\n"),
             qPrintable(parsed.helpText));
    for (const QString &option : options)
        QVERIFY2(parsed.helpText.contains(option), qPrintable(option));
    // Comparing with exitStatusHelp() itself, not with a copy of its text, keeps the rule the same
    // in each command's help, and endsWith fixes it as the last part.
    QVERIFY(parsed.helpText.endsWith(CliOptions::exitStatusHelp()));
}

void tst_CliOptions::exitStatusRule()
{
    // One rule for every option, in both helps.
    const QString rule = CliOptions::exitStatusHelp();
    // The fragments are checked one by one, so the text between them may change. They pin down the
    // boundary between status 1, a value that was read but refused, and status 2, a value that
    // could not be read.
    for (const char *part : {"Exit status: 0 on success.", "1 when the command fails, or refuses "
                             "a value that it could read", "2 for a usage error",
                             "a value that cannot be read (a malformed address, MAC, code, "
                             "number or on/off)"})
        QVERIFY2(rule.contains(part), part);
    // commandHelpNamesTheCommand() checks this ending for the single commands; here it is the
    // general help.
    QVERIFY(CliOptions::programHelp().endsWith(rule));
}

// QCoreApplication is enough, since only strings and addresses are handled. The .moc include below
// supplies the meta-object code for the Q_OBJECT class in this .cpp; without it the test would not
// link.
QTEST_GUILESS_MAIN(tst_CliOptions)
#include "tst_clioptions.moc"
