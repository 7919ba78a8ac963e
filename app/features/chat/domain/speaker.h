#pragma once
// Whom the user writes as in a chat: themself (out of character), the narrator, or one of their
// characters. Decides the message type of a sent line; remembered per chat in its stored text form.

#include <QString>
#include <optional>

namespace zt {

struct Speaker {
    std::optional<QString> characterId;
    bool narrator = false;

    static Speaker yourself() { return {}; }
    static Speaker narratorSpeaker() { return {std::nullopt, true}; }
    static Speaker character(const QString& id) { return {id, false}; }

    bool isYourself() const { return !narrator && !characterId; }

    // "narrator", "character:" + id; anything else (none included) is the user themself.
    static Speaker decode(const std::optional<QString>& stored);
    // None for the user themself, so storing it removes the remembered choice.
    std::optional<QString> encode() const;

    // The message type name a line written as this speaker is sent with: "narrator", "ooc" or "ic".
    QString wireType() const;

    // "Speaker.narrator", "Speaker.yourself" or "Speaker.character(<id>)", for logs.
    QString toString() const;

    bool operator==(const Speaker&) const = default;
};

}  // namespace zt
