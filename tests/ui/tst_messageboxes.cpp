/*
 * Checks MessageBoxes in two ways: with real boxes closed by a simulated user, and with a handler
 * that answers in their place. For a real box, withBox starts a timer and calls the form, which
 * blocks; the timer then inspects and closes the box from within the box's own event loop, and the
 * answer comes back as the form's return value. The handler is set for the whole process, so the
 * test that installs one has to remove it before another test expects a real box.
 */
#include "ui/messageboxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <functional>

// The real boxes of the forms with a default button or rich text: how they look, and what each
// way of closing them answers. A timer plays the user, so no box waits for one.
class tst_MessageBoxes : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs this with informationYesNo by the _data suffix and runs that test once for
    // each row.
    void informationYesNo_data();
    void informationYesNo();
    void criticalRichText();
    void handlerGetsTheForms();

private:
    // Runs show() while a timer waits for the box it opens, lets inspect() look at it, then
    // closes it with close(). False if no box came up.
    static bool withBox(const std::function<void()> &show,
                        const std::function<void(QMessageBox *)> &inspect,
                        const std::function<void(QMessageBox *)> &close);
};

// Returns only after show() has returned, so the callbacks may refer to the caller's local
// variables.
bool tst_MessageBoxes::withBox(const std::function<void()> &show,
                               const std::function<void(QMessageBox *)> &inspect,
                               const std::function<void(QMessageBox *)> &close)
{
    bool seen = false;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // The active modal widget can be null or of another type, and a box may exist before it is
        // visible. In those cases the tick does nothing and the next one, 20 ms later, tries
        // again.
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // Stopped before the callbacks, since these may process events, and another tick would
        // then handle the same box twice.
        timer.stop();
        seen = true;
        inspect(box);
        // Runs even if a check in inspect() failed, because such a failure returns just from that
        // callback. Otherwise the box would stay open and show() would not return.
        close(box);
    });
    timer.start();
    show();
    // Matters if show() came back without a box, as the timer is then still running.
    timer.stop();
    return seen;
}

void tst_MessageBoxes::informationYesNo_data()
{
    // The column names and types must match the QFETCH lines of the test. The answer travels as an
    // int, so the test converts its result before comparing.
    QTest::addColumn<QString>("way"); // "Yes", "No", "Escape" or "Return"
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("question"); // the question box instead of the information box

    QTest::newRow("Yes clicked") << "Yes" << int(QMessageBox::Yes) << false;
    QTest::newRow("No clicked") << "No" << int(QMessageBox::No) << false;
    // Qt treats No as the escape button here, since it is the one button with a rejecting role.
    // Escape therefore answers No rather than NoButton.
    QTest::newRow("closed with Escape") << "Escape" << int(QMessageBox::No) << false;
    QTest::newRow("Return: the default, No") << "Return" << int(QMessageBox::No) << false;
    QTest::newRow("question: Yes clicked") << "Yes" << int(QMessageBox::Yes) << true;
    QTest::newRow("question: closed with Escape") << "Escape" << int(QMessageBox::No) << true;
    QTest::newRow("question: Return: the default, No") << "Return" << int(QMessageBox::No) << true;
}

