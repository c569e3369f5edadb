/*
 * Feeds hand-written record text to ParseHex and compares the return value and the reader's public
 * fields with expected values. Qt Test calls a function ending in _data first and then its partner
 * once for each row, so a new case is usually just a new row. parseLine works on one line in
 * memory, parseFile and secondFile on files that writeFile puts into the shared temporary
 * directory, and mergeBlocks on records set directly in the reader. Readers are local to a test
 * call, so rows do not depend on their order.
 */
#include "dsp/parsehex.h"

#include <QTemporaryDir>
#include <QtTest>

using Addresses = QList<qint32>;
using Records = QList<QByteArray>;

// The Intel HEX reader: record lines, whole files and the joining of records into blocks.
class tst_ParseHex : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void parseLine_data();
    void parseLine();
    void parseFile_data();
    void parseFile();
    void missingFileEmptiesTheReader();
    void mergeBlocks_data();
    void mergeBlocks();
    void secondFile_data();
    void secondFile();

private:
    // Returns the path of a newly written file, or an empty string when it could not be opened or
    // written in full; callers check for that before they read.
    QString writeFile(const QByteArray &content);

    // Deleted with its contents when the test object is destroyed.
    QTemporaryDir m_dir;
    // Makes each file name new, so that secondFile can have two files side by side.
    int m_files = 0;
};

namespace {

// A 127-character data record: 58 bytes at word address 0x1000.
const QByteArray line127 =
        ":3A100000000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F"
        "202122232425262728292A2B2C2D2E2F3031323334353637383941";

// Consecutive byte values, so that a record can be recognised inside a merged block:
// counting(0x40, 16) gives the bytes 40 to 4F.
QByteArray counting(int first, int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes.append(char(first + i));
    return bytes;
}

} // namespace

void tst_ParseHex::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The length rows of parseFile_data need exactly 127 characters: a colon and 63 pairs of
    // digits (count, two address bytes, type, 58 data bytes, checksum). When initTestCase fails,
    // Qt Test runs none of the test functions.
    QCOMPARE(line127.size(), 127);
}

QString tst_ParseHex::writeFile(const QByteArray &content)
{
    const QString path = m_dir.filePath(QStringLiteral("firmware%1.hex").arg(++m_files));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return QString();
    // The QFile destructor closes the file on return, which writes out buffered bytes before the
    // caller opens the path.
    return path;
}

