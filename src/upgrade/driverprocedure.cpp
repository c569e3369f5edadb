// The driver's update sequence in the upgrade worker: bridge baud rate, boot-mode pins, boot
// loader and flash loader for either processor, and the final reset.
#include "firmwareupgrade.h"

#include "dsp/dspprogmode.h"
#include "dsp/parsehex.h"
#include "dsp/sendfirmware.h"
#include "dsp/socketwaits.h"
#include "dsp/xportconfiguration.h"

#include <QCoreApplication>
#include <QEventLoop>

void firmwareUpgrade::connectStep(xPortConfiguration *bridge)
{
    connect(bridge,
            &xPortConfiguration::signalIncreaseProgressBar,
            this,
            &firmwareUpgrade::onIncreaseProgressBar,
            Qt::DirectConnection);
}

void firmwareUpgrade::connectStep(dspProgMode *pins)
{
    connect(pins,
            &dspProgMode::signalIncreaseProgressBar,
            this,
            &firmwareUpgrade::onIncreaseProgressBar,
            Qt::DirectConnection);
    connect(pins,
            &dspProgMode::signalError,
            this,
            &firmwareUpgrade::onErrorDetected,
            Qt::DirectConnection);
}

void firmwareUpgrade::connectStep(SendFirmware *loader)
{
    connect(loader,
            &SendFirmware::signalIncreaseProgressBar,
            this,
            &firmwareUpgrade::onIncreaseProgressBar,
            Qt::DirectConnection);
    connect(loader,
            &SendFirmware::signalErrorDetected,
            this,
            &firmwareUpgrade::onErrorDetected,
            Qt::DirectConnection);
    connect(loader,
            &SendFirmware::signalPrintMessage,
            this,
            &firmwareUpgrade::onPrintMessage,
            Qt::DirectConnection);
}

bool firmwareUpgrade::setBridgeBaudrate(const QString &address, int baudrate, bool required)
{
    xPortConfiguration bridge;
    bridge.setTiming(timing.bridge);
    connectStep(&bridge);
    if (!bridge.setBaudrate(address, baudrate)) {
        onErrorDetected(tr("ERROR: the bridge's baud rate could not be set to %1: %2")
                                .arg(baudrate)
                                .arg(bridge.errorString()));
        return false;
    }
    if (required && !bridge.setupPortReached()) {
        onErrorDetected(tr("ERROR: Setup port %1 cannot be reached: the bridge stays at %2 baud!")
                                .arg(XPort::setupPort)
                                .arg(XPort::programmingBaudrate));
        return false;
    }
    return true;
}

// About ten seconds, in which the bridge applies its new settings. A stop request does not cut
// it: the next step must find the bridge ready.
void firmwareUpgrade::waitForBridge()
{
    for (int step = 0; step < timing.bridgeSettleSteps; ++step) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, Upgrade::bridgeSettleEventsMs);
        DspSocket::pause(timing.bridgeSettleStepMs);
    }
}

// A stop is taken only at the points where the driver can be left sound, and every wait stays
// whole: before the bridge is touched the run just ends; once the bridge is at the programming
// rate, and until the erase is sent, the bridge is set back to its normal rate and the
// processors, if the pins were changed, back to normal mode; once the erase has been sent the
// run goes on to its end, for an erased or half-written flash is worse than a late stop.
void firmwareUpgrade::updateVarnox()
{
    emit signalProgressBarUpdate(0);
    log(tr("Update Varnox Firmware:"));

    int target = 0;
    if (firmwarePath.contains(QLatin1String(Upgrade::communicationDspName))) {
        target = Upgrade::communicationDsp;
        log(tr("The 'Communication DSP' will be programmed..."));
    } else if (firmwarePath.contains(QLatin1String(Upgrade::controlDspName))) {
        target = Upgrade::controlDsp;
        log(tr("The 'Control DSP' will be programmed..."));
    }

    // A path that names neither processor is refused, and the whole file is read before the
    // bridge or the pins are touched: a file the loader would refuse must never leave a
    // processor in boot mode with an erased flash.
    if (refuseDriverFile())
        return;

    if (stopping()) {
        log(tr("WARNING: Update stopped before the driver was touched."));
        fail();
        return;
    }

    stepError = false;
    log(tr("Set Baudrate to 38400..."));
    // A setup port that cannot be reached here skips the change; the processor's boot loader
    // then tells whether the bridge speaks its rate.
    if (!setBridgeBaudrate(deviceIp, XPort::programmingBaudrate, false)) {
        fail();
        return;
    }
    dspTarget = target;
    waitForBridge();
    log(tr("Done!"));
    programDsp(deviceIp, firmwarePath, dspTarget);
}

