#pragma once
// One entry of a hold menu (the lifted-row menu of chat rows and message rows), and the entries a
// list adds to every chat row it builds. Plain values: the menu runs `onSelected` after it has
// closed on the entry.

#include <QColor>
#include <QString>
#include <functional>
#include <optional>

#include "core/widgets/glyphs.h"

namespace zt {

class AppLocalizations;

struct HoldMenuAction {
    Glyph icon = Glyph::moreVert;
    QString label;
    std::function<void()> onSelected;
    // Icon and text colour; set for destructive entries only.
    std::optional<QColor> color;
    // The test key ("chat-hold-mute"); the entry's widget carries it as its object name.
    QString key;
    // Where `label` comes from when it is a catalogue text: the open menu reads it again after a
    // language switch. Empty for a label of the user's own (a folder's name).
    std::function<QString(const AppLocalizations&)> text;
};

// An entry a list adds to each of its chat rows; the row turns it into a HoldMenuAction keyed
// "chat-hold-" + id, whose selection reports the id before running `onSelected`.
struct ChatRowAction {
    Glyph icon = Glyph::moreVert;
    QString label;
    std::function<void()> onSelected;
    QString id;
    // As HoldMenuAction::text.
    std::function<QString(const AppLocalizations&)> text;
};

}  // namespace zt
