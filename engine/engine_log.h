#pragma once
// The engine's logging category ("zt.engine").

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcEngine)
