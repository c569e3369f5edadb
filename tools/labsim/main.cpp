// lumetra-labsim: plays a whole lab of instruments and bridge modules from one JSON file,
// inside the sim namespace that lumetra-lab builds.

#include "labmodel.h"
#include "labsimlog.h"
#include "labsimulator.h"
#include "largelab.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

const char Usage[] =
        "usage: lumetra-labsim LAB.json [--control PATH] [--ready-file PATH] [--verbose]\n"
        "       lumetra-labsim --check LAB.json\n"
        "       lumetra-labsim --netns-commands LAB.json PREFIX\n"
        "       lumetra-labsim --generate-large\n";

// Read end first, write end second. It is global because a signal handler gets no context pointer,
// and main() must fill it before installing onSignal().
int signalPipe[2] = {-1, -1};

// Runs in signal context, where few calls are allowed: write() is one of them, while Qt calls are
// not. The pipe is non-blocking, so a full one cannot hang the handler, and the lost byte does not
// matter because one waiting byte is enough to end the loop.
void onSignal(int)
{
    const char byte = 1;
    const ssize_t ignored = ::write(signalPipe[1], &byte, 1);
    Q_UNUSED(ignored)
}

// Returns exit status 1, for a run that could not be done; usage() returns 2, for a command line
// that could not be understood.
int fail(const QString &message)
{
    std::fprintf(stderr, "lumetra-labsim: %s\n", qPrintable(message));
    return 1;
}

int usage()
{
    std::fputs(Usage, stderr);
    return 2;
}

bool writeReadyFile(const QString &path, QString *error)
{
    // Written whole or not at all, so a waiting script never reads half a file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("ready file %1: %2").arg(path, file.errorString());
        return false;
    }
    // The result needs no check here: QSaveFile remembers a failed write and commit() then returns
    // false.
    file.write(QByteArray::number(qint64(::getpid())) + '\n');
    if (!file.commit()) {
        *error = QStringLiteral("ready file %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace

// The first argument selects a mode that prints and exits; anything else is read as a simulator
// run. Exit status is 0 on success, 1 from fail() and 2 from usage().
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // Help wins wherever it stands among the arguments. Asked for, it goes to stdout with status
    // 0; an empty command line gets the same text on stderr with status 2.
    if (args.isEmpty() || args.contains(QStringLiteral("--help")) ||
        args.contains(QStringLiteral("-h"))) {
        std::fputs(Usage, args.isEmpty() ? stderr : stdout);
        return args.isEmpty() ? 2 : 0;
    }

    const QString mode = args.first();
    if (mode == QLatin1String("--generate-large")) {
        if (args.size() != 1)
            return usage();
        const QByteArray json = largeLabJson();
        // Written by size, with no line end added to what largeLabJson() returns.
        std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
        return 0;
    }
    if (mode == QLatin1String("--check")) {
        if (args.size() != 2)
            return usage();
        LabModel model;
        QString error;
        if (!model.loadFile(args.at(1), &error))
            return fail(error);
        std::printf("%s: %d interfaces, %d instruments, %d bridges\n",
                    qPrintable(args.at(1)),
                    int(model.interfaces().size()),
                    int(model.instruments().size()),
                    int(model.bridges().size()));
        return 0;
    }
    if (mode == QLatin1String("--netns-commands")) {
        if (args.size() != 3)
            return usage();
        // Checked before the lab is loaded, so a bad prefix is reported even when the file is bad
        // too.
        if (!LabModel::isValidPrefix(args.at(2)))
            return fail(QStringLiteral("prefix \"%1\" must be 1 to 32 letters, digits, '_' or '-'")
                                .arg(args.at(2)));
        LabModel model;
        QString error;
        if (!model.loadFile(args.at(1), &error))
            return fail(error);
        for (const QString &command : model.netnsCommands(args.at(2)))
            std::printf("%s\n", qPrintable(command));
        return 0;
    }

    QString labPath;
    QString controlPath;
    QString readyPath;
    bool verbose = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        // An option that needs a value matches only if another argument follows. With "lab.json
        // --control" the test fails, the argument falls through to the last branch because of its
        // leading dashes, and usage() is returned. A second lab path ends there as well.
        if (arg == QLatin1String("--control") && i + 1 < args.size())
            controlPath = args.at(++i);
        else if (arg == QLatin1String("--ready-file") && i + 1 < args.size())
            readyPath = args.at(++i);
        else if (arg == QLatin1String("--verbose"))
            verbose = true;
        else if (!arg.startsWith(QLatin1String("--")) && labPath.isEmpty())
            labPath = arg;
        else
            return usage();
    }
    if (labPath.isEmpty())
        return usage();
    // Set before the lab is loaded, so debug lines from loading show too.
    if (verbose)
        QLoggingCategory::setFilterRules(QStringLiteral("lumetra.labsim.debug=true"));
    qSetMessagePattern(QStringLiteral("labsim: %{message}"));

    LabModel model;
    QString error;
    if (!model.loadFile(labPath, &error))
        return fail(error);

    // SIGTERM and SIGINT end the event loop, so the control socket file is removed on the way.
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return fail(QStringLiteral("signal pipe"));
    // A signal that arrives before exec() is not lost: its byte stays in the pipe and the notifier
    // fires once the loop runs. Calling quit() before exec() would have had no effect.
    QSocketNotifier signalNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    // Writing to a connection the peer has closed then returns an error instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    LabSimulator simulator(model);
    // Connected before start(), so no request to quit raised from then on goes unheard.
    QObject::connect(&simulator, &LabSimulator::quitRequested, &app, &QCoreApplication::quit);
    if (!simulator.start(controlPath, &error))
        return fail(error);
    // Comes after start() has succeeded, so a run that fails to start writes no ready file. It
    // holds the process ID and a line end.
    if (!readyPath.isEmpty() && !writeReadyFile(readyPath, &error))
        return fail(error);
    return app.exec();
}
