#pragma once

#include <QTableWidgetItem>

// A device-table cell holding an IP address: addresses sort by their numeric value, so
// 192.168.0.9 comes before 192.168.0.10; texts that are not IPv4 addresses sort as text.
class IpTableWidgetItem : public QTableWidgetItem
{
public:
    explicit IpTableWidgetItem(const QString &text);

    bool operator<(const QTableWidgetItem &other) const override;
};
