// A beamline flash image (Motorola S-records): the check before anything is sent, and the
// sector scan of the programming pass on an image that passed it.

#include "fuzzsupport.h"

#include "upgrade/srecordimage.h"
#include "upgrade/upgradeprotocol.h"

#include <QBuffer>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray image = FuzzSupport::bytes(data, size);
    const int lines = image.isEmpty() ? 0 : image.count('\n') + (image.endsWith('\n') ? 0 : 1);

    QBuffer checked(&image);
    FUZZ_CHECK(checked.open(QIODevice::ReadOnly));
    const std::optional<SRecord::Problem> problem = SRecord::checkImage(checked);
    if (problem) {
        FUZZ_CHECK(problem->line >= 0 && problem->line <= lines);
        FUZZ_CHECK(!problem->reason.isEmpty());
    }

    // The programming pass reads pieces of a bounded length and asks each piece that starts a
    // line for its sector. An image that passed the check must name at least one.
    QBuffer programmed(&image);
    FUZZ_CHECK(programmed.open(QIODevice::ReadOnly));
    char buffer[Upgrade::maxRecordLineChars + 1];
    bool atLineStart = true;
    bool anySector = false;
    while (!programmed.atEnd()) {
        const qint64 length = programmed.readLine(buffer, sizeof buffer);
        if (length <= 0)
            break;
        const QByteArray piece(buffer, int(length));
        FuzzSupport::keep(QString::number(SRecord::isRecordLine(piece)));
        if (atLineStart && SRecord::sectorOf(piece))
            anySector = true;
        atLineStart = piece.endsWith('\n');
    }
    if (!problem)
        FUZZ_CHECK(anySector);
    return 0;
}
