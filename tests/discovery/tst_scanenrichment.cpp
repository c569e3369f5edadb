#include "discovery/client.h"
#include "discovery/discoveryprotocol.h"
#include "discovery/interfaces.h"
#include "labcontrol.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QUdpSocket>
#include <QtTest>

// A real scan of a lab full of bridges that accept the command channel and never answer: the
// caller's events keep running while they are queried, and the result is what it always was.
class tst_ScanEnrichment : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void eventsRunWhileSilentBridgesAreQueried();
};

void tst_ScanEnrichment::initTestCase()
{
    if (!LabControl::available())
        QSKIP("runs only inside a lab network");
}

void tst_ScanEnrichment::eventsRunWhileSilentBridgesAreQueried()
{
    QStringList bridgeMacs;
    for (const QJsonValue &bridge :
         LabControl::labFile().value(QStringLiteral("bridges")).toArray())
        bridgeMacs << bridge.toObject().value(QStringLiteral("mac")).toString();
    bridgeMacs.sort();
    QCOMPARE(bridgeMacs.size(), 50);

    Client client;
    client.scanTime = 160;
    client.setNThreads(10);
    client.waitConnected = 300;
    client.waitWritten = 300;
    client.waitRead = 300;
    const QList<interfaces_t> interfaces = buildInterfaceList(hostAddressEntries(), {});

    // The largest pause between the ticks of a timer is the longest the caller's events waited.
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = -1;
    qint64 longestPause = 0;
    QTimer ticker;
    ticker.setInterval(10);
    connect(&ticker, &QTimer::timeout, this, [&] {
        const qint64 now = clock.elapsed();
        if (lastTick >= 0)
            longestPause = std::max(longestPause, now - lastTick);
        lastTick = now;
    });

    // An instrument's reply that arrives while the bridges are queried: read after them, as the
    // scan's last event processing reads a late reply.
    QUdpSocket lateInstrument;
    QVERIFY(lateInstrument.bind(QHostAddress::LocalHost, 0));
    qint64 enrichmentStart = -1;
    qint64 enrichmentEnd = -1;
    qint64 lateReplySent = -1;
    int steps = 0;
    connect(&client, &Client::signalUpdateProgressBar, this, [&](int value) {
        if (value == 1 && ++steps == Discovery::scanSteps) {
            enrichmentStart = clock.elapsed();
            QTimer::singleShot(100, this, [&] {
                lateReplySent = clock.elapsed();
                lateInstrument.writeDatagram(QByteArray(Discovery::devReplyMarker),
                                             QHostAddress::LocalHost,
                                             Discovery::discoveryPort);
            });
        }
        if (value == 100)
            enrichmentEnd = clock.elapsed();
        QCoreApplication::processEvents();
    });

    ticker.start();
    const QList<Device_t> devices = client.scan(interfaces);
    ticker.stop();
    client.clearDevices();

    // Ten at a time, every bridge waiting its whole read time: five rounds at the least.
    const qint64 enrichment = enrichmentEnd - enrichmentStart;
    QVERIFY2(enrichment >= 5 * client.waitRead, qPrintable(QString::number(enrichment)));
    QVERIFY2(longestPause < enrichment / 3,
             qPrintable(QStringLiteral("%1 ms of %2 ms").arg(longestPause).arg(enrichment)));
    QVERIFY(lateReplySent >= 0 && lateReplySent < enrichmentEnd);

    QCOMPARE(devices.size(), bridgeMacs.size() + 1);
    QStringList macs;
    for (int i = 0; i < bridgeMacs.size(); ++i) {
        QCOMPARE(devices.at(i).code, QStringLiteral("4100"));
        macs << devices.at(i).macAddress;
    }
    macs.sort();
    QCOMPARE(macs, bridgeMacs);
    QCOMPARE(devices.last().code, QStringLiteral("0000"));
}

QTEST_GUILESS_MAIN(tst_ScanEnrichment)
#include "tst_scanenrichment.moc"
