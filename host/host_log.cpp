/*
 * Defines the host's log category, with debug messages off by default.
 */
#include "host/host_log.h"

Q_LOGGING_CATEGORY(lcHost, "zt.host", QtInfoMsg)
