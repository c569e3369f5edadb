#pragma once

#include "labrecords.h"

#include <QByteArray>

// The "Quorvix MS2:" reply: the marker and the instrument's JSON object, or its verbatim text.
QByteArray ms2Reply(const LabInstrument &instrument);
