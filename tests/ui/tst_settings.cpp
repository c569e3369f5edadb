/*
 * Drives the settings dialog through its widgets and checks what it shows and which signals it
 * emits. A typical test builds a fresh dialog, fills it through its setters from a Fill, replays a
 * list of Edit actions, then clicks or sends keys and compares the recorded signals, written as
 * strings, with an expected list. Controls are looked up by object name, so those names are part
 * of what is tested. Where the recorder is attached matters: before the fill it also shows that
 * filling is silent, after the fill it records just the action under test.
 */
#include "ui/settings.h"
#include "uitestsupport.h"

#include "ui/uiresources.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <map>
#include <memory>

// Lets argumentText() recognise an address inside a QVariant and take it out again. The macro has
// to stand at global scope, ahead of the first use of the type's id.
Q_DECLARE_METATYPE(QHostAddress)

namespace {

// The values in force that the window fills a new dialog with; defaults as on a first start.
struct Fill
{
    // Milliseconds, like the time-out below, while the dialog shows seconds: 200 appears as 0.20
    // and 120000 as 120.
    float scanTime = 200.0f;
    float updateTimeout = 120000.0f;
    bool manualIp = false;
    bool unicast = false;
    // The range is filled even while unicast is off. If the user then ticks the check box, Apply
    // reports these two addresses.
    QHostAddress start{QStringLiteral("192.168.0.1")};
    QHostAddress end{QStringLiteral("192.168.0.254")};
    // This value and the three waits below belong to the frame that formLayout() finds collapsed
    // to zero height. Their spin boxes can still be found by name and are still reported by Apply.
    int nThreads = 10;
    int waitWritten = 1000;
    int waitRead = 1000;
    int waitConnected = 1000;
};

// Starts from the defaults and lets the callable alter what a row is about, so a row states just
// its difference, such as scanTime = 207 with the rest untouched.
template<typename Change>
Fill makeFill(Change change)
{
    Fill fill;
    change(fill);
    return fill;
}

// One user action on a control: a text is typed (line edits, spin boxes), a number is set on a
// spin box, a flag ticks or unticks a check box.
struct Edit
{
    QString object;
    // The stored type selects the action on a spin box. A string literal becomes a QString, so
    // "1.50" is typed key by key, while 1.5 goes straight to setValue().
    QVariant value;
};
using Edits = QList<Edit>;

// A field added to Fill needs its setter call here, or rows that change it would test nothing. The
// unicast flag goes in before the addresses, so a bad address in a ticked fill arrives while the
// range is already in use.
void fillDialog(Settings &dialog, const Fill &fill)
{
    dialog.setScanTime(fill.scanTime);
    dialog.setUpdateTimeout(fill.updateTimeout);
    dialog.setManualIp(fill.manualIp);
    dialog.setUnicast(fill.unicast);
    dialog.setStartIp(fill.start);
    dialog.setEndIp(fill.end);
    dialog.setNThreads(fill.nThreads);
    dialog.setWaitWritten(fill.waitWritten);
    dialog.setWaitRead(fill.waitRead);
    dialog.setWaitConnected(fill.waitConnected);
}

// Reports failure by its return value because a QVERIFY in here would leave just this helper and
// let the test run on. Callers wrap the call in a QVERIFY, in the edit loops with the object name
// as message.
bool applyEdit(Settings &dialog, const Edit &edit)
{
    QWidget *widget = dialog.findChild<QWidget *>(edit.object);
    if (widget == nullptr)
        return false;
    const bool typed = edit.value.userType() == QMetaType::QString;
    if (auto *box = qobject_cast<QCheckBox *>(widget)) {
        box->setChecked(edit.value.toBool());
    } else if (auto *spin = qobject_cast<QDoubleSpinBox *>(widget)) {
        if (typed) {
            // Typed keys replace a selection. Without it they would be inserted into the old text,
            // so "1.50" would mix with "0.20".
            spin->selectAll();
            QTest::keyClicks(spin, edit.value.toString());
        } else {
            spin->setValue(edit.value.toDouble());
        }
    } else if (auto *line = qobject_cast<QLineEdit *>(widget)) {
        // A user can't type into a disabled field, so such an edit counts as failed. Rows that
        // edit the range must therefore start with unicast ticked or tick it in an earlier edit.
        if (!line->isEnabled())
            return false;
        // Clearing is itself a text change. For an empty value no key follows, so this call alone
        // brings the field to the state that the empty field row tests.
        line->clear();
        QTest::keyClicks(line, edit.value.toString());
    } else {
        return false;
    }
    return true;
}

// Turns a signal argument into the text used in the expected lists. The null address gets a word
// of its own because its toString() is empty, and "signalChangeStartIp()" would look like a signal
// without an argument.
QString argumentText(const QVariant &value)
{
    if (value.userType() == qMetaTypeId<QHostAddress>()) {
        const QHostAddress address = value.value<QHostAddress>();
        return address.isNull() ? QStringLiteral("null") : address.toString();
    }
    if (value.userType() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return value.toString();
}

// Watches every signal of a dialog: one spy per signal keeps the arguments, one shared log the
// order in which the signals came.
class SignalLog
{
public:
    // A signal added to the dialog needs a line here, or its emissions appear neither in entries()
    // nor in spiedCount(). The order of these lines has no effect on the order of the entries.
    explicit SignalLog(Settings *dialog)
    {
        watch(dialog, &Settings::signalChangeBroadcastTime, "signalChangeBroadcastTime");
        watch(dialog, &Settings::signalChangeTimeout, "signalChangeTimeout");
        watch(dialog, &Settings::signalChangeFlagManualIP, "signalChangeFlagManualIP");
        watch(dialog, &Settings::signalChangeFlagUnicast, "signalChangeFlagUnicast");
        watch(dialog, &Settings::signalChangeStartIp, "signalChangeStartIp");
        watch(dialog, &Settings::signalChangeEndIp, "signalChangeEndIp");
        watch(dialog, &Settings::signalClose, "signalClose");
        watch(dialog, &Settings::signalChangeNumbeOfThreads, "signalChangeNumbeOfThreads");
        watch(dialog,
              &Settings::signalChangeWaitForBytesWritten,
              "signalChangeWaitForBytesWritten");
        watch(dialog, &Settings::signalChangeWaitForReadyRead, "signalChangeWaitForReadyRead");
        watch(dialog, &Settings::signalChangeWaitForConnected, "signalChangeWaitForConnected");
    }

    // "name(argument)" per emission, in emission order, the argument read from that signal's spy.
    QStringList entries() const
    {
        QStringList result;
        // Counts how many emissions of each name have been used so far. For the order A, B, A the
        // loop reads A's record 0, B's record 0 and then A's record 1.
        std::map<QString, int> taken;
        for (const QString &name : order) {
            // at() finds an entry for each name in the log, since watch() creates the spy under
            // the same key that its lambda appends.
            const QSignalSpy &spy = *spies.at(name);
            const int index = taken[name]++;
            // If the log holds more emissions than the spy, the marker goes into the result
            // instead of a read past the end. It matches no expected entry, so the comparison
            // fails and names the signal.
            if (index >= spy.count()) {
                result.append(name + QStringLiteral("(not recorded)"));
                continue;
            }
            const QList<QVariant> arguments = spy.at(index);
            // An emission without arguments gives empty parentheses, as in "signalClose()". With
            // several arguments just the first would be printed.
            result.append(name + QLatin1Char('(') +
                          (arguments.isEmpty() ? QString() : argumentText(arguments.first())) +
                          QLatin1Char(')'));
        }
        return result;
    }

    // Complements entries(), which walks the shared log and so can't show an emission that a spy
    // recorded but the log missed. Comparing this total with the expected length catches that
    // case.
    int spiedCount() const
    {
        int count = 0;
        for (const auto &entry : spies)
            count += entry.second->count();
        return count;
    }

private:
    // The parameter pack accepts a signal with any argument list, so flags, numbers, addresses and
    // the argument-free signalClose share one function.
    template<typename... Args>
    void watch(Settings *dialog, void (Settings::*signal)(Args...), const char *name)
    {
        const QString key = QLatin1String(name);
        // A QSignalSpy can't be copied, so the map owns it through a pointer. It is connected
        // before the lambda below, and slots run in connection order, so the arguments are stored
        // by the time the name is logged.
        spies.emplace(key, std::make_unique<QSignalSpy>(dialog, signal));
        // With context as the receiver, the connection ends when the log is destroyed. The tests
        // declare the log after the dialog, so the log goes first and the dialog's own destruction
        // can't call a lambda whose this is gone.
        QObject::connect(dialog, signal, &context, [this, key] { order.append(key); });
    }

    // As a QObject member it also makes SignalLog impossible to copy, which the this pointer
    // captured in watch() relies on.
    QObject context;
    QStringList order;
    std::map<QString, std::unique_ptr<QSignalSpy>> spies;
};

// Gives null unless a child has both this object name and the type T, so a control that changes
// its class is no longer found under the old type.
template<typename T>
T *child(Settings &dialog, const char *name)
{
    return dialog.findChild<T *>(QLatin1String(name));
}

} // namespace

// Needed to use both types as data columns and to read them back with QFETCH. They live in the
// unnamed namespace, but the macro must be used outside of it.
Q_DECLARE_METATYPE(Fill)
Q_DECLARE_METATYPE(Edits)

// The settings dialog: its form, its fill, what Apply reports and its keys.
class tst_Settings : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this slot once before the tests. It pairs a test with the slot of the same name
    // plus "_data", so the two have to be renamed together.
    void initTestCase();

