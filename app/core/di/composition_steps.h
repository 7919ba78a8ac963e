#pragma once
// The phases of the composition root, in the order setupServiceLocator runs them. Private to
// core/di: everything else looks services up in the locator.

#include <qcoro/qcorotask.h>

#include <memory>

#include "core/di/service_locator.h"

namespace zt::locator {
class Locator;
}
namespace zt::prefs {
class Preferences;
}
namespace zt::async {
class Clock;
}

namespace zt {

struct CompositionContext {
    locator::Locator& registry;
    prefs::Preferences& preferences;
    async::Clock& clock;
    PlatformServices& platform;
};

// Network services, first group (the HTTP client, chats, characters, dice, World, media, the
// profile, friends, moderation and bug reports).
void registerNetworkServices(CompositionContext& context);
// The content filter (its start awaited) and the age signals.
QCoro::Task<void> registerContentFilter(CompositionContext& context);
// Credits, rewards, AI, shops and appearances.
void registerCreditsAndCosmetics(CompositionContext& context);
// The profile-side services and the wiring of direct messages to mutes and places.
void registerProfileServices(CompositionContext& context);
// Realtime, media and the remaining services, the repositories and the warm start.
QCoro::Task<void> registerRealtimeAndRest(CompositionContext& context);

}  // namespace zt
