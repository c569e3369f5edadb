#include "fuzzsupport.h"

#include <QCoreApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QList>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QVector>

#include <sanitizer/lsan_interface.h>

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

namespace {

// A key as the reader compares it: its escapes decoded, by the reader itself (an array of one
// text loses nothing). One the reader cannot decode stays as it was sent.
QString decodedKey(const QByteArray &quoted)
{
    const QJsonDocument document = QJsonDocument::fromJson('[' + quoted + ']');
    if (document.isArray() && document.array().size() == 1 && document.array().at(0).isString())
        return document.array().at(0).toString();
    return QString::fromLatin1(quoted);
}

} // namespace

bool toolkitJsonReaderLeaks(const QByteArray &json)
{
    enum : int { SeenTwice = 1, HasContainer = 2 };
    struct Level
    {
        bool object = false;
        bool awaitingKey = true; // in an object: the next text is a key
        QString key;             // in an object: the key whose value comes next
        QHash<QString, int> keys;
    };
    const auto losesMemory = [](const Level &level) {
        if (!level.object)
            return false;
        for (const int flags : level.keys) {
            if ((flags & SeenTwice) && (flags & HasContainer))
                return true;
        }
        return false;
    };

    QVector<Level> levels;
    const int size = json.size();
    for (int i = 0; i < size; ++i) {
        const char c = json.at(i);
        if (c == '"') {
            const int start = i;
            for (++i; i < size && json.at(i) != '"'; ++i) {
                if (json.at(i) == '\\')
                    ++i;
            }
            if (!levels.isEmpty() && levels.last().object && levels.last().awaitingKey) {
                Level &level = levels.last();
                level.key = decodedKey(json.mid(start, i - start + 1));
                level.awaitingKey = false;
                const auto known = level.keys.find(level.key);
                if (known == level.keys.end())
                    level.keys.insert(level.key, 0);
                else
                    *known |= SeenTwice;
            }
        } else if (c == '{' || c == '[') {
            if (!levels.isEmpty() && levels.last().object && !levels.last().awaitingKey)
                levels.last().keys[levels.last().key] |= HasContainer;
            Level level;
            level.object = c == '{';
            levels.append(level);
        } else if (c == '}' || c == ']') {
            if (!levels.isEmpty()) {
                if (losesMemory(levels.last()))
                    return true;
                levels.removeLast();
            }
        } else if (c == ',') {
            if (!levels.isEmpty())
                levels.last().awaitingKey = true;
        }
    }
    // A text that ends inside an object: the reader rejects it, perhaps after the loss.
    for (const Level &level : qAsConst(levels)) {
        if (losesMemory(level))
            return true;
    }
    return false;
}

KnownToolkitLeak::KnownToolkitLeak(bool active)
    : m_active(active)
{
    if (m_active)
        __lsan_disable();
}

KnownToolkitLeak::~KnownToolkitLeak()
{
    if (m_active)
        __lsan_enable();
}

void fail(const char *condition, const char *file, int line)
{
    std::fprintf(stderr, "==FUZZ CHECK FAILED== %s:%d: %s\n", file, line, condition);
    std::fflush(stderr);
    std::abort();
}

} // namespace FuzzSupport
