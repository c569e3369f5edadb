#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>

// What every fuzz target shares: the application object made once per process, the input as
// Qt types, and a check that stops the run like a sanitizer report when a promise is broken.
namespace FuzzSupport {

QByteArray bytes(const uint8_t *data, size_t size);
// The input split at every separator; empty pieces are kept.
QList<QByteArray> pieces(const uint8_t *data, size_t size, char separator);

// A folder that lives as long as the process and is removed at its end.
QString scratchFolder();

// A random address of 127.0.0.0/8 other than 127.0.0.1, for a peer of this run.
quint32 randomLoopbackAddress();

// Keeps a computed text from being optimised away.
void keep(const QString &text);
void keep(const QByteArray &bytes);

// Whether the toolkit's JSON reader loses memory on this text: an object names a key twice and
// one of that key's values is an object or an array (the reader drops the earlier value without
// freeing it). Errs on the side of yes for texts the reader rejects.
bool toolkitJsonReaderLeaks(const QByteArray &json);

// Leak checking is off for the allocations made while one lives, when active is true: a known
// leak of the toolkit is then not reported, whether or not the sanitizer can name its frames
// (it cannot without llvm-symbolizer).
class KnownToolkitLeak
{
public:
    explicit KnownToolkitLeak(bool active);
    ~KnownToolkitLeak();
    KnownToolkitLeak(const KnownToolkitLeak &) = delete;
    KnownToolkitLeak &operator=(const KnownToolkitLeak &) = delete;

private:
    bool m_active;
};

// Prints the broken promise and aborts, so that libFuzzer saves the input.
[[noreturn]] void fail(const char *condition, const char *file, int line);

} // namespace FuzzSupport

#define FUZZ_CHECK(condition)                                                                      \
    ((condition) ? void(0) : FuzzSupport::fail(#condition, __FILE__, __LINE__))