    void formTexts_data();
    void formTexts();
    void spinBoxRanges_data();
    void spinBoxRanges();
    void valueLabelsWidth_data();
    void valueLabelsWidth();
    void formLayout();
    void framesStyled_data();
    void framesStyled();
    void buttons_data();
    void buttons();
    void accessibleNames();

    void fillShowsValues_data();
    void fillShowsValues();
    void applySignals_data();
    void applySignals();
    void notANumberCountsAsChange();

    void applyEnabling_data();
    void applyEnabling();
    void addressSlotIgnoresOtherSenders();

    void buttonKeys_data();
    void buttonKeys();
    void unfinishedPressDoesNothing_data();
    void unfinishedPressDoesNothing();
    void closingWindowEmitsNothing();
    void tabOrder();
    void keyboardOnlyApply();
};

void tst_Settings::initTestCase()
{
    initUiResources();
    // Fixes the dot as decimal separator for widgets created from now on. Under a locale with a
    // decimal comma, typing "1.50" and expecting "0.20" would both fail.
    QLocale::setDefault(QLocale::c());
    // The spies on the two address signals can store their argument only if its type is known at
    // run time, so this must come before the first SignalLog.
    qRegisterMetaType<QHostAddress>();
}

void tst_Settings::formTexts_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("text");

    QTest::newRow("scan options title") << "labelScanOptions"
                                        << "Scan Options";
    QTest::newRow("scan time label") << "labelBroadcastTime"
                                     << "Scan Timeout [s]";
    QTest::newRow("unicast label") << "labelEnableUnicast"
                                   << "Enable Unicast Scan";
    QTest::newRow("range label") << "labelUnicastRange"
                                 << "Unicast Scan Range";
    QTest::newRow("update options title") << "labelUpdateOptions"
                                          << "Firmware Update Options";
    QTest::newRow("update time-out label") << "labelTimeout"
                                           << "Update Timeout [s]";
    QTest::newRow("manual IP label") << "labelEnableManualIp"
                                     << "Enable Manual IP Option*";
    QTest::newRow("manual IP warning")
            << "labelWarning"
            << "*This option works only for Power Supplies in Recovery Mode";
    QTest::newRow("TCP options title") << "labelTcpOptions"
                                       << "TCP Options";
    QTest::newRow("threads label") << "labelThreadsNumber"
                                   << "Number of Threads";
    QTest::newRow("bytes written label") << "labelWaitForBytesWritten"
                                         << "Wait for bytes written [ms]";
    QTest::newRow("ready read label") << "labelWaitForReadyRead"
                                      << "Wait for ready read [ms]";
    QTest::newRow("connected label") << "labelWaitForConnected"
                                     << "Wait for connected [ms]";
    QTest::newRow("range start") << "lineEditStart"
                                 << "192.168.0.10";
    QTest::newRow("range end") << "lineEditStop"
                               << "192.168.0.20";
    // The caption sits in a separate label, so the check box has no text. A screen reader then
    // needs a name from elsewhere, which accessibleNames() checks.
    QTest::newRow("unicast check box has no text") << "checkBoxEnableUnicast"
                                                   << "";
    QTest::newRow("manual IP check box has no text") << "checkBoxEnable"
                                                     << "";
    QTest::newRow("cancel button") << "closeBtn"
                                   << "Cancel";
    QTest::newRow("apply button") << "applyBtn"
                                  << "Apply";
}

