/*
 * Fills a zeroed record of fixed length by writing each field at its own offset, so unused bytes
 * and the rest of short fields stay zero. The end of the record is either one text block or three
 * separate fields, as hasText decides.
 */
#include "devreply.h"

#include "ipv4.h"
#include "wireconstants.h"

#include <cstring>

namespace {

// Copies at most maximum bytes and adds no terminator: 3 bytes in a field of 8 leave 5 zeros, and
// a full field has none. The caller must make sure offset plus maximum lies within the record.
void putText(QByteArray *record, int offset, const QByteArray &text, int maximum)
{
    const int size = qMin(text.size(), maximum);
    std::memcpy(record->data() + offset, text.constData(), size_t(size));
}

} // namespace

QByteArray devReply(const LabInstrument &instrument)
{
    QByteArray record(Wire::DevReplyLength, '\0');
    std::memcpy(record.data(), Wire::DevReplyMarker, Wire::MarkerLength);

    // The code is hex text, two digits to a byte: "1A2B" becomes 0x1A and 0x2B. A missing or
    // invalid pair becomes 0.
    record[Wire::DevCodeOffset] = char(instrument.code.left(2).toUInt(nullptr, 16));
    record[Wire::DevCodeOffset + 1] = char(instrument.code.mid(2, 2).toUInt(nullptr, 16));
    putText(&record, Wire::DevMacOffset, instrument.mac, Wire::MacLength);
    Ipv4::putBigEndian(&record, Wire::DevIpOffset, instrument.ip);
    Ipv4::putBigEndian(&record, Wire::DevMaskOffset, instrument.mask);
    Ipv4::putBigEndian(&record, Wire::DevGatewayOffset, instrument.gateway);
    putText(&record,
            Wire::DevModuleIdOffset,
            instrument.moduleIdChars.toLatin1(),
            Wire::DevModuleIdLength);

    if (instrument.hasText) {
        // Power supplies: one CR LF separated text from the firmware field to the end.
        putText(&record, Wire::DevTextOffset, instrument.text.toUtf8(), Wire::DevTextLength);
    } else {
        // Latin-1 gives one byte per character, so these limits count characters; the UTF-8 text
        // above can be cut inside a multi-byte character.
        putText(&record,
                Wire::DevFirmwareOffset,
                instrument.fwChars.toLatin1(),
                Wire::DevFirmwareLength);
        putText(&record, Wire::DevSerialOffset, instrument.serial, Wire::DevSerialLength);
        putText(&record,
                Wire::DevModuleTextOffset,
                instrument.moduleText.toLatin1(),
                Wire::DevModuleTextLength);
    }
    return record;
}
