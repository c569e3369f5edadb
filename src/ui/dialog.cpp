/*
 * Fills a read-only viewer with text and decodes that text from an open device, the path overload
 * opening the file first and handing it on.
 */
#include "dialog.h"
#include "ui_dialog.h"

#include "uiresources.h"

#include <QFile>

Dialog::Dialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::Dialog)
{
    initUiResources();
    ui->setupUi(this);
    ui->textEdit->viewport()->setCursor(Qt::ArrowCursor);
}

Dialog::~Dialog()
{
    delete ui;
}

void Dialog::showText(const QString &text)
{
    ui->textEdit->setPlainText(text);
}

QString Dialog::readText(QIODevice &device)
{
    QByteArray bytes = device.readAll();
    // The bytes of "abc", NUL, "def" give "abc"; without a NUL everything stays.
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return QString::fromLatin1(bytes);
}

QString Dialog::readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return readText(file);
}
