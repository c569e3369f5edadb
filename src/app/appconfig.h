#pragma once

#include <QHostAddress>
#include <QSettings>
#include <QString>

// The persistent user settings: one INI file, eleven keys, validated values with a fallback each.
// The file is read as text only (see IniTextFormat), and a value outside what its setter takes
// reads as the key's default.
class AppConfig
{
public:
    enum class Access {
        ReadWrite, // the window's: creates the file with the defaults, stores what is set
        ReadOnly,  // the command line's: never creates or changes the file
    };

    explicit AppConfig(Access access = Access::ReadWrite);

    static QString filePath();
    // Whether setStartIp and setEndIp take the address: neither the limited broadcast nor a
    // loopback address.
    static bool isRangeAddress(const QHostAddress &address);

    int scanTime() const;
    void setScanTime(int ms);

    bool sendUnicast() const;
    void setSendUnicast(bool on);

    QHostAddress startIp() const;
    void setStartIp(const QHostAddress &address);
    QHostAddress endIp() const;
    void setEndIp(const QHostAddress &address);

    int updateTimeout() const;
    void setUpdateTimeout(int ms);

    bool manualIp() const;
    void setManualIp(bool on);

    QString fwDefaultDir() const;
    void setFwDefaultDir(const QString &filePath);

    int nThreads() const;
    void setNThreads(int count);

    int waitWritten() const;
    void setWaitWritten(int ms);
    int waitRead() const;
    void setWaitRead(int ms);
    int waitConnected() const;
    void setWaitConnected(int ms);

private:
    QString text(const char *key) const;
    int intValue(const char *key, int fallback, int maximum) const;
    void setIntValue(const char *key, int value, int maximum, int current);
    bool boolValue(const char *key) const;
    void setBoolValue(const char *key, bool value, bool current);
    QHostAddress addressValue(const char *key, const char *fallback) const;
    void setAddressValue(const char *key, const QHostAddress &address, const QHostAddress &current);

    QSettings m_settings;
};