void tst_ParseHex::parseLine_data()
{
    // A value streamed into a row must have exactly the type of its column, hence 0u for quint32
    // and QByteArray around the literals, which would otherwise arrive as QString.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("result");
    QTest::addColumn<Addresses>("addresses");
    QTest::addColumn<Records>("records");
    QTest::addColumn<quint32>("upperAddress");

    const QByteArray data4 = QByteArray::fromHex("01020304");
    // Eleven characters, the shortest complete record: colon, count, address, type and checksum.
    QTest::newRow("end-of-file record")
            << QByteArray(":00000001FF") << 0 << Addresses() << Records() << 0u;
    // The bytes of a line add up to 0 modulo 256: 04 + 10 + 01 + 02 + 03 + 04 = 1E, and 1E + E2 =
    // 100.
    QTest::newRow("data record") << QByteArray(":0400100001020304E2") << 0 << Addresses{0x10}
                                 << Records{data4} << 0u;
    QTest::newRow("lower-case digits")
            << QByteArray(":0400100001020304e2") << 0 << Addresses{0x10} << Records{data4} << 0u;
    // After the colon there are nine pairs and one odd character. It must not be judged as a
    // digit, or lines ending in CR LF would fail.
    QTest::newRow("carriage return at the end not read")
            << QByteArray(":0400100001020304E2\r") << 0 << Addresses{0x10} << Records{data4} << 0u;
    QTest::newRow("single digit left over ignored")
            << QByteArray(":0400100001020304E20") << 0 << Addresses{0x10} << Records{data4} << 0u;
    // Still counts as a record: it adds address 0 and an empty byte array, unlike the end-of-file
    // record, which adds nothing.
    QTest::newRow("zero-length data record")
            << QByteArray(":0000000000") << 0 << Addresses{0} << Records{QByteArray()} << 0u;
    // The two data bytes become bits 16 to 31: 003E gives 0x3E0000. The line changes upperAddress
    // only and adds no record.
    QTest::newRow("extended linear address 003E")
            << QByteArray(":02000004003EBC") << 0 << Addresses() << Records() << 0x3E0000u;
    // One more than the right checksum E2. Result 2 is kept for a wrong sum; the malformed lines
    // below give 1.
    QTest::newRow("error: checksum")
            << QByteArray(":0400100001020304E3") << 2 << Addresses() << Records() << 0u;
    QTest::newRow("error: colon and seven zeros")
            << QByteArray(":0000000") << 1 << Addresses() << Records() << 0u;
    QTest::newRow("error: ten characters")
            << QByteArray(":00000001F") << 1 << Addresses() << Records() << 0u;
    QTest::newRow("error: empty line") << QByteArray() << 1 << Addresses() << Records() << 0u;
    // The end-of-file record with its colon replaced by a 0: the length is still eleven, so only
    // the first character can be the reason for the error.
    QTest::newRow("error: no leading colon")
            << QByteArray("000000001FF") << 1 << Addresses() << Records() << 0u;
    QTest::newRow("error: not a hexadecimal digit")
            << QByteArray(":04001000010203G4E2") << 1 << Addresses() << Records() << 0u;
    // The checksum is right (10 + 80 + AA + BB + 0B = 200), so the line can only be refused
    // because its count says 16 and two data bytes are there.
    QTest::newRow("error: byte count exceeds the data present")
            << QByteArray(":10800000AABB0B") << 1 << Addresses() << Records() << 0u;
    // Count 2, one data byte: the byte that adds the line up to 0 would be taken as the second
    // data byte and the line would have no checksum of its own.
    QTest::newRow("error: one byte short of its checksum")
            << QByteArray(":02800000AAD4") << 1 << Addresses() << Records() << 0u;
    // Here too the sum comes out as 0: 04 + 10 + 01 + 02 + 03 + E6 = 100. The sum alone does not
    // show that a byte is missing; the length has to be compared with the count.
    QTest::newRow("error: one byte short of its checksum, a full record")
            << QByteArray(":04001000010203E6") << 1 << Addresses() << Records() << 0u;
    // From here on the sums are right again, for example 02 + 10 + 04 + 3E + AC = 100, so the
    // address field, the count or the record type is what causes the error.
    QTest::newRow("error: extended address with an address field")
            << QByteArray(":02001004003EAC") << 1 << Addresses() << Records() << 0u;
    QTest::newRow("error: extended address of four bytes")
            << QByteArray(":04000004003E0000BA") << 1 << Addresses() << Records() << 0u;
    QTest::newRow("error: extended segment address (02)")
            << QByteArray(":020000021000EC") << 1 << Addresses() << Records() << 0u;
    QTest::newRow("error: start segment address (03)")
            << QByteArray(":040000030000800079") << 1 << Addresses() << Records() << 0u;
    QTest::newRow("error: start linear address (05)")
            << QByteArray(":04000005003E800039") << 1 << Addresses() << Records() << 0u;
}

void tst_ParseHex::parseLine()
{
    QFETCH(QByteArray, line);
    QFETCH(int, result);
    QFETCH(Addresses, addresses);
    QFETCH(Records, records);
    QFETCH(quint32, upperAddress);

    ParseHex reader;
    QCOMPARE(reader.parseLine(line, line.size()), result);
    // Compared after errors as well: a refused line must leave no half-added record behind and
    // must not touch upperAddress.
    QCOMPARE(reader.recordAddresses, addresses);
    QCOMPARE(reader.dataRecords, records);
    QCOMPARE(reader.recordCount, records.size());
    QCOMPARE(reader.upperAddress, upperAddress);
}

