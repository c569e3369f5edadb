/*
 * Compares the catalogue's lookups, code predicates and image paths with the XML resource and with
 * expected values written down here. catalogueRows() pins the layout of the XML: five fields per
 * device in a fixed order, unique codes and a known list of codes per family.
 * lookupMatchesFreshSearch() expects the catalogue to answer like a plain search that parses the
 * resource again for each call. The other tests go through selected codes row by row, and the last
 * one repeats a few queries from worker threads.
 */
#include "discovery/catalog.h"
#include "discovery/device.h"

#include <QDomDocument>
#include <QFile>
#include <QtConcurrent>
#include <QtTest>

#include <functional>

// The device catalogue, its queries and the code predicates.
class tst_Catalog : public QObject
{
    Q_OBJECT

private slots:
    void catalogueRows();
    void lookupMatchesFreshSearch();
    void families_data();
    void families();
    void predicates_data();
    void predicates();
    void fixedGroups_data();
    void fixedGroups();
    void imagePaths_data();
    void imagePaths();
    void queriesFromWorkerThreads();
};

namespace {

// The search the catalogue defines, on a fresh parse of the resource every time.
QString freshLookup(const QString &code, int index)
{
    // A resource that cannot be opened or parsed gives an empty string, the same answer as a code
    // that is not found.
    QFile file(QString::fromLatin1(catalogResourcePath));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QDomDocument document;
    if (!document.setContent(&file))
        return QString();
    // Goes depth first, a node before its children, so the first match in document order wins. The
    // std::function gives the lambda a name to call itself by, and a null element means that
    // nothing was found in this branch.
    std::function<QDomElement(const QDomNode &)> search = [&](const QDomNode &node) {
        // The tag is not looked at, so the text of a family element matches as well as that of an
        // id. For a device, text() is its fields run together, which is why a code is found in the
        // field and not in the device around it.
        if (node.isElement() && node.toElement().text() == code)
            return node.toElement();
        for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
            const QDomElement found = search(child);
            if (!found.isNull())
                return found;
        }
        return QDomElement();
    };
    const QDomElement match = search(document.firstChild());
    if (match.isNull())
        return QString();
    // The index counts the element children of the match's parent from 0. For code 2100 the parent
    // is its device, so index 0 gives 2100 and index 1 gives Beamline; -1 and 5 equal no position
    // and fall through to the empty string.
    int position = 0;
    for (QDomElement child = match.parentNode().firstChildElement(); !child.isNull();
         child = child.nextSiblingElement(), ++position) {
        if (position == index)
            return child.text();
    }
    return QString();
}

// The order counts, because catalogueRows() compares these lists with the order in the resource;
// that is why 2180 stands before 2140. The families hold 17, 30, 1, 2 and 1 codes, which makes the
// 51 rows expected there. An unknown family gives an empty list.
QStringList expectedIds(const QString &family)
{
    QStringList ids;
    if (family == "Power Supply Systems") {
        // 4100 and 4200 belong to this family too, so the first digit of a code does not tell its
        // family.
        ids = QString("1100 1200 1300 1400 1500 1600 1700 1800 1900 1A00 1B00 1C00 1D00 1F00 "
                      "1F80 4100 4200").split(' ');
    } else if (family == "Beamline") {
        ids << "2100" << "2180" << "2140";
        for (int i = 2101; i <= 2106; ++i)
            ids << QString::number(i);
        for (int i = 2111; i <= 2127; ++i)
            ids << QString::number(i);
        ids << "2200" << "2240" << "2300" << "2340";
    } else if (family == "Current Transducers") {
        ids << "3100";
    } else if (family == "MicroTCA") {
        ids << "5100" << "5200";
    } else if (family == "Quorvix Tools") {
        ids << "6100";
    }
    return ids;
}

} // namespace

