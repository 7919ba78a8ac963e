/*
 * Keeps one process-wide sound owner and one flag for the audio context, both in function-local
 * statics. claim() swaps the owner first and stops the old one afterwards; release() clears it
 * only for the current holder. forSounds() sets the flag, and forVoice() acts only while it is
 * set.
 */
#include "features/chat/voice/chat_sound_owner.h"

#include <QDebug>
#include <utility>

namespace zt {

namespace {

struct Owner {
    const void* holder = nullptr;
    std::function<void()> stop;
};

Owner& owner() {
    static Owner o;
    return o;
}

bool& applied() {
    static bool a = false;
    return a;
}

}  // namespace

void ChatSoundOwner::claim(const void* holder, std::function<void()> stop) {
    Owner& o = owner();
    if (o.holder == holder) {
        o.stop = std::move(stop);
        return;
    }
    // The new owner is in place before the old stop runs: if A's stop calls release(A) after B's
    // claim, the holder is already B and nothing is cleared.
    std::function<void()> previous = std::exchange(o.stop, std::move(stop));
    o.holder = holder;
    if (previous)
        previous();
}

void ChatSoundOwner::release(const void* holder) {
    if (owner().holder == holder) {
        owner().holder = nullptr;
        owner().stop = {};
    }
}

const void* ChatSoundOwner::holder() {
    return owner().holder;
}

std::function<bool()>& ChatAudioSession::isIOS() {
    static std::function<bool()> f = [] { return false; };
    return f;
}

std::function<void(const AudioContext&)>& ChatAudioSession::apply() {
    static std::function<void(const AudioContext&)> f = [](const AudioContext&) {};
    return f;
}

bool ChatAudioSession::soundsApplied() {
    return applied();
}

void ChatAudioSession::forSounds(const AudioContext& context) {
    if (!isIOS() || !isIOS()())
        return;
    applied() = true;
    apply()(context);
}

void ChatAudioSession::forVoice(const AudioContext& context) {
    if (!isIOS() || !isIOS()() || !applied())
        return;
    applied() = false;
    try {
        apply()(context);
    } catch (const std::exception& e) {
        // The sounds context still counts as applied, so the next forVoice() tries again.
        applied() = true;
        qWarning().noquote() << QStringLiteral("⚠️ Putting back the voice audio context: ") +
                                    QString::fromUtf8(e.what());
    }
}

}  // namespace zt
