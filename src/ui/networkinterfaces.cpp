/*
 * Holds a list of interfaces and lets the user edit their selected flags through check boxes.
 * showInterfaces() draws one row per entry, and onSave() reads the boxes back by row number before
 * it emits the list, so row n of the table has to stay entry n of interfaceList in between. The
 * widgets are made on demand by form().
 */
#include "networkinterfaces.h"
#include "ui_networkinterfaces.h"

#include "uiresources.h"

#include <QCheckBox>
#include <QStyle>

namespace {

QTableWidgetItem *centredItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

} // namespace

NetworkInterfaces::NetworkInterfaces(QWidget *parent)
    : QDialog(parent)
{
    form();
}

NetworkInterfaces::NetworkInterfaces(ListOnlyTag, QWidget *parent)
    : QDialog(parent)
{}

NetworkInterfaces::~NetworkInterfaces()
{
    // Frees just the struct of pointers, or nothing if form() never ran; the widgets are children
    // of the dialog and go with it.
    delete ui;
}

Ui::NetworkInterfaces *NetworkInterfaces::form()
{
    // A second setupUi() would put another set of widgets into the dialog.
    if (ui)
        return ui;
    initUiResources();
    ui = new Ui::NetworkInterfaces;
    ui->setupUi(this);
    setWindowIcon(style()->standardIcon(QStyle::SP_DriveNetIcon));

    QHeaderView *header = ui->tableInterfaces->horizontalHeader();
    header->setMinimumSectionSize(10);
    header->resizeSection(0, 10);
    header->resizeSection(1, 100);
    header->resizeSection(2, 200);
    header->setStretchLastSection(true);

    // As in the other dialogs: a press dragged off the button, or one that loses focus, is released
    // without a click, and only a completed click applies or closes.
    connect(ui->saveNetworksBtn, &QPushButton::clicked, this, &NetworkInterfaces::onSave);
    connect(ui->cancelBtn, &QPushButton::clicked, this, &NetworkInterfaces::onClose);
    return ui;
}

void NetworkInterfaces::setVisible(bool visible)
{
    // show() and exec() both end up here, so the form exists before the window appears; hiding
    // does not build it.
    if (visible)
        form();
    QDialog::setVisible(visible);
}

void NetworkInterfaces::refreshInterfaces()
{
    interfaceList = buildInterfaceList(hostAddressEntries(), interfaceList);
}

void NetworkInterfaces::showInterfaces(const QList<interfaces_t> &list)
{
    QTableWidget *table = form()->tableInterfaces;
    // Dropping the rows also deletes their items and check boxes.
    table->setRowCount(0);
    for (const interfaces_t &entry : list) {
        const int row = table->rowCount();
        table->insertRow(row);
        auto *checkBox = new QCheckBox(table);
        checkBox->setChecked(entry.selected);
        checkBox->setAccessibleName(tr("Use %1 (%2) for scans").arg(entry.name, entry.ip));
        table->setCellWidget(row, 0, checkBox);
        table->setItem(row, 1, centredItem(entry.name));
        table->setItem(row, 2, centredItem(entry.ip));
        table->setItem(row, 3, centredItem(entry.mask));
    }
    // A caller may pass interfaceList itself, and then there is nothing to copy.
    if (&list != &interfaceList)
        interfaceList = list;
}

void NetworkInterfaces::onSave()
{
    QTableWidget *table = form()->tableInterfaces;
    // interfaceList is public and may have changed since the table was filled: with 3 rows and 2
    // entries, rows 0 and 1 are read.
    const int rows = qMin(table->rowCount(), interfaceList.size());
    for (int row = 0; row < rows; ++row) {
        if (auto *checkBox = qobject_cast<QCheckBox *>(table->cellWidget(row, 0)))
            interfaceList[row].selected = checkBox->isChecked();
    }
    emit signalUpdateNetworkList(interfaceList);
}

void NetworkInterfaces::onClose()
{
    // The dialog does not close itself; that is left to the receiver, as it is after onSave().
    emit signalClose();
}
