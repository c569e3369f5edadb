#include "discovery/client.h"
#include "discovery/interfaces.h"
#include "labcontrol.h"

#include <QElapsedTimer>
#include <QSet>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

// Scans of a lab whose instruments all answer at once, while every core is kept busy and the
// scanning thread is held up as a starved window's thread would be: every reply the simulator
// sent is found, and no socket of this namespace dropped one for want of room.
class tst_ScanLoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void burstIsFoundWhileBusy_data();
    void burstIsFoundWhileBusy();
};

namespace {

// How long the scanning thread is held up before it first lets events run, so that the whole
// burst waits in the sockets (a starved thread in the field: the site benchmark saw 123 ms).
const int heldUpMs = 300;
// The busy threads stop by themselves after this, whatever happens to the test.
const int loadBoundMs = 20000;

// One thread per core spinning until stopped, at most loadBoundMs.
class MachineLoad
{
public:
    MachineLoad()
    {
        const int count = std::max(2, QThread::idealThreadCount());
        for (int i = 0; i < count; ++i) {
            m_threads.emplace_back([this] {
                QElapsedTimer clock;
                clock.start();
                volatile quint64 work = 0;
                while (!m_stop.load(std::memory_order_relaxed) && clock.elapsed() < loadBoundMs)
                    work = work + 1;
            });
        }
    }
    ~MachineLoad()
    {
        m_stop.store(true);
        for (std::thread &thread : m_threads)
            thread.join();
    }
    MachineLoad(const MachineLoad &) = delete;
    MachineLoad &operator=(const MachineLoad &) = delete;

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

} // namespace

void tst_ScanLoad::initTestCase()
{
    if (!LabControl::available())
        QSKIP("runs only inside a lab network");
    QVERIFY(LabControl::udpCounter("RcvbufErrors") >= 0);
}

void tst_ScanLoad::init()
{
    QVERIFY(LabControl::reset());
}

void tst_ScanLoad::burstIsFoundWhileBusy_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("unicast");
    QTest::addColumn<int>("expected");

    // 600 replies to 1021 unicast queries, the first while the queries still go out.
    QTest::newRow("unicast range") << "lab0" << true << 600;
    QTest::newRow("broadcast") << "lab1" << false << 600;
    // 300 replies to the bridge query, then the enrichment of every bridge.
    QTest::newRow("bridges") << "lab2" << false << 300;
}

void tst_ScanLoad::burstIsFoundWhileBusy()
{
    QFETCH(QString, link);
    QFETCH(bool, unicast);
    QFETCH(int, expected);

    QList<interfaces_t> interfaces = buildInterfaceList(hostAddressEntries(), {});
    for (interfaces_t &entry : interfaces)
        entry.selected = entry.name == link;

    Client client;
    client.scanTime = 400;
    client.waitConnected = 1000;
    client.waitWritten = 1000;
    client.waitRead = 1000;
    client.sendUnicast = unicast;
    client.startIp = QHostAddress(QStringLiteral("192.168.0.1"));
    client.endIp = QHostAddress(QStringLiteral("192.168.3.254"));

    bool heldUp = false;
    QObject receiver;
    connect(&client, &Client::signalUpdateProgressBar, &receiver, [&heldUp](int value) {
        if (value == 1 && !heldUp) {
            heldUp = true;
            QThread::msleep(heldUpMs);
        }
        QCoreApplication::processEvents();
    });

    const qint64 droppedBefore = LabControl::udpCounter("RcvbufErrors");
    QList<Device_t> devices;
    {
        const MachineLoad load;
        devices = client.scan(interfaces);
    }
    const qint64 dropped = LabControl::udpCounter("RcvbufErrors") - droppedBefore;

    // The simulator answered every query: whatever is missing, the scan lost.
    const QJsonObject stats = LabControl::stats();
    QCOMPARE(stats.value("sendErrors").toInt(), 0);
    QCOMPARE(stats.value("repliesSent").toInt(), expected);
    if (unicast)
        QCOMPARE(stats.value("unicastTotal").toInt(), 1021);

    QSet<QString> macs;
    for (const Device_t &device : qAsConst(devices))
        macs.insert(device.macAddress.toUpper());
    QCOMPARE(dropped, 0);
    QCOMPARE(macs.size(), expected);
    QCOMPARE(devices.size(), expected);
}

QTEST_GUILESS_MAIN(tst_ScanLoad)
#include "tst_scanload.moc"
