#pragma once

#include "labservice.h"

#include <optional>

QT_BEGIN_NAMESPACE
class QTcpServer;
class QTcpSocket;
QT_END_NAMESPACE

// A TCP port of one device, bound to the device's own address; it follows the device when a
// datagram gives it a new one.
class DeviceTcpService : public LabService
{
    Q_OBJECT

public:
    using LabService::LabService;

    bool start(QString *error) override;
    // Binds again at the device's address as it is now.
    void rebind();

protected:
    struct Listener
    {
        quint32 address = 0;
        quint16 port = 0;
        int receiveBuffer = 0; // see listenOnDeviceAddress
    };
    // Where to listen; nothing for a refusing port, which has no listener at all, so the kernel
    // answers with a reset.
    virtual std::optional<Listener> listener() const = 0;
    // Takes one accepted connection.
    virtual void accept(QTcpSocket *socket) = 0;

private:
    bool listen(QString *error);

    QTcpServer *m_server = nullptr;
};