void tst_ParseHex::parseFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("result");
    QTest::addColumn<Addresses>("addresses");

    // Each piece carries its own line feed, because a line without one is not read when it comes
    // last.
    const QByteArray ext = ":02000004003EBC\n";
    const QByteArray at8000 = ":02800000AABB19\n";
    const QByteArray at10 = ":0400100001020304E2\n";
    const QByteArray eof = ":00000001FF\n";

    QTest::newRow("extended address then data at 8000 gives 3E8000")
            << ext + at8000 + eof << 0 << Addresses{0x3E8000};
    QTest::newRow("CR LF line ends give the same records")
            << QByteArray(ext + at8000 + eof).replace("\n", "\r\n") << 0 << Addresses{0x3E8000};
    QTest::newRow("only an end-of-file record") << eof << 0 << Addresses();
    QTest::newRow("empty file") << QByteArray() << 0 << Addresses();
    // No extended address came before, so both records keep their 16-bit addresses, and the one
    // after the end-of-file record is still added.
    QTest::newRow("end-of-file record in the middle: reading goes on")
            << at8000 + eof + at10 << 0 << Addresses{0x8000, 0x10};
    QTest::newRow("last line without line feed not read")
            << at8000 + at10.trimmed() << 0 << Addresses{0x8000};
    QTest::newRow("127 characters") << line127 + "\n" << 0 << Addresses{0x1000};
    // The carriage return is the 128th character before the line feed and is accepted, whereas any
    // other 128th character, as in the next row, is an error.
    QTest::newRow("127 characters and CR LF") << line127 + "\r\n" << 0 << Addresses{0x1000};
    QTest::newRow("error: 128 characters") << line127 + "0\n" << 1 << Addresses();
    // An unterminated last line is passed over only while it is short enough; one that is too long
    // gives 1 even without a line feed.
    QTest::newRow("error: 128 characters on the last line without line feed")
            << at8000 + line127 + "0" << 1 << Addresses{0x8000};
    QTest::newRow("error: 300 characters without line feed")
            << QByteArray(300, '0') << 1 << Addresses();
    QTest::newRow("error: line feed at the start") << "\n" + at8000 << 1 << Addresses();
    QTest::newRow("error: empty line; records before it stay")
            << at8000 + "\n" + at10 << 1 << Addresses{0x8000};
    QTest::newRow("error: ends in two line feeds") << at8000 + eof + "\n" << 1 << Addresses{0x8000};
    QTest::newRow("error: checksum stops the read")
            << at8000 + ":0400100001020304E3\n" + at10 << 1 << Addresses{0x8000};
    QTest::newRow("error: byte count exceeds the data present")
            << ":10800000AABB0B\n" + at10 << 1 << Addresses();
    // The sum is 0 (02 + 80 + 01 + AA + D3 = 200), so the missing byte has to be found from the
    // count, as in parseLine_data.
    QTest::newRow("error: a line one byte short of its checksum")
            << at8000 + ":02800100AAD3\n" + eof << 1 << Addresses{0x8000};
}

void tst_ParseHex::parseFile()
{
    QFETCH(QByteArray, content);
    QFETCH(int, result);
    QFETCH(Addresses, addresses);

    const QString path = writeFile(content);
    QVERIFY(!path.isEmpty());
    ParseHex reader;
    QCOMPARE(reader.parseFile(path), result);
    QCOMPARE(reader.recordAddresses, addresses);
    QCOMPARE(reader.recordCount, addresses.size());
    QCOMPARE(reader.dataRecords.size(), addresses.size());
}

void tst_ParseHex::missingFileEmptiesTheReader()
{
    // There is no end-of-file record here, and the read still returns 0.
    const QString path = writeFile(":02000004003EBC\n:02800000AABB19\n");
    QVERIFY(!path.isEmpty());
    ParseHex reader;
    QCOMPARE(reader.parseFile(path), 0);
    QCOMPARE(reader.recordCount, 1);

    // The reader now holds one record and upper address 0x3E0000. A failed open has to clear both,
    // or mergeBlocks would go on returning the blocks of the earlier file.
    QCOMPARE(reader.parseFile(m_dir.filePath(QStringLiteral("missing.hex"))), 1);
    QCOMPARE(reader.recordCount, 0);
    QVERIFY(reader.dataRecords.isEmpty());
    QVERIFY(reader.recordAddresses.isEmpty());
    QCOMPARE(reader.upperAddress, 0u);
}

