#include "settings.h"
#include "ui_settings.h"

#include "buttonkeys.h"
#include "netconfig/changenetworkconfiguration.h"
#include "uiresources.h"

#include <QPushButton>

#include <cmath>
#include <limits>
#include <optional>

namespace {

// Any difference counts as a change, a value that is not a number on either side included.
bool differs(float edited, float initial)
{
    return !(edited == initial);
}

// Times travel as whole milliseconds; a value outside the int range must not reach the cast.
int truncatedMs(float ms)
{
    if (std::isnan(ms))
        return 0;
    if (ms >= 2147483648.0f)
        return std::numeric_limits<int>::max();
    if (ms <= -2147483648.0f)
        return std::numeric_limits<int>::min();
    return static_cast<int>(ms);
}

// Strict dotted decimal, as for every address typed into the program; anything else is the null
// address. The toolkit's own parser also takes shorthand ("10.1") and octal ("010") forms, which
// would put an address into the scan range other than the one the field shows.
QHostAddress parseDottedQuad(const QString &text)
{
    const std::optional<quint32> value = changeNetworkConfiguration::parseAddressText(text);
    return value ? QHostAddress(*value) : QHostAddress();
}

} // namespace

Settings::Settings(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::Settings>())
{
    initUiResources();
    ui->setupUi(this);

    const QList<QPushButton *> buttons = findChildren<QPushButton *>();
    for (QPushButton *button : buttons)
        button->installEventFilter(this);

    connect(ui->doubleSpinBoxBroadcastTime,
            &QDoubleSpinBox::textChanged,
            this,
            &Settings::onChangeBroadcastTime);
    connect(ui->doubleSpinBoxTimeout,
            &QDoubleSpinBox::textChanged,
            this,
            &Settings::onChangeTimeout);
    connect(ui->checkBoxEnable,
            &QCheckBox::stateChanged,
            this,
            &Settings::onChangeChangeFlagManualIP);
    connect(ui->checkBoxEnableUnicast,
            &QCheckBox::stateChanged,
            this,
            &Settings::onChangeChangeFlagUnicast);
    // A press that is dragged off the button, or that loses focus (a message box popping up),
    // is released without a click; only a completed click applies or closes.
    connect(ui->applyBtn, &QPushButton::clicked, this, &Settings::onApply);
    connect(ui->closeBtn, &QPushButton::clicked, this, &Settings::onClose);
    connect(ui->doubleSpinBoxThreadsNumber,
            &QDoubleSpinBox::textChanged,
            this,
            &Settings::onChangeNumbeOfThreads);
    connect(ui->doubleSpinBoxWaitForBytesWritten,
            &QDoubleSpinBox::textChanged,
            this,
            &Settings::onChangeWaitForBytesWritten);
    connect(ui->doubleSpinBoxWaitForReadyRead,
            &QDoubleSpinBox::textChanged,
            this,
            &Settings::onChangeWaitForReadyRead);
    connect(ui->doubleSpinBoxWaitForConnected,
            &QDoubleSpinBox::textChanged,
            this,
            &Settings::onChangeWaitForConnected);
    connect(ui->lineEditStart, &QLineEdit::textChanged, this, &Settings::onIpLineEditTextChanged);
    connect(ui->lineEditStop, &QLineEdit::textChanged, this, &Settings::onIpLineEditTextChanged);
}

Settings::~Settings() = default;

// Each fill also refreshes the edited copy: a widget that already shows the value emits no
// change signal, and the edited copy must still follow what is shown.

void Settings::setScanTime(float ms)
{
    scanTimeInitial = ms;
    ui->doubleSpinBoxBroadcastTime->setValue(double(ms) / 1000.0);
    onChangeBroadcastTime();
}

void Settings::setUpdateTimeout(float ms)
{
    updateTimeoutInitial = ms;
    ui->doubleSpinBoxTimeout->setValue(double(ms) / 1000.0);
    onChangeTimeout();
}

void Settings::setManualIp(bool on)
{
    manualIpInitial = on;
    ui->checkBoxEnable->setChecked(on);
    onChangeChangeFlagManualIP();
}

void Settings::setUnicast(bool on)
{
    ui->checkBoxEnableUnicast->setChecked(on);
    onChangeChangeFlagUnicast();
}

void Settings::setStartIp(const QHostAddress &address)
{
    ui->lineEditStart->setText(address.toString());
}

void Settings::setEndIp(const QHostAddress &address)
{
    ui->lineEditStop->setText(address.toString());
}

