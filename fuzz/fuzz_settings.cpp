// The settings file as the user (or a broken disk) may leave it: the input is written as the
// INI file in a configuration folder of this run, then the store reads, repairs and writes it.

#include "fuzzsupport.h"

#include "app/appconfig.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// One configuration folder for the run: the home is set once, since every change of the
// environment keeps memory and would make libFuzzer search for a leak after each input.
QString home()
{
    static const QString folder = [] {
        const QString path = FuzzSupport::scratchFolder() + QStringLiteral("/home");
        qputenv("HOME", path.toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (path + QStringLiteral("/.config")).toLocal8Bit());
        QStandardPaths::setTestModeEnabled(true);
        return path;
    }();
    return folder;
}

// The toolkit keeps a parsed settings file by path and reads it again only when its size or
// time stamp changed; every file gets a time stamp of its own, so each is read from the disk.
void touch(const QString &path)
{
    static qint64 count = 0;
    static const QDateTime base(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::ReadWrite));
    FUZZ_CHECK(file.setFileTime(base.addSecs(++count), QFileDevice::FileModificationTime));
}

// The values the setters are given.
struct Expected
{
    int scanTime = 0;
    bool sendUnicast = false;
    QHostAddress startIp{QStringLiteral("10.1.2.3")};
    QHostAddress endIp{QStringLiteral("10.1.2.200")};
    int updateTimeout = 0;
    bool manualIp = false;
    int nThreads = 0;
    int waitWritten = 0;
    int waitRead = 0;
    int waitConnected = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString folder = home();
    const QString path = AppConfig::filePath();
    FUZZ_CHECK(path.startsWith(folder + QLatin1Char('/')));
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(FuzzSupport::bytes(data, size));
    }
    touch(path);

    Expected expected;
    {
        AppConfig config;
        FuzzSupport::keep(QString::number(config.scanTime()));
        FuzzSupport::keep(QString::number(config.sendUnicast()));
        FuzzSupport::keep(config.startIp().toString());
        FuzzSupport::keep(config.endIp().toString());
        FuzzSupport::keep(QString::number(config.updateTimeout()));
        FuzzSupport::keep(QString::number(config.manualIp()));
        FuzzSupport::keep(config.fwDefaultDir());
        FuzzSupport::keep(QString::number(config.nThreads()));
        FuzzSupport::keep(QString::number(config.waitWritten()));
        FuzzSupport::keep(QString::number(config.waitRead()));
        FuzzSupport::keep(QString::number(config.waitConnected()));

        // Every setter once with a changed value, so the store writes beside whatever the file
        // held.
        expected.scanTime = config.scanTime() == 300 ? 400 : 300;
        expected.sendUnicast = !config.sendUnicast();
        expected.updateTimeout = config.updateTimeout() == 5000 ? 6000 : 5000;
        expected.manualIp = !config.manualIp();
        expected.nThreads = config.nThreads() == 3 ? 4 : 3;
        expected.waitWritten = config.waitWritten() == 700 ? 800 : 700;
        expected.waitRead = config.waitRead() == 700 ? 800 : 700;
        expected.waitConnected = config.waitConnected() == 700 ? 800 : 700;
        config.setScanTime(expected.scanTime);
        config.setSendUnicast(expected.sendUnicast);
        config.setStartIp(expected.startIp);
        config.setEndIp(expected.endIp);
        config.setUpdateTimeout(expected.updateTimeout);
        config.setManualIp(expected.manualIp);
        config.setFwDefaultDir(path);
        config.setNThreads(expected.nThreads);
        config.setWaitWritten(expected.waitWritten);
        config.setWaitRead(expected.waitRead);
        config.setWaitConnected(expected.waitConnected);
    }

    // What was written reads back as written, from the file.
    touch(path);
    {
        const AppConfig config;
        FUZZ_CHECK(config.scanTime() == expected.scanTime);
        FUZZ_CHECK(config.sendUnicast() == expected.sendUnicast);
        FUZZ_CHECK(config.startIp() == expected.startIp);
        FUZZ_CHECK(config.endIp() == expected.endIp);
        FUZZ_CHECK(config.updateTimeout() == expected.updateTimeout);
        FUZZ_CHECK(config.manualIp() == expected.manualIp);
        FUZZ_CHECK(config.fwDefaultDir() == QFileInfo(path).absolutePath());
        FUZZ_CHECK(config.nThreads() == expected.nThreads);
        FUZZ_CHECK(config.waitWritten() == expected.waitWritten);
        FUZZ_CHECK(config.waitRead() == expected.waitRead);
        FUZZ_CHECK(config.waitConnected() == expected.waitConnected);
    }

    QFile::remove(path);
    return 0;
}