void tst_ParseHex::mergeBlocks_data()
{
    QTest::addColumn<Addresses>("addresses");
    QTest::addColumn<Records>("records");
    QTest::addColumn<Addresses>("starts");
    QTest::addColumn<Records>("blocks");

    // Addresses count 16-bit words, so a record of n bytes is continued by the one at its address
    // + n / 2.
    const qint32 a = 0x3E8000;
    const QByteArray first = counting(0x00, 16);
    const QByteArray second = counting(0x40, 16);
    const QByteArray third = counting(0x80, 16);

    QTest::newRow("no records") << Addresses() << Records() << Addresses() << Records();
    QTest::newRow("16 bytes cover 8 words: A + 8 continues the block")
            << Addresses{a, a + 8} << Records{first, second} << Addresses{a}
            << Records{first + second};
    QTest::newRow("A + 16 leaves a gap: new block")
            << Addresses{a, a + 16} << Records{first, second} << Addresses{a, a + 16}
            << Records{first, second};
    QTest::newRow("A + 4 overlaps: new block, not merged")
            << Addresses{a, a + 4} << Records{first, second} << Addresses{a, a + 4}
            << Records{first, second};
    // The first copy wins: the bytes 40 to 4F of the second record appear nowhere, and A + 8 is
    // still measured from the first.
    QTest::newRow("repeat at the same address dropped, the next one continues")
            << Addresses{a, a, a + 8} << Records{first, second, third} << Addresses{a}
            << Records{first + third};
    QTest::newRow("backwards step opens a block, records not sorted")
            << Addresses{a + 8, a} << Records{first, second} << Addresses{a + 8, a}
            << Records{first, second};
    // Three bytes count as one word, so A + 1 continues the block. All five bytes are kept,
    // including the odd one.
    QTest::newRow("odd byte count: half rounded down")
            << Addresses{a, a + 1} << Records{counting(1, 3), counting(9, 2)} << Addresses{a}
            << Records{counting(1, 3) + counting(9, 2)};
}

void tst_ParseHex::mergeBlocks()
{
    QFETCH(Addresses, addresses);
    QFETCH(Records, records);
    QFETCH(Addresses, starts);
    QFETCH(Records, blocks);

    ParseHex reader;
    reader.recordAddresses = addresses;
    reader.dataRecords = records;
    // recordCount is a field of its own and has to be set together with the two lists.
    reader.recordCount = records.size();

    // The two lists run in parallel: the start address in first belongs to the bytes at the same
    // index in second.
    const ParseHex::BlockList merged = reader.mergeBlocks();
    QCOMPARE(merged.first, starts);
    QCOMPARE(merged.second, blocks);
    // The reader's state stays as it was; a second call gives the same blocks.
    QCOMPARE(reader.recordAddresses, addresses);
    QCOMPARE(reader.dataRecords, records);
    QCOMPARE(reader.mergeBlocks(), merged);
}

void tst_ParseHex::secondFile_data()
{
    QTest::addColumn<bool>("sameReader");
    QTest::newRow("two readers") << false;
    QTest::newRow("one reader reading again") << true;
}

// A file without extended address records gets upper address 0, whatever the previous file set.
void tst_ParseHex::secondFile()
{
    QFETCH(bool, sameReader);

    const QString withExtended = writeFile(":02000004003EBC\n:02800000AABB19\n:00000001FF\n");
    const QString without = writeFile(":0400100001020304E2\n:00000001FF\n");
    QVERIFY(!withExtended.isEmpty() && !without.isEmpty());

    ParseHex first;
    QCOMPARE(first.parseFile(withExtended), 0);
    QCOMPARE(first.upperAddress, 0x3E0000u);
    ParseHex other;
    // Either the reader that has just read the other file, or one that has read nothing yet; the
    // checks below are the same for both.
    ParseHex &second = sameReader ? first : other;
    QCOMPARE(second.parseFile(without), 0);
    QCOMPARE(second.upperAddress, 0u);
    // An upper address left over from the first file would show up here as 0x3E0010.
    QCOMPARE(second.recordAddresses, Addresses{0x10});
    QCOMPARE(second.dataRecords, Records{QByteArray::fromHex("01020304")});
    QCOMPARE(second.mergeBlocks().first, Addresses{0x10});
}

// Supplies main() with a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(tst_ParseHex)
#include "tst_parsehex.moc"
