/*
 * Checks the reading of S-record text at two levels: a whole image, judged sound or refused with a
 * line number and reason, and a single line, mapped to the 64 KiB flash sectors it touches. The
 * image rows need complete records with matching counts and checksums, so that each refusal has
 * one cause. The sector rows use shortened lines, because sectors follow from the record type,
 * count and address alone.
 */
#include "upgrade/srecordimage.h"

#include <QBuffer>
#include <QtTest>

class tst_SRecordImage : public QObject
{
    Q_OBJECT

private slots:
    void checkImage_data();
    void checkImage();
    void sectorOf_data();
    void sectorOf();
    void sectorsOf_data();
    void sectorsOf();
};

void tst_SRecordImage::checkImage_data()
{
    QTest::addColumn<QByteArray>("image");
    // Lines count from 1, and 0 stands for a problem of the image as a whole.
    QTest::addColumn<int>("line"); // -1: sound
    QTest::addColumn<QString>("reason");

    // S1 13 0000 ... checksum: a classic record, and its S9 end.
    const QByteArray s1 = "S1130000285F245F2212226A000424290008237C2A\n";
    const QByteArray s9 = "S9030000FC\n";
    QTest::newRow("sound S1 image with LF") << s1 + s9 << -1 << QString();
    QTest::newRow("sound with CR LF and an empty last line")
            << QByteArray(s1).replace("\n", "\r\n") + "\r\n" << -1 << QString();
    // Every line goes to the instrument's flash writer: a line that is no record refuses the
    // image.
    QTest::newRow("a comment line is no record")
            << QByteArray("; built 2026\r\n") + QByteArray(s1).replace("\n", "\r\n") << 1
            << "not an S-record";
    QTest::newRow("text between records") << s1 + "hello instrument\n" + s9 << 2
                                          << "not an S-record";
    QTest::newRow("an empty line between records") << s1 + "\n" + s9 << 2 << "not an S-record";
    // Its checksum holds over every byte of the line: only the count check refuses it.
    QTest::newRow("count smaller than the line")
            << s1 + "S1120000285F245F2212226A000424290008237C2B\n" << 2
            << "byte count 18 does not match the 19 bytes of the line";
    QTest::newRow("data running into sector 1 is sound")
            << QByteArray("S30D0000FFF80001020304050607DF\n") << -1 << QString();
    // 256 sectors of 64 KiB make 16 MiB, so 0x01000000 is the first address outside.
    QTest::newRow("S3 at 16 MiB: beyond the sectors")
            << QByteArray("S30801000000010203F0\n") << 1
            << "data beyond the flash's 256 sectors of 64 KiB";
    // The record starts on the last valid address, 0x00FFFFFF, and its second data byte already
    // falls outside; checking the start address alone would let it through.
    QTest::newRow("S3 data running past the last sector")
            << QByteArray("S30800FFFFFF010203F4\n") << 1
            << "data beyond the flash's 256 sectors of 64 KiB";
    // Only the digits are to be lower case, so the record's leading S is put back.
    QTest::newRow("lower-case hexadecimal") << s1.toLower().replace("s1", "S1") << -1 << QString();
    // The sound record's checksum is 2A; 2B is off by one while the count still matches.
    QTest::newRow("checksum error")
            << QByteArray("S1130000285F245F2212226A000424290008237C2B\n") << 1 << "checksum error";
    // Hexadecimal 14 is 20, but the line holds 2 address bytes, 16 data bytes and 1 checksum byte,
    // which makes 19.
    QTest::newRow("count larger than the line")
            << QByteArray("S1140000285F245F2212226A000424290008237C2A\n") << 1
            << "byte count 20 does not match the 19 bytes of the line";
    QTest::newRow("odd digits") << s1 + "S10300FC0\n" << 2 << "odd number of hexadecimal digits";
    QTest::newRow("not hexadecimal")
            << QByteArray("S1030000ZZ\n") << 1 << "not a hexadecimal digit";
    // Count and checksum both hold here, but only two bytes precede the checksum and an S3 address
    // takes four.
    QTest::newRow("S3 too short for its address")
            << QByteArray("S3030000FC\n") << 1 << "record too short for its address";
    QTest::newRow("only S0 and S9") << QByteArray("S00600004844521B\n") + s9 << 0
                                    << "no S1, S2 or S3 record: nothing to program";
    QTest::newRow("empty file") << QByteArray() << 0
                                << "no S1, S2 or S3 record: nothing to program";
}