void tst_MessageBoxes::informationYesNo()
{
    QFETCH(QString, way);
    QFETCH(int, answer);
    QFETCH(bool, question);

    QWidget parent;
    // No row expects NoButton, so a result that was never assigned fails the comparison.
    QMessageBox::StandardButton result = QMessageBox::NoButton;
    const bool shown = withBox(
            [&] {
                result = question ? MessageBoxes::question(&parent,
                                                           QStringLiteral("Title"),
                                                           QStringLiteral("Go on?"))
                                  : MessageBoxes::informationYesNo(&parent,
                                                                   QStringLiteral("Title"),
                                                                   QStringLiteral("Go on?"));
            },
            [&](QMessageBox *box) {
                QCOMPARE(box->parentWidget(), &parent);
                QCOMPARE(box->windowTitle(), QStringLiteral("Title"));
                QCOMPARE(box->text(), QStringLiteral("Go on?"));
                QCOMPARE(box->icon(), question ? QMessageBox::Question : QMessageBox::Information);
                QCOMPARE(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
                // button() returns the base class and defaultButton() a QPushButton; QCOMPARE
                // needs both sides to have the same type.
                QCOMPARE(static_cast<QAbstractButton *>(box->defaultButton()),
                         box->button(QMessageBox::No));
            },
            [&](QMessageBox *box) {
                // The last branch stands for "Return", which goes to the box itself and not to a
                // button, so it is the default button that answers.
                if (way == QLatin1String("Yes"))
                    box->button(QMessageBox::Yes)->click();
                else if (way == QLatin1String("No"))
                    box->button(QMessageBox::No)->click();
                else if (way == QLatin1String("Escape"))
                    QTest::keyClick(box, Qt::Key_Escape);
                else
                    QTest::keyClick(box, Qt::Key_Return);
            });
    QVERIFY(shown);
    QCOMPARE(int(result), answer);
}

void tst_MessageBoxes::criticalRichText()
{
    const QString text = QStringLiteral("Check <a href=\"https://example.com/r\">the place</a>.");
    QMessageBox::StandardButton result = QMessageBox::NoButton;
    const bool shown = withBox(
            [&] { result = MessageBoxes::criticalRichText(nullptr, QStringLiteral("T"), text); },
            [&](QMessageBox *box) {
                QCOMPARE(box->icon(), QMessageBox::Critical);
                QCOMPARE(box->textFormat(), Qt::RichText);
                // A lone Ok is an enum value, not a set of flags, so it is wrapped to match the
                // type of standardButtons().
                QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
                // The link is shown as a link, which opens in the browser.
                auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
                QVERIFY(label);
                QCOMPARE(label->text(), text);
                QVERIFY(label->openExternalLinks());
            },
            [](QMessageBox *box) { box->button(QMessageBox::Ok)->click(); });
    QVERIFY(shown);
    QCOMPARE(result, QMessageBox::Ok);
}

// With a handler installed the forms return its answer without opening a box, so withBox is not
// needed.
void tst_MessageBoxes::handlerGetsTheForms()
{
    QList<MessageBoxes::Request> requests;
    MessageBoxes::setHandler([&requests](const MessageBoxes::Request &request) {
        requests.append(request);
        // The answer depends on the buttons offered: the two Yes/No forms get Yes, the two
        // critical ones get Ok. Each return value thus shows that the handler's reply was passed
        // through.
        return request.buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
    });
    QWidget parent;
    QCOMPARE(MessageBoxes::informationYesNo(&parent, QStringLiteral("A"), QStringLiteral("a?")),
             QMessageBox::Yes);
    QCOMPARE(MessageBoxes::criticalRichText(
                     &parent, QStringLiteral("B"), QStringLiteral("<b>b</b>")),
             QMessageBox::Ok);
    QCOMPARE(MessageBoxes::critical(&parent, QStringLiteral("C"), QStringLiteral("c")),
             QMessageBox::Ok);
    QCOMPARE(MessageBoxes::question(&parent, QStringLiteral("D"), QStringLiteral("d?")),
             QMessageBox::Yes);
    // Removed before the checks below, because the handler refers to the local list and a failed
    // check leaves the function at once.
    MessageBoxes::setHandler(nullptr);

    // Requests are stored in call order: 0 is informationYesNo, 1 criticalRichText, 2 critical and
    // 3 question.
    QCOMPARE(requests.size(), 4);
    QCOMPARE(requests.at(3).kind, MessageBoxes::Kind::Question);
    QCOMPARE(requests.at(3).buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(requests.at(3).defaultButton, QMessageBox::No);
    QCOMPARE(requests.at(0).kind, MessageBoxes::Kind::Information);
    QCOMPARE(requests.at(0).buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(requests.at(0).defaultButton, QMessageBox::No);
    QCOMPARE(requests.at(0).textFormat, Qt::AutoText);
    QCOMPARE(requests.at(1).kind, MessageBoxes::Kind::Critical);
    QCOMPARE(requests.at(1).textFormat, Qt::RichText);
    QCOMPARE(requests.at(1).text, QStringLiteral("<b>b</b>"));
    // The older forms keep the toolkit's choices.
    QCOMPARE(requests.at(2).defaultButton, QMessageBox::NoButton);
    // Unlike request 1, also a critical box, this one leaves it to Qt to detect whether the text
    // is rich.
    QCOMPARE(requests.at(2).textFormat, Qt::AutoText);
    for (const MessageBoxes::Request &request : qAsConst(requests))
        QCOMPARE(request.parent, &parent);
}

QTEST_MAIN(tst_MessageBoxes)
#include "tst_messageboxes.moc"
