/*
 * Gathers incoming bytes until a whole command is there, has the module apply it, and writes back
 * the resulting value, altered or withheld according to the configured fault. Every whole command
 * is recorded before it is applied, so unknown ones show in the record as well. The session owns
 * its socket and deletes itself when the peer disconnects, while the module is only watched and
 * may go first.
 */
#include "pincontrolsession.h"

#include "bridgemodule.h"
#include "labsimlog.h"
#include "modulewire.h"

#include <QTcpSocket>

namespace {

// Needs four bytes from offset on. It starts at the highest one: 04 01 00 00 gives 0x104.
quint32 littleEndian(const QByteArray &bytes, int offset)
{
    quint32 value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | quint8(bytes.at(offset + i));
    return value;
}

} // namespace

PinControlSession::PinControlSession(QTcpSocket *socket, BridgeModule &module, QObject *parent)
    : QObject(parent)
    , m_socket(socket)
    , m_fault(module.config().pins)
    , m_module(&module)
{
    m_socket->setParent(this);
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(m_socket, &QTcpSocket::readyRead, this, &PinControlSession::onReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
}

void PinControlSession::onReadyRead()
{
    m_input += m_socket->readAll();
    // One read may bring several commands or part of one; fewer than 9 bytes left over wait for
    // the next read.
    while (m_input.size() >= ModuleWire::PinCommandLength) {
        handleCommand(m_input.left(ModuleWire::PinCommandLength));
        m_input.remove(0, ModuleWire::PinCommandLength);
    }
}

void PinControlSession::handleCommand(const QByteArray &command)
{
    // The pointer turns null when the module is destroyed; commands are then consumed without
    // effect.
    if (!m_module)
        return;
    m_module->record().recordPinCommand(command);
    quint32 result = 0;
    if (!m_module->applyPinCommand(quint8(command.at(0)),
                                   littleEndian(command, ModuleWire::PinMaskOffset),
                                   littleEndian(command, ModuleWire::PinValueOffset),
                                   &result)) {
        // A command the module does not know gets no answer.
        qCDebug(lcLab) << "pin command" << command.toHex() << "unknown";
        return;
    }
    switch (m_fault) {
    case PinFault::Normal:
        break;
    case PinFault::WrongReply:
        // The pins were set; only the answer is wrong: each pin's bit turned over.
        result ^= ModuleWire::PinBits;
        break;
    // The pins have already changed by now; only the answer is held back.
    case PinFault::Silent:
    case PinFault::Refuse:
        return;
    }
    QByteArray reply(1, command.at(0));
    // Least significant byte first, so a result of 5 goes out as 05 00 00 00 after the command
    // byte.
    for (int shift = 0; shift < 32; shift += 8)
        reply.append(char((result >> shift) & 0xFF));
    m_socket->write(reply);
    m_socket->flush();
}
