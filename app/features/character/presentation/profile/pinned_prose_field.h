#pragma once
// One prose block (personality or background) that the character form hands to the profile sections
// editor, to show as a pinned card among the sections. The form owns the text field; the editor only
// lays it out.

#include <QPointer>
#include <QString>
#include <functional>

#include "core/widgets/glyphs.h"
#include "features/character/domain/character.h"

class QPlainTextEdit;
class QWidget;

namespace zt {

class AppLocalizations;

struct PinnedProseField {
    QString label;
    Glyph icon = Glyph::description;
    QPointer<QPlainTextEdit> controller;
    int maxLength = 1000;
    // The AI suggestion button shown at the end of the card's header line; none while drafts are off.
    QPointer<QWidget> suggestButton;
    ProseField field = ProseField::personality;
    // Where `label` comes from: the card's title reads it again after a language switch.
    std::function<QString(const AppLocalizations&)> text;
};

}  // namespace zt
