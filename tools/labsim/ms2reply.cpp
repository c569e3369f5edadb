/*
 * Appends the verbatim text, unparsed, or else the compact object to a marker copied by explicit
 * length.
 */
#include "ms2reply.h"

#include "wireconstants.h"

#include <QJsonDocument>

QByteArray ms2Reply(const LabInstrument &instrument)
{
    QByteArray reply(Wire::Ms2ReplyMarker, Wire::MarkerLength);
    if (instrument.hasJsonText)
        reply += instrument.jsonText.toUtf8();
    else
        reply += QJsonDocument(instrument.json).toJson(QJsonDocument::Compact);
    return reply;
}
