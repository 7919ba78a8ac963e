/*
 * Turns the registered services into the structs of pointers and callbacks that the character
 * screens work with. Most services are looked up while a struct is built and are null when not
 * registered; the user id, the AI switch and the picture picker are read at each call, so changes
 * reach screens already open. The holder of the user's characters comes from
 * installCharacterScreens, which must run before the builders or they hand out null. Callbacks
 * keep the addresses of the registry and the AuthBloc, so both must outlive the structs.
 */
#include "root_character_screens.h"

#include <QPointer>

#include "core/ai_consent/ai_features_service.h"
#include "core/ai_draft/draft_runner.h"
#include "core/cosmetics/cosmetics_catalog.h"
#include "core/purchases/slot_gate.h"
#include "core/services/media_service.h"
#include "core/services/moderation_service.h"
#include "features/auth/domain/current_user.h"
#include "features/auth/presentation/bloc/auth_bloc.h"
#include "features/character/data/services/character_repository.h"
#include "features/character/data/services/character_services.h"
#include "features/character/presentation/bloc/character_bloc.h"
#include "features/character/presentation/widgets/character_profile_dialog.h"
#include "features/character/presentation/widgets/local_picture.h"
#include "features/cosmetics/presentation/customize_screen.h"
#include "features/friends/data/family_links.h"
#include "features/friends/data/friends_service.h"
#include "features/friends/presentation/user_profile_modal.h"
#include "features/shop/presentation/insufficient_credits_dialog.h"
#include "libs/async/detach.h"
#include "libs/locator/locator.h"
#include "libs/prefs/preferences.h"