void tst_Settings::formTexts()
{
    QFETCH(QString, object);
    QFETCH(QString, text);

    Settings dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Settings"));
    QWidget *widget = dialog.findChild<QWidget *>(object);
    QVERIFY2(widget != nullptr, qPrintable(object));
    // Reading the text as a property lets one line serve labels, line edits, buttons and check
    // boxes, which have no common base class with a text() method.
    QCOMPARE(widget->property("text").toString(), text);
}

void tst_Settings::spinBoxRanges_data()
{
    QTest::addColumn<QString>("object");
    // The stream operators check a value against its column's type at run time, so rows must write
    // 0.0 here and not 0.
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("step");

    // A QDoubleSpinBox starts with exactly these limits, so 99.99 s is the longest scan time the
    // dialog can hold, in steps no finer than 10 ms.
    QTest::newRow("scan time: toolkit defaults")
            << "doubleSpinBoxBroadcastTime" << 0.0 << 99.99 << 2 << 1.0;
    // No decimals means whole seconds, and the upper limit of 1000 s corresponds to the 1000000 ms
    // expected in applySignals_data().
    QTest::newRow("update time-out") << "doubleSpinBoxTimeout" << 0.0 << 1000.0 << 0 << 1.0;
    QTest::newRow("threads") << "doubleSpinBoxThreadsNumber" << 0.0 << 50.0 << 0 << 1.0;
    QTest::newRow("bytes written")
            << "doubleSpinBoxWaitForBytesWritten" << 0.0 << 10000.0 << 0 << 100.0;
    QTest::newRow("ready read") << "doubleSpinBoxWaitForReadyRead" << 0.0 << 10000.0 << 0 << 100.0;
    QTest::newRow("connected") << "doubleSpinBoxWaitForConnected" << 0.0 << 10000.0 << 0 << 100.0;
}

void tst_Settings::spinBoxRanges()
{
    QFETCH(QString, object);
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(int, decimals);
    QFETCH(double, step);

    Settings dialog;
    auto *spin = dialog.findChild<QDoubleSpinBox *>(object);
    QVERIFY2(spin != nullptr, qPrintable(object));
    QCOMPARE(spin->minimum(), minimum);
    QCOMPARE(spin->maximum(), maximum);
    QCOMPARE(spin->decimals(), decimals);
    QCOMPARE(spin->singleStep(), step);
}

void tst_Settings::valueLabelsWidth_data()
{
    QTest::addColumn<QString>("object");

    for (const char *name : {"labelBroadcastTime",
                             "labelEnableUnicast",
                             "labelUnicastRange",
                             "labelTimeout",
                             "labelEnableManualIp",
                             "labelThreadsNumber",
                             "labelWaitForBytesWritten",
                             "labelWaitForReadyRead",
                             "labelWaitForConnected"}) {
        QTest::newRow(name) << QString::fromLatin1(name);
    }
}

void tst_Settings::valueLabelsWidth()
{
    QFETCH(QString, object);

    Settings dialog;
    auto *label = dialog.findChild<QLabel *>(object);
    QVERIFY2(label != nullptr, qPrintable(object));
    // The minimum width is a stored setting and needs no layout pass, so the dialog isn't shown
    // here.
    QVERIFY(label->minimumWidth() >= 190);
}

void tst_Settings::formLayout()
{
    Settings dialog;
    // Equal minimum and maximum sizes fix the window at 600 by 400. The check after show()
    // confirms that the layout doesn't force another size.
    QCOMPARE(dialog.minimumSize(), QSize(600, 400));
    QCOMPARE(dialog.maximumSize(), QSize(600, 400));

    auto *tcpFrame = child<QFrame>(dialog, "frameTcpOptions");
    QVERIFY(tcpFrame != nullptr);
    // The frame is collapsed by its maximum height. Its spin boxes still exist and accept values,
    // which the rows on TCP values in applySignals_data() depend on.
    QCOMPARE(tcpFrame->maximumHeight(), 0);

    // Frames get their real heights when the layout runs for a shown window, so the heights are
    // read only after the window is exposed.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.size(), QSize(600, 400));
    QCOMPARE(tcpFrame->height(), 0);
    QVERIFY(child<QFrame>(dialog, "frameBroadcast")->height() > 0);
    QVERIFY(child<QFrame>(dialog, "frameTimeout")->height() > 0);
    QVERIFY(child<QFrame>(dialog, "btnFrame")->height() > 0);
}

void tst_Settings::framesStyled_data()
{
    QTest::addColumn<QString>("object");

    QTest::newRow("scan options") << "frameBroadcast";
    QTest::newRow("firmware update options") << "frameTimeout";
}

