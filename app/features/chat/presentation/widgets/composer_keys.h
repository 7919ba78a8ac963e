#pragma once
// What an Enter key does in the composer: send, a line break (passed on to the field) or nothing.
//
//     switch (composerEnter(ComposerKey::of(*event), controller.value(), shiftHeld)) {
//         case ComposerEnter::send:    send(); return true;
//         case ComposerEnter::swallow: return true;
//         case ComposerEnter::pass:    return false;   // the field takes it
//     }
//
// Shift+Enter, releases and an input method's uncommitted composition pass; a held Enter sends once
// and swallows its repeats. Pure.

#include <Qt>

class QKeyEvent;

namespace zt {

struct TextEditingValue;

enum class KeyPhase { down, repeat, up };

// A key event as the composer's rules read it.
struct ComposerKey {
    int key = 0;  // Qt::Key
    KeyPhase phase = KeyPhase::down;

    static ComposerKey of(const QKeyEvent& event);
    // Enter of the main block (Return) or of the numeric pad (Enter).
    bool isEnter() const { return key == Qt::Key_Return || key == Qt::Key_Enter; }
    bool operator==(const ComposerKey&) const = default;
};

enum class ComposerEnter { send, pass, swallow };

ComposerEnter composerEnter(const ComposerKey& event, const TextEditingValue& value, bool shiftPressed);

}  // namespace zt
