#include "updatepage.h"
#include "ui_mainwindow.h"

#include "app/appconfig.h"
#include "devicetable.h"
#include "messageboxes.h"
#include "upgrade/updatequeue.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

#include <memory>

namespace {

const char downloadsFolder[] = "Downloads";

QString &processFirmwareFilter()
{
    static QString filter = UpdateQueue::defaultFirmwareFileFilter();
    return filter;
}

QString
askOpenFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString
askSaveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

} // namespace

UpdatePage::UpdatePage(const Context &context, QObject *parent)
    : QObject(parent)
    , window(context.window)
    , ui(context.ui)
    , table(context.table)
    , config(context.config)
    , deviceList(context.deviceList)
    , selectedDevices(context.selectedDevices)
    , updateTimeout(context.updateTimeout)
    , fwDefaultDir(context.fwDefaultDir)
    , openFileDialog(askOpenFileName)
    , saveFileDialog(askSaveFileName)
{}

void UpdatePage::setOpenFileDialog(FileDialog dialog)
{
    openFileDialog = dialog ? std::move(dialog) : FileDialog(askOpenFileName);
}

void UpdatePage::setSaveFileDialog(FileDialog dialog)
{
    saveFileDialog = dialog ? std::move(dialog) : FileDialog(askSaveFileName);
}

void UpdatePage::setWorkerTiming(const firmwareUpgrade::Timing &timing)
{
    workerTiming = timing;
}

QString UpdatePage::firmwareFileFilter()
{
    return processFirmwareFilter();
}

// The window switches the right half to this page and its buttons; this is the page's part.
void UpdatePage::showPage()
{
    ui->checkBoxManualIP->setChecked(false);
    ui->progressBarFirmware->setValue(0);
    ui->plainTextEditFirmware->clear();
}

// ---- device table and its selection

void UpdatePage::selectedToUpdate()
{
    const int rows = table.rowCount();
    for (int row = 0; row < rows; ++row) {
        const int index = table.deviceIndexOfRow(row);
        if (table.hasTick(row) && index >= 0 && index < selectedDevices.size())
            selectedDevices[index] = table.isTicked(row);
    }
    lockIncompatibleSelections();
}

// The first ticked row from the top decides what may join it: a driver nothing, any other
// device only devices of its own code.
void UpdatePage::lockIncompatibleSelections()
{
    const int rows = table.rowCount();
    int referenceRow = -1;
    QString reference;
    for (int row = 0; row < rows; ++row) {
        if (table.isTicked(row)) {
            referenceRow = row;
            const Device_t *device = table.deviceOfRow(row);
            reference = device ? device->code : QString();
            break;
        }
    }

    for (int row = 0; row < rows; ++row) {
        if (!table.hasTick(row))
            continue;
        const Device_t *device = table.deviceOfRow(row);
        const QString code = device ? device->code : QString();
        if (referenceRow >= 0)
            table.setTickEnabled(row,
                                 UpdateQueue::compatible(reference, code, row == referenceRow));
        else
            table.setTickEnabled(row, UpdateQueue::selectable(code));
    }
}

void UpdatePage::enableManualIp()
{
    QTableWidget *tableWidget = ui->tableWidgetDeviceFirstTable;
    if (ui->checkBoxManualIP->isChecked()) {
        ui->frameDevIP->show();
        tableWidget->setEnabled(false);
        for (int row = 0; row < table.rowCount(); ++row)
            table.setTicked(row, false);
        return;
    }
    ui->frameDevIP->hide();
    // Unticked from elsewhere (the settings) while a queue runs, the table stays locked.
    tableWidget->setEnabled(!upgrading);
}

// ---- firmware selectors and files

