#pragma once

#include "device.h"
#include "interfaces.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>

// What a scan result says about instruments that are found but cannot be reached: two of them on
// one address, or one outside the subnet of every interface the scan used. Only reads the
// records; nothing is sent or changed.
class DeviceWarnings
{
    Q_DECLARE_TR_FUNCTIONS(DeviceWarnings)

public:
    // The warning texts of each record, in the records' order; an empty list for none.
    static QList<QStringList> forDevices(const QList<Device_t> &devices,
                                         const QList<interfaces_t> &interfaces);

    // The MACs of the other records with the same IPv4 address as the record at index, in their
    // order, each once; none for an address that is not IPv4.
    static QStringList conflictingMacs(const QList<Device_t> &devices, int index);

    // The device's address is IPv4 and lies in none of the selected interfaces' subnets; false
    // when no interface is selected, since there is then nothing to compare with.
    static bool isOutsideSelectedSubnets(const Device_t &device,
                                         const QList<interfaces_t> &interfaces);

    // A host address of the subnet of the interface the device answered on (its address as
    // answeredOn; else the first selected interface) that no record uses as its address or
    // gateway, nor the interface itself: the first after the interface's address, wrapping round.
    // Empty when the device needs none or the subnet has no free host address.
    static QString suggestedAddress(const Device_t &device,
                                    const QList<Device_t> &devices,
                                    const QList<interfaces_t> &interfaces,
                                    const QString &answeredOn = QString());

    // The interfaces whose subnets count: selected, with an IPv4 address and a netmask.
    static QList<interfaces_t> usableInterfaces(const QList<interfaces_t> &interfaces);
};
