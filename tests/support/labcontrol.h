#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// Talks to the simulator of the lab that a test runs in: its counters, and the lab as it is now.
// The lab script names the control socket and the lab file in the environment.
class LabControl
{
public:
    // True when the test runs inside a lab (LUMETRA_LAB_CONTROL is set).
    static bool available();
    static QString labFilePath();
    // The lab file the run was started with.
    static QJsonObject labFile();

    // The simulator's counters ("stats"), or an empty object when it does not answer.
    static QJsonObject stats();
    // Clears the counters; true when the simulator confirmed.
    static bool reset();
    // The lab as the simulator holds it now, with any addresses that set datagrams changed.
    static QJsonObject currentLab();
    // What the instrument now at that address saw on its firmware side ("firmware <ip>"), or an
    // empty object when no instrument with a firmware side is there.
    static QJsonObject firmware(const QString &ip);
    // The state and record of the bridge module now at that address ("module <ip>"): its
    // stored baud rate, pins, processors, boot streams, erases and flash images; an empty
    // object when no bridge with a module is there.
    static QJsonObject module(const QString &ip);

    // A UDP counter of this network namespace (a lab's host namespace is its run's own) from
    // /proc/net/snmp, or -1 where it cannot be read: "RcvbufErrors" counts the datagrams that
    // sockets dropped because their receive buffer was full, "NoPorts" those that came to a port
    // no socket was bound to (a reply after its scan had closed its sockets).
    static qint64 udpCounter(const QByteArray &name);

private:
    static QByteArray request(const QByteArray &command);
};
