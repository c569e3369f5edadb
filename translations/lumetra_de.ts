<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AddressPlan</name>
    <message>
        <source>a quoted field is not closed</source>
        <translation>ein Feld in Anführungszeichen ist nicht geschlossen</translation>
    </message>
    <message>
        <source>text follows a quoted field&apos;s closing quote</source>
        <translation>nach dem schließenden Anführungszeichen eines Feldes folgt Text</translation>
    </message>
    <message>
        <source>a quote inside a field that is not quoted</source>
        <translation>ein Anführungszeichen in einem Feld ohne Anführungszeichen</translation>
    </message>
    <message>
        <source>the plan has more than %1 rows</source>
        <translation>der Plan hat mehr als %1 Zeilen</translation>
    </message>
    <message>
        <source>line %1: %2</source>
        <translation>Zeile %1: %2</translation>
    </message>
    <message>
        <source>line %1, %2: %3</source>
        <translation>Zeile %1, %2: %3</translation>
    </message>
    <message>
        <source>&apos;%1&apos; cannot be read: %2</source>
        <translation>&apos;%1&apos; kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is larger than %2 bytes, not a plan</source>
        <translation>&apos;%1&apos; ist größer als %2 Bytes, kein Plan</translation>
    </message>
    <message>
        <source>the plan is larger than %1 bytes</source>
        <translation>der Plan ist größer als %1 Bytes</translation>
    </message>
    <message>
        <source>the plan is empty: no header, no row</source>
        <translation>der Plan ist leer: keine Kopfzeile, keine Zeile</translation>
    </message>
    <message>
        <source>the column is named twice in the header</source>
        <translation>die Spalte steht zweimal in der Kopfzeile</translation>
    </message>
    <message>
        <source>the header has no such column (it names the columns: macAddress, ipAddress, subnetMask, gateway and, optionally, dhcp)</source>
        <translation>die Kopfzeile hat keine solche Spalte (sie nennt die Spalten: macAddress, ipAddress, subnetMask, gateway und, wahlweise, dhcp)</translation>
    </message>
    <message>
        <source>%1 fields, but the header has %2 (a value with a comma that is not quoted?)</source>
        <translation>%1 Felder, aber die Kopfzeile hat %2 (ein Wert mit Komma ohne Anführungszeichen?)</translation>
    </message>
    <message>
        <source>not JSON: %1</source>
        <translation>kein JSON: %1</translation>
    </message>
    <message>
        <source>a JSON plan is an array of objects</source>
        <translation>ein JSON-Plan ist ein Array von Objekten</translation>
    </message>
    <message>
        <source>an element that is not an object</source>
        <translation>ein Element, das kein Objekt ist</translation>
    </message>
    <message>
        <source>the value is not a text</source>
        <translation>der Wert ist kein Text</translation>
    </message>
    <message>
        <source>missing</source>
        <translation>fehlt</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a MAC address: six two-digit hexadecimal pairs separated by &apos;:&apos; or &apos;-&apos;</source>
        <translation>&apos;%1&apos; ist keine MAC-Adresse: sechs zweistellige Hexadezimalpaare, getrennt durch &apos;:&apos; oder &apos;-&apos;</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not an IPv4 address (four decimal octets)</source>
        <translation>&apos;%1&apos; ist keine IPv4-Adresse (vier dezimale Oktette)</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is neither 1 nor 0</source>
        <translation>&apos;%1&apos; ist weder 1 noch 0</translation>
    </message>
    <message>
        <source>the address must not be 0.0.0.0 or 255.255.255.255</source>
        <translation>die Adresse darf nicht 0.0.0.0 oder 255.255.255.255 sein</translation>
    </message>
    <message>
        <source>the subnet mask must not be 0.0.0.0 or 255.255.255.255</source>
        <translation>die Subnetzmaske darf nicht 0.0.0.0 oder 255.255.255.255 sein</translation>
    </message>
    <message>
        <source>the gateway must not be 0.0.0.0 or 255.255.255.255</source>
        <translation>das Gateway darf nicht 0.0.0.0 oder 255.255.255.255 sein</translation>
    </message>
    <message>
        <source>%1, not an address that an instrument can take</source>
        <translation>%1, keine Adresse, die ein Gerät annehmen kann</translation>
    </message>
    <message>
        <source>%1 is not a subnet mask: its one bits must come first, without a gap</source>
        <translation>%1 ist keine Subnetzmaske: ihre Einsen müssen vorne stehen, ohne Lücke</translation>
    </message>
    <message>
        <source>the gateway %1 lies outside the new subnet %2</source>
        <translation>das Gateway %1 liegt außerhalb des neuen Subnetzes %2</translation>
    </message>
    <message>
        <source>%1 is named on line %2 already</source>
        <translation>%1 steht schon in Zeile %2</translation>
    </message>
    <message>
        <source>%1 is given to the instrument on line %2 already</source>
        <translation>%1 erhält schon das Gerät in Zeile %2</translation>
    </message>
    <message>
        <source>the plan holds no row</source>
        <translation>der Plan enthält keine Zeile</translation>
    </message>
    <message>
        <source>%1: no instrument with this MAC answered the scan</source>
        <translation>%1: kein Gerät mit dieser MAC hat auf den Scan geantwortet</translation>
    </message>
    <message>
        <source>%1 is answered by %2 (%3), which the plan does not move away</source>
        <translation>unter %1 antwortet %2 (%3), das der Plan nicht verlegt</translation>
    </message>
    <message>
        <source>the bridge&apos;s IP-SETUP names its target by the last two MAC bytes, which the bridge %1 shares: it would take %2 too</source>
        <translation>das IP-SETUP der Bridge nennt sein Ziel mit den letzten zwei MAC-Bytes, die die Bridge %1 teilt: sie nähme %2 ebenfalls an</translation>
    </message>
