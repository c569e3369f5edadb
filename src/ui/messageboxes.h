#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

QT_BEGIN_NAMESPACE
class QWidget;
QT_END_NAMESPACE

// The one way the widgets show information, warning, critical and question boxes. A test installs
// a handler that answers instead of a user, so no box blocks it and it can check what was asked.
namespace MessageBoxes {

enum class Kind { Information, Warning, Critical, Question };

struct Request
{
    Kind kind = Kind::Information;
    QWidget *parent = nullptr;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    // NoButton: the toolkit's choice.
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    // Rich text may hold hyperlinks, which open in the desktop's browser.
    Qt::TextFormat textFormat = Qt::AutoText;
};

// Gets every request instead of a real box and returns the button "pressed".
using Handler = std::function<QMessageBox::StandardButton(const Request &request)>;

// An empty handler brings the real boxes back.
void setHandler(Handler handler);

// The box with the single button OK; returns the button that closed it.
QMessageBox::StandardButton information(QWidget *parent, const QString &title, const QString &text);
QMessageBox::StandardButton warning(QWidget *parent, const QString &title, const QString &text);
QMessageBox::StandardButton critical(QWidget *parent, const QString &title, const QString &text);
// The buttons Yes and No, No being the default; any other way of closing it answers No.
QMessageBox::StandardButton question(QWidget *parent, const QString &title, const QString &text);
// An information box with the buttons Yes and No, No being the default; any other way of closing
// it answers No.
QMessageBox::StandardButton
informationYesNo(QWidget *parent, const QString &title, const QString &text);
// A critical box with the single button OK whose text is rich text.
QMessageBox::StandardButton
criticalRichText(QWidget *parent, const QString &title, const QString &text);

} // namespace MessageBoxes
