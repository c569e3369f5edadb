#pragma once

#include <QString>

#include <functional>

QT_BEGIN_NAMESPACE
class QWidget;
QT_END_NAMESPACE

// The one way the dialogs ask the user for a file name or a line of text. A test installs a
// handler that answers instead of a user, so no dialog blocks it and it can check what was asked.
namespace Prompts {

enum class Kind { OpenFile, SaveFile, Text };

struct Request
{
    Kind kind = Kind::OpenFile;
    QWidget *parent = nullptr;
    QString title;
    QString label;  // Text: the prompt above the field
    QString value;  // the folder or proposed name of a file, the proposed text
    QString filter; // files: the name filters
};

// Gets every request instead of a real dialog and returns the answer; empty for cancelled.
using Handler = std::function<QString(const Request &request)>;

// An empty handler brings the real dialogs back.
void setHandler(Handler handler);

// The name of a file to read, or an empty text when the user cancelled.
QString
openFileName(QWidget *parent, const QString &title, const QString &dir, const QString &filter);
// The name of a file to write, or an empty text when the user cancelled.
QString
saveFileName(QWidget *parent, const QString &title, const QString &name, const QString &filter);
// One line of text, or an empty text when the user cancelled.
QString text(QWidget *parent, const QString &title, const QString &label, const QString &value);

} // namespace Prompts
