#pragma once
// The logging category of routes, navigation frames and the shared controls around them.

#include <QLoggingCategory>

namespace zt {
Q_DECLARE_LOGGING_CATEGORY(lcNavigation)
}