</context>
<context>
    <name>AddressRules</name>
    <message>
        <source>%1 lies in 0.0.0.0/8, which stands for this host</source>
        <translation>%1 liegt in 0.0.0.0/8, das für diesen Rechner steht</translation>
    </message>
    <message>
        <source>%1 is a loopback address</source>
        <translation>%1 ist eine Loopback-Adresse</translation>
    </message>
    <message>
        <source>%1 is a multicast address</source>
        <translation>%1 ist eine Multicast-Adresse</translation>
    </message>
    <message>
        <source>%1 is the limited broadcast address</source>
        <translation>%1 ist die begrenzte Broadcast-Adresse</translation>
    </message>
    <message>
        <source>%1 lies in the reserved block 240.0.0.0/4</source>
        <translation>%1 liegt im reservierten Block 240.0.0.0/4</translation>
    </message>
    <message>
        <source>%1 is the network address of the subnet %2</source>
        <translation>%1 ist die Netzadresse des Subnetzes %2</translation>
    </message>
    <message>
        <source>%1 is the broadcast address of the subnet %2</source>
        <translation>%1 ist die Broadcast-Adresse des Subnetzes %2</translation>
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
        <translation type="unfinished">das Gateway %1 liegt außerhalb des neuen Subnetzes %2/%3 {1 ?}</translation>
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
        <translation>Die neuen Netzwerkeinstellungen wurden abgelehnt.</translation>
    </message>
    <message>
        <source>The MAC address of the device (&quot;%1&quot;) cannot be read.</source>
        <translation>Die MAC-Adresse des Geräts („%1“) kann nicht gelesen werden.</translation>
    </message>
    <message>
        <source>No new IP address was entered.</source>
        <translation>Es wurde keine neue IP-Adresse eingegeben.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a valid IP address for the device.</source>
        <translation>„%1“ ist keine gültige IP-Adresse für das Gerät.</translation>
    </message>
    <message>
        <source>No new subnet mask was entered.</source>
        <translation>Es wurde keine neue Subnetzmaske eingegeben.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a valid subnet mask.</source>
        <translation>„%1“ ist keine gültige Subnetzmaske.</translation>
    </message>
    <message>
        <source>No new gateway was entered.</source>
        <translation>Es wurde kein neues Gateway eingegeben.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a valid gateway address.</source>
        <translation>„%1“ ist keine gültige Gateway-Adresse.</translation>
    </message>
    <message>
        <source>Nothing was sent; the device keeps its current settings.</source>
        <translation>Es wurde nichts gesendet; das Gerät behält seine aktuellen Einstellungen.</translation>
    </message>
    <message>
        <source>New IP Address:</source>
        <translation>Neue IP-Adresse:</translation>
    </message>
    <message>
        <source>New Subnet Mask:</source>
        <translation>Neue Subnetzmaske:</translation>
    </message>
    <message>
        <source>New Gateway:</source>
        <translation>Neues Gateway:</translation>
    </message>
    <message>
        <source>DHCP:</source>
        <translation>DHCP:</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>unbekannt</translation>
    </message>
    <message>
        <source>N.A.</source>
        <translation>k. A.</translation>
    </message>
    <message>
        <source>DHCP</source>
        <translation>DHCP</translation>
    </message>
    <message>
        <source>Free address on this computer&apos;s subnet: %1</source>
        <translation>Freie Adresse im Subnetz dieses Computers: %1</translation>
    </message>
    <message>
        <source>Save Network Configuration</source>
        <translation>Netzwerkkonfiguration speichern</translation>
    </message>
    <message>
        <source>IP changed! reboot device to apply.</source>
        <translation>IP geändert! Gerät neu starten, um sie zu übernehmen.</translation>
    </message>
    <message>
        <source>Wait for the configuration to be applied</source>
        <translation>Warten, bis die Konfiguration übernommen ist</translation>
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
        <translation type="unfinished">Gruppe</translation>
    </message>
    <message>
        <source>Module ID</source>
        <translation type="unfinished">Modul-ID</translation>
    </message>
    <message>
        <source>Serial</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Firmware</source>
        <translation type="unfinished">Firmware</translation>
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
        <translation type="unfinished">Gateway</translation>
    </message>
    <message>
        <source>DHCP</source>
        <translation type="unfinished">DHCP</translation>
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
        <translation>%1 unter %2 aktualisieren</translation>
    </message>
    <message>
        <source>Apply Filter</source>
        <translation>Filter anwenden</translation>
    </message>
    <message>
        <source>Remove Filter</source>
        <translation>Filter entfernen</translation>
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
        <translation>Adresskonflikt: %1 wird auch von %2 verwendet.</translation>
    </message>
    <message>
        <source>Not reachable: the device is on subnet %1, outside the subnets of the selected interfaces. Its network settings can be changed on the configuration page.</source>
        <translation>Nicht erreichbar: Das Gerät liegt im Subnetz %1, außerhalb der Subnetze der ausgewählten Schnittstellen. Seine Netzwerkeinstellungen lassen sich auf der Konfigurationsseite ändern.</translation>
    </message>
