/*
 * Turns typed text into the form in which a name is stored and judges that same form, so "my cat"
 * is checked as "my_cat" and blank text is found empty before the other rules run.
 */
#include "features/emojis/domain/emoji_name_rules.h"

#include "core/utils/text_rules.h"

namespace zt {

QString EmojiNameRules::tidy(const QString& text) {
    QString tidied = TextRules::tidy(text);
    tidied.replace(u' ', u'_');
    return tidied;
}

std::optional<EmojiNameProblem> EmojiNameRules::problemWith(const QString& text) {
    const QString name = tidy(text);
    if (name.isEmpty())
        return EmojiNameProblem::empty;
    if (name.contains(u':') || TextRules::tooLong(name, kMaxGraphemes, kCodePointFactor) ||
        TextRules::refused(name) || !TextRules::hasVisible(name))
        return EmojiNameProblem::invalid;
    return std::nullopt;
}

}  // namespace zt
