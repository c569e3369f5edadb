/*
 * Packs each question into a Request and passes it to ask(), which gives it to the installed
 * handler or, without one, opens the matching Qt dialog. The handler is shared by the whole
 * process, so a change applies to every later question.
 */
#include "prompts.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>

namespace Prompts {

namespace {

Handler &installedHandler()
{
    static Handler handler;
    return handler;
}

QString ask(const Request &request)
{
    // An empty std::function tests as false, so the real dialogs are used until a handler is set.
    if (const Handler &handler = installedHandler())
        return handler(request);
    switch (request.kind) {
    case Kind::OpenFile:
        return QFileDialog::getOpenFileName(
                request.parent, request.title, request.value, request.filter);
    case Kind::SaveFile:
        return QFileDialog::getSaveFileName(
                request.parent, request.title, request.value, request.filter);
    case Kind::Text:
        break;
    }
    bool ok = false;
    const QString answer = QInputDialog::getText(
            request.parent, request.title, request.label, QLineEdit::Normal, request.value, &ok);
    // An accepted but empty field also gives an empty text, so isEmpty() does not tell it from a
    // cancel.
    return ok ? answer : QString();
}

} // namespace

void setHandler(Handler handler)
{
    installedHandler() = std::move(handler);
}

QString
openFileName(QWidget *parent, const QString &title, const QString &dir, const QString &filter)
{
    return ask({Kind::OpenFile, parent, title, QString(), dir, filter});
}

QString
saveFileName(QWidget *parent, const QString &title, const QString &name, const QString &filter)
{
    return ask({Kind::SaveFile, parent, title, QString(), name, filter});
}

QString text(QWidget *parent, const QString &title, const QString &label, const QString &value)
{
    return ask({Kind::Text, parent, title, label, value, QString()});
}

} // namespace Prompts
