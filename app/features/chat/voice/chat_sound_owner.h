#pragma once
// One sound at a time: voice clips and chat videos each have their own player, yet only one is
// heard. Whoever starts to play claims the output, and the previous holder is told to stop at once.
//
//     ChatSoundOwner::claim(this, [this] { stopForOther(); });   // before every start and resume
//
// `ChatAudioSession` switches the process's audio context between the short chat sounds and voice
// or video playback on the one platform that needs it; on the desktop both calls do nothing.
// UI thread only.

#include <QString>
#include <functional>

namespace zt {

class ChatSoundOwner {
public:
    ChatSoundOwner() = delete;

    // Makes `holder` (with its stop function) the owner; a different previous holder's stop runs
    // before this returns. Claiming again as the same holder stops nothing.
    static void claim(const void* holder, std::function<void()> stop);
    // Forgets `holder` when it owns the output (it went away).
    static void release(const void* holder);
    static const void* holder();
};

// The platform's audio context settings (meaningful only where the context is switched).
struct AudioContext {
    QString name;  // "sounds" or "voice"
};

class ChatAudioSession {
public:
    ChatAudioSession() = delete;

    // Whether the process's audio context is switched at all (false on the desktop).
    static std::function<bool()>& isIOS();
    static std::function<void(const AudioContext&)>& apply();
    static bool soundsApplied();

    static void forSounds(const AudioContext& context);
    static void forVoice(const AudioContext& context);
};

}  // namespace zt