void tst_Settings::framesStyled()
{
    QFETCH(QString, object);

    Settings dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *frame = dialog.findChild<QFrame *>(object);
    QVERIFY(frame != nullptr);

    // Inside the rounded corners, above the frame's title.
    const QImage image = frame->grab().toImage();
    // Looks at a rendered pixel, since a style sheet can be set and still not match the frame. The
    // middle of the width stays clear of both corners at whatever width the layout gives.
    QCOMPARE(image.pixelColor(image.width() / 2, 2), QColor(0xfa, 0xfa, 0xfa));
}

void tst_Settings::buttons_data()
{
    UiTest::addCancelApplyButtonRows();
}

void tst_Settings::buttons()
{
    QFETCH(QString, object);
    QFETCH(QString, iconPath);

    Settings dialog;
    auto *button = dialog.findChild<QPushButton *>(object);
    QVERIFY(button != nullptr);
    // In a QDialog, Return pressed in an input field triggers a default or auto-default button.
    // With both flags off, Return in a field can't apply or cancel by accident.
    QVERIFY(!button->isDefault());
    QVERIFY(!button->autoDefault());

    const QIcon expected(iconPath);
    QVERIFY(!expected.isNull());
    QVERIFY(!button->icon().isNull());
    // Two icons loaded separately can't be compared as objects, so both are rendered at the same
    // size and compared pixel by pixel.
    QCOMPARE(button->icon().pixmap(24, 24).toImage(), expected.pixmap(24, 24).toImage());
    if (object == QLatin1String("applyBtn"))
        QCOMPARE(button->iconSize(), QSize(24, 24));
}

void tst_Settings::accessibleNames()
{
    Settings dialog;
    int controls = 0;
    const QList<QWidget *> widgets = dialog.findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        // A spin box contains a line edit of its own, which must not count as a separate control.
        // Without the parent check the six spin boxes would add six more and the total would be 18
        // instead of 12.
        const bool control = qobject_cast<QAbstractButton *>(widget) != nullptr ||
                             qobject_cast<QAbstractSpinBox *>(widget) != nullptr ||
                             (qobject_cast<QLineEdit *>(widget) != nullptr &&
                              qobject_cast<QAbstractSpinBox *>(widget->parentWidget()) == nullptr);
        if (!control)
            continue;
        ++controls;
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(accessible != nullptr);
        QVERIFY2(!accessible->text(QAccessible::Name).isEmpty(), qPrintable(widget->objectName()));
    }
    // Two buttons, two check boxes, two line edits, six spin boxes.
    QCOMPARE(controls, 12);
}

void tst_Settings::fillShowsValues_data()
{
    QTest::addColumn<Fill>("fill");
    QTest::addColumn<QString>("object");
    // Kept as bytes because QObject::property() takes a plain C string. Naming the property lets
    // one test check text, tick state and enabled state.
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("scan time 200 ms shown as 0.20")
            << Fill() << "doubleSpinBoxBroadcastTime" << QByteArray("text") << QVariant("0.20");
    // 207 ms is 0.207 s, which two decimals round to 0.21. Apply later works from that shown
    // value, as the row with the same fill in applySignals_data() demonstrates.
    QTest::newRow("scan time 207 ms shown as 0.21")
            << makeFill([](Fill &f) { f.scanTime = 207.0f; }) << "doubleSpinBoxBroadcastTime"
            << QByteArray("text") << QVariant("0.21");
    QTest::newRow("update time-out 120000 ms shown as 120")
            << Fill() << "doubleSpinBoxTimeout" << QByteArray("text") << QVariant("120");
    QTest::newRow("manual IP option ticked")
            << makeFill([](Fill &f) { f.manualIp = true; }) << "checkBoxEnable"
            << QByteArray("checked") << QVariant(true);
    QTest::newRow("manual IP option unticked")
            << Fill() << "checkBoxEnable" << QByteArray("checked") << QVariant(false);
    QTest::newRow("unicast ticked")
            << makeFill([](Fill &f) { f.unicast = true; }) << "checkBoxEnableUnicast"
            << QByteArray("checked") << QVariant(true);
    QTest::newRow("unicast ticked enables range start")
            << makeFill([](Fill &f) { f.unicast = true; }) << "lineEditStart"
            << QByteArray("enabled") << QVariant(true);
    QTest::newRow("unicast ticked enables range end")
            << makeFill([](Fill &f) { f.unicast = true; }) << "lineEditStop"
            << QByteArray("enabled") << QVariant(true);
    // Disabled fields still receive the filled addresses; only typing into them is blocked.
    QTest::newRow("unicast unticked keeps range start disabled")
            << Fill() << "lineEditStart" << QByteArray("enabled") << QVariant(false);
    QTest::newRow("unicast unticked keeps range end disabled")
            << Fill() << "lineEditStop" << QByteArray("enabled") << QVariant(false);
    QTest::newRow("range start as dotted text")
            << makeFill([](Fill &f) { f.start = QHostAddress(QStringLiteral("10.0.0.5")); })
            << "lineEditStart" << QByteArray("text") << QVariant("10.0.0.5");
    QTest::newRow("range end as dotted text")
            << makeFill([](Fill &f) { f.end = QHostAddress(QStringLiteral("10.0.3.250")); })
            << "lineEditStop" << QByteArray("text") << QVariant("10.0.3.250");
    QTest::newRow("threads") << makeFill([](Fill &f) { f.nThreads = 25; })
                             << "doubleSpinBoxThreadsNumber" << QByteArray("text")
                             << QVariant("25");
    QTest::newRow("wait for bytes written")
            << makeFill([](Fill &f) { f.waitWritten = 2500; }) << "doubleSpinBoxWaitForBytesWritten"
            << QByteArray("text") << QVariant("2500");
    QTest::newRow("wait for ready read")
            << makeFill([](Fill &f) { f.waitRead = 300; }) << "doubleSpinBoxWaitForReadyRead"
            << QByteArray("text") << QVariant("300");
    QTest::newRow("wait for connected")
            << makeFill([](Fill &f) { f.waitConnected = 4000; }) << "doubleSpinBoxWaitForConnected"
            << QByteArray("text") << QVariant("4000");
}

