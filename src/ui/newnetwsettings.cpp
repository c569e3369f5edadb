#include "newnetwsettings.h"
#include "ui_newnetwsettings.h"

#include "buttonkeys.h"
#include "uiresources.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidgetItem>

namespace {

constexpr int columnCount = 6;
constexpr int firstEditableColumn = 3;

} // namespace

NewNetwSettings::NewNetwSettings(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::NewNetwSettings>())
{
    initUiResources();
    ui->setupUi(this);
    // Rows stay in the order they were given until the user sorts by a column.
    ui->tableNetwSet->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);

    const QList<QPushButton *> buttons = findChildren<QPushButton *>();
    for (QPushButton *button : buttons)
        button->installEventFilter(this);

    // A press that is dragged off the button, or that loses focus (a message box popping up),
    // is released without a click; only a completed click applies or closes.
    connect(ui->applyBtn, &QPushButton::clicked, this, &NewNetwSettings::onApply);
    connect(ui->closeBtn, &QPushButton::clicked, this, &NewNetwSettings::onClose);
}

NewNetwSettings::~NewNetwSettings() = default;

void NewNetwSettings::setTable(const QList<QStringList> &rows)
{
    QTableWidget *table = ui->tableNetwSet;
    // A sorting table moves a row as soon as its sort cell is set, so the remaining cells of
    // that row would land in another row.
    const QColor readOnlyText(128, 128, 128);
    const bool sorting = table->isSortingEnabled();
    table->setSortingEnabled(false);
    table->setRowCount(0);

    for (int row = 0; row < rows.size(); ++row) {
        const QStringList &texts = rows.at(row);
        if (texts.size() < columnCount)
            break;
        table->insertRow(row);
        for (int column = 0; column < columnCount; ++column) {
            auto *item = new QTableWidgetItem(texts.at(column));
            item->setTextAlignment(Qt::AlignCenter);
            if (column < firstEditableColumn) {
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
                item->setForeground(readOnlyText);
            }
            table->setItem(row, column, item);
        }
    }

    table->setSortingEnabled(sorting);
}

QList<QStringList> NewNetwSettings::tableRows() const
{
    const QTableWidget *table = ui->tableNetwSet;
    QList<QStringList> rows;
    rows.reserve(table->rowCount());
    for (int row = 0; row < table->rowCount(); ++row) {
        QStringList texts;
        texts.reserve(columnCount);
        for (int column = 0; column < columnCount; ++column) {
            const QTableWidgetItem *item = table->item(row, column);
            texts.append(item != nullptr ? item->text() : QString());
        }
        rows.append(texts);
    }
    return rows;
}

void NewNetwSettings::showWaiting()
{
    ui->applyBtn->setEnabled(false);
    ui->closeBtn->setEnabled(false);
    ui->labelWait->setText(tr("Wait for the network configurations to be updated..."));
}

void NewNetwSettings::onApply()
{
    showWaiting();
    // The sends block the GUI thread; let the wait text reach the screen first.
    QCoreApplication::processEvents();
    emit signalApplyChanges();
}

void NewNetwSettings::onClose()
{
    emit signalClose();
}

bool NewNetwSettings::eventFilter(QObject *watched, QEvent *event)
{
    return handlePushButtonKey(watched, event) || QDialog::eventFilter(watched, event);
}
