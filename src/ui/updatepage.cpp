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
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QSyntaxHighlighter>
#include <QTimer>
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

// A value the bar adds (a step of the procedure), not one it is set to: only an added value
// gives a different bar for different current values.
bool isProgressStep(int value)
{
    return value > 0 &&
           UpdateQueue::progressValue(value, 0) != UpdateQueue::progressValue(value, 1);
}

// A log line of the given kind starts with its word ("CRITICAL: ..."), or with the word as the
// worker's texts translate it.
bool startsWithWord(const QString &line, const char *word)
{
    const QString text = line.trimmed();
    if (text.startsWith(QLatin1String(word)))
        return true;
    const QString translated = QCoreApplication::translate("UpdatePage", word);
    return translated != QLatin1String(word) && !translated.isEmpty() &&
           text.startsWith(translated);
}

bool isProblemLine(const QString &line)
{
    return startsWithWord(line, QT_TRANSLATE_NOOP("UpdatePage", "CRITICAL")) ||
           startsWithWord(line, QT_TRANSLATE_NOOP("UpdatePage", "ERROR"));
}

bool isWarningLine(const QString &line)
{
    return startsWithWord(line, QT_TRANSLATE_NOOP("UpdatePage", "WARNING"));
}

// Colours the log's failures red and its warnings amber; the text itself stays as it came.
class LogHighlighter : public QSyntaxHighlighter
{
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

protected:
    void highlightBlock(const QString &text) override
    {
        if (isProblemLine(text))
            setFormat(0, text.size(), QColor(0xc6, 0x28, 0x28));
        else if (isWarningLine(text))
            setFormat(0, text.size(), QColor(0xb2, 0x6a, 0x00));
    }
};

// The lines with which the procedures begin their long phase: the driver's flash pages, the
// beamline image's lines. The worker's texts arrive translated, so are these.
QString driverWriteStart()
{
    return QCoreApplication::translate("SendFirmware", "Write memory...");
}

QString beamlineWriteStart()
{
    return QCoreApplication::translate("firmwareUpgrade", "Programming Device memory...");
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
{
    new LogHighlighter(ui->plainTextEditFirmware->document());
    ui->stopUpdateBtn->setEnabled(false);
    clock.start();
    paceTicker = new QTimer(this);
    paceTicker->setInterval(1000);
    connect(paceTicker, &QTimer::timeout, this, [this] {
        if (!pace.isMeasuring() || !upgrading) {
            paceTicker->stop();
            return;
        }
        refreshProgressText();
    });
}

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
    clearLog();
}

// The bar shows its plain percentage again, and the saved log's first line starts anew.
void UpdatePage::clearLog()
{
    ui->plainTextEditFirmware->clear();
    logStarted = QDateTime();
    logDevices.clear();
    if (!upgrading)
        ui->progressBarFirmware->setFormat(QStringLiteral("%p%"));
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
    clearLog();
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

    if (!upgrading)
        beginQueue(rowCount, manualAddress);
    emit signalUpdateControlsEnabled(false);
    upgrading = true;
    ui->stopUpdateBtn->setEnabled(!stopRequested);
    beginDevice(rowCount, manualAddress, firmwarePath);

    auto *worker = new firmwareUpgrade(
            window, firmwarePath, rowCount, selectedDevices, deviceList, manualAddress);
    if (workerTiming)
        worker->setTiming(*workerTiming);
    currentWorker = worker;
    liveWorkers.append(worker);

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
    connect(worker, &QThread::finished, this, [this, worker, outcomeArrived] {
        if (!*outcomeArrived && upgrading && !quitting) {
            upgrading = false;
            ui->stopUpdateBtn->setEnabled(false);
            emit signalUpdateControlsEnabled(true);
        }
        workerEnded(worker);
    });

    startFirmwareUpgrade(worker, window, updateTimeout);
    return true;
}

// A queue is what was ticked when the user pressed update; rows from an earlier queue since
// the last scan keep their states.
void UpdatePage::beginQueue(int rowCount, const QString &manualAddress)
{
    queueDevices.clear();
    const int count = qMin(rowCount, int(qMin(selectedDevices.size(), deviceList.size())));
    for (int index = 0; index < count; ++index) {
        if (selectedDevices.at(index))
            queueDevices.append(index);
    }
    queueTotal = queueDevices.size() + (manualAddress.isEmpty() ? 0 : 1);
    queuePosition = 0;
    stopRequested = false;
    for (int index : qAsConst(queueDevices))
        table.setRowState(index, RowState::Waiting);
}

