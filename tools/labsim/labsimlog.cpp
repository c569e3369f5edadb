/*
 * Defines the category so that qCDebug lines are dropped by default.
 */
#include "labsimlog.h"

Q_LOGGING_CATEGORY(lcLab, "lumetra.labsim", QtWarningMsg)
