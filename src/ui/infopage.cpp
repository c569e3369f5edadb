/*
 * Fills the information table from the device of the table's current row and offers the web page
 * of devices that have one. Each refresh asks the device table anew, so nothing about a device is
 * kept here between calls. The same test on the device code decides whether the web frame is
 * visible and whether a press opens anything. The address then has to pass a strict check before
 * it reaches the replaceable URL opener.
 */
#include "infopage.h"
#include "ui_mainwindow.h"

#include "devicetable.h"
#include "discovery/catalog.h"

#include <QDesktopServices>
#include <QHostAddress>

namespace {

constexpr int infoLabelColumnWidth = 150;

bool openInBrowser(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

bool servesWebInterface(const QString &code)
{
    return isPowerSupply(code) && !isVarnoxDevice(code) && !isQuenchDetector(code);
}

QString infoLabel(int key)
{
    // A key without a label looks up an empty text, so its row appears with a blank label.
    return QCoreApplication::translate(infoLabelsContext,
                                       infoLabels.value(key).toLatin1().constData());
}

QString dhcpText(const QString &dhcp)
{
    // Only the exact texts "1" and "0" count as known states; an empty or different text is
    // reported as not available.
    if (dhcp == QLatin1String("1"))
        return InfoPage::tr("ON");
    if (dhcp == QLatin1String("0"))
        return InfoPage::tr("OFF");
    return InfoPage::tr("Not Available");
}

} // namespace

InfoPage::InfoPage(const Context &context, QObject *parent)
    : QObject(parent)
    , ui(context.ui)
    , table(context.table)
    , deviceWarnings(context.deviceWarnings)
    , urlOpener(openInBrowser)
{
    ui->frameWeb->hide();
    // Labels whole, however the font and the translation make them, and never narrower than
    // 150 px; values across the rest of the pane.
    QHeaderView *infoHeader = ui->tableInfo->horizontalHeader();
    infoHeader->setMinimumSectionSize(infoLabelColumnWidth);
    infoHeader->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    infoHeader->setSectionResizeMode(1, QHeaderView::Stretch);
}

void InfoPage::setUrlOpener(UrlOpener opener)
{
    // Falling back here keeps urlOpener callable at any time, as calling an empty std::function
    // throws.
    urlOpener = opener ? std::move(opener) : UrlOpener(openInBrowser);
}

void InfoPage::clear()
{
    ui->tableInfo->setRowCount(0);
    ui->frameWeb->hide();
}

void InfoPage::writeAddInfo()
{
    QTableWidget *info = ui->tableInfo;
    // The old rows go before the device is looked up, so that losing the current row leaves an
    // empty table.
    info->setRowCount(0);
    const Device_t *device = table.currentDevice();
    if (!device)
        return;

    const auto appendRow = [info](const QString &label, const QString &value) {
        const int row = info->rowCount();
        info->insertRow(row);
        info->setItem(row, 0, new QTableWidgetItem(label));
        info->setItem(row, 1, new QTableWidgetItem(value));
    };
    // Fields by their index in the record; the code (0) and the brand (4) are not shown.
    for (int key : {1, 2, 3, 5, 6, 7, 8, 9, 10})
        appendRow(infoLabel(key), device->field(key));
    appendRow(infoLabel(11), dhcpText(device->dhcp));
    for (const QMap<QString, QString> &entry : device->extraInfo) {
        for (auto it = entry.cbegin(); it != entry.cend(); ++it)
            appendRow(it.key(), it.value());
    }
    // An index outside the list, such as -1, gives an empty list here and so no warning row.
    const QStringList warnings = deviceWarnings.value(table.currentDeviceIndex());
    if (!warnings.isEmpty())
        appendRow(tr("Warning:"), warnings.join(QLatin1Char('\n')));

    ui->progressBar->setValue(0);
}

void InfoPage::showWebInterface()
{
    const Device_t *device = table.currentDevice();
    ui->frameWeb->setVisible(device && servesWebInterface(device->code));
}

void InfoPage::openWebInterface()
{
    const Device_t *device = table.currentDevice();
    if (!device || !servesWebInterface(device->code))
        return;
    // The address is a text the instrument sent: only a plain IPv4 address becomes a page to open.
    QHostAddress address;
    // Comparing with toString() also refuses texts that parse as IPv4 but are not written in the
    // normal dotted form.
    if (!address.setAddress(device->ipAddress) ||
        address.protocol() != QAbstractSocket::IPv4Protocol ||
        address.toString() != device->ipAddress) {
        return;
    }
    urlOpener(QUrl(QLatin1String("http://") + device->ipAddress + QLatin1Char('/'),
                   QUrl::TolerantMode));
}