</context>
<context>
    <name>Device_t</name>
    <message>
        <source>---</source>
        <translation>---</translation>
    </message>
    <message>
        <source>Module ID:</source>
        <translation>Modul-ID:</translation>
    </message>
    <message>
        <source>Group:</source>
        <translation>Gruppe:</translation>
    </message>
    <message>
        <source>Device Description:</source>
        <translation>Gerätebeschreibung:</translation>
    </message>
    <message>
        <source>Brand:</source>
        <translation>Marke:</translation>
    </message>
    <message>
        <source>Serial Number:</source>
        <translation>Seriennummer:</translation>
    </message>
    <message>
        <source>Firmware Version:</source>
        <translation>Firmware-Version:</translation>
    </message>
    <message>
        <source>MAC Address:</source>
        <translation>MAC-Adresse:</translation>
    </message>
    <message>
        <source>IP Address:</source>
        <translation>IP-Adresse:</translation>
    </message>
    <message>
        <source>SubnetMask:</source>
        <translation>Subnetzmaske:</translation>
    </message>
    <message>
        <source>Gateway:</source>
        <translation>Gateway:</translation>
    </message>
    <message>
        <source>DHCP:</source>
        <translation>DHCP:</translation>
    </message>
</context>
<context>
    <name>Dialog</name>
    <message>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <source>Text viewer</source>
        <translation>Textanzeige</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>Quorvix logo</source>
        <translation>Quorvix-Logo</translation>
    </message>