void UpdatePage::updateFirmwareSelectors()
{
    ui->widgetFirmware2->hide();
    ui->selectFirmwareLabel_4->setText(tr("Select Firmware"));
    const Device_t *device = table.currentDevice();
    if (!device || !isVarnoxDevice(device->code))
        return;
    // The driver's two processors: either button starts the same sequence, which tells them
    // apart by the file name.
    ui->widgetFirmware2->show();
    ui->selectFirmwareLabel_4->setText(tr("Communication Firmware"));
    ui->labelSelectFirmware2->setText(tr("Control Firmware"));
}

void UpdatePage::updateFirmwareFilter()
{
    if (const Device_t *device = table.currentDevice())
        processFirmwareFilter() = UpdateQueue::firmwareFileFilter(device->code);
}

void UpdatePage::useFirmwareFile(QLineEdit *lineEdit, const QString &path)
{
    lineEdit->setText(path);
    if (!path.isEmpty()) {
        fwDefaultDir = QFileInfo(path).absolutePath();
        config.setFwDefaultDir(path);
    }
    ui->progressBarFirmware->setValue(0);
    ui->plainTextEditFirmware->clear();
}

void UpdatePage::chooseFirmware(const QObject *button)
{
    QLineEdit *lineEdit = nullptr;
    if (button == ui->chooseFirmwareBtn)
        lineEdit = ui->lineEditFirmware1;
    else if (button == ui->chooseFirmware2Btn)
        lineEdit = ui->lineEditFirmware2;
    if (!lineEdit)
        return;
    const QString path = openFileDialog(
            nullptr, tr("Open Firmware File"), fwDefaultDir, processFirmwareFilter());
    if (!path.isEmpty())
        useFirmwareFile(lineEdit, path);
}

// A file dropped onto a selector arrives as its URL; the selector shows its path instead. The
// path itself is no URL, so setting it causes no second conversion.
void UpdatePage::checkFirmwarePath(const QObject *lineEdit)
{
    QLineEdit *edit = nullptr;
    if (lineEdit == ui->lineEditFirmware1)
        edit = ui->lineEditFirmware1;
    else if (lineEdit == ui->lineEditFirmware2)
        edit = ui->lineEditFirmware2;
    if (!edit)
        return;
    const QUrl url(edit->text().trimmed());
    if (!url.isLocalFile())
        return;
    useFirmwareFile(edit, url.toLocalFile().trimmed());
}

// ---- the queue

void UpdatePage::updatePressed()
{
    startWithSelector(ui->lineEditFirmware1);
}

void UpdatePage::updatePressed2()
{
    startWithSelector(ui->lineEditFirmware2);
}

bool UpdatePage::startWithSelector(const QLineEdit *lineEdit)
{
    const QString path = lineEdit->text();
    if (!UpdateQueue::isFirmwarePath(path)) {
        MessageBoxes::critical(
                window, tr("Firmware"), tr("ERROR: Please select a valid firmware!"));
        return false;
    }
    return startFirmwareUpdate(path);
}

