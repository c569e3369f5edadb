#include "ui/mainwindow.h"
#include "uitestsupport.h"

#include "discovery/interfaces.h"
#include "labcontrol.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

namespace {

const QString firstOfPair = QStringLiteral("00:0A:35:50:00:01");
const QString secondOfPair = QStringLiteral("00:0A:35:50:00:02");
const QString factoryFresh = QStringLiteral("00:0A:35:50:00:03");
const QString plain = QStringLiteral("00:0A:35:50:00:04");

} // namespace

// The window's warnings against the scan engine in a lab: two instruments on one address, and
// one fresh from the factory on the second link, heard only by broadcast. The suggestion for it
// lies on the link it answered on, and the address taken from it reaches the instrument.
class tst_WindowWarningsLab : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void scanFlagsConflictAndFactoryAddress();
    void suggestedAddressMovesTheInstrumentOntoItsLink();

private:
    template<typename T>
    T *child(const char *name) const
    {
        return window->findChild<T *>(QLatin1String(name));
    }
    QTableWidget *table() const { return child<QTableWidget>("tableWidgetDeviceFirstTable"); }
    int rowOf(const QString &mac) const;
    int indexOf(const QString &mac) const;

    std::unique_ptr<UiTest::TemporaryHome> home;
    std::unique_ptr<UiTest::MessageBoxRecorder> boxes;
    std::unique_ptr<MainWindow> window;
};

void tst_WindowWarningsLab::initTestCase()
{
    if (!LabControl::available())
        QSKIP("runs only inside a lab network");
    home = std::make_unique<UiTest::TemporaryHome>();
    QVERIFY(home->isValid());
    UiTest::useShortLabWaits();
}

void tst_WindowWarningsLab::init()
{
    QVERIFY(LabControl::reset());
    boxes = std::make_unique<UiTest::MessageBoxRecorder>();
    window = std::make_unique<MainWindow>();
}

void tst_WindowWarningsLab::cleanup()
{
    window.reset();
    boxes.reset();
}

int tst_WindowWarningsLab::indexOf(const QString &mac) const
{
    for (int index = 0; index < window->devices().size(); ++index) {
        if (window->devices().at(index).macAddress == mac)
            return index;
    }
    return -1;
}

int tst_WindowWarningsLab::rowOf(const QString &mac) const
{
    const int index = indexOf(mac);
    for (int row = 0; row < table()->rowCount(); ++row) {
        if (table()->item(row, 2)->data(Qt::UserRole).toInt() == index)
            return row;
    }
    return -1;
}

void tst_WindowWarningsLab::scanFlagsConflictAndFactoryAddress()
{
    window->onScanDevices();
    QCOMPARE(table()->rowCount(), 4);

    struct Expected
    {
        QString mac;
        QString tip; // empty: no warning
    };
    const QList<Expected> expected = {
            {firstOfPair, "Address conflict: 192.168.0.10 is also used by " + secondOfPair},
            {secondOfPair, "Address conflict: 192.168.0.10 is also used by " + firstOfPair},
            {factoryFresh, "subnet 172.31.0.0/16"},
            {plain, QString()}};
    for (const Expected &entry : expected) {
        const int row = rowOf(entry.mac);
        QVERIFY2(row >= 0, qPrintable(entry.mac));
        const QTableWidgetItem *address = table()->item(row, 4);
        QCOMPARE(!address->icon().isNull(), !entry.tip.isEmpty());
        if (entry.tip.isEmpty())
            QCOMPARE(address->toolTip(), QString());
        else
            QVERIFY2(address->toolTip().contains(entry.tip), qPrintable(address->toolTip()));
        QCOMPARE(window->warnings().at(indexOf(entry.mac)).isEmpty(), entry.tip.isEmpty());
    }

    // The information page of the factory-fresh instrument says where to change it.
    table()->setCurrentCell(rowOf(factoryFresh), 2);
    auto *info = child<QTableWidget>("tableInfo");
    const int last = info->rowCount() - 1;
    QCOMPARE(info->item(last, 0)->text(), QStringLiteral("Warning:"));
    QVERIFY2(info->item(last, 1)->text().contains("configuration page"),
             qPrintable(info->item(last, 1)->text()));
}

void tst_WindowWarningsLab::suggestedAddressMovesTheInstrumentOntoItsLink()
{
    window->onScanDevices();
    table()->setCurrentCell(rowOf(factoryFresh), 2);
    child<QPushButton>("configBtn")->click();

    // lab1 is 10.20.1.1/23: the first free address after the interface's own. The first
    // interface of the list, lab0, would give an address the instrument's link never carries.
    auto *button = child<QPushButton>("suggestAddressBtn");
    auto *config = child<QTableWidget>("tableDeviceConfig");
    QVERIFY(!button->isHidden());
    QVERIFY(button->isEnabled());
    QVERIFY2(child<QLabel>("labelSuggestedAddress")->text().contains("10.20.1.2"),
             qPrintable(child<QLabel>("labelSuggestedAddress")->text()));
    QCOMPARE(config->item(0, 1)->text(), QStringLiteral("172.31.0.100"));
    button->click();
    QCOMPARE(config->item(0, 1)->text(), QStringLiteral("10.20.1.2"));
    config->item(1, 1)->setText(QStringLiteral("255.255.254.0"));
    config->item(2, 1)->setText(QStringLiteral("10.20.1.1"));

    child<QPushButton>("saveConfBtn")->click();
    QCOMPARE(boxes->requests.size(), 1);
    QCOMPARE(boxes->requests.at(0).kind, MessageBoxes::Kind::Information);

    // The instrument took the address on its own link, and the rescan shows it reachable.
    bool moved = false;
    for (const QJsonValue &value : LabControl::currentLab().value("instruments").toArray()) {
        const QJsonObject entry = value.toObject();
        if (entry.value("mac").toString() != factoryFresh)
            continue;
        QCOMPARE(entry.value("ip").toString(), QStringLiteral("10.20.1.2"));
        QCOMPARE(entry.value("interface").toString(), QStringLiteral("lab1"));
        moved = true;
    }
    QVERIFY(moved);
    const int index = indexOf(factoryFresh);
    QVERIFY(index >= 0);
    QCOMPARE(window->devices().at(index).ipAddress, QStringLiteral("10.20.1.2"));
    QCOMPARE(window->warnings().at(index), QStringList());
    QVERIFY(table()->item(rowOf(factoryFresh), 4)->icon().isNull());
    // The pair still shares its address.
    QVERIFY(!window->warnings().at(indexOf(firstOfPair)).isEmpty());
}

QTEST_MAIN(tst_WindowWarningsLab)
#include "tst_windowwarnings_lab.moc"