</context>
<context>
    <name>InfoPage</name>
    <message>
        <source>ON</source>
        <translation>EIN</translation>
    </message>
    <message>
        <source>OFF</source>
        <translation>AUS</translation>
    </message>
    <message>
        <source>Not Available</source>
        <translation>Nicht verfügbar</translation>
    </message>
    <message>
        <source>Warning:</source>
        <translation>Warnung:</translation>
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
        <translation type="unfinished">Name</translation>
    </message>
    <message>
        <source>Address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mask</source>
        <translation type="unfinished">Maske</translation>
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
        <translation>Lumetra</translation>
    </message>
    <message>
        <source>Search the selected networks for instruments</source>
        <translation>Die ausgewählten Netzwerke nach Geräten durchsuchen</translation>
    </message>
    <message>
        <source>Scan for devices</source>
        <translation>Nach Geräten suchen</translation>
    </message>
    <message>
        <source>Scan</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>Scan progress</source>
        <translation>Fortschritt der Suche</translation>
    </message>
    <message>
        <source>Device information page</source>
        <translation>Seite der Geräteinformationen</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>Firmware upgrade page</source>
        <translation>Seite der Firmware-Aktualisierung</translation>
    </message>
    <message>
        <source>Firmware</source>
        <translation>Firmware</translation>
    </message>
    <message>
        <source>Device configuration page</source>
        <translation>Seite der Gerätekonfiguration</translation>
    </message>
    <message>
        <source>Config</source>
        <translation>Konfig</translation>
    </message>
    <message>
        <source>Show only the devices of one group (Ctrl+F)</source>
        <translation>Nur die Geräte einer Gruppe anzeigen (Strg+F)</translation>
    </message>
    <message>
        <source>Filter devices by group</source>
        <translation>Geräte nach Gruppe filtern</translation>
    </message>
    <message>
        <source>Device group shown</source>
        <translation>Angezeigte Gerätegruppe</translation>
    </message>
    <message>
        <source>Power Supplies</source>
        <translation>Netzgeräte</translation>
    </message>
    <message>
        <source>Beamline Instrumentation</source>
        <translation>Beamline-Instrumentierung</translation>
    </message>
    <message>
        <source>Current Transducers</source>
        <translation>Stromwandler</translation>
    </message>
    <message>
        <source>Open the web interface of the selected power supply</source>
        <translation>Die Weboberfläche des ausgewählten Netzgeräts öffnen</translation>
    </message>
    <message>
        <source>Open the device&apos;s web interface</source>
        <translation>Weboberfläche des Geräts öffnen</translation>
    </message>
    <message>
        <source>Gui</source>
        <translation>GUI</translation>
    </message>
    <message>
        <source>Devices found</source>
        <translation>Gefundene Geräte</translation>
    </message>
    <message>
        <source>Selection</source>
        <translation>Auswahl</translation>
    </message>
    <message>
        <source>Icon</source>
        <translation>Bild</translation>
    </message>
    <message>
        <source>Group</source>
        <translation>Gruppe</translation>
    </message>
    <message>
        <source>Module ID</source>
        <translation>Modul-ID</translation>
    </message>
    <message>
        <source>IP Address</source>
        <translation>IP-Adresse</translation>
    </message>
    <message>
        <source>Firmware Upgrade</source>
        <translation>Firmware-Aktualisierung</translation>
    </message>
    <message>
        <source>Enable manual IP address</source>
        <translation>Manuelle IP-Adresse einschalten</translation>
    </message>
    <message>
        <source>Enable Manual IP</source>
        <translation>Manuelle IP</translation>
    </message>
    <message>
        <source>IP Address:</source>
        <translation>IP-Adresse:</translation>
    </message>
    <message>
        <source>Manual IP address</source>
        <translation>Manuelle IP-Adresse</translation>
    </message>
    <message>
        <source>Select Firmware</source>
        <translation>Firmware wählen</translation>
    </message>
    <message>
        <source>First firmware file</source>
        <translation>Erste Firmware-Datei</translation>
    </message>
    <message>
        <source>Choose a firmware file</source>
        <translation>Eine Firmware-Datei wählen</translation>
    </message>
    <message>
        <source>Choose the first firmware file</source>
        <translation>Die erste Firmware-Datei wählen</translation>
    </message>
    <message>
        <source>Update with the first firmware</source>
        <translation>Mit der ersten Firmware aktualisieren</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>Control Firmware</source>
        <translation>Control-Firmware</translation>
    </message>
    <message>
        <source>Second firmware file</source>
        <translation>Zweite Firmware-Datei</translation>
    </message>
    <message>
        <source>Choose the second firmware file</source>
        <translation>Die zweite Firmware-Datei wählen</translation>
    </message>
    <message>
        <source>Update with the second firmware</source>
        <translation>Mit der zweiten Firmware aktualisieren</translation>
    </message>
    <message>
        <source>Firmware upgrade progress</source>
        <translation>Fortschritt der Firmware-Aktualisierung</translation>
    </message>
    <message>
        <source>Upgrade log</source>
        <translation>Protokoll der Aktualisierung</translation>
    </message>
    <message>
        <source>Save the upgrade log</source>
        <translation>Das Protokoll der Aktualisierung speichern</translation>
    </message>
    <message>
        <source>Save Log</source>
        <translation>Protokoll speichern</translation>
    </message>
    <message>
        <source>Device information</source>
        <translation>Geräteinformationen</translation>
    </message>
    <message>
        <source>Property</source>
        <translation>Eigenschaft</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Wert</translation>
    </message>
    <message>
        <source>Change Device Configurations:</source>
        <translation>Gerätekonfiguration ändern:</translation>
    </message>
    <message>
        <source>New network settings of the device</source>
        <translation>Neue Netzwerkeinstellungen des Geräts</translation>
    </message>
    <message>
        <source>New IP Address</source>
        <translation>Neue IP-Adresse</translation>
    </message>
    <message>
        <source>New Subnet Mask</source>
        <translation>Neue Subnetzmaske</translation>
    </message>
    <message>
        <source>New Gateway</source>
        <translation>Neues Gateway</translation>
    </message>
    <message>
        <source>New DHCP</source>
        <translation>Neues DHCP</translation>
    </message>
    <message>
        <source>Parameter</source>
        <translation>Parameter</translation>
    </message>
    <message>
        <source>Fill in the suggested address</source>
        <translation>Die vorgeschlagene Adresse eintragen</translation>
    </message>
    <message>
        <source>Use Suggested Address</source>
        <translation>Vorgeschlagene Adresse verwenden</translation>
    </message>
    <message>
        <source>Save the network settings</source>
        <translation>Die Netzwerkeinstellungen speichern</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Quorvix logo</source>
        <translation>Quorvix-Logo</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>View</source>
        <translation>Ansicht</translation>
    </message>
    <message>
        <source>Tools</source>
        <translation>Extras</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>New Scan</source>
        <translation>Neue Suche</translation>
    </message>
    <message>
        <source>Export List...</source>
        <translation>Liste exportieren...</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Toggle Full Screen</source>
        <translation>Vollbild ein/aus</translation>
    </message>
    <message>
        <source>Apply Filter</source>
        <translation>Filter anwenden</translation>
    </message>
    <message>
        <source>Check for updates</source>
        <translation>Nach Aktualisierungen suchen</translation>
    </message>
    <message>
        <source>Select network interfaces</source>
        <translation>Netzwerkschnittstellen wählen</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Device(s) Network Configuration</source>
        <translation>Netzwerkkonfiguration der Geräte</translation>
    </message>
    <message>
        <source>Changelog</source>
        <translation>Änderungsverlauf</translation>
    </message>
    <message>
        <source>Show supported devices</source>
        <translation>Unterstützte Geräte anzeigen</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>Toogle Full Screen</source>
        <translation>Vollbild ein/aus</translation>
    </message>
    <message>
        <source>Show Normal</source>
        <translation>Normal anzeigen</translation>
    </message>
    <message>
        <source>Upload csv-file</source>
        <translation>CSV-Datei hochladen</translation>
    </message>
    <message>
        <source>upload completed!</source>
        <translation>Hochladen abgeschlossen!</translation>
    </message>
    <message>
        <source>Error: incorrect file</source>
        <translation>Fehler: falsche Datei</translation>
    </message>
    <message>
        <source>row %1, without MAC address</source>
        <translation>Zeile %1, ohne MAC-Adresse</translation>
    </message>
    <message>
        <source>Not sent to the devices with these MAC addresses:</source>
        <translation>Nicht an die Geräte mit diesen MAC-Adressen gesendet:</translation>
    </message>
    <message>
        <source>Supported Devices</source>
        <translation>Unterstützte Geräte</translation>
    </message>
    <message>
        <source>Previous Installation Found</source>
        <translation>Frühere Installation gefunden</translation>
    </message>
    <message>
        <source>A previous installation was found in:
