// A driver firmware file (Intel HEX), read whole from a file and line by line.

#include "fuzzsupport.h"

#include "dsp/parsehex.h"

#include <QFile>

#include <fuzzer/FuzzedDataProvider.h>

// Writes the input to a scratch file, has one parser read it whole and another take it line by
// line, and requires equal records when the whole file was accepted. The merged blocks of the
// first parser may not hold more bytes than its records. A third parser then gets a line with a
// length that need not match it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray contents = FuzzSupport::bytes(data, size);
    const QString path = FuzzSupport::scratchFolder() + QStringLiteral("/firmware.hex");
    {
        // The file closes at the end of this block, which flushes it before parseFile opens the
        // path.
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(file.write(contents) == contents.size());
    }

    ParseHex whole;
    const int result = whole.parseFile(path);
    FUZZ_CHECK(result == ParseHex::fileRead || result == ParseHex::fileFailed);
    FUZZ_CHECK(whole.dataRecords.size() == whole.recordAddresses.size());
    FUZZ_CHECK(whole.recordCount == whole.dataRecords.size());

    // The same lines one by one: every complete line, its CR LF or LF taken off.
    ParseHex byLine;
    bool allAccepted = true;
    QList<QByteArray> lines = contents.split('\n');
    // split gives at least one piece, even for no input, and the last is whatever follows the
    // final line feed: "ab\ncd" leaves only "ab".
    lines.removeLast();
    for (QByteArray line : qAsConst(lines)) {
        if (line.endsWith('\r'))
            line.chop(1);
        const int lineResult = byLine.parseLine(line, line.size());
        FUZZ_CHECK(lineResult == ParseHex::lineAccepted || lineResult == ParseHex::lineMalformed ||
                   lineResult == ParseHex::lineChecksumError);
        if (line.size() > ParseHex::maxLineLength || lineResult != ParseHex::lineAccepted) {
            allAccepted = false;
            break;
        }
    }
    // Nothing is asked of the line results when the whole file failed.
    if (result == ParseHex::fileRead) {
        FUZZ_CHECK(allAccepted);
        FUZZ_CHECK(byLine.dataRecords == whole.dataRecords);
        FUZZ_CHECK(byLine.recordAddresses == whole.recordAddresses);
    }

    const ParseHex::BlockList blocks = whole.mergeBlocks();
    FUZZ_CHECK(blocks.first.size() == blocks.second.size());
    qint64 recordBytes = 0;
    for (const QByteArray &record : qAsConst(whole.dataRecords))
        recordBytes += record.size();
    qint64 blockBytes = 0;
    for (const QByteArray &block : qAsConst(blocks.second))
        blockBytes += block.size();
    FUZZ_CHECK(blockBytes <= recordBytes);

    // A line looked at only in part.
    FuzzedDataProvider input(data, size);
    // May be negative or beyond the text's real size.
    const int length = input.ConsumeIntegralInRange(-1, ParseHex::maxLineLength + 8);
    const std::string rest = input.ConsumeRemainingBytesAsString();
    ParseHex part;
    const int partResult = part.parseLine(QByteArray(rest.data(), int(rest.size())), length);
    FUZZ_CHECK(partResult == ParseHex::lineAccepted || partResult == ParseHex::lineMalformed ||
               partResult == ParseHex::lineChecksumError);
    return 0;
}
