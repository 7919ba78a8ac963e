#pragma once
// Whether a name typed for a custom emoji may be used, and the form in which it is stored. The
// create and edit screens check on upload or save and store `tidy` of the text.
//
//     if (const auto problem = EmojiNameRules::problemWith(field->text())) showProblem(*problem);
//     else upload(EmojiNameRules::tidy(field->text()));

#include <QString>
#include <optional>

namespace zt {

enum class EmojiNameProblem { empty, invalid };

class EmojiNameRules {
public:
    EmojiNameRules() = delete;

    static constexpr int kMaxGraphemes = 32;
    static constexpr int kCodePointFactor = 8;

    // White-space runs as one space, trimmed, then every space as "_" ("  my   cat " → "my_cat").
    static QString tidy(const QString& text);
    // On the tidy form, first match wins: empty; ":"; over 32 graphemes or 256 code points; a
    // refused (control, private-use, unassigned, invisible) character; nothing visible.
    static std::optional<EmojiNameProblem> problemWith(const QString& text);
};

}  // namespace zt
