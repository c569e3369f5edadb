#include "messageboxes.h"

namespace MessageBoxes {

namespace {

Handler &installedHandler()
{
    static Handler handler;
    return handler;
}

QMessageBox::StandardButton show(const Request &request)
{
    if (const Handler &handler = installedHandler())
        return handler(request);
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
    return show({Kind::Question, parent, title, text, QMessageBox::Yes | QMessageBox::No});
}

} // namespace MessageBoxes
