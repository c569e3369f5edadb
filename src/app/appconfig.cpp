#include "appconfig.h"

#include "appconfigkeys.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <utility>

using namespace ConfigKeys;

QString AppConfig::filePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QLatin1Char('/')
            + QLatin1String(fileName);
}

AppConfig::AppConfig()
    : m_settings(filePath(), QSettings::IniFormat)
{
    QDir().mkpath(QFileInfo(filePath()).absolutePath());

    const std::pair<const char *, QVariant> defaults[] = {
        {ConfigKeys::scanTime, defaultScanTime},
        {ConfigKeys::sendUnicast, false},
        {ConfigKeys::startIp, QString::fromLatin1(defaultStartIp)},
        {ConfigKeys::endIp, QString::fromLatin1(defaultEndIp)},
        {ConfigKeys::updateTimeout, defaultUpdateTimeout},
        {ConfigKeys::manualIp, false},
        {ConfigKeys::fwDefaultDir, QDir::homePath()},
        {ConfigKeys::nThreads, defaultNThreads},
        {ConfigKeys::waitWritten, defaultTcpWait},
        {ConfigKeys::waitRead, defaultTcpWait},
        {ConfigKeys::waitConnected, defaultTcpWait},
    };
    for (const auto &entry : defaults) {
        const QString key = QLatin1String(entry.first);
        if (!m_settings.contains(key))
            m_settings.setValue(key, entry.second);
    }
}

int AppConfig::intValue(const char *key, int fallback) const
{
    bool ok = false;
    const int value = m_settings.value(QLatin1String(key)).toInt(&ok);
    return ok ? value : fallback;
}

void AppConfig::setIntValue(const char *key, int value, int minimum, int maximum, int current)
{
    if (value < minimum || value > maximum || value == current)
        return;
    m_settings.setValue(QLatin1String(key), value);
}

// The toolkit's reading, which is false for a value that cannot be converted.
bool AppConfig::boolValue(const char *key) const
{
    return m_settings.value(QLatin1String(key)).toBool();
}

void AppConfig::setBoolValue(const char *key, bool value, bool current)
{
    if (value != current)
        m_settings.setValue(QLatin1String(key), value);
}

QHostAddress AppConfig::addressValue(const char *key, const char *fallback) const
{
    QHostAddress address;
    if (address.setAddress(m_settings.value(QLatin1String(key)).toString()))
        return address;
    return QHostAddress(QString::fromLatin1(fallback));
}

bool AppConfig::isRangeAddress(const QHostAddress &address)
{
    return !address.isNull() && address != QHostAddress::Broadcast && !address.isLoopback();
}

void AppConfig::setAddressValue(const char *key, const QHostAddress &address,
                                const QHostAddress &current)
{
    if (isRangeAddress(address) && address != current)
        m_settings.setValue(QLatin1String(key), address.toString());
}

int AppConfig::scanTime() const { return intValue(ConfigKeys::scanTime, defaultScanTime); }
void AppConfig::setScanTime(int ms)
{
    setIntValue(ConfigKeys::scanTime, ms, 1, maxScanTime, scanTime());
}

bool AppConfig::sendUnicast() const { return boolValue(ConfigKeys::sendUnicast); }
void AppConfig::setSendUnicast(bool on)
{
    setBoolValue(ConfigKeys::sendUnicast, on, sendUnicast());
}

QHostAddress AppConfig::startIp() const
{
    return addressValue(ConfigKeys::startIp, defaultStartIp);
}
void AppConfig::setStartIp(const QHostAddress &address)
{
    setAddressValue(ConfigKeys::startIp, address, startIp());
}

QHostAddress AppConfig::endIp() const { return addressValue(ConfigKeys::endIp, defaultEndIp); }
void AppConfig::setEndIp(const QHostAddress &address)
{
    setAddressValue(ConfigKeys::endIp, address, endIp());
}

int AppConfig::updateTimeout() const
{
    return intValue(ConfigKeys::updateTimeout, defaultUpdateTimeout);
}
void AppConfig::setUpdateTimeout(int ms)
{
    setIntValue(ConfigKeys::updateTimeout, ms, 1, maxUpdateTimeout, updateTimeout());
}

bool AppConfig::manualIp() const { return boolValue(ConfigKeys::manualIp); }
void AppConfig::setManualIp(bool on) { setBoolValue(ConfigKeys::manualIp, on, manualIp()); }

QString AppConfig::fwDefaultDir() const
{
    const QString dir = m_settings.value(QLatin1String(ConfigKeys::fwDefaultDir)).toString();
    if (!dir.isEmpty() && QFileInfo(dir).isDir())
        return dir;
    return QDir::homePath();
}

void AppConfig::setFwDefaultDir(const QString &filePath)
{
    const QString dir = QFileInfo(filePath).absolutePath();
    if (dir.isEmpty() || !QFileInfo(dir).isDir() || dir == fwDefaultDir())
        return;
    m_settings.setValue(QLatin1String(ConfigKeys::fwDefaultDir), dir);
}

int AppConfig::nThreads() const { return intValue(ConfigKeys::nThreads, defaultNThreads); }
void AppConfig::setNThreads(int count)
{
    setIntValue(ConfigKeys::nThreads, count, 1, maxNThreads, nThreads());
}

int AppConfig::waitWritten() const { return intValue(ConfigKeys::waitWritten, defaultTcpWait); }
void AppConfig::setWaitWritten(int ms)
{
    setIntValue(ConfigKeys::waitWritten, ms, 1, maxTcpWait, waitWritten());
}

int AppConfig::waitRead() const { return intValue(ConfigKeys::waitRead, defaultTcpWait); }
void AppConfig::setWaitRead(int ms)
{
    setIntValue(ConfigKeys::waitRead, ms, 1, maxTcpWait, waitRead());
}

int AppConfig::waitConnected() const
{
    return intValue(ConfigKeys::waitConnected, defaultTcpWait);
}
void AppConfig::setWaitConnected(int ms)
{
    setIntValue(ConfigKeys::waitConnected, ms, 1, maxTcpWait, waitConnected());
}
