/*
 * Recognises the discovery query, picks the instruments it addresses and sends each one's reply,
 * after a delay if one is set. handleDatagram() selects, answer() waits, and sendReply() looks the
 * instrument up again and sends what replyOf() builds. Instruments are passed on by index, so the
 * list must keep its order while a delayed reply is waiting.
 */
#include "discoveryresponder.h"

#include "devreply.h"
#include "labmodel.h"
#include "labsimlog.h"
#include "labstats.h"
#include "ms2reply.h"
#include "udpport.h"
#include "wireconstants.h"

#include <QTimer>

bool DiscoveryResponder::handleDatagram(const InboundDatagram &datagram)
{
    // The whole payload must equal the marker; a longer datagram that merely starts with it is not
    // taken.
    if (datagram.payload != QByteArray(Wire::QueryMarker, Wire::MarkerLength))
        return false;
    const QVector<LabInstrument> &instruments = m_model.instruments();
    if (datagram.broadcast) {
        // Counted before the selection, so a query that no instrument answers still shows in the
        // statistics.
        m_stats.countBroadcastQuery(datagram.interfaceIndex);
        for (int i = 0; i < instruments.size(); ++i) {
            const LabInstrument &instrument = instruments.at(i);
            if (instrument.interfaceIndex == datagram.interfaceIndex && instrument.answerBroadcast)
                answer(i, datagram.sender, datagram.senderPort);
        }
    } else {
        m_stats.countUnicastQuery(datagram.destination);
        for (int i = 0; i < instruments.size(); ++i) {
            const LabInstrument &instrument = instruments.at(i);
            // The interface is compared as well, so an instrument with this address on another
            // interface stays silent. Two that share address and interface both answer.
            if (instrument.ip == datagram.destination &&
                instrument.interfaceIndex == datagram.interfaceIndex && instrument.answerUnicast)
                answer(i, datagram.sender, datagram.senderPort);
        }
    }
    return true;
}

QByteArray DiscoveryResponder::replyOf(const LabInstrument &instrument)
{
    QByteArray reply;
    // A raw reply takes precedence over the form, and the length below applies to it too.
    if (instrument.hasRaw)
        reply = instrument.raw;
    else if (instrument.form == ReplyForm::Ms2)
        reply = ms2Reply(instrument);
    else
        reply = devReply(instrument);
    // A negative length keeps the natural size. For a reply of 100 bytes, 60 keeps the first 60,
    // 120 adds 20 zeros and 0 leaves it empty.
    if (instrument.length >= 0) {
        // Cut short or padded with zeros, to try the receiver's limits.
        reply = reply.leftJustified(instrument.length, '\0', true);
    }
    return reply;
}

void DiscoveryResponder::answer(int instrumentIndex, quint32 to, quint16 toPort)
{
    const int delay = m_model.instruments().at(instrumentIndex).delayMs;
    // Sent before handleDatagram() returns, so instruments without a delay answer in list order.
    if (delay <= 0) {
        sendReply(instrumentIndex, to, toPort);
        return;
    }
    // The sender's address and port are captured by value, as the datagram may be gone by then.
    // With this as context, the timer does not fire once the responder is destroyed.
    QTimer::singleShot(delay, this, [this, instrumentIndex, to, toPort]() {
        sendReply(instrumentIndex, to, toPort);
    });
}

void DiscoveryResponder::sendReply(int instrumentIndex, quint32 to, quint16 toPort)
{
    // Built at sending time, so an address changed meanwhile shows in the record.
    const LabInstrument &instrument = m_model.instruments().at(instrumentIndex);
    const QByteArray reply = replyOf(instrument);
    // A repeat of 0 sends nothing, though the query has been counted and the log line still
    // appears.
    for (int i = 0; i < instrument.repeat; ++i)
        m_port.send(instrument.ip, to, toPort, reply);
    qCDebug(lcLab) << "instrument" << instrumentIndex << "answered" << instrument.repeat << "x"
                   << reply.size() << "bytes";
}
