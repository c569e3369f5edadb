#pragma once

#include "discovery/device.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>

// One row of an address plan: the instrument named by its MAC and the settings it is to take.
struct AddressPlanRow
{
    int line = 0;       // where the row starts in its file, from 1; 0 for a row of no file
    QString macAddress; // as written, blanks around removed
    QByteArray mac;     // its six bytes
    quint32 ip = 0;
    quint32 mask = 0;
    quint32 gateway = 0;
    bool dhcp = false;
    QString group;        // carried along from the file or the dialog, never checked
    QString serialNumber; // the same
};

// An address plan: the new network settings of many instruments in one file, CSV with a header
// or a JSON array of objects, with the field names of the scan's records (macAddress, ipAddress,
// subnetMask, gateway, optional dhcp "1"/"0"; other columns are ignored), so that an exported
// scan edited in a spreadsheet is a plan. The whole file is read and checked before anything
// is sent: one bad row refuses the plan. Also the checks of a plan against a scan, and whether a
// later scan shows an instrument at its new settings.
class AddressPlan
{
    Q_DECLARE_TR_FUNCTIONS(AddressPlan)

public:
    // Unreadable: the file, its form or a value cannot be read; Refused: every value reads, but
    // one breaks a rule (an address no instrument can take, a MAC or an address twice).
    enum class Status { Valid, Unreadable, Refused };

    // A fault of one value (or of the file, at line 0 and without a field).
    struct Issue
    {
        int line = 0;
        QString field;
        QString text;
        bool unreadable = false; // else a readable value that a rule refuses
        // "line 3, ipAddress: ..." or the text alone.
        QString message() const;
    };

    struct Result
    {
        Status status = Status::Valid;
        QList<AddressPlanRow> rows; // only when Valid
        QList<Issue> errors;        // the reasons of Unreadable or Refused, in line order
        QList<Issue> warnings;      // a gateway outside the new subnet; the plan is still valid
    };

    // What the scan says of a row after its datagram went out.
    enum class Outcome { Confirmed, Unchanged, Missing };

    // Bounds of what is read at all: a plan is tens or hundreds of rows.
    static constexpr qint64 maxFileBytes = 4 * 1024 * 1024;
    static constexpr int maxRows = 10000;
    static constexpr int maxErrors = 50;

    // macAddress, ipAddress, subnetMask, gateway, dhcp.
    static QStringList fieldNames();

    // CSV (comma or semicolon separated, quoted fields, BOM, CR LF) or, when the first character
    // is '[' or '{', JSON.
    static Result read(const QByteArray &data);
    static Result readFile(const QString &path);

    // The rows as a plan: group, serialNumber, macAddress, ipAddress, subnetMask, gateway, dhcp.
    static QString toCsv(const QList<AddressPlanRow> &rows);
    static QString toJson(const QList<AddressPlanRow> &rows);

    // Six upper-case pairs separated by colons.
    static QString macText(const QByteArray &mac);

    // The record of devices with the MAC, or -1.
    static int findDevice(const QByteArray &mac, const QList<Device_t> &devices);

    // Why the plan must not be sent to what the scan found, by row: a MAC that no record has,
    // a new address that an instrument answers at which the plan does not move away, a bridge
    // row whose IP-SETUP would also reach another bridge ending in the same two MAC bytes.
    static QList<Issue> checkAgainstScan(const QList<AddressPlanRow> &rows,
                                         const QList<Device_t> &devices);

    // Whether the record shows the row's settings: the address, and the mask and gateway where
    // it reports them (a bridge's record: the address alone), with DHCP off; or DHCP on for a
    // row with DHCP.
    static bool showsSettings(const Device_t &device, const AddressPlanRow &row);
    // Confirmed when the record with the row's MAC shows its settings, Unchanged when it shows
    // others, Missing when no record has the MAC; found gets the record's index or -1.
    static Outcome
    outcome(const AddressPlanRow &row, const QList<Device_t> &devices, int *found = nullptr);
    // confirmed, unchanged, missing.
    static QString outcomeName(Outcome outcome);

private:
    static Result readCsv(const QString &text);
    static Result readJson(const QByteArray &data);
    // Reads and checks the texts of one row; false with the issues appended when a value is
    // unreadable or refused.
    static bool readRow(int line,
                        const QString &mac,
                        const QString &ip,
                        const QString &mask,
                        const QString &gateway,
                        const QString &dhcp,
                        AddressPlanRow *row,
                        Result *result);
    // The checks across rows and the status; the rows are dropped when it is not Valid.
    static void finish(Result *result);
};
