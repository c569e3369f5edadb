// An MS2 discovery reply, as read by the broadcast listener and by the unicast socket.

#include "fuzzsupport.h"

#include "discovery/devicecodec.h"
#include "discovery/discoveryprotocol.h"

// A reply that names a key twice, first with an object, makes the toolkit's JSON reader lose
// that object (fuzz/regressions/ms2reply). Such a reply is parsed with leak checking off, so the
// known loss is never reported, also where stacks cannot be symbolized. fuzz/lsan.supp names the
// reader as well, for a symbolized run; the allocation's stack reaches the reader only when it
// is unwound without frame pointers, which the toolkit is built without. Options in ASAN_OPTIONS
// still come after these.
extern "C" const char *__asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

namespace {

void parse(const QString &text)
{
    std::optional<Device_t> device;
    {
        const FuzzSupport::KnownToolkitLeak known(
                FuzzSupport::toolkitJsonReaderLeaks(text.toUtf8()));
        device = parseMs2Record(text);
    }
    if (!device)
        return;
    for (int i = 0; i < Device_t::textFieldCount; ++i)
        FuzzSupport::keep(device->field(i));
    for (const QMap<QString, QString> &pair : device->extraInfo) {
        FUZZ_CHECK(pair.size() == 1);
        FuzzSupport::keep(pair.firstKey());
        FuzzSupport::keep(pair.first());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray datagram = FuzzSupport::bytes(data, size).left(Discovery::datagramLimit);
    FuzzSupport::keep(QString::number(hasMarker(datagram, Discovery::ms2ReplyMarker)));

    parse(ms2ListenerText(datagram));
    parse(ms2UnicastText(datagram));
    return 0;
}
