#pragma once
// The logging category of the desktop window bridge and its service.

#include <QLoggingCategory>

namespace zt {
Q_DECLARE_LOGGING_CATEGORY(lcDesktop)
}