%1

Do you want to remove it?</source>
        <translation>Eine frühere Installation wurde gefunden in:
%1

Möchten Sie sie entfernen?</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Unable to remove old installation at:
%1</source>
        <translation>Die alte Installation kann nicht entfernt werden:
%1</translation>
    </message>
    <message>
        <source>CSV files (*.csv)</source>
        <translation>CSV-Dateien (*.csv)</translation>
    </message>
    <message>
        <source>JSON files (*.json)</source>
        <translation>JSON-Dateien (*.json)</translation>
    </message>
    <message>
        <source>Export List</source>
        <translation>Liste exportieren</translation>
    </message>
    <message>
        <source>The list could not be written to %1: %2</source>
        <translation>Die Liste konnte nicht nach %1 geschrieben werden: %2</translation>
    </message>
    <message>
        <source>Filter devices</source>
        <translation>Geräte filtern</translation>
    </message>
    <message>
        <source>Shows only the devices whose IP address, MAC address, serial number, group, module ID or firmware contains this text (Ctrl+F; Escape clears it)</source>
        <translation>Zeigt nur die Geräte, deren IP-Adresse, MAC-Adresse, Seriennummer, Gruppe, Modul-ID oder Firmware diesen Text enthält (Strg+F; Esc leert das Feld)</translation>
    </message>
    <message>
        <source>Filter by address, MAC, serial, group…</source>
        <translation>Nach Adresse, MAC, Seriennummer, Gruppe filtern…</translation>
    </message>
    <message>
        <source>Writes every device of the last scan to a file, whatever the filters show</source>
        <translation>Schreibt jedes Gerät des letzten Scans in eine Datei, unabhängig davon, was die Filter zeigen</translation>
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
        <translation>Der Prozess konnte nicht gestartet werden. Entweder fehlt das aufgerufene Programm, oder Ihnen fehlen die Rechte, es aufzurufen.</translation>
    </message>
    <message>
        <source>The process crashed some time after starting successfully.</source>
        <translation>Der Prozess ist einige Zeit nach dem erfolgreichen Start abgestürzt.</translation>
    </message>
    <message>
        <source>Timeout.</source>
        <translation>Zeitüberschreitung.</translation>
    </message>
    <message>
        <source>An error occurred when attempting to read from the process. For example, the process may not be running.</source>
        <translation>Beim Lesen vom Prozess ist ein Fehler aufgetreten. Möglicherweise läuft der Prozess nicht.</translation>
    </message>
    <message>
        <source>An error occurred when attempting to write to the process. For example, the process may not be running, or it may have closed its input channel.</source>
        <translation>Beim Schreiben an den Prozess ist ein Fehler aufgetreten. Möglicherweise läuft der Prozess nicht oder hat seinen Eingabekanal geschlossen.</translation>
    </message>
    <message>
        <source>Unknown error, code error %1</source>
        <translation>Unbekannter Fehler, Fehlercode %1</translation>
    </message>