void tst_Catalog::catalogueRows()
{
    // Constructing the QFile just stores the path, so it may stand before the query; opening it
    // has to wait until after.
    QFile file(QString::fromLatin1(catalogResourcePath));
    // Any query loads the resource.
    QVERIFY(!catalogFamily("1100").isEmpty());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QDomDocument document;
    QVERIFY(document.setContent(&file));
    const QDomElement root = document.firstChild().toElement();
    QCOMPARE(root.tagName(), QStringLiteral("devices"));

    QMap<QString, QStringList> idsByFamily;
    QStringList allIds;
    int rows = 0;
    for (QDomElement device = root.firstChildElement(); !device.isNull();
         device = device.nextSiblingElement(), ++rows) {
        QCOMPARE(device.tagName(), QStringLiteral("device"));
        // Lookups pick a field by its position among its siblings, so a swapped or inserted field
        // would shift their answers although the XML still parses.
        const QStringList names = {"id", "family", "group", "image", "desc"};
        QDomElement child = device.firstChildElement();
        for (const QString &name : names) {
            QCOMPARE(child.tagName(), name);
            QVERIFY2(!child.text().isEmpty(), qPrintable(name));
            child = child.nextSiblingElement();
        }
        QVERIFY(child.isNull());
        const QString id = device.firstChildElement("id").text();
        QVERIFY(QRegularExpression("^[0-9A-F]{4}$").match(id).hasMatch());
        // A second device with the same id would be out of reach, since the search stops at the
        // first match.
        QVERIFY2(!allIds.contains(id), qPrintable(id));
        allIds << id;
        const QString image = device.firstChildElement("image").text();
        QVERIFY(image.startsWith(":/images/resources/images/"));
        QVERIFY(image.endsWith(".png"));
        idsByFamily[device.firstChildElement("family").text()] << id;
    }
    QCOMPARE(rows, 51);
    const QStringList families = {"Power Supply Systems", "Beamline", "Current Transducers",
                                  "MicroTCA", "Quorvix Tools"};
    // A sixth family in the resource would add a key and fail here; the loop below asks for the
    // listed families alone and would not see it.
    QCOMPARE(idsByFamily.keys().size(), families.size());
    for (const QString &family : families)
        QCOMPARE(idsByFamily.value(family), expectedIds(family));
}

void tst_Catalog::lookupMatchesFreshSearch()
{
    // The first five match no element: unassigned codes, a lower-case spelling and an empty
    // string. The two family names do match, and index 0 then gives the id of the device in which
    // the match sits.
    QStringList codes = {"ABCD", "1f80", "", "21AB", "0000", "Power Supply Systems", "Beamline"};
    for (const char *family : {"Power Supply Systems", "Beamline", "Current Transducers",
                                  "MicroTCA", "Quorvix Tools"}) {
        codes << expectedIds(family);
    }
    for (const QString &code : qAsConst(codes)) {
        // The range goes one step past the five fields at either end, where both searches must
        // give an empty string.
        for (int index = -1; index <= 5; ++index)
            QCOMPARE(catalogLookup(code, index), freshLookup(code, index));
    }
}

void tst_Catalog::families_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("family");

    QTest::newRow("1F80 power supply") << "1F80" << "Power Supply Systems";
    QTest::newRow("1f80 lower case unknown") << "1f80" << "";
    QTest::newRow("2127 beamline") << "2127" << "Beamline";
    QTest::newRow("21AB unknown") << "21AB" << "";
    QTest::newRow("3100 transducer") << "3100" << "Current Transducers";
    QTest::newRow("5100 MicroTCA") << "5100" << "MicroTCA";
    QTest::newRow("6100 tools") << "6100" << "Quorvix Tools";
    QTest::newRow("ABCD unknown") << "ABCD" << "";
}

void tst_Catalog::families()
{
    QFETCH(QString, code);
    QFETCH(QString, family);
    QCOMPARE(catalogFamily(code), family);
    if (family.isEmpty()) {
        // An unknown code must come back empty for each of the five fields, not just for the
        // family.
        for (int index = 0; index < 5; ++index)
            QVERIFY(catalogLookup(code, index).isEmpty());
    } else {
        QCOMPARE(catalogLookup(code, CatalogId), code);
    }
}

void tst_Catalog::predicates_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("powerSupply");
    QTest::addColumn<bool>("beamline");
    QTest::addColumn<bool>("transducer");
    QTest::addColumn<QString>("codePredicates");

    // Letters: V varnox, S serial bridge, P ps recovery, B bl recovery, Q quench, 4 code 1400,
    // G gpio tester, F four-quadrant.
    QTest::newRow("1100") << "1100" << true << false << false << "";
    QTest::newRow("1400") << "1400" << true << false << false << "4";
    QTest::newRow("1600") << "1600" << true << false << false << "Q";
    QTest::newRow("1900") << "1900" << true << false << false << "F";
    QTest::newRow("1F80") << "1F80" << true << false << false << "P";
    // The one row with two letters: 4100 is a serial bridge and counts as a varnox device as well,
    // while 4200 is just the latter.
    QTest::newRow("4100") << "4100" << true << false << false << "VS";
    QTest::newRow("4200") << "4200" << true << false << false << "V";
    QTest::newRow("2100") << "2100" << false << true << false << "";
    QTest::newRow("2127") << "2127" << false << true << false << "";
    QTest::newRow("2180") << "2180" << false << true << false << "B";
    // Begins like the beamline codes but is not in the catalogue, so a predicate that went by the
    // prefix 21 would fail this row.
    QTest::newRow("21AB") << "21AB" << false << false << false << "";
    QTest::newRow("3100") << "3100" << false << false << true << "";
    // In the catalogue, yet none of the three family predicates holds for it, so all of them being
    // false does not mean that a code is unknown.
    QTest::newRow("5100") << "5100" << false << false << false << "";
    QTest::newRow("6100") << "6100" << false << false << false << "G";
    QTest::newRow("1f80 lower case") << "1f80" << false << false << false << "";
    QTest::newRow("empty") << "" << false << false << false << "";
}

