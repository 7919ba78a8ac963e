#pragma once
// The rewards code rule: how an invitation code that a user typed, pasted or opened as a link reads.

#include <QString>
#include <optional>

namespace zt {

// The last "/"-separated part of the trimmed text, with white space and "-" removed and in upper case,
// when it then matches ^[2-9A-HJKMNP-Z]{6}$ (no 0, 1, I, L or O); otherwise none.
std::optional<QString> normalizeInviteCode(const QString& text);

}  // namespace zt
