#pragma once

#include "discovery/interfaces.h"

#include <QCoreApplication>
#include <QList>
#include <QString>

// The interface list as lumetra-cli prints it: name, address, mask and selection.
class InterfaceFormat
{
    Q_DECLARE_TR_FUNCTIONS(InterfaceFormat)

public:
    // Objects keyed name, ip, mask (texts) and selected (a boolean).
    static QString toJson(const QList<interfaces_t> &interfaces);
    static QString toCsv(const QList<interfaces_t> &interfaces);
    static QString toTable(const QList<interfaces_t> &interfaces);
};