void tst_Settings::fillShowsValues()
{
    QFETCH(Fill, fill);
    QFETCH(QString, object);
    QFETCH(QByteArray, property);
    QFETCH(QVariant, expected);

    Settings dialog;
    // Attached before the fill, so the empty list at the end proves that setters don't report the
    // values they are given.
    SignalLog log(&dialog);
    fillDialog(dialog, fill);

    QWidget *widget = dialog.findChild<QWidget *>(object);
    QVERIFY2(widget != nullptr, qPrintable(object));
    // The text property is compared rather than the number, so trailing zeros and rounding count:
    // 0.2 would not match "0.20".
    QCOMPARE(widget->property(property.constData()), expected);
    QCOMPARE(log.entries(), QStringList());
}

void tst_Settings::applySignals_data()
{
    QTest::addColumn<Fill>("fill");
    QTest::addColumn<Edits>("edits");
    QTest::addColumn<QStringList>("expected");

    const Fill unicastOn = makeFill([](Fill &f) {
        f.unicast = true;
        f.start = QHostAddress(QStringLiteral("10.0.0.1"));
        f.end = QHostAddress(QStringLiteral("10.0.0.50"));
    });

    // 1.50 s times 1000 gives 1500 ms. The unicast flag and signalClose follow in all rows of this
    // table, changed or not, while the other values appear only when they differ from the fill.
    QTest::newRow("scan time 0.20 changed to 1.50, unicast unticked")
            << Fill() << Edits{{"doubleSpinBoxBroadcastTime", "1.50"}}
            << QStringList{"signalChangeBroadcastTime(1500)",
                           "signalChangeFlagUnicast(false)",
                           "signalClose()"};
    QTest::newRow("nothing changed, unicast unticked")
            << Fill() << Edits{} << QStringList{"signalChangeFlagUnicast(false)", "signalClose()"};
    QTest::newRow("nothing changed, unicast ticked: both addresses")
            << unicastOn << Edits{}
            << QStringList{"signalChangeFlagUnicast(true)",
                           "signalChangeStartIp(10.0.0.1)",
                           "signalChangeEndIp(10.0.0.50)",
                           "signalClose()"};
    // The box shows 0.21, which is 210 ms and differs from the filled 207, so it is reported
    // although nobody touched it.
    QTest::newRow("scan time 207 ms untouched is applied as the shown 210 ms")
            << makeFill([](Fill &f) { f.scanTime = 207.0f; }) << Edits{}
            << QStringList{"signalChangeBroadcastTime(210)",
                           "signalChangeFlagUnicast(false)",
                           "signalClose()"};
    QTest::newRow("scan time 0.00 gives 0 ms")
            << Fill() << Edits{{"doubleSpinBoxBroadcastTime", 0.0}}
            << QStringList{"signalChangeBroadcastTime(0)",
                           "signalChangeFlagUnicast(false)",
                           "signalClose()"};
    // What counts is the value at the time of Apply, not that the box was edited: 0.20 s is again
    // the filled 200 ms.
    QTest::newRow("scan time changed and changed back: not reported")
            << Fill()
            << Edits{{"doubleSpinBoxBroadcastTime", "3.25"}, {"doubleSpinBoxBroadcastTime", "0.20"}}
            << QStringList{"signalChangeFlagUnicast(false)", "signalClose()"};
    QTest::newRow("update time-out 1000 s gives 1000000 ms")
            << Fill() << Edits{{"doubleSpinBoxTimeout", "1000"}}
            << QStringList{"signalChangeTimeout(1000000)",
                           "signalChangeFlagUnicast(false)",
                           "signalClose()"};
    QTest::newRow("manual IP option ticked") << Fill() << Edits{{"checkBoxEnable", true}}
                                             << QStringList{"signalChangeFlagManualIP(true)",
                                                            "signalChangeFlagUnicast(false)",
                                                            "signalClose()"};
    QTest::newRow("manual IP option filled ticked, untouched: not reported")
            << makeFill([](Fill &f) { f.manualIp = true; }) << Edits{}
            << QStringList{"signalChangeFlagUnicast(false)", "signalClose()"};
    QTest::newRow("manual IP option filled ticked, unticked")
            << makeFill([](Fill &f) { f.manualIp = true; }) << Edits{{"checkBoxEnable", false}}
            << QStringList{"signalChangeFlagManualIP(false)",
                           "signalChangeFlagUnicast(false)",
                           "signalClose()"};
    // The edits run in the reverse of the expected order, which shows that the sequence of signals
    // comes from Apply and not from the user's steps.
    QTest::newRow("TCP values in their order")
            << Fill()
            << Edits{{"doubleSpinBoxWaitForConnected", 4000.0},
                     {"doubleSpinBoxWaitForReadyRead", 3000.0},
                     {"doubleSpinBoxWaitForBytesWritten", 2000.0},
                     {"doubleSpinBoxThreadsNumber", 20.0}}
            << QStringList{"signalChangeNumbeOfThreads(20)",
                           "signalChangeWaitForBytesWritten(2000)",
                           "signalChangeWaitForReadyRead(3000)",
                           "signalChangeWaitForConnected(4000)",
                           "signalChangeFlagUnicast(false)",
                           "signalClose()"};
    QTest::newRow("one TCP value alone")
            << Fill() << Edits{{"doubleSpinBoxWaitForReadyRead", 100.0}}
            << QStringList{"signalChangeWaitForReadyRead(100)",
                           "signalChangeFlagUnicast(false)",
                           "signalClose()"};
    // Unicast is ticked first because applyEdit() refuses a disabled address field. The two waits
    // left alone, for bytes written and ready read, are missing from the expected list.
    QTest::newRow("everything changed, in the order of Apply")
            << Fill()
            << Edits{{"checkBoxEnableUnicast", true},
                     {"lineEditStop", "172.16.0.99"},
                     {"lineEditStart", "172.16.0.1"},
                     {"doubleSpinBoxThreadsNumber", 5.0},
                     {"checkBoxEnable", true},
                     {"doubleSpinBoxTimeout", "300"},
                     {"doubleSpinBoxBroadcastTime", "0.75"},
                     {"doubleSpinBoxWaitForConnected", 500.0}}
            << QStringList{"signalChangeBroadcastTime(750)",
                           "signalChangeTimeout(300000)",
                           "signalChangeFlagManualIP(true)",
                           "signalChangeNumbeOfThreads(5)",
                           "signalChangeWaitForConnected(500)",
                           "signalChangeFlagUnicast(true)",
                           "signalChangeStartIp(172.16.0.1)",
                           "signalChangeEndIp(172.16.0.99)",
                           "signalClose()"};
    QTest::newRow("unicast ticked by the user: the form's range")
            << Fill() << Edits{{"checkBoxEnableUnicast", true}}
            << QStringList{"signalChangeFlagUnicast(true)",
                           "signalChangeStartIp(192.168.0.1)",
                           "signalChangeEndIp(192.168.0.254)",
                           "signalClose()"};
    // The bad text is typed while the field is still enabled. Unticking then enables Apply again,
    // and neither address is reported.
    QTest::newRow("unicast unticked: no addresses whatever the fields hold")
            << unicastOn
            << Edits{{"lineEditStart", "not an address"}, {"checkBoxEnableUnicast", false}}
            << QStringList{"signalChangeFlagUnicast(false)", "signalClose()"};
    // The order of edits matters. The start with its part above 255 disables Apply, and the valid
    // end typed afterwards enables it again, so the click goes through. With the edits swapped,
    // the isEnabled() check in applySignals() would fail.
    QTest::newRow("error: unparsable start gives the null address")
            << unicastOn << Edits{{"lineEditStart", "300.1.1.1"}, {"lineEditStop", "10.0.0.60"}}
            << QStringList{"signalChangeFlagUnicast(true)",
                           "signalChangeStartIp(null)",
                           "signalChangeEndIp(10.0.0.60)",
                           "signalClose()"};
    // QHostAddress itself can hold fe80::1, so the null result shows that just IPv4 is accepted.
    // The bad field again comes first, to leave Apply enabled.
    QTest::newRow("error: IPv6 end gives the null address")
            << unicastOn << Edits{{"lineEditStop", "fe80::1"}, {"lineEditStart", "10.0.0.2"}}
            << QStringList{"signalChangeFlagUnicast(true)",
                           "signalChangeStartIp(10.0.0.2)",
                           "signalChangeEndIp(null)",
                           "signalClose()"};
    QTest::newRow("leading zeros are read as decimal, not octal")
            << unicastOn << Edits{{"lineEditStart", "010.001.000.010"}}
            << QStringList{"signalChangeFlagUnicast(true)",
                           "signalChangeStartIp(10.1.0.10)",
                           "signalChangeEndIp(10.0.0.50)",
                           "signalClose()"};
    // Classic address parsers expand 10.1 to 10.0.0.1. Here all four parts are required, so the
    // short form counts as unparsable.
    QTest::newRow("error: shorthand address gives the null address")
            << unicastOn << Edits{{"lineEditStart", "10.1"}, {"lineEditStop", "10.0.0.9"}}
            << QStringList{"signalChangeFlagUnicast(true)",
                           "signalChangeStartIp(null)",
                           "signalChangeEndIp(10.0.0.9)",
                           "signalClose()"};
}

