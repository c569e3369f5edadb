#pragma once

#include "labrecords.h"

#include <QByteArray>

// A bridge module's answer to the discovery query: opcode, zeros, its MAC at bytes 24 to 29,
// cut or padded to the bridge's reply length.
QByteArray bridgeReply(const LabBridge &bridge);
