#pragma once
// The host's logging category ("zt.host").

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcHost)
