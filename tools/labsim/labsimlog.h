#pragma once

#include <QLoggingCategory>

// The simulator's one log category; --verbose turns its debug output on, to stderr.
Q_DECLARE_LOGGING_CATEGORY(lcLab)
