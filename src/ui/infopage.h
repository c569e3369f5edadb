#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <functional>

QT_BEGIN_NAMESPACE
namespace Ui {
class MainWindow;
}
QT_END_NAMESPACE

class DeviceTable;

// The information page of the main window and the web button: the identity, network settings,
// further entries and warnings of the device of the table's current row, and the web page of a
// power supply that serves one.
class InfoPage : public QObject
{
    Q_OBJECT

public:
    // What the page works on; the window owns all of it and outlives the page.
    struct Context
    {
        Ui::MainWindow *ui;
        const DeviceTable &table;
        const QList<QStringList> &deviceWarnings;
    };

    // What opens a device's web page: the desktop's URL handler unless a test replaces it.
    using UrlOpener = std::function<bool(const QUrl &url)>;

    explicit InfoPage(const Context &context, QObject *parent = nullptr);

    // An empty opener brings the desktop's handler back.
    void setUrlOpener(UrlOpener opener);

    // Empties the page and hides the web button, as before a scan.
    void clear();
    // The work of the window's slots onWriteAddInfo, onShowWebInterface, onOpenWebInterface.
    void writeAddInfo();
    void showWebInterface();
    void openWebInterface();

private:
    Ui::MainWindow *ui;
    const DeviceTable &table;
    const QList<QStringList> &deviceWarnings;
    UrlOpener urlOpener;
};
