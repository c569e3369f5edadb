/*
 * Helpers for tests that run the built program as a child process: runCli gives it a configuration
 * folder and returns its exit code and both outputs, while the settings functions write and read
 * the file it finds there.
 */
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

// One run of the built lumetra-cli with a settings folder of the test's own.
struct CliRun
{
    bool finished = false;
    // Stays -1 when the program did not start, crashed or was killed at the time limit, so it
    // never passes for a real exit status.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;

    QString outText() const { return QString::fromUtf8(out); }
    QStringList errLines() const
    {
        return QString::fromUtf8(err).split('\n', Qt::SkipEmptyParts);
    }
};

constexpr int cliStartMs = 5000;
constexpr int cliFinishMs = 30000;

inline CliRun runCli(const QStringList &arguments,
                     const QString &configHome,
                     int finishMs = cliFinishMs)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Both variables are set, so that neither way of finding the configuration leads to the user's
    // own settings.
    environment.insert("XDG_CONFIG_HOME", configHome);
    environment.insert("HOME", configHome);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(LUMETRA_CLI_PATH), arguments);
    CliRun run;
    if (!process.waitForStarted(cliStartMs))
        return run;
    run.finished = process.waitForFinished(finishMs);
    if (!run.finished) {
        process.kill();
        // Waits again after the kill, so that the process is reaped and its last output can be
        // read below.
        process.waitForFinished(cliStartMs);
    }
    if (process.exitStatus() == QProcess::NormalExit)
        run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// The window's settings file under a test's configuration folder.
inline QString settingsFile(const QString &configHome)
{
    return configHome + "/Quorvix/Lumetra/lumetraConfig.ini";
}

// A complete settings file, so that the program has no default to add and must leave it as it is.
inline bool writeSettings(const QString &configHome, const QByteArray &scanSection)
{
    QDir().mkpath(configHome + "/Quorvix/Lumetra");
    QFile file(settingsFile(configHome));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray text = "[scan]\n" + scanSection
            + "\n[update]\ntimeout=120000\nmanualIp=false\nfwDefaultDir=" + configHome.toUtf8()
            + "\n\n[tcp]\nnThreads=10\nwaitWritten=500\nwaitRead=500\nwaitConnected=500\n";
    return file.write(text) == text.size();
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads the same as an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