void tst_Settings::applySignals()
{
    QFETCH(Fill, fill);
    QFETCH(Edits, edits);
    QFETCH(QStringList, expected);

    Settings dialog;
    // Attached before fill and edits, so a signal sent too early by either would show up at the
    // front of the list and fail the comparison.
    SignalLog log(&dialog);
    fillDialog(dialog, fill);
    for (const Edit &edit : edits)
        QVERIFY2(applyEdit(dialog, edit), qPrintable(edit.object));

    auto *apply = child<QPushButton>(dialog, "applyBtn");
    // A click on a disabled button does nothing, so this check separates a blocked Apply from one
    // that ran but reported the wrong signals.
    QVERIFY(apply->isEnabled());
    QTest::mouseClick(apply, Qt::LeftButton);

    QCOMPARE(log.entries(), expected);
    QCOMPARE(log.spiedCount(), expected.size());
}

void tst_Settings::notANumberCountsAsChange()
{
    Settings dialog;
    // NaN is unequal to every number and to itself, so a comparison of the filled and the shown
    // value finds a difference whatever the box displays.
    fillDialog(dialog, makeFill([](Fill &f) { f.scanTime = std::nanf(""); }));
    QSignalSpy spy(&dialog, &Settings::signalChangeBroadcastTime);
    QSignalSpy unchanged(&dialog, &Settings::signalChangeTimeout);

    // Calls the slot directly, so the result doesn't depend on the button's enabled state.
    dialog.onApply();

    QCOMPARE(spy.count(), 1);
    const double shown = child<QDoubleSpinBox>(dialog, "doubleSpinBoxBroadcastTime")->value();
    // What a spin box makes of NaN isn't fixed here. The expectation is computed from the value it
    // holds, in the steps seconds times 1000, then float, then int.
    QCOMPARE(spy.at(0).at(0).toInt(), int(float(shown * 1000.0)));
    // The time-out was filled with an ordinary number, so it must stay unreported; otherwise the
    // first check would also pass for a dialog that reports everything.
    QCOMPARE(unchanged.count(), 0);
}

