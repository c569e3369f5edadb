/*
 * Checks the ordering of address cells, first by comparing two items directly and then through a
 * table's own sorting, which uses the same operator<. When both texts are IPv4 addresses, their
 * numeric values are compared; when either is not, both are compared as strings. The last test
 * checks that text and item type are those of an ordinary table item.
 */
#include "ui/iptablewidgetitem.h"

#include <QTableWidget>
#include <QtTest>

// Ordering of the address column: numeric for IPv4 addresses, by text otherwise.
class tst_IpTableWidgetItem : public QObject
{
    Q_OBJECT

private slots:
    void lessThan_data();
    void lessThan();
    void sortsATableNumerically();
    void keepsTheBaseClassKind();
};

void tst_IpTableWidgetItem::lessThan_data()
{
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    QTest::addColumn<bool>("less");

    QTest::newRow("9 before 10 in the last octet") << "192.168.0.9"
                                                   << "192.168.0.10" << true;
    QTest::newRow("10 not before 9") << "192.168.0.10"
                                     << "192.168.0.9" << false;
    QTest::newRow("first octet decides") << "10.0.0.1"
                                         << "192.168.0.2" << true;
    // 200 sets the top bit of the 32-bit value, so a signed comparison would make it negative and
    // put it first.
    QTest::newRow("unsigned: high first octet last") << "200.0.0.1"
                                                     << "100.0.0.1" << false;
    QTest::newRow("255.255.255.255 is the largest") << "1.2.3.4"
                                                    << "255.255.255.255" << true;
    QTest::newRow("equal addresses") << "10.0.0.1"
                                     << "10.0.0.1" << false;
    // One side that is not an address is enough for the text comparison: 'U' comes after '1'.
    QTest::newRow("text: not an address") << "Unknown"
                                          << "10.0.0.1" << false;
    QTest::newRow("text: address against text") << "10.0.0.1"
                                                << "Unknown" << true;
    // The first difference is '1' against '9', so 10x comes first, the opposite of the numeric
    // order.
    QTest::newRow("text: as strings, 10 before 9") << "192.168.0.10x"
                                                   << "192.168.0.9x" << true;
    QTest::newRow("text: empty first") << ""
                                       << "10.0.0.1" << true;
    QTest::newRow("text: ipv6 is no ipv4 address") << "fe80::10"
                                                   << "fe80::9" << true;
}

void tst_IpTableWidgetItem::lessThan()
{
    QFETCH(QString, left);
    QFETCH(QString, right);
    QFETCH(bool, less);
    QCOMPARE(IpTableWidgetItem(left) < IpTableWidgetItem(right), less);
}

void tst_IpTableWidgetItem::sortsATableNumerically()
{
    QTableWidget table(3, 1);
    const QStringList addresses = {"192.168.0.2", "192.168.0.10", "10.0.0.1"};
    // The table takes ownership of the items. Sorting is off by default, so each stays in the row
    // it is given.
    for (int row = 0; row < addresses.size(); ++row)
        table.setItem(row, 0, new IpTableWidgetItem(addresses.at(row)));

    table.sortItems(0, Qt::AscendingOrder);
    QStringList sorted;
    for (int row = 0; row < table.rowCount(); ++row)
        sorted << table.item(row, 0)->text();
    QCOMPARE(sorted, QStringList({"10.0.0.1", "192.168.0.2", "192.168.0.10"}));

    table.sortItems(0, Qt::DescendingOrder);
    sorted.clear();
    for (int row = 0; row < table.rowCount(); ++row)
        sorted << table.item(row, 0)->text();
    QCOMPARE(sorted, QStringList({"192.168.0.10", "192.168.0.2", "10.0.0.1"}));
}

void tst_IpTableWidgetItem::keepsTheBaseClassKind()
{
    const IpTableWidgetItem item(QStringLiteral("10.0.0.1"));
    QCOMPARE(item.text(), QStringLiteral("10.0.0.1"));
    QCOMPARE(item.type(), int(QTableWidgetItem::Type));
}

QTEST_MAIN(tst_IpTableWidgetItem)
#include "tst_iptablewidgetitem.moc"