</context>
<context>
    <name>NetworkInterfaces</name>
    <message>
        <source>Network Interfaces</source>
        <translation>Netzwerkschnittstellen</translation>
    </message>
    <message>
        <source>Network interfaces used for scans</source>
        <translation>Für die Suche verwendete Netzwerkschnittstellen</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>IP</source>
        <translation>IP</translation>
    </message>
    <message>
        <source>Mask</source>
        <translation>Maske</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Übernehmen</translation>
    </message>
    <message>
        <source>Use %1 (%2) for scans</source>
        <translation>%1 (%2) für die Suche verwenden</translation>
    </message>
</context>
<context>
    <name>NewNetwSettings</name>
    <message>
        <source>Device(s) Network Configuration</source>
        <translation>Netzwerkkonfiguration der Geräte</translation>
    </message>
    <message>
        <source>This window allows you to modify the network configuration of multiple devices in a single view</source>
        <translation>In diesem Fenster ändern Sie die Netzwerkkonfiguration mehrerer Geräte in einer Ansicht</translation>
    </message>
    <message>
        <source>Network configuration of the listed devices</source>
        <translation>Netzwerkkonfiguration der aufgeführten Geräte</translation>
    </message>
    <message>
        <source>The IP address, subnet mask and gateway cells can be edited</source>
        <translation>Die Zellen für IP-Adresse, Subnetzmaske und Gateway lassen sich bearbeiten</translation>
    </message>
    <message>
        <source>Family</source>
        <translation>Familie</translation>
    </message>
    <message>
        <source>Serial Number</source>
        <translation>Seriennummer</translation>
    </message>
    <message>
        <source>MAC Address</source>
        <translation>MAC-Adresse</translation>
    </message>
    <message>
        <source>IP Address</source>
        <translation>IP-Adresse</translation>
    </message>
    <message>
        <source>Subnet Mask</source>
        <translation>Subnetzmaske</translation>
    </message>
    <message>
        <source>Gateway</source>
        <translation>Gateway</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Übernehmen</translation>
    </message>
    <message>
        <source>Wait for the network configurations to be updated...</source>
        <translation>Warten, bis die Netzwerkkonfigurationen aktualisiert sind...</translation>
    </message>
    <message>
        <source>Import Plan</source>
        <translation>Plan importieren</translation>
    </message>
    <message>
        <source>Import Plan…</source>
        <translation>Plan importieren…</translation>
    </message>
    <message>
        <source>Export Plan</source>
        <translation>Plan exportieren</translation>
    </message>
    <message>
        <source>Export Plan…</source>
        <translation>Plan exportieren…</translation>
    </message>
    <message>
        <source>Number From</source>
        <translation>Nummerieren ab</translation>
    </message>
    <message>
        <source>Number From…</source>
        <translation>Nummerieren ab…</translation>
    </message>
    <message>
        <source>Address plans (*.csv *.json);;All files (*)</source>
        <translation>Adresspläne (*.csv *.json);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>CSV (*.csv);;JSON (*.json)</source>
        <translation>CSV (*.csv);;JSON (*.json)</translation>
    </message>
    <message>
        <source>First address of the selected rows:</source>
        <translation>Erste Adresse der ausgewählten Zeilen:</translation>
    </message>
    <message>
        <source>... and %1 more</source>
        <translation>... und %1 weitere</translation>
    </message>
    <message>
        <source>The plan cannot be used; nothing was changed.</source>
        <translation>Der Plan kann nicht verwendet werden; nichts wurde geändert.</translation>
    </message>
    <message>
        <source>%1 (line %2)</source>
        <translation>%1 (Zeile %2)</translation>
    </message>
    <message>
        <source>These rows of the plan have no device in this list:</source>
        <translation>Diese Zeilen des Plans haben kein Gerät in dieser Liste:</translation>
    </message>
    <message>
        <source>These rows of the plan switch DHCP on, which this dialog does not send (use lumetra-cli set-network --plan); their cells were left as they were:</source>
        <translation>Diese Zeilen des Plans schalten DHCP ein, was dieser Dialog nicht sendet (lumetra-cli set-network --plan verwenden); ihre Zellen blieben unverändert:</translation>
    </message>
    <message>
        <source>Warning: %1</source>
        <translation>Warnung: %1</translation>
    </message>
    <message numerus="yes">
        <source>%n row(s) filled in; nothing is sent until Apply.</source>
        <translation>
            <numerusform>%n Zeile ausgefüllt; gesendet wird erst mit Übernehmen.</numerusform>
            <numerusform>%n Zeilen ausgefüllt; gesendet wird erst mit Übernehmen.</numerusform>
        </translation>
    </message>
    <message>
        <source>row %1: &apos;%2&apos; is not a MAC address</source>
        <translation>Zeile %1: &apos;%2&apos; ist keine MAC-Adresse</translation>
    </message>
    <message>
        <source>row %1: &apos;%2&apos; is not an IPv4 address</source>
        <translation>Zeile %1: &apos;%2&apos; ist keine IPv4-Adresse</translation>
    </message>
    <message>
        <source>The table is no plan; nothing was written.</source>
        <translation>Die Tabelle ist kein Plan; nichts wurde geschrieben.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; could not be written: %2</source>
        <translation>&apos;%1&apos; konnte nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>Select the rows to number first.</source>
        <translation>Zuerst die zu nummerierenden Zeilen auswählen.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not an IPv4 address (four decimal octets).</source>
        <translation>&apos;%1&apos; ist keine IPv4-Adresse (vier dezimale Oktette).</translation>
    </message>
    <message>
        <source>No interface lies on the subnet of %1, and the first selected row has no subnet mask that numbering could use.</source>
        <translation>Keine Schnittstelle liegt im Subnetz von %1, und die erste ausgewählte Zeile hat keine Subnetzmaske, mit der sich nummerieren ließe.</translation>
    </message>
    <message>
        <source>From %1 on, the subnet %2 has free addresses for %3 of the %4 rows; nothing was changed.</source>
        <translation>Ab %1 hat das Subnetz %2 freie Adressen für %3 der %4 Zeilen; nichts wurde geändert.</translation>
    </message>
    <message>
        <source>After Rescan</source>
        <translation>Nach dem Scan</translation>
    </message>
    <message>
        <source>not sent</source>
        <translation>nicht gesendet</translation>
    </message>
    <message>
        <source>answers at its new settings</source>
        <translation>antwortet mit den neuen Einstellungen</translation>
    </message>
    <message>
        <source>answers at %1 (mask %2, gateway %3)</source>
        <translation>antwortet unter %1 (Maske %2, Gateway %3)</translation>
    </message>
    <message>
        <source>not found</source>
        <translation>nicht gefunden</translation>
    </message>
    <message>
        <source>The rescan after Apply: whether each device answers at its new settings</source>
        <translation>Der Scan nach dem Übernehmen: ob jedes Gerät mit seinen neuen Einstellungen antwortet</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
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
        <translation type="unfinished">Maske</translation>
    </message>
    <message>
        <source>Gateway</source>
        <translation type="unfinished">Gateway</translation>
    </message>
    <message>
        <source>DHCP</source>
        <translation type="unfinished">DHCP</translation>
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
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Scan Options</source>
        <translation>Suchoptionen</translation>
    </message>
    <message>
        <source>Scan Timeout [s]</source>
        <translation>Zeitlimit der Suche [s]</translation>
    </message>
    <message>
        <source>Enable Unicast Scan</source>
        <translation>Unicast-Suche einschalten</translation>
    </message>
    <message>
        <source>Unicast Scan Range</source>
        <translation>Adressbereich der Unicast-Suche</translation>
    </message>
    <message>
        <source>First address of the unicast scan range</source>
        <translation>Erste Adresse des Unicast-Suchbereichs</translation>
    </message>
    <message>
        <source>Last address of the unicast scan range</source>
        <translation>Letzte Adresse des Unicast-Suchbereichs</translation>
    </message>
    <message>
        <source>Firmware Update Options</source>
        <translation>Optionen der Firmware-Aktualisierung</translation>
    </message>
    <message>
        <source>Update Timeout [s]</source>
        <translation>Zeitlimit der Aktualisierung [s]</translation>
    </message>
    <message>
        <source>Enable Manual IP Option*</source>
        <translation>Option „Manuelle IP“ einschalten*</translation>
    </message>
    <message>
        <source>*This option works only for Power Supplies in Recovery Mode</source>
        <translation>*Diese Option wirkt nur bei Netzgeräten im Wiederherstellungsmodus</translation>
    </message>
    <message>
        <source>TCP Options</source>
        <translation>TCP-Optionen</translation>
    </message>
    <message>
        <source>Number of Threads</source>
        <translation>Anzahl der Threads</translation>
    </message>
    <message>
        <source>Wait for bytes written [ms]</source>
        <translation>Warten auf geschriebene Bytes [ms]</translation>
    </message>
    <message>
        <source>Wait for ready read [ms]</source>
        <translation>Warten auf lesbare Daten [ms]</translation>
    </message>
    <message>
        <source>Wait for connected [ms]</source>
        <translation>Warten auf Verbindung [ms]</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Übernehmen</translation>
    </message>