void tst_Settings::applyEnabling_data()
{
    QTest::addColumn<Fill>("fill");
    QTest::addColumn<Edits>("edits");
    QTest::addColumn<bool>("enabled");

    const Fill unicastOn = makeFill([](Fill &f) { f.unicast = true; });

    QTest::newRow("filled range") << unicastOn << Edits{} << true;
    // 256 is the smallest value that no longer fits one part of an IPv4 address, so the row sits
    // right at the limit.
    QTest::newRow("error: a part above 255 disables")
            << unicastOn << Edits{{"lineEditStart", "192.168.0.256"}} << false;
    QTest::newRow("error: an IPv6 address disables")
            << unicastOn << Edits{{"lineEditStart", "fe80::1"}} << false;
    QTest::newRow("error: empty field disables")
            << unicastOn << Edits{{"lineEditStop", ""}} << false;
    QTest::newRow("error: shorthand address disables")
            << unicastOn << Edits{{"lineEditStart", "10.1"}} << false;
    QTest::newRow("corrected to a valid IPv4 address enables again")
            << unicastOn
            << Edits{{"lineEditStart", "192.168.0.256"}, {"lineEditStart", "192.168.0.25"}} << true;
    QTest::newRow("unticking unicast enables")
            << unicastOn
            << Edits{{"lineEditStart", "192.168.0.256"}, {"checkBoxEnableUnicast", false}} << true;
    QTest::newRow("the last edited field decides")
            << unicastOn
            << Edits{{"lineEditStart", "192.168.0.256"}, {"lineEditStop", "192.168.0.30"}} << true;
    // The invalid start stays in its field while unicast is off, so ticking again has to judge the
    // stored text, with no new typing to trigger it.
    QTest::newRow("error: ticking again with an invalid field disables")
            << unicastOn
            << Edits{{"lineEditStart", "192.168.0.256"},
                     {"checkBoxEnableUnicast", false},
                     {"checkBoxEnableUnicast", true}}
            << false;
    QTest::newRow("ticking with a valid range enables")
            << Fill() << Edits{{"checkBoxEnableUnicast", true}} << true;
    QTest::newRow("unicast unticked: an unusable filled address does not block Apply")
            << makeFill([](Fill &f) { f.start = QHostAddress(QStringLiteral("fe80::1")); })
            << Edits{} << true;
    // Nothing is edited here, so the check has to happen during the fill. The end address is null,
    // which leaves no usable text in its field.
    QTest::newRow("error: unicast ticked with an unusable filled address") << makeFill([](Fill &f) {
        f.unicast = true;
        f.end = QHostAddress();
    }) << Edits{} << false;
}

void tst_Settings::applyEnabling()
{
    QFETCH(Fill, fill);
    QFETCH(Edits, edits);
    QFETCH(bool, enabled);

    Settings dialog;
    fillDialog(dialog, fill);
    for (const Edit &edit : edits)
        QVERIFY2(applyEdit(dialog, edit), qPrintable(edit.object));

    QCOMPARE(child<QPushButton>(dialog, "applyBtn")->isEnabled(), enabled);
}

void tst_Settings::addressSlotIgnoresOtherSenders()
{
    Settings dialog;
    fillDialog(dialog, makeFill([](Fill &f) { f.unicast = true; }));
    auto *apply = child<QPushButton>(dialog, "applyBtn");

    // A direct call has no sending object, so the slot can't tie the text to one of its fields and
    // leaves Apply as it was.
    dialog.onIpLineEditTextChanged(QStringLiteral("300.1.1.1"));
    QVERIFY(apply->isEnabled());

    // This line edit is a real sender but not one of the dialog's two address fields, so its
    // invalid text must not count either.
    QLineEdit stranger;
    QObject::connect(
            &stranger, &QLineEdit::textChanged, &dialog, &Settings::onIpLineEditTextChanged);
    stranger.setText(QStringLiteral("300.1.1.1"));
    QVERIFY(apply->isEnabled());

    // The same text from the dialog's own field does disable Apply, which proves that the two
    // checks above passed because of the sender and not because the text was accepted.
    child<QLineEdit>(dialog, "lineEditStart")->setText(QStringLiteral("300.1.1.1"));
    QVERIFY(!apply->isEnabled());
}

void tst_Settings::buttonKeys_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::addColumn<QStringList>("expected");

    // The result of the pending 1.5 s edit that buttonKeys() makes. Cancel rows start from the
    // same edit and must not report it.
    const QStringList applied{
            "signalChangeBroadcastTime(1500)", "signalChangeFlagUnicast(false)", "signalClose()"};

    QTest::newRow("Return on Cancel closes without changes")
            << "closeBtn" << int(Qt::Key_Return) << QStringList{"signalClose()"};
    QTest::newRow("Enter on Cancel closes without changes")
            << "closeBtn" << int(Qt::Key_Enter) << QStringList{"signalClose()"};
    // An ordinary push button is clicked by Space, so this row and its Apply counterpart check
    // that the dialog's buttons depart from that and react to Return and Enter instead.
    QTest::newRow("Space on Cancel does nothing")
            << "closeBtn" << int(Qt::Key_Space) << QStringList{};
    QTest::newRow("Return on Apply applies") << "applyBtn" << int(Qt::Key_Return) << applied;
    QTest::newRow("Enter on Apply applies") << "applyBtn" << int(Qt::Key_Enter) << applied;
    QTest::newRow("Space on Apply does nothing")
            << "applyBtn" << int(Qt::Key_Space) << QStringList{};
}

