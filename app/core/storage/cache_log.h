#pragma once
// The logging category of the local cache ("zt.cache"): the database stores, the per-chat cleanup, the
// folder sweep and the character cache. Debug lines name operations and ids, never message texts,
// tokens or other contents.

#include <QLoggingCategory>

namespace zt {
Q_DECLARE_LOGGING_CATEGORY(lcCache)
}
