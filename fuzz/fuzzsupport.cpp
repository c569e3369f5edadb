#include "fuzzsupport.h"

#include <QCoreApplication>
#include <QList>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

int applicationArgc = 1;
char applicationName[] = "lumetra-fuzz";
char *applicationArgv[] = {applicationName, nullptr};

// Qt's warnings come for many inputs (a socket that closes, a file that cannot be read) and
// would slow a run to a crawl; critical and fatal messages still show.
void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtDebugMsg || type == QtInfoMsg || type == QtWarningMsg) {
        if (qEnvironmentVariableIsEmpty("LUMETRA_FUZZ_VERBOSE"))
            return;
    }
    std::fprintf(stderr, "%s\n", qPrintable(message));
    if (type == QtFatalMsg)
        std::abort();
}

volatile uint sink = 0;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler(quietMessages);
    // Lives to the end of the process, reachable through the toolkit's instance pointer.
    new QCoreApplication(applicationArgc, applicationArgv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvix"));
    QCoreApplication::setApplicationName(QStringLiteral("Lumetra"));
    return 0;
}

namespace FuzzSupport {

QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), int(size));
}

QList<QByteArray> pieces(const uint8_t *data, size_t size, char separator)
{
    return bytes(data, size).split(separator);
}

QString scratchFolder()
{
    static QTemporaryDir folder;
    if (!folder.isValid())
        fail("folder.isValid()", __FILE__, __LINE__);
    return folder.path();
}

quint32 randomLoopbackAddress()
{
    QRandomGenerator *random = QRandomGenerator::global();
    return (127u << 24) | (random->bounded(1u, 255u) << 16) | (random->bounded(0u, 256u) << 8) |
           random->bounded(1u, 255u);
}

void keep(const QString &text)
{
    sink = sink + qHash(text);
}

void keep(const QByteArray &bytes)
{
    sink = sink + qHash(bytes);
}

void fail(const char *condition, const char *file, int line)
{
    std::fprintf(stderr, "==FUZZ CHECK FAILED== %s:%d: %s\n", file, line, condition);
    std::fflush(stderr);
    std::abort();
}

} // namespace FuzzSupport
