// The driver's update sequence in the upgrade worker: bridge baud rate, boot-mode pins, boot
// loader and flash loader for either processor, and the final reset.
#include "firmwareupgrade.h"

#include "dsp/dspprogmode.h"
#include "dsp/parsehex.h"
#include "dsp/sendfirmware.h"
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

bool firmwareUpgrade::setBridgeBaudrate(const QString &address, int baudrate)
{
    xPortConfiguration bridge;
    bridge.setTiming(timing.bridge);
    connectStep(&bridge);
    if (bridge.setBaudrate(address, baudrate))
        return true;
    onErrorDetected(tr("ERROR: the bridge's baud rate could not be set to %1: %2")
                            .arg(baudrate)
                            .arg(bridge.errorString()));
    return false;
}

// About ten seconds, in which the bridge applies its new settings.
void firmwareUpgrade::waitForBridge()
{
    for (int step = 0; step < timing.bridgeSettleSteps && !stopping(); ++step) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, Upgrade::bridgeSettleEventsMs);
        pause(timing.bridgeSettleStepMs);
    }
}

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
    } else {
        log(tr("ERROR: wrong Firmware!"));
        fail();
        return;
    }

    // The whole file is read before the bridge or the pins are touched: a file the loader
    // would refuse must never leave a processor in boot mode with an erased flash.
    const QString fileProblem = SendFirmware::checkFirmwareFile(firmwarePath);
    if (!fileProblem.isEmpty()) {
        log(fileProblem);
        log(tr("Nothing was sent to the driver."));
        fail();
        return;
    }

    stepError = false;
    log(tr("Set Baudrate to 38400..."));
    if (!setBridgeBaudrate(deviceIp, XPort::programmingBaudrate)) {
        fail();
        return;
    }
    dspTarget = target;
    waitForBridge();
    log(tr("Done!"));
    programDsp(deviceIp, firmwarePath, dspTarget);
}

void firmwareUpgrade::programDsp(const QString &address, const QString &path, int target)
{
    {
        dspProgMode pins;
        pins.setTiming(timing.pins);
        SendFirmware loader;
        loader.setTiming(timing.loader);
        connectStep(&pins);
        connectStep(&loader);
        stepError = false;

        log(tr("Set GPIO..."));
        pins.setState(target, address);
        if (stepError) {
            fail();
            return;
        }
        log(tr("Done!"));
        log(tr("Load Bootloader..."));
        pins.loadBootloader();
        if (stepError) {
            fail();
            return;
        }
        log(tr("Done!"));
        log(tr("Program..."));
        loader.programFirmware(path, address);
        if (stepError) {
            fail();
            return;
        }
        log(tr("Done!"));
    }
    emit signalProgressBarUpdate(Upgrade::finalProgrammingProgress);

    log(tr("Set Baudrate to 921600..."));
    if (!setBridgeBaudrate(address, XPort::normalBaudrate) || stepError) {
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
