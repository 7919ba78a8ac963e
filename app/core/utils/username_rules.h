#pragma once
// The one rule set for usernames: what a typed name may be, and what to show when a name is missing or
// is only a raw user id.

#include <QString>
#include <optional>

namespace zt {

enum class UsernameProblem { empty, tooLong, invalid };

class UsernameRules {
public:
    UsernameRules() = delete;

    static constexpr int kMaxGraphemes = 50;
    static constexpr int kCodePointFactor = 3;

    // The problem of a typed name, judged after tidying its white space; none when it is acceptable.
    // At signs, double quotes and backslashes break lookups by name; invisible and unassigned code
    // points let one name pass for another.
    static std::optional<UsernameProblem> problemWith(const QString& text);
};

// True when the trimmed text is a UUID (8-4-4-4-12 hexadecimal digits, any case).
bool looksLikeUuid(const QString& text);

// The name to show: the trimmed text, or `fallback` when there is none, it is blank, or it is only a
// user id.
QString sanitizeUsername(const std::optional<QString>& text,
                         const QString& fallback = QStringLiteral("Unknown"));

}  // namespace zt
