#include "app/appconfig.h"
#include "clirun.h"
#include "labcontrol.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

namespace {

// Sectors of a power-supply image: any bytes, the same in every run.
QByteArray powerSupplyImage()
{
    QByteArray image(3 * 16384 + 11, '\0');
    for (int i = 0; i < image.size(); ++i)
        image[i] = char(i * 37 + i / 251);
    return image;
}

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

// A datagram sent from a port that the system chose (Linux takes them from 32768 up; the
// protocol's own ports lie below) has "{system}" as its port. The datagrams are listed by
// destination and bytes: the simulator reads the broadcast and the directed copy on sockets of
// their own, in whichever order they are ready.
QJsonObject withSystemPorts(QJsonObject stats)
{
    for (const char *kind : {"setDatagrams", "ipSetupDatagrams"}) {
        QList<QJsonObject> records;
        for (const QJsonValue &value : stats.value(QLatin1String(kind)).toArray()) {
            QJsonObject record = value.toObject();
            if (record.value(QLatin1String("fromPort")).toInt() >= 32768)
                record.insert(QLatin1String("fromPort"), QStringLiteral("{system}"));
            records.append(record);
        }
        std::sort(records.begin(), records.end(), [](const QJsonObject &a, const QJsonObject &b) {
            const auto key = [](const QJsonObject &record) {
                return record.value(QLatin1String("to")).toString() + QLatin1Char(' ')
                        + record.value(QLatin1String("hex")).toString();
            };
            return key(a) < key(b);
        });
        QJsonArray sorted;
        for (const QJsonObject &record : records)
            sorted.append(record);
        stats.insert(QLatin1String(kind), sorted);
    }
    return stats;
}

} // namespace

// A session of lumetra-cli against a lab, written down as text: the settings file that the
// window's store writes, what the program prints and logs, and what the simulator received
// (every set and IP-SETUP datagram in hexadecimal, the discovery queries counted by kind and
// address, the bridge commands, the instrument's commands and the upload's size and hash). The
// run's own folders and times are replaced by names. The text must equal
// records/clirecords.txt byte for byte, in every build: the Qt 5 and the Qt 6 build run this
// same test, so both give that one text. A change of what goes on the wire, into the files or to
// the user shows as a change of the recording.
class tst_CliRecords : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sessionAsRecorded();

private:
    void section(const QString &title, const QByteArray &text);
    void run(const QString &title, const QStringList &arguments, int status);
    void labRecord(const QString &title);
    QByteArray withNames(QByteArray text) const;

    QTemporaryDir m_config;
    QTemporaryDir m_files;
    QString m_logs;
    QByteArray m_record;
};

void tst_CliRecords::initTestCase()
{
    if (!LabControl::available())
        QSKIP("runs only inside a lab network");
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvix"));
    QCoreApplication::setApplicationName(QStringLiteral("Lumetra"));
    QVERIFY(QFile::exists(LUMETRA_CLI_PATH));
    QVERIFY(m_config.isValid());
    QVERIFY(m_files.isValid());
    m_logs = m_files.filePath("logs");
    QVERIFY(QDir().mkpath(m_logs));
}

void tst_CliRecords::section(const QString &title, const QByteArray &text)
{
    m_record += "== " + withNames(title.toUtf8()) + "\n" + withNames(text);
    if (!text.isEmpty() && !text.endsWith('\n'))
        m_record += "\n";
}

// The program's standard output and error and its status, with a UTF-8 locale: the locale's
// encoding is the one thing of the machine that the output depends on.
void tst_CliRecords::run(const QString &title, const QStringList &arguments, int status)
{
    qputenv("LC_ALL", "C.UTF-8");
    const CliRun result = runCli(arguments, m_config.path());
    qunsetenv("LC_ALL");
    QVERIFY2(result.finished, qPrintable(title));
    QVERIFY2(result.exitCode == status,
             qPrintable(QStringLiteral("%1: status %2\n").arg(title).arg(result.exitCode)
                        + QString::fromUtf8(result.out + result.err)));
    section(title + ": lumetra-cli " + arguments.join(' '), result.out);
    if (!result.err.isEmpty())
        section(title + ": standard error", result.err);
}

// What the simulator received since the last reset; the counters start again.
void tst_CliRecords::labRecord(const QString &title)
{
    const QJsonObject stats = LabControl::stats();
    QVERIFY(!stats.isEmpty());
    section(title + ": the simulator's record", json(withSystemPorts(stats)));
    QVERIFY(LabControl::reset());
}

