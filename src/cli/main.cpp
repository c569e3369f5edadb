/*
 * Sets up the application object, UTF-8 output streams and the Ctrl+C notifier, then hands the
 * arguments to the runner, whose return value becomes the exit code.
 */
#include "clirunner.h"
#include "interruptnotifier.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvix"));
    QCoreApplication::setApplicationName(QStringLiteral("Lumetra"));

    // Declared before the streams so that they outlive them: a QTextStream flushes what it still
    // holds when it is destroyed.
    QFile outFile;
    QFile errFile;
    outFile.open(stdout, QIODevice::WriteOnly);
    errFile.open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered);
    QTextStream out(&outFile);
    QTextStream err(&errFile);
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    out.setCodec("UTF-8");
    err.setCodec("UTF-8");
#else
    out.setEncoding(QStringConverter::Utf8);
    err.setEncoding(QStringConverter::Utf8);
#endif

    // Ctrl+C during an upgrade lets the running instruments finish; elsewhere it ends the program.
    InterruptNotifier interrupt;
    // Declared last, so it is destroyed before the streams and the notifier it refers to.
    CliRunner runner(out, err);
    runner.setProgressShown(CliRunner::standardErrorIsTerminal());
    runner.setInterruptNotifier(&interrupt);
    return runner.run(QCoreApplication::arguments());
}
