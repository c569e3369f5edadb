<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>AddressPlan</name>
    <message>
        <source>a quoted field is not closed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>text follows a quoted field&apos;s closing quote</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a quote inside a field that is not quoted</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the plan has more than %1 rows</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>line %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>line %1, %2: %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos; cannot be read: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos; is larger than %2 bytes, not a plan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the plan is larger than %1 bytes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the plan is empty: no header, no row</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the column is named twice in the header</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the header has no such column (it names the columns: macAddress, ipAddress, subnetMask, gateway and, optionally, dhcp)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 fields, but the header has %2 (a value with a comma that is not quoted?)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not JSON: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a JSON plan is an array of objects</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>an element that is not an object</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the value is not a text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>missing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a MAC address: six two-digit hexadecimal pairs separated by &apos;:&apos; or &apos;-&apos;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not an IPv4 address (four decimal octets)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos; is neither 1 nor 0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the address must not be 0.0.0.0 or 255.255.255.255</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the subnet mask must not be 0.0.0.0 or 255.255.255.255</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the gateway must not be 0.0.0.0 or 255.255.255.255</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1, not an address that an instrument can take</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is not a subnet mask: its one bits must come first, without a gap</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the gateway %1 lies outside the new subnet %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is named on line %2 already</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is given to the instrument on line %2 already</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the plan holds no row</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: no instrument with this MAC answered the scan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is answered by %2 (%3), which the plan does not move away</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the bridge&apos;s IP-SETUP names its target by the last two MAC bytes, which the bridge %1 shares: it would take %2 too</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AddressRules</name>
    <message>
        <source>%1 lies in 0.0.0.0/8, which stands for this host</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is a loopback address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is a multicast address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is the limited broadcast address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 lies in the reserved block 240.0.0.0/4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is the network address of the subnet %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is the broadcast address of the subnet %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CliOptions</name>
    <message>
        <source>&apos;%1 --version&apos; prints the version.
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exit status: 0 on success. 1 when the command fails, or refuses a value that it could read (an address that an instrument cannot take, a gapped subnet mask, a number out of range, an interface this host does not have). 2 for a usage error: an unknown, missing or repeated option, or a value that cannot be read (a malformed address, MAC, code, number or on/off).
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no command given (try &apos;%1 --help&apos;)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unknown option &apos;%1&apos; before the command (try &apos;%2 --help&apos;)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unknown command &apos;%1&apos; (try &apos;%2 --help&apos;)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show this help.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Use this interface only; repeat for more. Default: every interface.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Broadcast on this interface only; repeat for more. Default: every interface.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scan on this interface only (without --code); repeat for more. Default: every interface.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Also query every address from START to END. Default: from the settings.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>START END</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Length of the reply window in milliseconds (1 to %1). Default: from the settings.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ms</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Finds the instruments on the selected interfaces with one scan, as the window runs it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Output format: table (default), json or csv.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>format</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lists the host&apos;s network interfaces: name, address, mask and whether a scan would use it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MAC address of the instrument (required).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>mac</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New IPv4 address (required).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New subnet mask (required).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>mask</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New gateway (required).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DHCP switch: on or off (default).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>on|off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The instrument&apos;s current address, for the directed copy: the unicast address of a host, not a broadcast, multicast or loopback address.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The target is a Varnox driver or its serial bridge (codes 4100, 4200): follow each broadcast with the bridge&apos;s IP-SETUP datagram. It names its target by the last two MAC bytes only, so every bridge whose MAC ends in the same two bytes takes the new address: never give it for an instrument.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Installs a firmware file on instruments with the window&apos;s upgrade procedures, one worker per instrument, and prints their log on standard output as it comes, each line headed by the instrument&apos;s address, then a summary: address, code, outcome and seconds of each. With --ip (repeat for more) each instrument&apos;s code chooses the procedure: the code given by --code, or else the code of the instrument that one scan (run as the scan command runs it) finds at that address. With --scan-code the scan chooses the instruments: every one it finds with that code. With --manual the address is upgraded as a power supply in recovery mode: no scan, no version check.
As on the update page, the instruments of one run all have the same code and a Varnox driver (codes 4100, 4200) is upgraded alone. Each instrument has its own time limit, counted from its own start. Ctrl+C starts no further instrument and lets the running ones reach their end.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The firmware file to install.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPv4 address of an instrument; repeat for more, upgraded in this order.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Instead of --ip: every instrument that the scan finds with this code, in the scan&apos;s order.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>code</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPv4 address of a power supply in recovery mode, instead of --ip.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The instruments&apos; code, four upper-case hexadecimal digits (for example 1100); the scan is skipped.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Upgrade at most this many instruments at once (1 to %1). Default: 1, one after the other.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>n</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Time limit of each instrument&apos;s upgrade in milliseconds (1 to %1). Default: from the settings.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Also write each instrument&apos;s log to update_log_ADDRESS_DATE.txt in this folder, which is created if needed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Format of the summary: table (default), json or csv. With json or csv standard output holds the summary only and the log goes to standard error.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Usage: %1 %2 [options]</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unexpected argument &apos;%1&apos;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is given more than once</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 takes two addresses: %1 START END</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 needs a start and an end address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: &apos;%2&apos; is not an IPv4 address (four decimal octets)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: %2, not an address to query</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: the start %2 lies after the end %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: the range holds more than %2 addresses</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: the range holds no address to query</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--format: &apos;%1&apos; is not one of json, csv, table</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--scan-time: &apos;%1&apos; is not a number of milliseconds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--scan-time: %1 ms lies outside 1 to %2 ms</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is missing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--mac: &apos;%1&apos; is not a MAC address: six two-digit hexadecimal pairs separated by &apos;:&apos; or &apos;-&apos;, as 00:0A:35:00:00:01</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--dhcp: &apos;%1&apos; is neither on nor off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--to: &apos;%1&apos; is not an IPv4 address (four decimal octets)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--mac: &apos;%1&apos; is not a MAC address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--ip: the address must not be 0.0.0.0 or 255.255.255.255</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the command port must not be 0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--mask: the subnet mask must not be 0.0.0.0 or 255.255.255.255</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--gateway: the gateway must not be 0.0.0.0 or 255.255.255.255</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--ip: %1, not an address that an instrument can take</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--mask: %1 is not a subnet mask: its one bits must come first, without a gap</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--ip: %1 is the network address of the new subnet %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--ip: %1 is the broadcast address of the new subnet %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--to: %1, not the address of an instrument</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--file is missing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: &apos;%2&apos; is not four upper-case hexadecimal digits</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--code has no use with --manual, which upgrades a power supply in recovery mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--code has no use with --scan-code, which names the code</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--code %1 is a Varnox driver&apos;s, which is upgraded alone: give one --ip</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--manual upgrades without a scan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--code skips the scan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 has no use here: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--log-dir: no folder given</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 and %2 exclude each other</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--ip, --scan-code or --manual is missing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: %2 is named more than once</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: %2, not the address of an instrument</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--jobs has no use with --manual, which upgrades one power supply</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--jobs: &apos;%1&apos; is not a number</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--jobs: %1 lies outside 1 to %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--timeout: &apos;%1&apos; is not a number of milliseconds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--timeout: %1 ms lies outside 1 to %2 ms</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Usage: %1 COMMAND [OPTIONS]
Finds Quorvix instruments on the local networks, changes their network settings and upgrades their firmware, as the Lumetra window does.

