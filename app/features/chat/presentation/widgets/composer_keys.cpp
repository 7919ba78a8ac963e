/*
 * Reduces a Qt key event to key and phase, then picks the composer's reaction from that, the
 * editing value and the Shift state.
 */
#include "features/chat/presentation/widgets/composer_keys.h"

#include <QKeyEvent>

#include "features/chat/presentation/mentions/mention_text_controller.h"

namespace zt {

ComposerKey ComposerKey::of(const QKeyEvent& event) {
    KeyPhase phase = KeyPhase::down;
    // Release goes first because Qt also flags the releases of a held key as auto-repeat; those
    // must count as up.
    if (event.type() == QEvent::KeyRelease) {
        phase = KeyPhase::up;
    } else if (event.isAutoRepeat()) {
        phase = KeyPhase::repeat;
    }
    return {event.key(), phase};
}

ComposerEnter composerEnter(const ComposerKey& event, const TextEditingValue& value, bool shiftPressed) {
    if (!event.isEnter() || shiftPressed || event.phase == KeyPhase::up) {
        return ComposerEnter::pass;
    }
    // The Enter belongs to the input method while it still composes.
    if (value.isComposing()) {
        return ComposerEnter::pass;
    }
    // Tested after composition, so repeats during composing still reach the field.
    if (event.phase == KeyPhase::repeat) {
        return ComposerEnter::swallow;
    }
    return ComposerEnter::send;
}

}  // namespace zt
