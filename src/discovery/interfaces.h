#pragma once

#include <QHostAddress>
#include <QList>
#include <QMetaType>
#include <QString>

// One IPv4 address of a host interface offered for scanning.
struct interfaces_t
{
    QString name;
    QString ip;
    QString mask;
    bool selected = true;

    bool operator==(const interfaces_t &other) const
    {
        return name == other.name && ip == other.ip && mask == other.mask
                && selected == other.selected;
    }
    bool operator!=(const interfaces_t &other) const { return !(*this == other); }
};

Q_DECLARE_METATYPE(interfaces_t)

// One address entry of a host interface, as the operating system reports it.
struct HostAddressEntry
{
    QString name;
    QHostAddress ip;
    QHostAddress netmask;
};

// Every address entry of every host interface, in the order the system reports them.
QList<HostAddressEntry> hostAddressEntries();

// The interface list for the given entries: IPv4 only, without 0.0.0.0 and 127.0.0.1; each entry
// takes the selection of the first previous entry of the same name, a new name starts selected.
QList<interfaces_t> buildInterfaceList(const QList<HostAddressEntry> &entries,
                                       const QList<interfaces_t> &previous);