// The worker takes the first flagged device among the first rowCount indices, then the manual
// address; the page follows the same rule to say which device runs.
void UpdatePage::beginDevice(int rowCount,
                             const QString &manualAddress,
                             const QString &firmwarePath)
{
    currentDevice = -1;
    const int count = qMin(rowCount, int(qMin(selectedDevices.size(), deviceList.size())));
    for (int index = 0; index < count; ++index) {
        if (selectedDevices.at(index)) {
            currentDevice = index;
            break;
        }
    }
    currentAddress = currentDevice >= 0 ? deviceList.at(currentDevice).ipAddress : manualAddress;
    ++queuePosition;
    progressSeen = false;
    firstProblem.clear();
    lastLine.clear();
    if (currentDevice >= 0)
        table.setRowState(currentDevice, RowState::Running);

    // One run after the other, an empty line between them.
    if (!ui->plainTextEditFirmware->document()->isEmpty())
        ui->plainTextEditFirmware->appendPlainText(QString());
    if (!logStarted.isValid())
        logStarted = QDateTime::currentDateTime();
    if (!currentAddress.isEmpty() && !logDevices.contains(currentAddress))
        logDevices.append(currentAddress);

    pace.reset();
    pacedPhase = PacedPhase::None;
    pacedSteps = 0;
    pacedTailMs = 0;
    const QString code = currentDevice >= 0 ? deviceList.at(currentDevice).code : QString();
    if (isVarnoxDevice(code)) {
        if (const std::optional<int> steps = UpgradePace::driverSteps(firmwarePath)) {
            pacedPhase = PacedPhase::Driver;
            pacedSteps = *steps;
            // After the pages: the bridge back to its normal rate, and its settling.
            const firmwareUpgrade::Timing timing = workerTiming.value_or(firmwareUpgrade::Timing());
            pacedTailMs = qint64(timing.bridgeSettleSteps) * timing.bridgeSettleStepMs;
        }
    } else if (isQuenchDetector(code) || (!isPowerSupply(code) && isBeamline(code))) {
        if (const std::optional<int> steps = UpgradePace::beamlineSteps(firmwarePath)) {
            pacedPhase = PacedPhase::Beamline;
            pacedSteps = *steps;
        }
    }
    refreshProgressText();
}

void UpdatePage::workerEnded(firmwareUpgrade *worker)
{
    liveWorkers.removeAll(worker);
    liveWorkers.removeAll(nullptr);
    if (quitting && liveWorkers.isEmpty()) {
        upgrading = false;
        emit signalStoppedForQuit();
    }
}

bool UpdatePage::isWorkerRunning() const
{
    if (upgrading)
        return true;
    for (const QPointer<firmwareUpgrade> &worker : liveWorkers) {
        if (worker && worker->isRunning())
            return true;
    }
    return false;
}

void UpdatePage::stopForQuit()
{
    if (quitting)
        return;
    quitting = true;
    stopRequested = true;
    ui->stopUpdateBtn->setEnabled(false);
    emit signalUpdateControlsEnabled(false);
    const QList<int> left = devicesLeft();
    for (int index : left)
        setQueueRowState(index, RowState::NotStarted);
    liveWorkers.removeAll(nullptr);
    for (const QPointer<firmwareUpgrade> &worker : qAsConst(liveWorkers))
        worker->requestStop();
    if (!currentAddress.isEmpty() && !liveWorkers.isEmpty()) {
        appendLog(tr("Quitting: the upgrade of %1 is asked to stop; Lumetra closes once it has "
                     "ended.")
                          .arg(currentAddress));
    }
    if (!left.isEmpty())
        appendLog(tr("Not started: %1").arg(addressesOf(left)));
    refreshProgressText();
    if (liveWorkers.isEmpty()) {
        QTimer::singleShot(0, this, [this] {
            upgrading = false;
            emit signalStoppedForQuit();
        });
    }
}

