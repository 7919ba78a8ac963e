/*
 * Defines the lcEngine category, whose debug messages are off by default.
 */
#include "engine/engine_log.h"

Q_LOGGING_CATEGORY(lcEngine, "zt.engine", QtInfoMsg)
