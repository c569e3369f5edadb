// One reply line of the driver's command channel, read as the enrichment reads it: the peer
// sends the input and closes its side.

#include "fuzzsupport.h"

#include "discovery/client.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

namespace {

// Generous: the peer has closed, so the reader never waits the whole of it.
constexpr int replyTimeoutMs = 2000;
constexpr int connectTimeoutMs = 5000;

// The listening end on a loopback address of this run.
QTcpServer &server()
{
    static QTcpServer *listening = [] {
        auto *created = new QTcpServer;
        for (int attempt = 0; attempt < 20 && !created->isListening(); ++attempt)
            created->listen(QHostAddress(FuzzSupport::randomLoopbackAddress()), 0);
        FUZZ_CHECK(created->isListening());
        return created;
    }();
    return *listening;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray reply = FuzzSupport::bytes(data, size);

    QTcpSocket reader;
    reader.connectToHost(server().serverAddress(), server().serverPort());
    FUZZ_CHECK(reader.waitForConnected(connectTimeoutMs));
    FUZZ_CHECK(server().hasPendingConnections() || server().waitForNewConnection(connectTimeoutMs));
    std::unique_ptr<QTcpSocket> peer(server().nextPendingConnection());
    FUZZ_CHECK(peer != nullptr);

    peer->write(reply);
    while (peer->bytesToWrite() > 0 && peer->waitForBytesWritten(connectTimeoutMs)) {
    }
    peer->disconnectFromHost();

    const QString line = Client::readReplyLine(reader, replyTimeoutMs);
    FUZZ_CHECK(line.size() <= Client::maxReplyLineBytes);
    FUZZ_CHECK(!line.contains(QChar(0)));
    FUZZ_CHECK(line == line.trimmed());
    return 0;
}