void tst_Catalog::predicates()
{
    QFETCH(QString, code);
    QFETCH(bool, powerSupply);
    QFETCH(bool, beamline);
    QFETCH(bool, transducer);
    QFETCH(QString, codePredicates);

    QCOMPARE(isPowerSupply(code), powerSupply);
    QCOMPARE(isBeamline(code), beamline);
    QCOMPARE(isCurrentTransducer(code), transducer);
    // A letter missing from the string demands false, so each row tests all eight predicates and
    // also fails when one accepts a code it should not.
    QCOMPARE(isVarnoxDevice(code), codePredicates.contains('V'));
    QCOMPARE(isSerialBridge(code), codePredicates.contains('S'));
    QCOMPARE(isPowerSupplyRecovery(code), codePredicates.contains('P'));
    QCOMPARE(isBeamlineRecovery(code), codePredicates.contains('B'));
    QCOMPARE(isQuenchDetector(code), codePredicates.contains('Q'));
    QCOMPARE(isCode1400(code), codePredicates.contains('4'));
    QCOMPARE(isGpioTester(code), codePredicates.contains('G'));
    QCOMPARE(isFourQuadrantSupply(code), codePredicates.contains('F'));
}

void tst_Catalog::fixedGroups_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("group");
    QTest::newRow("ps recovery") << "1F80" << "Recovery";
    QTest::newRow("bl recovery") << "2180" << "Recovery BL";
    QTest::newRow("bridge") << "4100" << "xPort";
    QTest::newRow("driver") << "4200" << "VARNOX";
}

void tst_Catalog::fixedGroups()
{
    QFETCH(QString, code);
    QFETCH(QString, group);
    QCOMPARE(catalogGroup(code), group);
    QVERIFY(!catalogDescription(code).isEmpty());
}

void tst_Catalog::imagePaths_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("brand");
    // An empty suffix stands for the catalogue's own path, unchanged.
    QTest::addColumn<QString>("suffix");

    QTest::newRow("1900 own brand") << "1900" << "" << "";
    QTest::newRow("1900 HALVERN") << "1900" << "HALVERN" << "_hv.png";
    QTest::newRow("1900 DOSKEL") << "1900" << "DOSKEL" << "_dk.png";
    QTest::newRow("1900 MIRANTE") << "1900" << "MIRANTE" << "_mr.png";
    QTest::newRow("1900 TAVORIN") << "1900" << "TAVORIN" << "_tv.png";
    QTest::newRow("1900 unknown brand") << "1900" << "ACME" << "";
    // Brands are compared with their case, so this spelling is treated like an unknown brand.
    QTest::newRow("1900 brand lower case") << "1900" << "halvern" << "";
    QTest::newRow("1100 DOSKEL unchanged") << "1100" << "DOSKEL" << "";
}

void tst_Catalog::imagePaths()
{
    QFETCH(QString, code);
    QFETCH(QString, brand);
    QFETCH(QString, suffix);

    const QString catalogPath = catalogImage(code);
    QVERIFY(!catalogPath.isEmpty());
    const QString path = deviceImagePath(code, brand);
    // The branded name replaces everything from the first dot on: a path ending in x.png becomes
    // x_hv.png. This holds as long as no folder in the path contains a dot.
    if (suffix.isEmpty())
        QCOMPARE(path, catalogPath);
    else
        QCOMPARE(path, catalogPath.section('.', 0, 0) + suffix);
    // A brand does not make up a path for a code that the catalogue lacks.
    QVERIFY(deviceImagePath("ABCD", brand).isEmpty());
}

void tst_Catalog::queriesFromWorkerThreads()
{
    // Run on its own, this test makes the first catalogue query of the process from a worker,
    // possibly from several at once, so loading has to cope with that as well as reading.
    QList<QFuture<bool>> results;
    for (int i = 0; i < 8; ++i) {
        results << QtConcurrent::run([] {
            // The outcome is collected in a flag because QVERIFY returns from the function it
            // stands in without a value, which a lambda returning bool cannot do.
            bool same = true;
            for (int round = 0; round < 200; ++round) {
                same = same && catalogGroup("4200") == QLatin1String("VARNOX")
                        && isBeamline("2127") && !isPowerSupply("5100");
            }
            return same;
        });
    }
    // result() blocks until its task has finished, so the checks take place on the test's own
    // thread.
    for (QFuture<bool> &result : results)
        QVERIFY(result.result());
}

QTEST_GUILESS_MAIN(tst_Catalog)
#include "tst_catalog.moc"