</context>
<context>
    <name>UpdatePage</name>
    <message>
        <source>Select Firmware</source>
        <translation>Firmware wählen</translation>
    </message>
    <message>
        <source>Communication Firmware</source>
        <translation>Communication-Firmware</translation>
    </message>
    <message>
        <source>Control Firmware</source>
        <translation>Control-Firmware</translation>
    </message>
    <message>
        <source>Open Firmware File</source>
        <translation>Firmware-Datei öffnen</translation>
    </message>
    <message>
        <source>Firmware</source>
        <translation>Firmware</translation>
    </message>
    <message>
        <source>ERROR: Please select a valid firmware!</source>
        <translation>FEHLER: Bitte eine gültige Firmware wählen!</translation>
    </message>
    <message>
        <source>Devices to Update</source>
        <translation>Zu aktualisierende Geräte</translation>
    </message>
    <message>
        <source>ERROR: Select the devices to update!</source>
        <translation>FEHLER: Die zu aktualisierenden Geräte auswählen!</translation>
    </message>
    <message>
        <source>Firmware Upgrade</source>
        <translation>Firmware-Aktualisierung</translation>
    </message>
    <message>
        <source>ERROR: Updating failed!</source>
        <translation>FEHLER: Die Aktualisierung ist fehlgeschlagen!</translation>
    </message>
    <message>
        <source>Device succesfuly updated!</source>
        <translation>Gerät erfolgreich aktualisiert!</translation>
    </message>
    <message>
        <source>Save File</source>
        <translation>Datei speichern</translation>
    </message>
    <message>
        <source>Text files (*.txt)</source>
        <translation>Textdateien (*.txt)</translation>
    </message>
    <message>
        <source>ERROR: The log could not be saved to %1: %2</source>
        <translation>FEHLER: Das Protokoll konnte nicht nach %1 gespeichert werden: %2</translation>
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
        <translation>Firmware-Dateien (*.hex);;Alle Dateien (*.*)</translation>
    </message>
    <message>
        <source>Firmware files (*.flash);;All files (*.*)</source>
        <translation>Firmware-Dateien (*.flash);;Alle Dateien (*.*)</translation>
    </message>
    <message>
        <source>All files (*.*)</source>
        <translation>Alle Dateien (*.*)</translation>
    </message>
    <message>
        <source>Firmware files (*.updt);;All files (*.*)</source>
        <translation>Firmware-Dateien (*.updt);;Alle Dateien (*.*)</translation>
    </message>
