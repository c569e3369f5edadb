#pragma once

#include <QDialog>

QT_BEGIN_NAMESPACE
class QIODevice;
namespace Ui {
class Dialog;
}
QT_END_NAMESPACE

// A read-only text viewer with the maker's logo, for the Help texts.
class Dialog : public QDialog
{
    Q_OBJECT

public:
    explicit Dialog(QWidget *parent = nullptr);
    ~Dialog() override;

    void showText(const QString &text);

    // All bytes of an open device up to the first NUL, as Latin-1 text.
    static QString readText(QIODevice &device);
    // The same for a resource or file; empty when it cannot be opened.
    static QString readText(const QString &path);

private:
    Ui::Dialog *ui;
};
