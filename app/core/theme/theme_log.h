#pragma once
// The logging category of themes, tokens and snackbars.

#include <QLoggingCategory>

namespace zt {
Q_DECLARE_LOGGING_CATEGORY(lcTheme)
}