</context>
<context>
    <name>Updates</name>
    <message>
        <source>Updates</source>
        <translation>Aktualisierungen</translation>
    </message>
    <message>
        <source>Cannot start maintancetool %1, please reinstall the application with ONLINE or OFFLINE installer and if the issue persists contact the support.</source>
        <translation>Das Wartungsprogramm %1 kann nicht gestartet werden. Bitte installieren Sie die Anwendung mit dem ONLINE- oder OFFLINE-Installationsprogramm neu und wenden Sie sich an den Support, wenn das Problem bleibt.</translation>
    </message>
    <message>
        <source>Error calling maintenancetool %1. %2</source>
        <translation>Fehler beim Aufruf des Wartungsprogramms %1. %2</translation>
    </message>
    <message>
        <source>No updates available.</source>
        <translation>Keine Aktualisierungen verfügbar.</translation>
    </message>
    <message>
        <source>There are updates, would you like to upgrade (the application will be closed)?</source>
        <translation>Es gibt Aktualisierungen. Möchten Sie aktualisieren (die Anwendung wird geschlossen)?</translation>
    </message>
    <message>
        <source>Quorvix repository</source>
        <translation>Quorvix-Repository</translation>
    </message>
    <message>
        <source>The maintancetool is installed properly but an error occurs, check if you have access permission and if %1 is reachable (i.e. firewall or proxy is blocking it) and try again later; if the issue persists contact the support.</source>
        <translation>Das Wartungsprogramm ist richtig installiert, meldet aber einen Fehler. Prüfen Sie, ob Sie die Zugriffsrechte haben und ob %1 erreichbar ist (ob etwa eine Firewall oder ein Proxy den Zugang sperrt), und versuchen Sie es später noch einmal; wenn das Problem bleibt, wenden Sie sich an den Support.</translation>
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