void tst_SRecordImage::checkImage()
{
    QFETCH(QByteArray, image);
    QFETCH(int, line);
    QFETCH(QString, reason);
    QBuffer buffer(&image);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    const std::optional<SRecord::Problem> problem = SRecord::checkImage(buffer);
    QCOMPARE(bool(problem), line >= 0);
    if (problem) {
        QCOMPARE(problem->line, line);
        QCOMPARE(problem->reason, reason);
    }
}

void tst_SRecordImage::sectorOf_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("sector"); // -1: none

    QTest::newRow("S1 in sector 0") << QByteArray("S1130000285F") << 0;
    // The sector is the address shifted right by 16 bits: 0x123456 gives 0x12.
    QTest::newRow("S2 in sector 0x12") << QByteArray("S2081234560102") << 0x12;
    QTest::newRow("S3 in sector 2") << QByteArray("S3090002FFF00102") << 2;
    QTest::newRow("S3 in sector 200 held in a byte") << QByteArray("S30900C800000102") << 200;
    // Address 0x01050000 gives 0x105, of which the byte keeps 0x05. sectorsOf() returns the full
    // 0x105 for the same line.
    QTest::newRow("S3 above 16 MiB wraps in the byte") << QByteArray("S30901050000") << 5;
    QTest::newRow("S0 header") << QByteArray("S00600004844521B") << -1;
    QTest::newRow("S7 end") << QByteArray("S70500000000FA") << -1;
    QTest::newRow("no record") << QByteArray("X1130000285F") << -1;
    // Only four of the eight address digits are there, so no sector can be told.
    QTest::newRow("address cut short") << QByteArray("S3090002") << -1;
}

void tst_SRecordImage::sectorOf()
{
    QFETCH(QByteArray, line);
    QFETCH(int, sector);
    const std::optional<quint8> found = SRecord::sectorOf(line);
    // The result is a byte, 0 to 255, so -1 cannot be mistaken for a sector.
    QCOMPARE(found ? int(*found) : -1, sector);
}

void tst_SRecordImage::sectorsOf_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QVector<int>>("sectors");

    QTest::newRow("S1 within sector 0") << QByteArray("S1130000285F") << QVector<int>{0};
    // 32 data bytes from 0xFFF0: the last 16 land in sector 1.
    QTest::newRow("S1 at 0xFFF0 with 32 bytes") << QByteArray("S123FFF0") << QVector<int>{0, 1};
    QTest::newRow("S3 at 0x0000FFF0 with 32 bytes")
            << QByteArray("S3250000FFF0") << QVector<int>{0, 1};
    // Count 0x15 is 21, less 4 address bytes and the checksum leaves 16 data bytes, 0x1FFF0 to
    // 0x1FFFF. An end taken one byte too far would add sector 2.
    QTest::newRow("S3 ending on the sector's last byte")
            << QByteArray("S3150001FFF0") << QVector<int>{1};
    QTest::newRow("S2 in sector 0x12") << QByteArray("S2081234560102") << QVector<int>{0x12};
    QTest::newRow("S3 above 16 MiB is not wrapped")
            << QByteArray("S30901050000") << QVector<int>{0x105};
    // Count 5 covers the address and checksum alone; with no data the record still reports the
    // sector of its address.
    QTest::newRow("record without data: its address") << QByteArray("S3050002FFF0")
                                                       << QVector<int>{2};
    QTest::newRow("S0 header") << QByteArray("S00600004844521B") << QVector<int>();
    QTest::newRow("S9 end") << QByteArray("S9030000FC") << QVector<int>();
    QTest::newRow("no record") << QByteArray("hello instrument") << QVector<int>();
    QTest::newRow("address cut short") << QByteArray("S3090002") << QVector<int>();
}

void tst_SRecordImage::sectorsOf()
{
    QFETCH(QByteArray, line);
    QFETCH(QVector<int>, sectors);
    QCOMPARE(SRecord::sectorsOf(line), sectors);
}

QTEST_GUILESS_MAIN(tst_SRecordImage)
#include "tst_srecordimage.moc"