void Settings::setNThreads(int number)
{
    nThreadsInitial = number;
    ui->doubleSpinBoxThreadsNumber->setValue(number);
    onChangeNumbeOfThreads();
}

void Settings::setWaitWritten(int ms)
{
    waitWrittenInitial = ms;
    ui->doubleSpinBoxWaitForBytesWritten->setValue(ms);
    onChangeWaitForBytesWritten();
}

void Settings::setWaitRead(int ms)
{
    waitReadInitial = ms;
    ui->doubleSpinBoxWaitForReadyRead->setValue(ms);
    onChangeWaitForReadyRead();
}

void Settings::setWaitConnected(int ms)
{
    waitConnectedInitial = ms;
    ui->doubleSpinBoxWaitForConnected->setValue(ms);
    onChangeWaitForConnected();
}

void Settings::onChangeBroadcastTime()
{
    scanTimeEdited = float(ui->doubleSpinBoxBroadcastTime->value() * 1000.0);
}

void Settings::onChangeTimeout()
{
    updateTimeoutEdited = float(ui->doubleSpinBoxTimeout->value() * 1000.0);
}

void Settings::onChangeChangeFlagManualIP()
{
    manualIpEdited = ui->checkBoxEnable->isChecked();
}

void Settings::onChangeChangeFlagUnicast()
{
    const bool on = ui->checkBoxEnableUnicast->isChecked();
    ui->lineEditStart->setEnabled(on);
    ui->lineEditStop->setEnabled(on);
    // Ticking brings both fields back into use, so both must hold an address for Apply.
    ui->applyBtn->setEnabled(!on || (!parseDottedQuad(ui->lineEditStart->text()).isNull() &&
                                     !parseDottedQuad(ui->lineEditStop->text()).isNull()));
}

void Settings::onApply()
{
    if (differs(scanTimeEdited, scanTimeInitial))
        emit signalChangeBroadcastTime(truncatedMs(scanTimeEdited));
    if (differs(updateTimeoutEdited, updateTimeoutInitial))
        emit signalChangeTimeout(truncatedMs(updateTimeoutEdited));
    if (manualIpEdited != manualIpInitial)
        emit signalChangeFlagManualIP(manualIpEdited);
    if (nThreadsEdited != nThreadsInitial)
        emit signalChangeNumbeOfThreads(nThreadsEdited);
    if (waitWrittenEdited != waitWrittenInitial)
        emit signalChangeWaitForBytesWritten(waitWrittenEdited);
    if (waitReadEdited != waitReadInitial)
        emit signalChangeWaitForReadyRead(waitReadEdited);
    if (waitConnectedEdited != waitConnectedInitial)
        emit signalChangeWaitForConnected(waitConnectedEdited);

    const bool unicast = ui->checkBoxEnableUnicast->isChecked();
    emit signalChangeFlagUnicast(unicast);
    if (unicast) {
        emit signalChangeStartIp(parseDottedQuad(ui->lineEditStart->text()));
        emit signalChangeEndIp(parseDottedQuad(ui->lineEditStop->text()));
    }
    emit signalClose();
}

void Settings::onClose()
{
    emit signalClose();
}

void Settings::onIpLineEditTextChanged(const QString &ip)
{
    const QObject *source = sender();
    if (source == nullptr || (source != ui->lineEditStart && source != ui->lineEditStop))
        return;
    // Unused fields never hold Apply back; only a fill can change them while they are disabled.
    if (!ui->checkBoxEnableUnicast->isChecked())
        return;
    ui->applyBtn->setEnabled(!parseDottedQuad(ip).isNull());
}

void Settings::onChangeNumbeOfThreads()
{
    nThreadsEdited = static_cast<int>(ui->doubleSpinBoxThreadsNumber->value());
}

void Settings::onChangeWaitForBytesWritten()
{
    waitWrittenEdited = static_cast<int>(ui->doubleSpinBoxWaitForBytesWritten->value());
}

void Settings::onChangeWaitForReadyRead()
{
    waitReadEdited = static_cast<int>(ui->doubleSpinBoxWaitForReadyRead->value());
}

void Settings::onChangeWaitForConnected()
{
    waitConnectedEdited = static_cast<int>(ui->doubleSpinBoxWaitForConnected->value());
}

bool Settings::eventFilter(QObject *watched, QEvent *event)
{
    return handlePushButtonKey(watched, event) || QDialog::eventFilter(watched, event);
}
