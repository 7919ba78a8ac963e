#pragma once
// The logging category of the asynchrony helpers ("zt.async").

#include <QLoggingCategory>

namespace zt::async {

Q_DECLARE_LOGGING_CATEGORY(lcAsync)

}  // namespace zt::async
