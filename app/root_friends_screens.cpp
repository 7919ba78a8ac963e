/*
 * Gathers the registered services and a few callbacks into the shared PeopleServices instance,
 * then builds the Friends tab and the two-section chats tab from it. installPeopleServices has to
 * run before either builder, since both read PeopleServices::current() instead of taking the
 * services as arguments.
 */
#include "root_friends_screens.h"

#include <memory>

#include "core/cosmetics/appearance_service.h"
#include "core/cosmetics/cosmetics_catalog.h"
#include "core/notifications/notification_services.h"
#include "core/services/chat_mute_service.h"
#include "core/services/chat_places_service.h"
#include "core/services/moderation_service.h"
#include "core/services/websocket_service.h"
#include "features/auth/domain/current_user.h"
#include "features/auth/presentation/bloc/auth_bloc.h"
#include "features/character/data/services/character_repository.h"
#include "features/character/presentation/bloc/character_bloc.h"
#include "features/chat/presentation/direct/direct_messages_view.h"
#include "features/chat_list/presentation/chat_list_screen.h"
#include "features/chat_list/presentation/chat_sections.h"
#include "features/cosmetics/presentation/customize_screen.h"
#include "features/friends/friends_services.h"
#include "features/friends/presentation/friends_screen.h"
#include "features/friends/presentation/people_services.h"
#include "features/profile/data/profile_warmup.h"
#include "libs/async/detach.h"
#include "libs/locator/locator.h"
#include "libs/prefs/preferences.h"

namespace zt {

namespace {

// Gives null for an unregistered service, so whoever reads the result must allow for null. The
// pointer is borrowed from the registry and must not be deleted.
template <typename T>
T* maybe(locator::Locator& registry) {
    return registry.isRegistered<T>() ? &registry.get<T>() : nullptr;
}

}  // namespace

void installPeopleServices(locator::Locator& registry, AuthBloc& auth, CharacterBloc& characters) {
    // The closures below keep copies of these pointers after this function returns, so the
    // registry and both blocs must outlive every call to them.
    locator::Locator* r = &registry;
    AuthBloc* authPtr = &auth;
    CharacterBloc* charactersPtr = &characters;
    PeopleServices& s = PeopleServices::current();
    s.friends = maybe<FriendsService>(registry);
    s.direct = maybe<DirectMessagesService>(registry);
    s.family = maybe<FamilyLinksService>(registry);
    s.push = maybe<PushNotificationService>(registry);
    s.socket = maybe<WebSocketService>(registry);
    s.appearance = maybe<AppearanceService>(registry);
    s.catalog = maybe<CosmeticsCatalog>(registry);
    s.moderation = maybe<ModerationService>(registry);
    s.characters = maybe<CharacterRepository>(registry);
    s.preferences = maybe<prefs::Preferences>(registry);
    // Reads the signed-in user at each call, so a change of account needs no second install.
    // Preferences is fetched with get, not maybe, and so has to be registered by the time this is
    // called.
    s.userId = [r, authPtr] {
        return getCurrentUserIdOrEmpty(authPtr->state().user, r->get<prefs::Preferences>());
    };
    // Without a ProfileWarmup, warm and warmPeople keep whatever they held before; they are not
    // cleared.
    if (ProfileWarmup* warmup = maybe<ProfileWarmup>(registry)) {
        s.warm = [warmup](QString userId, double ratio, std::optional<QString> picture) {
            return warmup->warm(std::move(userId), ratio, std::move(picture));
        };
        // Unlike warm, which returns the result of its call, this detaches the work and leaves the
        // caller nothing to wait on.
        s.warmPeople = [warmup](const QStringList& ids, double ratio) {
            async::detach(warmup->warmPeople(ids, ratio), QStringLiteral("ProfileWarmup"));
        };
    }
    s.refreshCharacters = [charactersPtr] { charactersPtr->add(CharacterRefreshRequested{}); };
    s.customize = [](QWidget* context) { return openCustomizeScreen(context); };
}

// Returns null when no FriendsService was installed, so the caller must check before using the
// page.
QWidget* buildFriendsTab(int subTab) {
    if (!PeopleServices::current().friends) {
        return nullptr;
    }
    return new FriendsScreen(PeopleServices::current(), subTab);
}

// Looks up the mute and places services in the global locator, as no registry is passed in; either
// may be null.
QWidget* buildChatsSections(ChatsBloc& chats, QWidget* chatList) {
    locator::Locator& registry = locator::locator();
    PeopleServices& people = PeopleServices::current();
    auto* direct =
        new DirectMessagesView(people, maybe<ChatMuteService>(registry), maybe<ChatPlacesService>(registry));
    (void)chats;
    return new ChatSections(chatList, direct, people.direct);
}

}  // namespace zt
