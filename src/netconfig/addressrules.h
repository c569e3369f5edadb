#pragma once

#include <QCoreApplication>
#include <QString>
#include <QtGlobal>

// The rules of the addresses an instrument may be given, shared by the command line, the address
// plans and the window: which addresses are no host's, which masks have no gap.
class AddressRules
{
    Q_DECLARE_TR_FUNCTIONS(AddressRules)

public:
    // What an address names when no instrument can take it as its own, or an empty text for an
    // address of a host: "this network" (0.0.0.0/8), loopback, multicast and the reserved block
    // with the limited broadcast.
    static QString nonHostReason(quint32 address, bool loopbackAllowed = false);
    // Whether the one bits of the mask come first, without a gap.
    static bool isContiguousMask(quint32 mask);
    // The number of leading one bits.
    static int prefixLength(quint32 mask);
    // Subnets with longer prefixes have no network and broadcast address of their own.
    static constexpr int maxPrefixWithBroadcast = 30;

    // Why an instrument must not take the address with the mask: the network or the broadcast
    // address of its subnet; an empty text otherwise (also for a gapped mask).
    static QString subnetEndReason(quint32 ip, quint32 mask);
    // "192.168.0.0/24".
    static QString subnetText(quint32 ip, quint32 mask);
};
