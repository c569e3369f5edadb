/*
 * Keeps the user settings in one QSettings object over a text-only INI file. A getter takes the
 * stored text through text(), checks it and answers with the default when the check fails, so a
 * hand-edited file cannot pass on a value out of range. A setter asks its getter for the current
 * value and stores the new one only if it is acceptable and differs. The read-write constructor
 * fills in missing keys before any getter or setter runs.
 */
#include "appconfig.h"

#include "appconfigkeys.h"
#include "initextformat.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <utility>

using namespace ConfigKeys;

QString AppConfig::filePath()
{
    // Qt builds this location from the application's names, so they must be set before the first
    // call.
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QLatin1Char('/')
            + QLatin1String(fileName);
}

AppConfig::AppConfig(Access access)
    : m_settings(filePath(), IniTextFormat::format())
{
    // Read-only, a missing key reads as its default; nothing is written, since nothing is set.
    if (access == Access::ReadOnly)
        return;
    QDir().mkpath(QFileInfo(filePath()).absolutePath());

    // These are the same defaults that the getters fall back to, so a filled file and a missing
    // one read alike.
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
        // Only absence counts here: a stored scanTime of 0 stays in the file, and scanTime()
        // answers 200 for it.
        if (!m_settings.contains(key))
            m_settings.setValue(key, entry.second);
    }
}

// A value with unquoted commas reads as a list, which is no key's text.
QString AppConfig::text(const char *key) const
{
    const QVariant value = m_settings.value(QLatin1String(key));
    // A folder name with a comma still reads as one text, because the format's writer puts it in
    // quotes.
    if (value.userType() == QMetaType::QStringList || value.userType() == QMetaType::QVariantList)
        return QString();
    return value.toString();
}

// A decimal integer within what the setter takes; anything else, including a number too large
// for an int, reads as the default.
int AppConfig::intValue(const char *key, int fallback, int maximum) const
{
    bool ok = false;
    const int value = text(key).toInt(&ok);
    // A missing key gives an empty text, for which ok is false. With a maximum of 99000, "99000"
    // is returned as it is, while "99001", "0" and "12ms" give the fallback, which is not checked
    // itself.
    return ok && value >= minimumValue && value <= maximum ? value : fallback;
}

void AppConfig::setIntValue(const char *key, int value, int maximum, int current)
{
    // current is what the getter answers, not the raw text: setting 200 over an unreadable
    // scanTime writes nothing, and the key still reads as 200.
    if (value < minimumValue || value > maximum || value == current)
        return;
    m_settings.setValue(QLatin1String(key), value);
}

// The texts that the toolkit reads as true and false, the words in any case: "true" and "1" are
// true; "false", "0" and everything else read as false, the default.
bool AppConfig::boolValue(const char *key) const
{
    const QString stored = text(key);
    return stored.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
            || stored == QLatin1String("1");
}

void AppConfig::setBoolValue(const char *key, bool value, bool current)
{
    if (value != current)
        m_settings.setValue(QLatin1String(key), value);
}

QHostAddress AppConfig::addressValue(const char *key, const char *fallback) const
{
    const QHostAddress address(text(key));
    // Text that is no address parses to a null QHostAddress, which isRangeAddress refuses along
    // with the excluded ones.
    return isRangeAddress(address) ? address : QHostAddress(QString::fromLatin1(fallback));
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

int AppConfig::scanTime() const
{
    // The ConfigKeys prefix is needed despite the using directive: inside the class, plain
    // scanTime names this method.
    return intValue(ConfigKeys::scanTime, defaultScanTime, maxScanTime);
}
void AppConfig::setScanTime(int ms)
{
    setIntValue(ConfigKeys::scanTime, ms, maxScanTime, scanTime());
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
    return intValue(ConfigKeys::updateTimeout, defaultUpdateTimeout, maxUpdateTimeout);
}
void AppConfig::setUpdateTimeout(int ms)
{
    setIntValue(ConfigKeys::updateTimeout, ms, maxUpdateTimeout, updateTimeout());
}

bool AppConfig::manualIp() const { return boolValue(ConfigKeys::manualIp); }
void AppConfig::setManualIp(bool on) { setBoolValue(ConfigKeys::manualIp, on, manualIp()); }

QString AppConfig::fwDefaultDir() const
{
    // The setter stores absolute folders only.
    const QString dir = text(ConfigKeys::fwDefaultDir);
    // The absolute test comes first, since isDir() would look up a relative path in the working
    // directory. A folder that has gone reads as the home folder, but its key stays and counts
    // again once the folder is back.
    if (QDir::isAbsolutePath(dir) && QFileInfo(dir).isDir())
        return dir;
    return QDir::homePath();
}

void AppConfig::setFwDefaultDir(const QString &filePath)
{
    // The last part of the path is dropped, so "/fw/a.bin" stores "/fw"; a folder passed without a
    // final slash stores its parent.
    const QString dir = QFileInfo(filePath).absolutePath();
    if (dir.isEmpty() || !QFileInfo(dir).isDir() || dir == fwDefaultDir())
        return;
    m_settings.setValue(QLatin1String(ConfigKeys::fwDefaultDir), dir);
}

int AppConfig::nThreads() const
{
    return intValue(ConfigKeys::nThreads, defaultNThreads, maxNThreads);
}
void AppConfig::setNThreads(int count)
{
    setIntValue(ConfigKeys::nThreads, count, maxNThreads, nThreads());
}

int AppConfig::waitWritten() const
{
    return intValue(ConfigKeys::waitWritten, defaultTcpWait, maxTcpWait);
}
void AppConfig::setWaitWritten(int ms)
{
    setIntValue(ConfigKeys::waitWritten, ms, maxTcpWait, waitWritten());
}

int AppConfig::waitRead() const
{
    return intValue(ConfigKeys::waitRead, defaultTcpWait, maxTcpWait);
}
void AppConfig::setWaitRead(int ms)
{
    setIntValue(ConfigKeys::waitRead, ms, maxTcpWait, waitRead());
}

int AppConfig::waitConnected() const
{
    // The answer lies between 1 and 999000, so it is never -1, which Qt's blocking waits take as
    // no time limit.
    return intValue(ConfigKeys::waitConnected, defaultTcpWait, maxTcpWait);
}
void AppConfig::setWaitConnected(int ms)
{
    setIntValue(ConfigKeys::waitConnected, ms, maxTcpWait, waitConnected());
}