void UpdatePage::stopQueue()
{
    if (!upgrading || stopRequested)
        return;
    stopRequested = true;
    ui->stopUpdateBtn->setEnabled(false);
    const QList<int> left = devicesLeft();
    for (int index : left)
        setQueueRowState(index, RowState::NotStarted);
    if (left.isEmpty()) {
        appendLog(tr("Stop: the upgrade of %1 runs to its end; no other device was waiting.")
                          .arg(currentAddress));
    } else {
        appendLog(tr("Stop: the upgrade of %1 runs to its end; these devices will not be "
                     "started: %2")
                          .arg(currentAddress, addressesOf(left)));
    }
}

QList<int> UpdatePage::devicesLeft() const
{
    QList<int> left;
    for (int index : queueDevices) {
        if (index != currentDevice && index < selectedDevices.size() && selectedDevices.at(index))
            left.append(index);
    }
    return left;
}

QString UpdatePage::addressesOf(const QList<int> &indices) const
{
    QStringList addresses;
    for (int index : indices)
        addresses << deviceList.value(index).ipAddress;
    return addresses.join(QLatin1String(", "));
}

void UpdatePage::setQueueRowState(int index, RowState state)
{
    if (index >= 0)
        table.setRowState(index, state);
}

void UpdatePage::removeSelectedDevice(int index)
{
    const int row = table.rowOfDevice(index);
    if (row >= 0)
        table.setTicked(row, false);
    if (index >= 0 && index < selectedDevices.size())
        selectedDevices[index] = false;
    // The worker names the device it took; should it differ from the page's reckoning, the
    // worker is right.
    if (index != currentDevice && index >= 0 && index < deviceList.size()) {
        setQueueRowState(currentDevice, RowState::Waiting);
        currentDevice = index;
        currentAddress = deviceList.at(index).ipAddress;
        table.setRowState(index, RowState::Running);
        refreshProgressText();
    }
}

// The failure names the device and the first CRITICAL or ERROR line of its run (else its last
// line, "Device Unconnected! exit..." and the like).
QString UpdatePage::failureText() const
{
    QString text = tr("ERROR: Updating failed!");
    const QString reason = firstProblem.isEmpty() ? lastLine : firstProblem;
    if (!currentAddress.isEmpty()) {
        text += QLatin1String("\n\n") +
                (reason.isEmpty() ? currentAddress : tr("%1: %2").arg(currentAddress, reason));
    }
    return text;
}

bool UpdatePage::endQueueEarly()
{
    const QList<int> left = devicesLeft();
    for (int index : left)
        setQueueRowState(index, RowState::NotStarted);
    if (!left.isEmpty() && !quitting && !stopRequested)
        appendLog(tr("Not started: %1").arg(addressesOf(left)));
    return !left.isEmpty();
}

void UpdatePage::stopUpdateProcedure()
{
    const bool timedOut = currentWorker && currentWorker->updateTimeExpired();
    setQueueRowState(currentDevice, timedOut ? RowState::TimedOut : RowState::Failed);
    // A device that failed before its first step leaves no earlier device's bar behind.
    if (!progressSeen)
        ui->progressBarFirmware->setValue(0);
    pace.reset();
    endQueueEarly();
    upgrading = false;
    ui->stopUpdateBtn->setEnabled(false);
    refreshProgressText();
    if (quitting)
        return;
    emit signalUpdateControlsEnabled(true);
    MessageBoxes::critical(window, tr("Firmware Upgrade"), failureText());
}

