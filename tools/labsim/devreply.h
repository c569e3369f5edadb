#pragma once

#include "labrecords.h"

#include <QByteArray>

// The binary "Quorvix Dev:" record an instrument sends for a discovery query, at its natural
// length; lengths and raw replies set in the lab file are applied by the responder.
QByteArray devReply(const LabInstrument &instrument);