QByteArray tst_CliRecords::withNames(QByteArray text) const
{
    text.replace(m_logs.toUtf8(), "{logs}");
    text.replace(m_files.path().toUtf8(), "{files}");
    text.replace(m_config.path().toUtf8(), "{config}");
    QString named = QString::fromUtf8(text);
    // The log file's name has the minute it was made; the summary, the seconds it took.
    named.replace(QRegularExpression(QStringLiteral("_\\d{4}_\\d\\d_\\d\\d_\\d\\d_\\d\\d(-\\d+)?\\.txt")),
                  QStringLiteral("_{time}.txt"));
    named.replace(QRegularExpression(QStringLiteral("^(\\d+\\.\\d+\\.\\d+\\.\\d+ +\\d{4} +\\w[\\w ]*\\w +)"
                                                    "\\d+\\.\\d$"),
                                     QRegularExpression::MultilineOption),
                  QStringLiteral("\\1{s}"));
    return named.toUtf8();
}

void tst_CliRecords::sessionAsRecorded()
{
    // The settings file as the window's store writes it, with a folder of non-ASCII name.
    const QString fwFolder = m_files.filePath(QString::fromUtf8("fw J\xc3\xb6rg \xe2\x82\xac; \"v2\""));
    QVERIFY(QDir().mkpath(fwFolder));
    const QString image = fwFolder + "/ps.updt";
    {
        QFile file(image);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(powerSupplyImage()), qint64(powerSupplyImage().size()));
    }
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    qputenv("HOME", m_config.path().toLocal8Bit());
    {
        AppConfig config;
        config.setFwDefaultDir(image);
        // Room for the replies on a busy machine: a reply missed would change the record.
        config.setScanTime(500);
        config.setWaitRead(1500);
        config.setNThreads(4);
        config.setStartIp(QHostAddress("192.168.0.10"));
        config.setEndIp(QHostAddress("192.168.0.12"));
    }
    const QByteArray settings = readFile(settingsFile(m_config.path()));
    section("settings file", settings);
    QVERIFY(LabControl::reset());

    // Scans: every form of the records, and the unicast queries.
    run("scan", {"scan", "--format", "json", "--unicast", "192.168.0.10", "192.168.0.12"}, 0);
    labRecord("scan");
    run("scan", {"scan", "--format", "csv"}, 0);
    run("scan", {"scan"}, 0);
    QVERIFY(LabControl::reset());

    // A power supply's upgrade, found by a scan: its log printed and written, the instrument's
    // record of commands and upload.
    run("upgrade", {"upgrade", "--file", image, "--ip", "192.168.0.10", "--log-dir", m_logs}, 0);
    const QJsonObject firmware = LabControl::firmware("192.168.0.10");
    QVERIFY(!firmware.isEmpty());
    section("upgrade: the instrument's record", json(firmware));
    labRecord("upgrade");
    const QStringList logs = QDir(m_logs).entryList(QDir::Files);
    QCOMPARE(logs.size(), 1);
    section("upgrade: log file " + logs.first(), readFile(QDir(m_logs).filePath(logs.first())));

    // Set datagrams: one sent on to the instrument's address as well, one with the bridge's
    // IP-SETUP datagram; a scan shows both moved.
    run("set-network", {"set-network", "--mac", "00:0A:35:40:00:20", "--ip", "192.168.0.21",
                        "--mask", "255.255.255.0", "--gateway", "192.168.0.1", "--dhcp", "off",
                        "--to", "192.168.0.20"}, 0);
    labRecord("set-network");
    run("set-network", {"set-network", "--mac", "00-20-4a-40-00-50", "--ip", "192.168.0.51",
                        "--mask", "255.255.255.0", "--gateway", "192.168.0.254", "--bridge"}, 0);
    labRecord("set-network --bridge");
    run("scan", {"scan"}, 0);
    QVERIFY(LabControl::reset());

    // The program reads the settings file and never writes it.
    QCOMPARE(readFile(settingsFile(m_config.path())), settings);

    QFile recordedFile(QStringLiteral(LUMETRA_RECORDS));
    QVERIFY(recordedFile.open(QIODevice::ReadOnly));
    const QByteArray recorded = recordedFile.readAll();
    if (m_record != recorded) {
        QFile actual(QDir::current().filePath("clirecords.actual.txt"));
        if (actual.open(QIODevice::WriteOnly | QIODevice::Truncate))
            actual.write(m_record);
        qWarning("this run's text is in %s: compare it with %s",
                 qPrintable(QFileInfo(actual).absoluteFilePath()), LUMETRA_RECORDS);
    }
    // Line by line, so that a difference names its line.
    QCOMPARE(QString::fromUtf8(m_record).split('\n'), QString::fromUtf8(recorded).split('\n'));
    QCOMPARE(m_record, recorded);
}

QTEST_GUILESS_MAIN(tst_CliRecords)
#include "tst_clirecords.moc"
