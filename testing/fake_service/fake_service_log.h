#pragma once
// The stand-in's one logging category ("zt.fake_service"). Lines name methods, paths and client ids
// only: headers and queries carry tokens and are never logged.

#include <QLoggingCategory>

namespace zt::fake {
Q_DECLARE_LOGGING_CATEGORY(lcFakeService)
}
