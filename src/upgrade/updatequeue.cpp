/*
 * Decides from device codes and plain values what the update page may tick, offer and show. The
 * functions keep no state, so each answer depends on the arguments and the device predicates
 * alone.
 */
#include "updatequeue.h"

#include "discovery/device.h"

#include <QCoreApplication>

namespace {

constexpr int progressModulo = 101;
constexpr int absoluteProgressValues[] = {0, 50, 70, 80, 95, 100};

const char placeholderPath[] = "/...";

} // namespace

namespace UpdateQueue {

bool compatible(const QString &reference, const QString &code, bool isReferenceRow)
{
    // isReferenceRow tells the first ticked driver from another driver, which a comparison of
    // codes could not do for equal codes.
    if (isVarnoxDevice(reference))
        return isReferenceRow;
    return code == reference;
}

bool selectable(const QString &code)
{
    return !isCurrentTransducer(code);
}

bool hasQueued(const QList<bool> &flags, int count)
{
    // A count beyond the list's size is cut to that size; zero or a negative count gives false.
    for (int i = 0; i < count && i < flags.size(); ++i) {
        if (flags.at(i))
            return true;
    }
    return false;
}

QString firmwareFileFilter(const QString &code)
{
    if (isVarnoxDevice(code))
        return QCoreApplication::translate("UpdateQueue",
                                           "Firmware files (*.hex);;All files (*.*)");
    // Stands before the plain power supply case, which would otherwise take this code and offer
    // *.updt files.
    if (isPowerSupply(code) && isQuenchDetector(code))
        return QCoreApplication::translate("UpdateQueue",
                                           "Firmware files (*.flash);;All files (*.*)");
    if (isPowerSupply(code))
        return defaultFirmwareFileFilter();
    if (isBeamline(code))
        return QCoreApplication::translate("UpdateQueue",
                                           "Firmware files (*.flash);;All files (*.*)");
    return QCoreApplication::translate("UpdateQueue", "All files (*.*)");
}

QString defaultFirmwareFileFilter()
{
    return QCoreApplication::translate("UpdateQueue", "Firmware files (*.updt);;All files (*.*)");
}

int progressValue(int value, int current)
{
    for (int absolute : absoluteProgressValues) {
        if (value == absolute)
            return value;
    }
    // Current 60 and value 45 make 105, which wraps to 4; a sum of -3 keeps its sign under % and
    // is lifted to 98.
    const int sum = (value + current) % progressModulo;
    return sum < 0 ? sum + progressModulo : sum;
}

QString logFileName(const QDateTime &time)
{
    return QStringLiteral("update_log_%1.txt")
            .arg(time.toString(QStringLiteral("yyyy_MM_dd_HH_mm")));
}

bool isFirmwarePath(const QString &path)
{
    return !path.isEmpty() && path != QLatin1String(placeholderPath);
}

} // namespace UpdateQueue
