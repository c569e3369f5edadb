/*
 * Turns each call into a Request and passes it to show(), the one place where a box is answered.
 * show() asks the installed handler first and opens a real box only when there is none. Requests
 * with a default button or a text format of their own then go to showBox(), the others to the
 * toolkit's static functions. The handler is a single object for the whole program, so setting it
 * affects every later call from any widget.
 */
#include "messageboxes.h"

namespace MessageBoxes {

namespace {

// The handler is built at the first call, so it exists even when setHandler() runs while another
// file's static objects are still being set up.
Handler &installedHandler()
{
    static Handler handler;
    return handler;
}

QMessageBox::Icon iconOf(Kind kind)
{
    switch (kind) {
    case Kind::Information:
        return QMessageBox::Information;
    case Kind::Warning:
        return QMessageBox::Warning;
    case Kind::Critical:
        return QMessageBox::Critical;
    case Kind::Question:
        break;
    }
    return QMessageBox::Question;
}

// A box with a default button or a text format of its own, which the toolkit's static functions
// do not take.
QMessageBox::StandardButton showBox(const Request &request)
{
    QMessageBox box(
            iconOf(request.kind), request.title, request.text, request.buttons, request.parent);
    box.setTextFormat(request.textFormat);
    if (request.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(request.defaultButton);
    const auto answer = QMessageBox::StandardButton(box.exec());
    // In a Yes/No box just an explicit Yes counts; whatever else exec() returns becomes No, so
    // callers can rely on two values.
    if (request.buttons == (QMessageBox::Yes | QMessageBox::No))
        return answer == QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::No;
    return answer;
}

QMessageBox::StandardButton show(const Request &request)
{
    // An empty std::function tests as false. The handler's answer goes back as it is, without the
    // reduction to Yes or No that showBox() makes.
    if (const Handler &handler = installedHandler())
        return handler(request);
    if (request.defaultButton != QMessageBox::NoButton || request.textFormat != Qt::AutoText)
        return showBox(request);
    switch (request.kind) {
    case Kind::Information:
        return QMessageBox::information(
                request.parent, request.title, request.text, request.buttons);
    case Kind::Warning:
        return QMessageBox::warning(request.parent, request.title, request.text, request.buttons);
    case Kind::Critical:
        return QMessageBox::critical(request.parent, request.title, request.text, request.buttons);
    case Kind::Question:
        break;
    }
    const QMessageBox::StandardButton answer = QMessageBox::question(
            request.parent, request.title, request.text, request.buttons, QMessageBox::No);
    return answer == QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::No;
}

} // namespace

void setHandler(Handler handler)
{
    // The former handler is dropped, not stacked: after a nested use the earlier one has to be set
    // again.
    installedHandler() = std::move(handler);
}

QMessageBox::StandardButton information(QWidget *parent, const QString &title, const QString &text)
{
    return show({Kind::Information, parent, title, text, QMessageBox::Ok});
}

QMessageBox::StandardButton warning(QWidget *parent, const QString &title, const QString &text)
{
    return show({Kind::Warning, parent, title, text, QMessageBox::Ok});
}

QMessageBox::StandardButton critical(QWidget *parent, const QString &title, const QString &text)
{
    return show({Kind::Critical, parent, title, text, QMessageBox::Ok});
}

QMessageBox::StandardButton question(QWidget *parent, const QString &title, const QString &text)
{
    // No as the default button sends the request to showBox(), and pressing Enter at once answers
    // No.
    return show({Kind::Question,
                 parent,
                 title,
                 text,
                 QMessageBox::Yes | QMessageBox::No,
                 QMessageBox::No,
                 Qt::AutoText});
}

QMessageBox::StandardButton
informationYesNo(QWidget *parent, const QString &title, const QString &text)
{
    return show({Kind::Information,
                 parent,
                 title,
                 text,
                 QMessageBox::Yes | QMessageBox::No,
                 QMessageBox::No,
                 Qt::AutoText});
}

QMessageBox::StandardButton
criticalRichText(QWidget *parent, const QString &title, const QString &text)
{
    // RichText differs from AutoText, which alone sends the request to showBox(). The text is then
    // read as markup even if it looks plain.
    return show({Kind::Critical,
                 parent,
                 title,
                 text,
                 QMessageBox::Ok,
                 QMessageBox::NoButton,
                 Qt::RichText});
}

} // namespace MessageBoxes
