#pragma once
// Safe composition of preference keys from a fixed prefix and an id that comes from outside (a user id
// from the service, a chat id, a character id).
//
// Plain concatenation lets an id reach into other keys: with the prefix "app_locale." the id "x.synced"
// would write "app_locale.x.synced", and an id like "../x" means something else where keys end up in paths.
// `key()` percent-encodes every character of the id except ASCII letters, digits and `-` (UTF-8, upper-case
// hex), so the id part never contains `.`, `_`, `/`, `\`, `%`, blanks or control characters, two different
// ids always give two different keys, and an id such as a UUID is kept as it is.

#include <QString>
#include <QStringView>
#include <optional>

namespace zt::prefs {

// `prefix` is trusted (a constant of the code); `id` is not. key("message_outbox.v1.", "u1") gives
// "message_outbox.v1.u1"; key("outbox_", "a.b/c") gives "outbox_a%2Eb%2Fc".
QString key(QStringView prefix, const QString& id);

// The id back from a key made by `key(prefix, …)`; nothing when `key` does not start with `prefix` or its
// rest is not an encoding `key()` would have produced.
std::optional<QString> idFromKey(QStringView prefix, const QString& key);

}  // namespace zt::prefs