namespace zt {

namespace {

// Asks before getting, so a service that is not registered becomes a null field.
template <typename T>
T* maybe(locator::Locator& registry) {
    return registry.isRegistered<T>() ? &registry.get<T>() : nullptr;
}

// A QPointer, so the holder reads as null once the bloc is destroyed, even if nobody cleared it.
QPointer<CharacterBloc>& installed() {
    static QPointer<CharacterBloc> bloc;
    return bloc;
}

}  // namespace

void installCharacterScreens(CharacterBloc* characters) {
    installed() = characters;
}

CharacterBloc* installedCharacterBloc() {
    return installed().data();
}

// Answers a reference to the one shared picker: assigning through it replaces the picker for later
// picks.
CharacterPicturePicker& characterPicturePicker() {
    static CharacterPicturePicker picker;
    return picker;
}

CharacterFormSources characterFormSourcesFrom(locator::Locator& registry, AuthBloc& auth) {
    locator::Locator* r = &registry;
    AuthBloc* authPtr = &auth;
    CharacterFormSources sources;
    sources.characters = installedCharacterBloc();
    sources.repository = maybe<CharacterRepository>(registry);
    sources.media = maybe<MediaService>(registry);
    // Read at each call, so signing in or out after the form opened counts. The preferences are
    // fetched with get and not maybe: they must be registered by then.
    sources.userId = [r, authPtr] {
        return getCurrentUserIdOrEmpty(authPtr->state().user, r->get<prefs::Preferences>());
    };
    // A missing service counts as on; the features are off just when a registered service says so.
    sources.aiFeaturesOn = [r] {
        AiFeaturesService* ai = maybe<AiFeaturesService>(*r);
        return !ai || ai->enabled();
    };
    sources.drafts = aiDraftServiceOrNull();
    if (FamilyLinksService* family = maybe<FamilyLinksService>(registry)) {
        // Without the family service both callbacks stay empty. With it they hold a QPointer, in
        // case the form outlives the service; a call after that throws into the awaiting caller.
        // The captures are read before the first co_await, because they live in the lambda object
        // and not in the coroutine's frame.
        const QPointer<FamilyLinksService> links(family);
        sources.loadRosters = [links]() -> QCoro::Task<QList<FriendRoster>> {
            if (!links) {
                throw std::runtime_error("The friends service went away");
            }
            QCoro::Task<QList<FriendRoster>> loading = links->loadRosters();
            co_return co_await std::move(loading);
        };
        sources.askToAdd = [links](FriendCharacter friendCharacter,
                                   QString myCharacterId) -> QCoro::Task<void> {
            if (!links) {
                throw std::runtime_error("The friends service went away");
            }
            QCoro::Task<void> asking = links->askToAdd(std::move(friendCharacter), std::move(myCharacterId));
            co_await std::move(asking);
        };
    }
    sources.catalog = maybe<CosmeticsCatalog>(registry);
    // Read when a picture is picked, so a replacement reaches screens opened before it.
    sources.pickImage = [](QWidget* context) -> QCoro::Task<std::optional<PickedFile>> {
        // The picker is copied before use, so replacing it during a pick does not destroy the one
        // that is running.
        if (const CharacterPicturePicker picker = characterPicturePicker()) {
            QCoro::Task<std::optional<PickedFile>> picking = picker(context);
            co_return co_await std::move(picking);
        }
        QCoro::Task<std::optional<PickedFile>> picking = pickPictureInsideLockPause(context);
        co_return co_await std::move(picking);
    };
    sources.customize = [](QWidget* context, Character character) -> QCoro::Task<void> {
        QCoro::Task<void> opened = openCustomizeScreen(context, std::move(character));
        co_await std::move(opened);
    };
    sources.animatedPictureCredits = [r](QWidget* context) -> QCoro::Task<void> {
        CosmeticsCatalog* catalog = maybe<CosmeticsCatalog>(*r);
        const qint64 price =
            catalog ? catalog->animatedPictureCredits() : CosmeticsCatalog::kDefaultAnimatedPictureCredits;
        // The dialog's answer is dropped: the caller learns when it closed, not what was chosen.
        QCoro::Task<bool> asking = showInsufficientCreditsDialog(context, price);
        co_await std::move(asking);
    };
    return sources;
}

void installCharacterProfileServices(locator::Locator& registry, AuthBloc& auth) {
    locator::Locator* r = &registry;
    AuthBloc* authPtr = &auth;
    // Changes the shared defaults in place, so a later call overwrites them. The services must be
    // registered first: a pointer found null here stays null until the next call.
    CharacterProfileServices& services = CharacterProfileDialog::defaults();
    services.repository = maybe<CharacterRepository>(registry);
    services.media = maybe<MediaService>(registry);
    services.catalog = maybe<CosmeticsCatalog>(registry);
    services.family = maybe<FamilyLinksService>(registry);
    services.friends = maybe<FriendsService>(registry);
    services.moderation = maybe<ModerationService>(registry);
    services.currentUserId = [r, authPtr]() -> std::optional<QString> {
        const QString id = getCurrentUserIdOrEmpty(authPtr->state().user, r->get<prefs::Preferences>());
        return id.isEmpty() ? std::nullopt : std::optional<QString>(id);
    };
    services.aiFeaturesOn = [r] {
        AiFeaturesService* ai = maybe<AiFeaturesService>(*r);
        return !ai || ai->enabled();
    };
    services.edit = [r, authPtr](QWidget* context, Character character) -> QCoro::Task<void> {
        // The form's sources are built anew on each edit, so they take the holder installed by
        // then. The id the form answers with is not passed on.
        QCoro::Task<std::optional<QString>> opened =
            openCharacterForm(context, characterFormSourcesFrom(*r, *authPtr), std::move(character));
        co_await std::move(opened);
    };
    services.style = [](QWidget* context, Character character) -> QCoro::Task<void> {
        QCoro::Task<void> opened = openCustomizeScreen(context, std::move(character));
        co_await std::move(opened);
    };
    services.showUserProfile = [](QWidget* context, QString name, std::optional<QString> picture,
                                  QString userId) {
        async::detach(showUserProfile(context, std::move(name), std::move(picture), std::move(userId)),
                      QStringLiteral("UserProfile"));
    };
}

CharactersListServices charactersListServicesFrom(locator::Locator& registry, AuthBloc& auth) {
    CharactersListServices services;
    services.characters = installedCharacterBloc();
    services.folders = maybe<CharacterFoldersService>(registry);
    services.media = maybe<MediaService>(registry);
    services.form = characterFormSourcesFrom(registry, auth);
    // With no repository there is nothing to ask about slots, and slotGate stays empty.
    if (CharacterRepository* repository = services.form.repository) {
        // The repository is registered for the app's life.
        services.slotGate = [repository](QWidget* context) -> QCoro::Task<bool> {
            CharacterRepository* r = repository;
            SlotQuery query = [r] { return r->getCharacterSlots(); };
            SlotPurchase purchase = [r](int cost, int packs) {
                return r->purchaseCharacterSlots(cost, packs);
            };
            QCoro::Task<bool> gate = ensureFreeSlot(context, characterSlotCopy(), query, purchase);
            co_return co_await std::move(gate);
        };
    }
    return services;
}

QCoro::Task<std::optional<QString>> openNewCharacterForm(QWidget* context, locator::Locator& registry,
                                                         AuthBloc& auth, std::optional<CharacterSeed> seed) {
    // The slot gate comes first, then the form. The widget can be destroyed while the gate is
    // awaited, so it is watched from here and checked afterwards; registry and auth are used
    // before the first co_await. Without a repository the gate is skipped and the form opens at
    // once.
    const QPointer<QWidget> guard(context);
    CharacterFormSources sources = characterFormSourcesFrom(registry, auth);
    if (CharacterRepository* repository = sources.repository) {
        SlotQuery query = [repository] { return repository->getCharacterSlots(); };
        SlotPurchase purchase = [repository](int cost, int packs) {
            return repository->purchaseCharacterSlots(cost, packs);
        };
        QCoro::Task<bool> gate = ensureFreeSlot(context, characterSlotCopy(), query, purchase);
        const bool go = co_await std::move(gate);
        if (!go || !guard) {
            co_return std::nullopt;
        }
    }
    // The nullopt stands for the character to edit: there is none, so the form starts empty or
    // from the seed.
    QCoro::Task<std::optional<QString>> opened =
        openCharacterForm(guard, std::move(sources), std::nullopt, std::move(seed));
    co_return co_await std::move(opened);
}

}  // namespace zt