void firmwareUpgrade::stopBeforeErase(const QString &address, bool pinsChanged)
{
    log(tr("WARNING: Update stopped before the erase: the driver is set back to normal "
           "operation."));
    log(tr("Set Baudrate to 921600..."));
    if (!setBridgeBaudrate(address, XPort::normalBaudrate, true)) {
        fail();
        return;
    }
    log(tr("Done!"));
    waitForBridge();
    if (pinsChanged) {
        dspProgMode pins;
        pins.setTiming(timing.pins);
        connectStep(&pins);
        log(tr("Reset DSP..."));
        pins.setState(dspProgMode::Normal, address);
    }
    if (!stepError)
        log(tr("Update stopped: the driver keeps its previous firmware."));
    fail();
}

void firmwareUpgrade::programDsp(const QString &address, const QString &path, int target)
{
    // Where the steps before the bridge's return to its normal rate ended.
    enum class Outcome { Programmed, Failed, StoppedBeforePins, StoppedInBootMode };
    const Outcome outcome = [&] {
        dspProgMode pins;
        pins.setTiming(timing.pins);
        SendFirmware loader;
        loader.setTiming(timing.loader);
        connectStep(&pins);
        connectStep(&loader);
        stepError = false;

        if (stopping())
            return Outcome::StoppedBeforePins;
        log(tr("Set GPIO..."));
        pins.setState(target, address);
        if (stepError)
            return Outcome::Failed;
        log(tr("Done!"));
        if (stopping())
            return Outcome::StoppedInBootMode;
        log(tr("Load Bootloader..."));
        pins.loadBootloader();
        if (stepError)
            return Outcome::Failed;
        log(tr("Done!"));
        // The last point to stop at: the loader sends the erase first.
        if (stopping())
            return Outcome::StoppedInBootMode;
        log(tr("Program..."));
        loader.programFirmware(path, address);
        if (stepError)
            return Outcome::Failed;
        log(tr("Done!"));
        return Outcome::Programmed;
    }();

    switch (outcome) {
    case Outcome::Failed:
        fail();
        return;
    case Outcome::StoppedBeforePins:
        stopBeforeErase(address, false);
        return;
    case Outcome::StoppedInBootMode:
        stopBeforeErase(address, true);
        return;
    case Outcome::Programmed:
        break;
    }
    emit signalProgressBarUpdate(Upgrade::finalProgrammingProgress);

    log(tr("Set Baudrate to 921600..."));
    if (!setBridgeBaudrate(address, XPort::normalBaudrate, true) || stepError) {
        fail();
        return;
    }
    log(tr("Done!"));
    waitForBridge();
    onLantronixTimeoutReset();
}

void firmwareUpgrade::onLantronixTimeoutReset()
{
    {
        dspProgMode pins;
        pins.setTiming(timing.pins);
        connectStep(&pins);
        log(tr("Lantronix Ready!"));
        log(tr("Reset DSP..."));
        pins.setState(dspProgMode::Normal, deviceIp);
    }
    if (stepError) {
        fail();
        return;
    }
    emit signalProgressBarUpdate(100);
    log(tr("Process completed! wait for restart..."));
    emit signalProcedureCompleted();
}
