#pragma once
// The installation's stable random identifier, and its form on the realtime socket address.

#include <qcoro/qcorotask.h>

#include <QString>
#include <optional>

namespace zt::prefs {
class Preferences;
}

namespace zt {

inline constexpr char kInstallIdKey[] = "push_install_id";

// The stored id; a missing or empty one is replaced by a new random version-4 UUID, stored and
// written to disk before it is answered. Fails only when the store cannot write it.
QCoro::Task<QString> installId(prefs::Preferences& preferences);

// "&i=" and the id encoded as a query component; "" for a missing or empty id.
QString socketInstallQuery(const std::optional<QString>& id);

}  // namespace zt