bool UpdatePage::startFirmwareUpdate(const QString &firmwarePath)
{
    QString manualAddress;
    const int rowCount = table.rowCount();
    if (ui->checkBoxManualIP->isChecked()) {
        manualAddress = ui->lineEditSetManualIP->text().trimmed();
    } else if (!UpdateQueue::hasQueued(selectedDevices, rowCount)) {
        MessageBoxes::critical(
                window, tr("Devices to Update"), tr("ERROR: Select the devices to update!"));
        return false;
    }

    emit signalUpdateControlsEnabled(false);
    upgrading = true;

    auto *worker = new firmwareUpgrade(
            window, firmwarePath, rowCount, selectedDevices, deviceList, manualAddress);
    if (workerTiming)
        worker->setTiming(*workerTiming);

    // Connected before the window's slots, so the note is taken before the outcome is handled.
    const auto outcomeArrived = std::make_shared<bool>(false);
    const auto noteOutcome = [outcomeArrived] { *outcomeArrived = true; };
    connect(worker, &firmwareUpgrade::signalErrorDetected, this, noteOutcome);
    connect(worker, &firmwareUpgrade::signalProcedureCompleted, this, noteOutcome);

    connect(worker, &firmwareUpgrade::signalPrintMessage, this, &UpdatePage::writeLog);
    connect(worker,
            &firmwareUpgrade::signalProgressBarUpdate,
            this,
            &UpdatePage::changeProgressBar);
    connect(worker,
            &firmwareUpgrade::signalErrorDetected,
            this,
            &UpdatePage::stopUpdateProcedure);
    connect(worker,
            &firmwareUpgrade::signalProcedureCompleted,
            this,
            &UpdatePage::updateNextDevice);
    connect(worker,
            &firmwareUpgrade::signalRemoveSelectedDevice,
            this,
            &UpdatePage::removeSelectedDevice);

    // A worker that found nothing to do ends without an outcome; its end, queued after all it
    // reported, brings the page back.
    connect(worker, &QThread::finished, this, [this, outcomeArrived] {
        if (*outcomeArrived)
            return;
        upgrading = false;
        emit signalUpdateControlsEnabled(true);
    });

    startFirmwareUpgrade(worker, window, updateTimeout);
    return true;
}

void UpdatePage::removeSelectedDevice(int index)
{
    const int row = table.rowOfDevice(index);
    if (row >= 0)
        table.setTicked(row, false);
    if (index >= 0 && index < selectedDevices.size())
        selectedDevices[index] = false;
}

void UpdatePage::stopUpdateProcedure()
{
    upgrading = false;
    emit signalUpdateControlsEnabled(true);
    MessageBoxes::critical(window, tr("Firmware Upgrade"), tr("ERROR: Updating failed!"));
}

void UpdatePage::updateNextDevice()
{
    const int rows = table.rowCount();
    if (rows > 0 && UpdateQueue::hasQueued(selectedDevices, rows)) {
        // The selectors are locked while the queue runs; should the first one hold no file
        // after all, the queue stops here instead of leaving the page locked.
        if (!startWithSelector(ui->lineEditFirmware1)) {
            upgrading = false;
            emit signalUpdateControlsEnabled(true);
        }
        return;
    }

    upgrading = false;
    MessageBoxes::information(window, tr("Firmware Upgrade"), tr("Device succesfuly updated!"));
    emit signalScanRequested();
    ui->checkBoxManualIP->setChecked(false);
    emit signalUpdateControlsEnabled(true);
}

// ---- log and progress

void UpdatePage::writeLog(const QString &message)
{
    ui->plainTextEditFirmware->appendPlainText(message);
    QCoreApplication::processEvents();
}

void UpdatePage::changeProgressBar(int value)
{
    QProgressBar *bar = ui->progressBarFirmware;
    bar->setValue(UpdateQueue::progressValue(value, bar->value()));
    QCoreApplication::processEvents();
}

void UpdatePage::downloadLog()
{
    const QString text = ui->plainTextEditFirmware->toPlainText();
    if (text.isEmpty())
        return;

    const QString proposal = QDir::toNativeSeparators(
            QDir::homePath() + QLatin1Char('/') + QLatin1String(downloadsFolder) +
            QLatin1Char('/') + UpdateQueue::logFileName(QDateTime::currentDateTime()));
    const QString fileName =
            saveFileDialog(window, tr("Save File"), proposal, tr("Text files (*.txt)"));
    if (fileName.isEmpty())
        return;

    // Written whole or not at all: a failed save leaves any earlier file as it was, and says so.
    QSaveFile file(fileName);
    if (file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        const QByteArray bytes = text.toUtf8();
        if (file.write(bytes) == bytes.size() && file.commit())
            return;
    }
    MessageBoxes::critical(window,
                           tr("Save File"),
                           tr("ERROR: The log could not be saved to %1: %2")
                                   .arg(QDir::toNativeSeparators(fileName), file.errorString()));
}