void UpdatePage::updateNextDevice()
{
    setQueueRowState(currentDevice, RowState::Completed);
    pace.reset();
    const int rows = table.rowCount();
    const bool more = rows > 0 && UpdateQueue::hasQueued(selectedDevices, rows);
    if (quitting) {
        endQueueEarly();
        upgrading = false;
        refreshProgressText();
        return;
    }
    if (more && stopRequested) {
        const QList<int> left = devicesLeft();
        endQueueEarly();
        upgrading = false;
        ui->stopUpdateBtn->setEnabled(false);
        appendLog(tr("The queue was stopped. Not started: %1").arg(addressesOf(left)));
        emit signalUpdateControlsEnabled(true);
        MessageBoxes::information(window,
                                  tr("Firmware Upgrade"),
                                  tr("The queue was stopped after %1.\n\nNot started: %2")
                                          .arg(currentAddress, addressesOf(left)));
        return;
    }
    if (more) {
        // The selectors are locked while the queue runs; should the first one hold no file
        // after all, the queue stops here instead of leaving the page locked.
        if (!startWithSelector(ui->lineEditFirmware1)) {
            endQueueEarly();
            upgrading = false;
            ui->stopUpdateBtn->setEnabled(false);
            emit signalUpdateControlsEnabled(true);
        }
        return;
    }

    upgrading = false;
    ui->stopUpdateBtn->setEnabled(false);
    MessageBoxes::information(window, tr("Firmware Upgrade"), tr("Device succesfuly updated!"));
    emit signalScanRequested();
    ui->checkBoxManualIP->setChecked(false);
    emit signalUpdateControlsEnabled(true);
}

// ---- log and progress

// What is left of the installation output once its progress lines are taken out is often
// nothing at all: it gives no empty line.
void UpdatePage::writeLog(const QString &message)
{
    if (message.trimmed().isEmpty())
        return;
    appendLog(message);
    if (upgrading) {
        const QStringList lines = message.split(QLatin1Char('\n'));
        for (const QString &line : lines) {
            if (firstProblem.isEmpty() && isProblemLine(line))
                firstProblem = line.trimmed();
            if (!line.trimmed().isEmpty())
                lastLine = line.trimmed();
        }
        const bool driverPages = pacedPhase == PacedPhase::Driver && message == driverWriteStart();
        const bool beamlineLines =
                pacedPhase == PacedPhase::Beamline && message == beamlineWriteStart();
        if ((driverPages || beamlineLines) && !pace.isMeasuring()) {
            pace.start(pacedSteps, clock.elapsed(), pacedTailMs);
            paceTicker->start();
        }
    }
    QCoreApplication::processEvents();
}

void UpdatePage::appendLog(const QString &text)
{
    ui->plainTextEditFirmware->appendPlainText(text);
}

void UpdatePage::changeProgressBar(int value)
{
    QProgressBar *bar = ui->progressBarFirmware;
    // The text first, so that the bar shows its new value with it.
    if (upgrading) {
        progressSeen = true;
        if (isProgressStep(value))
            pace.step(clock.elapsed());
        refreshProgressText();
    }
    bar->setValue(UpdateQueue::progressValue(value, bar->value()));
    QCoreApplication::processEvents();
}

// "192.168.0.11 – 2 of 3: 45%", with the time left once the long phase's pace is known.
void UpdatePage::refreshProgressText()
{
    QProgressBar *bar = ui->progressBarFirmware;
    if (queueTotal <= 0 || currentAddress.isEmpty()) {
        bar->setFormat(QStringLiteral("%p%"));
        return;
    }
    const QString place = QString::number(queuePosition);
    const QString total = QString::number(queueTotal);
    QString format;
    if (quitting && upgrading) {
        format = tr("%1 – %2 of %3: stopping…").arg(currentAddress, place, total);
    } else if (!progressSeen && upgrading) {
        format = tr("%1 – %2 of %3: starting…").arg(currentAddress, place, total);
    } else if (const std::optional<qint64> left = pace.remainingMs(clock.elapsed())) {
        format = tr("%1 – %2 of %3: %4, about %5 left")
                         .arg(currentAddress,
                              place,
                              total,
                              QStringLiteral("%p%"),
                              UpgradePace::durationText(*left));
    } else {
        format = tr("%1 – %2 of %3: %4").arg(currentAddress, place, total, QStringLiteral("%p%"));
    }
    bar->setFormat(format);
}

void UpdatePage::downloadLog()
{
    QString text = ui->plainTextEditFirmware->toPlainText();
    if (text.isEmpty())
        return;
    // The first line says when the log's first run began and which devices it holds.
    if (logStarted.isValid()) {
        text.prepend(tr("Lumetra upgrade log of %1, devices: %2")
                             .arg(logStarted.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                  logDevices.join(QLatin1String(", "))) +
                     QLatin1Char('\n'));
    }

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
