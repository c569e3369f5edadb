/*
 * Opens one non-blocking IPv4 datagram socket and moves traffic between it and the registered
 * services. The notifier created in open() wakes onActivated(), which drains datagrams through
 * receive() and offers them to the services in turn until one accepts. Both directions rely on
 * ancillary data: receive() reads the link and destination from it, send() puts the source address
 * into it. Untaken datagrams and send results go to the shared statistics. open() has to succeed
 * before send() can work.
 */
#include "udpport.h"

#include "labmodel.h"
#include "labsimlog.h"
#include "labstats.h"
#include "udpservice.h"
#include "wireconstants.h"

#include <QSocketNotifier>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Replies to one broadcast leave in a burst; large buffers keep the kernel from dropping them.
const int SocketBufferBytes = 8 * 1024 * 1024;
// Bounded retries when the send queue is full for a moment.
const int SendAttempts = 50;
// With 50 attempts of 2 ms, a blocked send() holds up the calling thread for roughly 100 ms before
// it gives up.
const int SendRetryWaitMs = 2;
// Datagrams handled per notification before the event loop gets its turn again.
const int ReadBatch = 512;

void setBuffer(int fd, int forced, int plain)
{
    const int size = SocketBufferBytes;
    // The forced option may exceed the system-wide limit but needs CAP_NET_ADMIN; without it the
    // plain option applies, which the kernel caps at that limit.
    if (setsockopt(fd, SOL_SOCKET, forced, &size, sizeof size) != 0)
        setsockopt(fd, SOL_SOCKET, plain, &size, sizeof size);
}

} // namespace

UdpPort::UdpPort(quint16 port, const LabModel &model, LabStats &stats, QObject *parent)
    : QObject(parent)
    , m_port(port)
    , m_model(model)
    , m_stats(stats)
{}

UdpPort::~UdpPort()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool UdpPort::open(const QHash<int, int> &interfaceOfIfindex, QString *error)
{
    m_interfaceOfIfindex = interfaceOfIfindex;
    m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd < 0) {
        *error = QStringLiteral("UDP socket: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    const int on = 1;
    setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // Makes the kernel attach an in_pktinfo to each received datagram; without it receive() could
    // not tell the link or destination.
    setsockopt(m_fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
    // Lets an instrument moved outside every local net still answer from its own address.
    setsockopt(m_fd, IPPROTO_IP, IP_TRANSPARENT, &on, sizeof on);
    setBuffer(m_fd, SO_RCVBUFFORCE, SO_RCVBUF);
    setBuffer(m_fd, SO_SNDBUFFORCE, SO_SNDBUF);

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(m_port);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        *error = QStringLiteral("UDP port %1: %2")
                         .arg(m_port)
                         .arg(QString::fromLocal8Bit(strerror(errno)));
        ::close(m_fd);
        // Back to -1, so the destructor does not close the same descriptor again.
        m_fd = -1;
        return false;
    }
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &UdpPort::onActivated);
    return true;
}

// Keeps only the pointer, so the service must outlive its use here. Position in the list decides
// who is asked first.
void UdpPort::addService(UdpService *service)
{
    m_services.append(service);
}

bool UdpPort::receive(InboundDatagram *datagram)
{
    // Static to keep about 64 KiB off the stack; the payload is copied out below, before the next
    // call overwrites it.
    static char buffer[Wire::MaxDatagram + 1];
    char control[CMSG_SPACE(sizeof(in_pktinfo))];
    sockaddr_in sender{};
    iovec vector{buffer, sizeof buffer};
    msghdr message{};
    message.msg_name = &sender;
    message.msg_namelen = sizeof sender;
    message.msg_iov = &vector;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;

    const ssize_t size = ::recvmsg(m_fd, &message, 0);
    // An empty queue (EAGAIN) and a real error both end the caller's batch.
    if (size < 0)
        return false;
    datagram->payload = QByteArray(buffer, int(size));
    datagram->sender = ntohl(sender.sin_addr.s_addr);
    datagram->senderPort = ntohs(sender.sin_port);
    for (cmsghdr *header = CMSG_FIRSTHDR(&message); header;
         header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level == IPPROTO_IP && header->cmsg_type == IP_PKTINFO) {
            in_pktinfo info;
            std::memcpy(&info, CMSG_DATA(header), sizeof info);
            datagram->ifindex = info.ipi_ifindex;
            datagram->destination = ntohl(info.ipi_addr.s_addr);
        }
    }
    // A link missing from the map yields -1, which also skips the subnet check below.
    datagram->interfaceIndex = m_interfaceOfIfindex.value(datagram->ifindex, -1);
    datagram->broadcast = datagram->destination == 0xFFFFFFFFu;
    if (datagram->interfaceIndex >= 0) {
        const LabInterface &lab = m_model.interfaces().at(datagram->interfaceIndex);
        datagram->broadcast = datagram->broadcast || datagram->destination == lab.subnetBroadcast();
    }
    return true;
}

void UdpPort::onActivated()
{
    // The notifier fires again while data remains, so datagrams beyond the batch are picked up on
    // the next turn.
    for (int i = 0; i < ReadBatch; ++i) {
        InboundDatagram datagram;
        if (!receive(&datagram))
            return;
        if (datagram.interfaceIndex < 0) {
            // Not from a lab link (the sim's own loopback, for one): nobody is meant.
            m_stats.countOther();
            continue;
        }
        bool taken = false;
        for (UdpService *service : qAsConst(m_services)) {
            if (service->handleDatagram(datagram)) {
                taken = true;
                break;
            }
        }
        if (!taken) {
            m_stats.countOther();
            qCDebug(lcLab) << "port" << m_port << "ignored" << datagram.payload.size() << "bytes";
        }
    }
}

bool UdpPort::send(quint32 from, quint32 to, quint16 toPort, const QByteArray &payload)
{
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(toPort);
    target.sin_addr.s_addr = htonl(to);

    char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    iovec vector{const_cast<char *>(payload.constData()), size_t(payload.size())};
    msghdr message{};
    message.msg_name = &target;
    message.msg_namelen = sizeof target;
    message.msg_iov = &vector;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr *header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = IPPROTO_IP;
    header->cmsg_type = IP_PKTINFO;
    header->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info{};
    // On sending, this field sets the source address; the interface index stays 0, leaving the
    // link to routing.
    info.ipi_spec_dst.s_addr = htonl(from);
    std::memcpy(CMSG_DATA(header), &info, sizeof info);

    for (int attempt = 0; attempt < SendAttempts; ++attempt) {
        if (::sendmsg(m_fd, &message, 0) >= 0) {
            m_stats.countReply(true);
            return true;
        }
        // A full socket buffer can be polled for and ends the wait early; ENOBUFS gives poll
        // nothing to wait for, so that branch sleeps. Other errors end the loop at once.
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            pollfd waiting{m_fd, POLLOUT, 0};
            ::poll(&waiting, 1, SendRetryWaitMs);
        } else if (errno == ENOBUFS || errno == EINTR) {
            ::usleep(SendRetryWaitMs * 1000);
        } else {
            break;
        }
    }
    qCDebug(lcLab) << "send to" << to << "failed:" << strerror(errno);
    m_stats.countReply(false);
    return false;
}
