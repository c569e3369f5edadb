// Address plan files (CSV or JSON) through the reader, the export and the checks against a
// scan; nothing is sent.

#include "fuzzsupport.h"

#include "netconfig/addressplan.h"

#include <QSet>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const AddressPlan::Result result = AddressPlan::read(bytes);
    FUZZ_CHECK(result.errors.size() <= AddressPlan::maxErrors);
    for (const AddressPlan::Issue &issue : result.errors)
        FUZZ_CHECK(issue.line >= 0 && !issue.message().isEmpty());
    if (result.status != AddressPlan::Status::Valid) {
        // One bad row refuses the whole plan.
        FUZZ_CHECK(result.rows.isEmpty() && !result.errors.isEmpty());
        return 0;
    }
    FUZZ_CHECK(result.errors.isEmpty() && !result.rows.isEmpty());
    FUZZ_CHECK(result.rows.size() <= AddressPlan::maxRows);
    QSet<QByteArray> macs;
    QSet<quint32> addresses;
    QList<Device_t> devices;
    for (const AddressPlanRow &row : result.rows) {
        FUZZ_CHECK(row.mac.size() == 6 && row.line >= 1);
        FUZZ_CHECK(!macs.contains(row.mac));
        macs.insert(row.mac);
        if (!row.dhcp) {
            FUZZ_CHECK(!addresses.contains(row.ip));
            addresses.insert(row.ip);
        }
        Device_t device;
        device.macAddress = AddressPlan::macText(row.mac);
        devices << device;
    }

    // What the export writes reads back as the same rows.
    for (const QString &text :
         {AddressPlan::toCsv(result.rows), AddressPlan::toJson(result.rows)}) {
        const AddressPlan::Result again = AddressPlan::read(text.toUtf8());
        FUZZ_CHECK(again.status == AddressPlan::Status::Valid);
        FUZZ_CHECK(again.rows.size() == result.rows.size());
        for (int i = 0; i < again.rows.size(); ++i) {
            FUZZ_CHECK(again.rows.at(i).mac == result.rows.at(i).mac);
            FUZZ_CHECK(again.rows.at(i).ip == result.rows.at(i).ip);
            FUZZ_CHECK(again.rows.at(i).dhcp == result.rows.at(i).dhcp);
        }
    }

    // Against a scan that found every instrument, with no address: nothing misses, nothing is
    // in the way; none shows its new settings yet.
    FUZZ_CHECK(AddressPlan::checkAgainstScan(result.rows, {}).size() == result.rows.size());
    FUZZ_CHECK(AddressPlan::checkAgainstScan(result.rows, devices).isEmpty());
    for (const AddressPlanRow &row : result.rows) {
        const AddressPlan::Outcome outcome = AddressPlan::outcome(row, devices);
        FUZZ_CHECK(outcome == AddressPlan::Outcome::Unchanged);
    }
    return 0;
}
