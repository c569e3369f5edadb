#pragma once

#include "labrecords.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVector>

// One lab as read from its JSON file: validated interfaces, instruments and bridge modules, and
// their current addresses while the simulator runs.
class LabModel
{
public:
    bool loadFile(const QString &path, QString *error);
    bool loadJson(const QByteArray &json, QString *error);
    QJsonObject toJson() const;

    const QVector<LabInterface> &interfaces() const { return m_interfaces; }
    const QVector<LabInstrument> &instruments() const { return m_instruments; }
    QVector<LabInstrument> &instruments() { return m_instruments; }
    const QVector<LabBridge> &bridges() const { return m_bridges; }
    QVector<LabBridge> &bridges() { return m_bridges; }
    QString interfaceName(int index) const;

    // The `ip` commands that build the host and sim namespaces of this lab, one per line.
    QStringList netnsCommands(const QString &prefix) const;

    static bool isValidPrefix(const QString &prefix);
    static QString behaviourName(BridgeBehaviour behaviour);
    // Line 4 of a power supply's information text carries its DHCP switch.
    static QString textWithDhcp(const QString &text, bool dhcp);

private:
    bool parse(const QJsonObject &root, QString *error);

    QVector<LabInterface> m_interfaces;
    QVector<LabInstrument> m_instruments;
    QVector<LabBridge> m_bridges;
};