void tst_Settings::buttonKeys()
{
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(QStringList, expected);

    Settings dialog;
    fillDialog(dialog, Fill());
    QVERIFY(applyEdit(dialog, {"doubleSpinBoxBroadcastTime", 1.5}));
    // Created after the fill and the edit, so the list holds just what the key causes.
    SignalLog log(&dialog);

    QVERIFY(UiTest::showAndActivate(dialog));
    auto *target = dialog.findChild<QPushButton *>(button);
    QVERIFY(target != nullptr);
    target->setFocus(Qt::TabFocusReason);
    // The window system may deliver activation and focus late, so the test waits for the focus
    // instead of checking once.
    QTRY_COMPARE(QApplication::focusWidget(), target);

    QTest::keyPress(QApplication::focusWidget(), Qt::Key(key));
    // The key must not leave the button pressed, or its release could count as a click and trigger
    // the action a second time.
    QVERIFY(!target->isDown());
    // The focus widget is looked up again because handling the press may have moved the focus.
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key(key));

    QCOMPARE(log.entries(), expected);
    // signalClose is only a request: the dialog doesn't hide itself, so whoever receives the
    // signal has to do it.
    QVERIFY(dialog.isVisible());
}

void tst_Settings::unfinishedPressDoesNothing_data()
{
    UiTest::addUnfinishedPressRows("applyBtn", "closeBtn");
}

void tst_Settings::unfinishedPressDoesNothing()
{
    QFETCH(QString, button);
    QFETCH(bool, dragOff);

    Settings dialog;
    fillDialog(dialog, Fill());
    // Leaves a change waiting, so an Apply triggered by mistake would report 1500 ms as well as
    // close.
    QVERIFY(applyEdit(dialog, {"doubleSpinBoxBroadcastTime", 1.5}));
    SignalLog log(&dialog);
    QVERIFY(UiTest::showAndActivate(dialog));

    auto *target = dialog.findChild<QPushButton *>(button);
    QVERIFY(target != nullptr);
    if (dragOff) {
        QVERIFY(UiTest::pressAndDragOff(target));
    } else {
        const QPoint inside = target->rect().center();
        QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, inside);
        QVERIFY(target->isDown());
        // A button drops its pressed state when it loses the focus. The release that follows lands
        // inside the button and would otherwise complete the click.
        child<QDoubleSpinBox>(dialog, "doubleSpinBoxTimeout")->setFocus(Qt::OtherFocusReason);
        QVERIFY(!target->isDown());
        QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, inside);
    }

    QCOMPARE(log.entries(), QStringList());
}

void tst_Settings::closingWindowEmitsNothing()
{
    Settings dialog;
    fillDialog(dialog, Fill());
    QVERIFY(applyEdit(dialog, {"doubleSpinBoxBroadcastTime", 1.5}));
    SignalLog log(&dialog);

    QVERIFY(UiTest::showAndActivate(dialog));
    // The first of two ways out of the window. The dialog is shown again afterwards so that
    // close() acts on a visible window.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());
    dialog.show();
    QVERIFY(dialog.close());
    QVERIFY(!dialog.isVisible());

    // Both ways of closing drop the pending 1.5 s, and neither sends signalClose, which the Cancel
    // button does send.
    QCOMPARE(log.entries(), QStringList());
}

void tst_Settings::tabOrder()
{
    Settings dialog;
    // Tab skips disabled widgets, so unicast has to be on for the two address fields to appear in
    // the chain.
    fillDialog(dialog, makeFill([](Fill &f) { f.unicast = true; }));
    QVERIFY(UiTest::showAndActivate(dialog));

    auto *first = child<QCheckBox>(dialog, "checkBoxEnableUnicast");
    first->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), first);

    // The range check box leads into its fields; the hidden TCP values are not in the chain.
    const QStringList expected{"lineEditStart",
                               "lineEditStop",
                               "doubleSpinBoxBroadcastTime",
                               "doubleSpinBoxTimeout",
                               "checkBoxEnable",
                               "closeBtn",
                               "applyBtn",
                               "checkBoxEnableUnicast"};
    QStringList visited;
    // Eight steps for eight names: the last one returns to the check box the walk started from,
    // which shows that the chain is closed.
    for (int step = 0; step < expected.size(); ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.append(QApplication::focusWidget()->objectName());
    }
    QCOMPARE(visited, expected);
}

void tst_Settings::keyboardOnlyApply()
{
    Settings dialog;
    fillDialog(dialog, Fill());
    SignalLog log(&dialog);
    QVERIFY(UiTest::showAndActivate(dialog));

    auto *unicast = child<QCheckBox>(dialog, "checkBoxEnableUnicast");
    unicast->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), unicast);
    // Check boxes still toggle with Space, unlike the two buttons. Ticking also enables the
    // address fields, so the next Tab reaches the range start.
    QTest::keyClick(unicast, Qt::Key_Space);
    QVERIFY(unicast->isChecked());

    // Selects the whole content first so that the typed text replaces it. The focus widget is
    // looked up per call, which lets the same lambda serve line edits and the spin box.
    const auto typeInto = [](const QString &text) {
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(focus, text);
    };
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    typeInto(QStringLiteral("10.10.0.1"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    typeInto(QStringLiteral("10.10.0.9"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    typeInto(QStringLiteral("2.5"));
    // From the scan time the four steps pass the update time-out, the manual IP check box and
    // Cancel, and end on Apply, in the order that tabOrder() expects.
    for (int step = 0; step < 4; ++step)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), child<QPushButton>(dialog, "applyBtn"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

    // The typed 2.5 s becomes 2500 ms. The log was attached after the fill but before the typing,
    // so the list also shows that typing alone sends nothing.
    QCOMPARE(log.entries(),
             (QStringList{"signalChangeBroadcastTime(2500)",
                          "signalChangeFlagUnicast(true)",
                          "signalChangeStartIp(10.10.0.1)",
                          "signalChangeEndIp(10.10.0.9)",
                          "signalClose()"}));
}

// Supplies main() with a QApplication, which must exist before the first widget is built.
QTEST_MAIN(tst_Settings)

#include "tst_settings.moc"
