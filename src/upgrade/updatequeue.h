#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// The rules of the update page that need no widget: which devices may be queued together, the
// file filter for a device, the progress bar's arithmetic and the log's proposed file name.
namespace UpdateQueue {

// Whether a device may be queued while the device with code reference is the first ticked
// one: a driver is always upgraded alone, any other device only with devices of its own code.
bool compatible(const QString &reference, const QString &code, bool isReferenceRow);

// Whether a device can be ticked while nothing is queued (current transducers cannot be
// upgraded).
bool selectable(const QString &code);

// Whether any of the first count flags is still set.
bool hasQueued(const QList<bool> &flags, int count);

// The firmware file dialog's filter for a device's code.
QString firmwareFileFilter(const QString &code);
// The filter before any device was chosen.
QString defaultFirmwareFileFilter();

// The bar's new value for a value from the worker: absolute for 0, 50, 70, 80, 95 and 100,
// otherwise added to the current value, modulo 101.
int progressValue(int value, int current);

// "update_log_yyyy_MM_dd_HH_mm.txt" for the given local time.
QString logFileName(const QDateTime &time);

// Whether a firmware path names a file at all (the empty text and the placeholder "/..." do
// not).
bool isFirmwarePath(const QString &path);

} // namespace UpdateQueue
