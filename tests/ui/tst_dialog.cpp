/*
 * Checks how the Help viewer turns bytes into text, how it displays that text, and whether the
 * bundled texts are present and whole. Dialog::readText() is tried on in-memory buffers, then on a
 * missing path and on the real resources, while showText() is checked on a dialog that is not
 * shown. The last test reads the device catalogue as XML and looks for each of its devices in the
 * list of supported devices, so the two have to change together.
 */
#include "discovery/catalog.h"
#include "ui/dialog.h"
#include "ui/uiresources.h"

#include <QBuffer>
#include <QDomDocument>
#include <QLabel>
#include <QTextEdit>
#include <QtTest>

// The Help text viewer and the texts it shows.
class tst_Dialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readText_data();
    void readText();
    void readTextOfMissingFile();
    void showsPlainTextReadOnly();
    void helpTextsAreThere_data();
    void helpTextsAreThere();
    void supportedDevicesListsTheCatalogue();
};

void tst_Dialog::initTestCase()
{
    // Runs once before the tests, because later ones open the texts by their ":/" paths.
    initUiResources();
}

void tst_Dialog::readText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("plain text") << QByteArray("Changelog\n- one\n") << "Changelog\n- one\n";
    // The length 17 is given because the bytes contain NULs: a QByteArray built from the literal
    // alone would end at the first one, after "shown", and the cut would not be tested.
    QTest::newRow("cut at the first NUL") << QByteArray("shown\0hidden\0more", 17) << "shown";
    QTest::newRow("NUL first gives nothing") << QByteArray("\0text", 5) << "";
    QTest::newRow("empty") << QByteArray() << "";
    // 0xE9 and 0xB5 become one character each. Read as UTF-8 they would be malformed and turn into
    // replacement characters.
    QTest::newRow("bytes are Latin-1")
            << QByteArray("caf\xe9 \xb5s") << QString::fromLatin1("caf\xe9 \xb5s");
}

void tst_Dialog::readText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QCOMPARE(Dialog::readText(buffer), text);
}

void tst_Dialog::readTextOfMissingFile()
{
    QCOMPARE(Dialog::readText(QStringLiteral(":/no/such/resource")), QString());
}

void tst_Dialog::showsPlainTextReadOnly()
{
    Dialog dialog;
    QCOMPARE(dialog.size(), QSize(600, 500));
    auto *textEdit = dialog.findChild<QTextEdit *>(QStringLiteral("textEdit"));
    QVERIFY(textEdit);
    QVERIFY(textEdit->isReadOnly());
    QCOMPARE(textEdit->viewport()->cursor().shape(), Qt::ArrowCursor);

    const QString markdown = QStringLiteral("# Title\n\n- *item* <b>not bold</b>\n");
    dialog.showText(markdown);
    // The Markdown marks and the tag come back unchanged, which they would not if the text were
    // set as Markdown or HTML.
    QCOMPARE(textEdit->toPlainText(), markdown);

    auto *logo = dialog.findChild<QLabel *>(QStringLiteral("labelLogo"));
    QVERIFY(logo);
    QVERIFY(!logo->pixmap(Qt::ReturnByValue).isNull());
    QVERIFY(logo->text().isEmpty());
    QVERIFY(dialog.findChild<QFrame *>(QStringLiteral("footerFrame")));
}

void tst_Dialog::helpTextsAreThere_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("contains");
    QTest::newRow("changelog") << ":/otherFiles/changelogNEW.md"
                               << "Lumetra";
    QTest::newRow("supported devices") << ":/files/resources/supportedDevices"
                                       << "Supported Devices";
    QTest::newRow("about") << ":/files/resources/about"
                           << "Lumetra";
}

void tst_Dialog::helpTextsAreThere()
{
    QFETCH(QString, path);
    QFETCH(QString, contains);
    const QString text = Dialog::readText(path);
    QVERIFY(text.contains(contains));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The whole text is shown: no NUL cuts it short, and it is plain ASCII.
    const QByteArray bytes = file.readAll();
    // Latin-1 gives one character for one byte, so equal sizes mean that nothing was cut.
    QCOMPARE(text.size(), bytes.size());
    for (char byte : bytes)
        QVERIFY2(uchar(byte) < 0x80, qPrintable(path));
}

void tst_Dialog::supportedDevicesListsTheCatalogue()
{
    catalogFamily(QStringLiteral("1100")); // registers the catalogue resource
    QFile catalogue(QString::fromLatin1(catalogResourcePath));
    QVERIFY(catalogue.open(QIODevice::ReadOnly));
    QDomDocument document;
    QVERIFY(document.setContent(&catalogue));

    const QString text = Dialog::readText(QStringLiteral(":/files/resources/supportedDevices"));
    const QStringList lines = text.split(QLatin1Char('\n'));
    const QDomNodeList devices =
            document.documentElement().elementsByTagName(QStringLiteral("device"));
    // The fixed count also keeps the loop below from passing over an empty list.
    QCOMPARE(devices.size(), 51);
    for (int i = 0; i < devices.size(); ++i) {
        const QDomElement device = devices.at(i).toElement();
        const QString id = device.firstChildElement(QStringLiteral("id")).text();
        const QString group = device.firstChildElement(QStringLiteral("group")).text();
        const QString family = device.firstChildElement(QStringLiteral("family")).text();
        bool listed = false;
        for (const QString &line : lines) {
            const QString trimmed = line.trimmed();
            // The space after the code stops it from matching a longer word that begins with it.
            if (trimmed.startsWith(id + QLatin1Char(' ')) && trimmed.contains(group))
                listed = true;
        }
        QVERIFY2(listed, qPrintable(QStringLiteral("%1 (%2) is not listed").arg(id, group)));
        // The family has to be a line of its own without indentation, since the untrimmed lines
        // are compared whole here.
        QVERIFY2(lines.contains(family), qPrintable(family));
    }
    QVERIFY(text.contains(QStringLiteral("%1 device codes").arg(devices.size())));
}

QTEST_MAIN(tst_Dialog)
#include "tst_dialog.moc"