Commands:
  scan          Find the instruments and print what they report.
  interfaces    List the host&apos;s network interfaces.
  set-network   Send new network settings to one instrument or a plan&apos;s.
  upgrade       Install a firmware file on one or more instruments.

Run &apos;%1 COMMAND --help&apos; for the options of a command.
Settings come from the Lumetra settings file; options apply to one run only.
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sends new network settings to one instrument, named by its MAC address, with the set datagram: once directly to --to, and once by broadcast on every selected interface. Without --to only the broadcasts are sent. Nothing is answered: after --settle milliseconds one scan (as the scan command runs it) shows whether the instrument took them (confirmed, unchanged or missing; --no-verify skips it).
Required: --mac, --ip, --mask and --gateway. The MAC address is six two-digit hexadecimal pairs separated by &apos;:&apos; or &apos;-&apos;, as 00:0A:35:00:00:01; addresses are four decimal octets, as 192.168.0.20.
With --plan FILE instead, the settings of many instruments come from a CSV file with a header or a JSON array of objects, with the fields of the scan command&apos;s records: macAddress, ipAddress, subnetMask, gateway and, optionally, dhcp (1 or 0, default 0); other columns are ignored. The whole plan is checked, then one scan finds every instrument; a MAC the scan does not find, an address that an instrument the plan does not move answers at, or a bad row refuses the plan and nothing is sent. Each row goes out as for one instrument, directly to its current address and by broadcast, with the bridge&apos;s IP-SETUP for a Varnox driver or its bridge (codes 4100, 4200). Exit status 0 only when every row is confirmed (with --no-verify: sent); a plan that cannot be read is a usage error (2).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set the instruments of this address plan (CSV or JSON) instead of one; --mac, --ip, --mask, --gateway, --dhcp, --to and --bridge then have no use.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>With --plan: check the plan and scan, print what would be sent and send nothing.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Do not scan after the send to see whether the instruments took the settings.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wait this many milliseconds after the send before the confirming scan (0 to %1). Default: %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>With --plan, the format of the report: table (default), json or csv.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 has no use with --plan, which gives the settings of each instrument</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--plan: no file given</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 has no use without --plan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--no-verify has no use with --dry-run, which sends nothing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--settle has no use with %1, which scans for no confirmation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--settle: &apos;%1&apos; is not a number of milliseconds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--settle: %1 ms lies outside 0 to %2 ms</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CliRunner</name>
    <message>
        <source>%1 is the broadcast address of the subnet %2 of %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is the network address of the subnet %2 of %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no command given</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--interface: no interface is named &apos;%1&apos; (there are: %2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>none</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>warning: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the output could not be written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scanning... %1%</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>nothing to scan: no network interface is selected and unicast is off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--to: %1, not the address of an instrument</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no interface to broadcast on and no --to address: the settings would reach no instrument</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the gateway %1 lies outside the new subnet %2/%3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the settings were refused; nothing was sent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the broadcast could not be sent from %1: its address could not be bound to UDP port %2, or the datagram was not taken</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the copy to %1 could not be sent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>nothing was sent: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>by broadcast on %1 with the bridge&apos;s IP-SETUP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>by broadcast on %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>directly to %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>on</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> and </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--file: &apos;%1&apos; is not a file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--file: &apos;%1&apos; cannot be read: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: not found, nothing was scanned: no network interface is selected and unicast is off (give --code to upgrade without a scan)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no instrument with code %1 found, nothing was scanned: no network interface is selected and unicast is off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--log-dir: &apos;%1&apos; is not a folder and cannot be made one</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--log-dir: the folder &apos;%1&apos; cannot be written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: not found, the scan found no instrument at this address (%2 elsewhere)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: not found, the scan found no instrument at these addresses (%2 elsewhere)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the instrument %1 with code %2 reports no address it could be reached at (&apos;%3&apos;); it is left out</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no instrument with code %1 found (the scan found %2 of other codes)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: %2 instruments answer at this address (%3); nothing was sent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is a Varnox driver (code %2), which is upgraded alone; nothing was sent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the instruments have different codes (%1 at %2, %3 at %4), and one run upgrades instruments of one code only; nothing was sent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the upgrade of %1 completed, but its log could not be written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>every upgrade completed, but the log or the summary could not be written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the upgrade of %1 failed; the log says why</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the upgrade of %1 timed out; the log says why</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the upgrade of %1 ended without a result</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the upgrade of %1 was not started</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 of %2 upgrades did not complete: %3; the log says why</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>interrupted: no further upgrade is started; the running ones go on to their end (%1 running; Ctrl+C again ends the program at once)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sent %1: address %2, mask %3, gateway %4, DHCP %5, %6.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Scan to see whether the instrument took them.
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not confirmed: nothing to scan, no network interface is selected and unicast is off (--no-verify skips the confirmation)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Confirmed: the instrument answers with the new settings after %1 ms.
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Unchanged: after %1 ms the instrument answers at %2 (mask %3, gateway %4, DHCP %5).
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the instrument did not take the settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Missing: after %1 ms no instrument with this MAC answers.
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the instrument is missing from the confirming scan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the plan cannot be read; nothing was sent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the plan is refused; nothing was sent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>nothing to scan: no network interface is selected and unicast is off; nothing was sent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the plan does not fit what the scan found (%1 instruments); nothing was sent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 of %2 rows were not sent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 of %2 rows not confirmed after %3 ms: %4</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CliUpgrade</name>
    <message>
        <source>the upgrade of %1 could not be started</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>warning: the log of %1 cannot be written to %2: %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>warning: the log of %1 could not be written to %2: %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Upgrading... %1%</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Upgrading... %1% (%2 of %3 done, %4 running)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ConfigPage</name>
    <message>
        <source>The new network settings were refused.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The MAC address of the device (&quot;%1&quot;) cannot be read.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No new IP address was entered.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a valid IP address for the device.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No new subnet mask was entered.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a valid subnet mask.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No new gateway was entered.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a valid gateway address.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing was sent; the device keeps its current settings.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New IP Address:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New Subnet Mask:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New Gateway:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DHCP:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unknown</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>N.A.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DHCP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Free address on this computer&apos;s subnet: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save Network Configuration</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IP changed! reboot device to apply.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wait for the configuration to be applied</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DeviceFormat</name>
    <message>
        <source>No instruments found.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Code</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Group</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Module ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Serial</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Firmware</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MAC address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IP address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Subnet mask</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gateway</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DHCP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(!) %1 (%2): %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 instrument found.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 instruments found.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DeviceTable</name>
    <message>
        <source>Update %1 at %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Apply Filter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove Filter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Waiting</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Running</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Completed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Timed out</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not started</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DeviceWarnings</name>
    <message>
        <source>Address conflict: %1 is also used by %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not reachable: the device is on subnet %1, outside the subnets of the selected interfaces. Its network settings can be changed on the configuration page.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Device_t</name>
    <message>
        <source>---</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Module ID:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Group:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device Description:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brand:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Serial Number:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Firmware Version:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MAC Address:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IP Address:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SubnetMask:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gateway:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DHCP:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Dialog</name>
    <message>
        <source>Dialog</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Text viewer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quorvix logo</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>InfoPage</name>
    <message>
        <source>ON</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OFF</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not Available</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Warning:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>InterfaceFormat</name>
    <message>
        <source>No network interface with an IPv4 address.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>yes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mask</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Selected</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Lumetra</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search the selected networks for instruments</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scan for devices</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scan progress</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device information page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Info</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Firmware upgrade page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Firmware</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device configuration page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Config</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show only the devices of one group (Ctrl+F)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Filter devices by group</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device group shown</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Power Supplies</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Beamline Instrumentation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Current Transducers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open the web interface of the selected power supply</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open the device&apos;s web interface</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gui</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Devices found</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Selection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Icon</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Group</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Module ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IP Address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Firmware Upgrade</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enable manual IP address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enable Manual IP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IP Address:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Manual IP address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select Firmware</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>First firmware file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose a firmware file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose the first firmware file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update with the first firmware</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Control Firmware</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Second firmware file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose the second firmware file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update with the second firmware</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Firmware upgrade progress</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Upgrade log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save the upgrade log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save Log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Property</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Value</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Change Device Configurations:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New network settings of the device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New IP Address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New Subnet Mask</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New Gateway</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New DHCP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Parameter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fill in the suggested address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Use Suggested Address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save the network settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quorvix logo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>View</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tools</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New Scan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export List...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Toggle Full Screen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Apply Filter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check for updates</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select network interfaces</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device(s) Network Configuration</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Changelog</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show supported devices</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Toogle Full Screen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show Normal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Upload csv-file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>upload completed!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error: incorrect file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>row %1, without MAC address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not sent to the devices with these MAC addresses:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Supported Devices</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Previous Installation Found</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A previous installation was found in:
%1

Do you want to remove it?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to remove old installation at:
%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CSV files (*.csv)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>JSON files (*.json)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export List</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The list could not be written to %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Filter devices</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shows only the devices whose IP address, MAC address, serial number, group, module ID or firmware contains this text (Ctrl+F; Escape clears it)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Filter by address, MAC, serial, group…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Writes every device of the last scan to a file, whatever the filters show</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start no further device; the one in progress runs to its end</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop the update queue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>An upgrade is running on %1. Stopping now can leave the instrument without working firmware. Quit anyway?</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MaintenanceTool</name>
    <message>
        <source>The process failed to start. Either the invoked program is missing, or you may have insufficient permissions to invoke the program.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The process crashed some time after starting successfully.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Timeout.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>An error occurred when attempting to read from the process. For example, the process may not be running.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>An error occurred when attempting to write to the process. For example, the process may not be running, or it may have closed its input channel.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unknown error, code error %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>NetworkInterfaces</name>
    <message>
        <source>Network Interfaces</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Network interfaces used for scans</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mask</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Apply</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Use %1 (%2) for scans</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>NewNetwSettings</name>
    <message>
        <source>Device(s) Network Configuration</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This window allows you to modify the network configuration of multiple devices in a single view</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Network configuration of the listed devices</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The IP address, subnet mask and gateway cells can be edited</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Family</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Serial Number</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MAC Address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IP Address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Subnet Mask</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gateway</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Apply</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wait for the network configurations to be updated...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import Plan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import Plan…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export Plan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export Plan…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Number From</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Number From…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Address plans (*.csv *.json);;All files (*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CSV (*.csv);;JSON (*.json)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>First address of the selected rows:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>... and %1 more</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The plan cannot be used; nothing was changed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 (line %2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>These rows of the plan have no device in this list:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>These rows of the plan switch DHCP on, which this dialog does not send (use lumetra-cli set-network --plan); their cells were left as they were:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Warning: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%n row(s) filled in; nothing is sent until Apply.</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>row %1: &apos;%2&apos; is not a MAC address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>row %1: &apos;%2&apos; is not an IPv4 address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The table is no plan; nothing was written.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos; could not be written: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select the rows to number first.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not an IPv4 address (four decimal octets).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No interface lies on the subnet of %1, and the first selected row has no subnet mask that numbering could use.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>From %1 on, the subnet %2 has free addresses for %3 of the %4 rows; nothing was changed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>After Rescan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not sent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>answers at its new settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>answers at %1 (mask %2, gateway %3)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not found</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The rescan after Apply: whether each device answers at its new settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PlanReport</name>
    <message>
        <source>Line</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MAC address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Code</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Old address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mask</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gateway</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DHCP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IP-SETUP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Outcome</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Answers at</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 (mask %2, gateway %3, DHCP %4)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>on</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>yes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 rows: %2.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SRecord</name>
    <message>
        <source>no S1, S2 or S3 record: nothing to program</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>odd number of hexadecimal digits</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not a hexadecimal digit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>byte count %1 does not match the %2 bytes of the line</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>record too short for its address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>checksum error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>data beyond the flash&apos;s %1 sectors of 64 KiB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not an S-record</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SendFirmware</name>
    <message>
        <source>ERROR: Parsing Failed!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ERROR: address are outside the programmable address range</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ERROR: Connection Failed!!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ERROR: Flash Erase failed!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Memory erased!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send Erase Packet...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erase Timeout 20s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Write memory...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ERROR: Connection lost while writing memory!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Writing completed!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ERROR: the firmware file holds no data to program!</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Settings</name>
    <message>
        <source>Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scan Options</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scan Timeout [s]</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enable Unicast Scan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unicast Scan Range</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>First address of the unicast scan range</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last address of the unicast scan range</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Firmware Update Options</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update Timeout [s]</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enable Manual IP Option*</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>*This option works only for Power Supplies in Recovery Mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TCP Options</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Number of Threads</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wait for bytes written [ms]</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wait for ready read [ms]</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wait for connected [ms]</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Apply</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UpdatePage</name>
    <message>
        <source>Select Firmware</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Communication Firmware</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Control Firmware</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Firmware File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Firmware</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ERROR: Please select a valid firmware!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Devices to Update</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ERROR: Select the devices to update!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Firmware Upgrade</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ERROR: Updating failed!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device succesfuly updated!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Text files (*.txt)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ERROR: The log could not be saved to %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quitting: the upgrade of %1 is asked to stop; Lumetra closes once it has ended.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not started: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop: the upgrade of %1 runs to its end; no other device was waiting.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop: the upgrade of %1 runs to its end; these devices will not be started: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The queue was stopped. Not started: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The queue was stopped after %1.

Not started: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 – %2 of %3: stopping…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 – %2 of %3: starting…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 – %2 of %3: %4, about %5 left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 – %2 of %3: %4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lumetra upgrade log of %1, devices: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CRITICAL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ERROR</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>WARNING</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UpdateQueue</name>
    <message>
        <source>Firmware files (*.hex);;All files (*.*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Firmware files (*.flash);;All files (*.*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All files (*.*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Firmware files (*.updt);;All files (*.*)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Updates</name>
    <message>
        <source>Updates</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot start maintancetool %1, please reinstall the application with ONLINE or OFFLINE installer and if the issue persists contact the support.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error calling maintenancetool %1. %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No updates available.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There are updates, would you like to upgrade (the application will be closed)?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quorvix repository</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The maintancetool is installed properly but an error occurs, check if you have access permission and if %1 is reachable (i.e. firewall or proxy is blocking it) and try again later; if the issue persists contact the support.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UpgradePace</name>
    <message>
        <source>%1 s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 min %2 s</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UpgradeSummary</name>
    <message>
        <source>Address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Code</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Outcome</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Seconds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 of 1 upgrade completed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 of %2 upgrades completed.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>dspProgMode</name>
    <message>
        <source>ERROR: unknown DSP mode %1!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ERROR: Connection to port %1 failed!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ERROR: GPIO not configured correctly!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ERROR: autobaud failed!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ERROR: Bootloader File not found!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ERROR: DSP did not fall silent after the bootloader!</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>firmwareUpgrade</name>
    <message>
        <source> ===  U P D A T E   T H E   D E V I C E  ===</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device IP: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Firmware : </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing to update: no device is selected and no manual address is set.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ERROR: &quot;%1&quot; is not an IPv4 address, nothing was sent.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CRITICAL: error in file opening, </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CRITICAL: the firmware image is not valid, line %1: %2. Nothing was sent to the device.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CRITICAL: the firmware image is not valid: %1. Nothing was sent to the device.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Try to connect...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device Unconnected! exit...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device Connected!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check version...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ERROR: Current Transdurers are not supported!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ERROR: Unrecognized device family!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ERROR: Device still connected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Socket closed, continue...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device name: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No response from device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CRITICAL: module is in ON mode! PLEASE PUT IT IN OFF BEFORE TO PERFORM A FIRMWARE UPDATE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>WARNING: there are some errors reading DC link voltage. </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CRITICAL: the DC link voltage %1V should be less than %2V</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>
FIRMWARE UPDATE...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Selected Firmware File:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>
Firmware File Opening...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CRITICAL: the firmware file is empty, nothing was sent to the device.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Firmware Opened!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>
Create socket to update firmware...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CRITICAL: socket error, </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please check that your device is connected and try again...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Socket Connection to </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Socket Opened!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>
Firmware upload in progress...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CRITICAL: Packet transmitted with erros</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fiwmware uploaded!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>
Install new firmware:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update Socket Closed!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CRITICAL: update error: Timeout Error!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>
ERROR: Unexpected Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CRITICAL: update error: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Firmware Updated!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>
FIRMWARE SUCCESSFULLY UPDATED!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>
WARNING: CANNOT REBOOT! PLEASE REBOOT MANUALLY</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ERROR: No response from the device!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device connected, continue...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ERROR: Device unconnected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reading file...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Done!
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erasing Sirelon memory...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erased!
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Programming Device memory...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device succesfuly updated!
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wait restart...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remote update succesful!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lumetra has finished to update the device with success.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ERROR: the bridge&apos;s baud rate could not be set to %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update Varnox Firmware:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The &apos;Communication DSP&apos; will be programmed...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The &apos;Control DSP&apos; will be programmed...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ERROR: wrong Firmware!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing was sent to the driver.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set Baudrate to 38400...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Done!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set GPIO...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Load Bootloader...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Program...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set Baudrate to 921600...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lantronix Ready!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset DSP...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Process completed! wait for restart...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ERROR: Setup port %1 cannot be reached: the bridge stays at %2 baud!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>WARNING: Update stopped before the driver was touched.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>WARNING: Update stopped before the erase: the driver is set back to normal operation.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update stopped: the driver keeps its previous firmware.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ERROR: the device refused %1: &quot;%2&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>line %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CRITICAL: protocol error: the answer to %1 is longer than %2 bytes: &quot;%3&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CRITICAL: the firmware file is not a %1 file, which this device takes: %2. Nothing was sent to the device.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CRITICAL: the module status cannot be read (&quot;%1&quot;): the output may be on. Nothing was sent to the device.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CRITICAL: protocol error: the installation output is longer than %1 bytes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CRITICAL: protocol error: a line of the installation output is longer than %1 bytes: &quot;%2&quot;</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>xPortConfiguration</name>
    <message>
        <source>ERROR: Setup mode on port %1 closed before &quot;%2&quot;!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ERROR: Setup mode on port %1 did not show &quot;%2&quot; after %3 reads!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ERROR: Setup mode on port %1 did not show &quot;%2&quot; within %3 s!</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
