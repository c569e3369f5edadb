#pragma once

#include <QByteArray>

// The scale lab: 250 instruments of every family and 50 bridge modules over two subnets, one
// compact entry per line so the committed file stays small and diffs stay readable.
QByteArray largeLabJson();
