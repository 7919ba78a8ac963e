/*
 * Judges typed names and picks the name to display. Typed text is tidied first and then checked in
 * a fixed order, the first failing check giving the answer. Both paths share the UUID test, so a
 * bare id is refused as input and replaced by the fallback on display.
 */
#include "core/utils/username_rules.h"

#include "core/utils/text_rules.h"

namespace zt {

namespace {

bool isHex(QChar c) {
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

}  // namespace

std::optional<UsernameProblem> UsernameRules::problemWith(const QString& text) {
    const QString name = TextRules::tidy(text);
    if (name.isEmpty()) {
        return UsernameProblem::empty;
    }
    if (TextRules::tooLong(name, kMaxGraphemes, kCodePointFactor)) {
        return UsernameProblem::tooLong;
    }
    if (name.contains(QLatin1Char('@')) || name.contains(QLatin1Char('"')) ||
        name.contains(QLatin1Char('\\'))) {
        return UsernameProblem::invalid;
    }
    if (TextRules::refused(name) || !TextRules::hasVisible(name) || looksLikeUuid(name)) {
        return UsernameProblem::invalid;
    }
    return std::nullopt;
}

bool looksLikeUuid(const QString& text) {
    const QString t = text.trimmed();
    if (t.size() != 36) {
        return false;
    }
    for (qsizetype i = 0; i < t.size(); ++i) {
        // Dashes close the groups of 8, 4, 4 and 4 digits, hence 8, 8+1+4=13, 18 and 23; the other
        // 32 places must be hexadecimal.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? t.at(i) != QLatin1Char('-') : !isHex(t.at(i))) {
            return false;
        }
    }
    return true;
}

QString sanitizeUsername(const std::optional<QString>& text, const QString& fallback) {
    if (!text) {
        return fallback;
    }
    const QString t = text->trimmed();
    if (t.isEmpty() || looksLikeUuid(t)) {
        return fallback;
    }
    return t;
}

}  // namespace zt
