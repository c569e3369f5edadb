// The enrichment of a bridge: a peer on the command port answers the version query and, when it
// claims to be the driver, the serial-number query, with texts from the input. The replies are
// read and split into fields inside Client; the records it builds are not public, so this
// target watches for faults and hangs only.
//
// Input: the version reply, a backslash and one more character, then the serial-number reply
// (FuzzedDataProvider's string encoding: a doubled backslash stands for one).

#include "fuzzsupport.h"

#include "discovery/client.h"
#include "discovery/discoveryprotocol.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <string>
#include <thread>

namespace {

constexpr int peerWaitSeconds = 5;
constexpr int clientWaitMs = 2000;

// The bridge's side, on a loopback address of this run, in a thread of its own: the scan's
// sockets block, so the peer cannot share their thread.
class DriverPeer
{
public:
    DriverPeer()
    {
        for (int attempt = 0; attempt < 20 && m_listener < 0; ++attempt)
            listenOn(FuzzSupport::randomLoopbackAddress());
        FUZZ_CHECK(m_listener >= 0);
        std::thread(&DriverPeer::serve, this).detach();
    }

    void setReplies(const std::string &version, const std::string &serial)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_version = version;
        m_serial = serial;
    }

    QString address() const { return m_address; }

private:
    void listenOn(quint32 address)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return;
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(Discovery::commandPort);
        local.sin_addr.s_addr = htonl(address);
        if (::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0 ||
            ::listen(fd, 8) != 0) {
            ::close(fd);
            return;
        }
        m_listener = fd;
        m_address = QHostAddress(address).toString();
    }

    // Reads up to a line feed (a command), with a bound; false when the client went away.
    static bool readCommand(int fd)
    {
        char c = 0;
        for (int count = 0; count < 64; ++count) {
            const ssize_t got = ::recv(fd, &c, 1, 0);
            if (got <= 0)
                return false;
            if (c == '\n')
                return true;
        }
        return true;
    }

    static void sendAll(int fd, const std::string &bytes)
    {
        size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += size_t(n);
        }
    }

    void serve()
    {
        for (;;) {
            const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            timeval wait{peerWaitSeconds, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
            std::string version;
            std::string serial;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                version = m_version;
                serial = m_serial;
            }
            if (readCommand(fd)) {
                sendAll(fd, version);
                // Without a CR the client reads until the peer closes; with one it may ask on.
                if (version.find('\r') != std::string::npos && readCommand(fd))
                    sendAll(fd, serial);
            }
            ::shutdown(fd, SHUT_WR);
            // Let the client close first, so that no reset cuts the last reply short.
            char rest[256];
            while (::recv(fd, rest, sizeof rest, 0) > 0) {
            }
            ::close(fd);
        }
    }

    int m_listener = -1;
    QString m_address;
    std::mutex m_mutex;
    std::string m_version; //!< guarded by m_mutex
    std::string m_serial;  //!< guarded by m_mutex
};

DriverPeer &peer()
{
    static DriverPeer *instance = new DriverPeer;
    return *instance;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string version = input.ConsumeRandomLengthString(4 * Client::maxReplyLineBytes);
    const std::string serial = input.ConsumeRandomLengthString(4 * Client::maxReplyLineBytes);
    peer().setReplies(version, serial);

    Client client;
    client.waitConnected = clientWaitMs;
    client.waitWritten = clientWaitMs;
    client.waitRead = clientWaitMs;
    Device_t bridge;
    bridge.code = QLatin1String(Discovery::bridgeCode);
    bridge.ipAddress = peer().address();
    bridge.macAddress = QStringLiteral("00:20:4a:00:00:01");
    client.processVarnoxDevices({bridge});
    return 0;
}
