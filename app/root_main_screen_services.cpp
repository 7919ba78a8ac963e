/*
 * Answers the main screen's questions from the auth state, the service registry and a few shared
 * request counters. Services are looked up at the moment of each call, and most steps check first
 * that theirs is registered, so a missing one ends the step quietly or yields null. A few methods
 * skip that check and depend on the matching has... method being asked first. buildTabBody picks
 * the real screen for a tab and falls back to the base class when its parts are missing. The
 * prompts shown in sequence are thin passages to free functions of the same name.
 */
#include "root_main_screen_services.h"

#include <QPointer>

#include "core/ai_consent/ai_features_service.h"
#include "core/ai_consent/ai_features_views.h"
#include "core/analytics/ad_measurement.h"
#include "core/analytics/install_funnel.h"
#include "core/content_filter/content_filter_views.h"
#include "core/notifications/notification_services.h"
#include "core/services/ad_reward_service.h"
#include "core/services/feature_discovery_service.h"
#include "features/auth/domain/current_user.h"
#include "features/auth/presentation/bloc/auth_bloc.h"
#include "features/character/presentation/list/characters_screen.h"
#include "features/chat/presentation/badges/unread_badges.h"
#include "features/chat_list/presentation/chat_list_screen.h"
#include "features/chat_list/presentation/chat_sections.h"
#include "features/home/main_navigation_screen.h"
#include "features/onboarding/data/tour_service.h"
#include "features/onboarding/presentation/first_run_tour.h"
#include "features/onboarding/presentation/username_step.h"
#include "features/onboarding/presentation/username_step_service.h"
#include "features/profile/data/profile_service.h"
#include "features/profile/data/terms_gate.h"
#include "features/profile/presentation/profile_screen.h"
#include "features/world/presentation/world_guidelines_dialog.h"
#include "features/world/presentation/world_screen.h"
#include "features/world/world_services.h"
#include "libs/async/detach.h"
#include "libs/locator/locator.h"
#include "libs/prefs/preferences.h"
#include "root_character_screens.h"
#include "root_friends_screens.h"

namespace zt {

// Both references are kept for the object's lifetime, so the registry and the auth bloc must
// outlive it.
RootMainScreenServices::RootMainScreenServices(locator::Locator& registry, AuthBloc& auth, QObject* parent)
    : MainScreenServices(parent), registry_(registry), auth_(auth) {
    // Connects signal to signal: a change in the shared unread sources is passed on as this
    // object's own. With this object as the receiver, Qt drops the connection when it is
    // destroyed.
    QObject::connect(&chatsTabCountListenable(), &UnreadSources::changed, this,
                     &MainScreenServices::chatsTabCountChanged);
}

// The user in the auth state wins as long as it has an id. Otherwise the id found through the
// preferences is used, and the result then has only its id filled in, so callers must cope with an
// empty name and picture.
std::optional<SignedInUser> RootMainScreenServices::currentUser() const {
    const AuthState& state = auth_.state();
    if (state.user && !state.user->id.isEmpty()) {
        return SignedInUser{state.user->id, state.user->name, state.user->username, state.user->picture};
    }
    const std::optional<QString> remembered =
        getCurrentUserId(state.user, registry_.get<prefs::Preferences>());
    if (!remembered) {
        return std::nullopt;
    }
    SignedInUser user;
    user.id = *remembered;
    return user;
}

bool RootMainScreenServices::hasTermsGate() const {
    return registry_.isRegistered<TermsGate>();
}

QCoro::Task<> RootMainScreenServices::checkTerms(QString userId) {
    // Without a gate the task finishes at once, so a caller that awaits the terms is not held up.
    if (registry_.isRegistered<TermsGate>()) {
        co_await registry_.get<TermsGate>().check(std::move(userId));
    }
}

QCoro::Task<> RootMainScreenServices::untilTermsSettled() {
    if (registry_.isRegistered<TermsGate>()) {
        co_await registry_.get<TermsGate>().untilSettled();
    }
}

void RootMainScreenServices::requestUserRefresh() {
    // Only hands an event to the bloc and gives no result back; currentUser() reads whatever user
    // the auth state holds when it is called.
    auth_.add(AuthUserRefreshRequested{});
}

prefs::Preferences* RootMainScreenServices::preferences() const {
    // Taken without a registration check and never null, so the preferences must be registered
    // before the main screen asks.
    return &registry_.get<prefs::Preferences>();
}

void RootMainScreenServices::reachSignedInStep() {
    InstallFunnel::reach(InstallStep::signedIn);
}

FeatureDiscoveryService* RootMainScreenServices::featureDiscovery() const {
    return registry_.isRegistered<FeatureDiscoveryService>() ? &registry_.get<FeatureDiscoveryService>()
                                                             : nullptr;
}

void RootMainScreenServices::showChatSection(int section) {
    ChatSections::show(section);
}

void RootMainScreenServices::requestNewChat() {
    // A counter instead of a flag: two requests in a row give two different values, so the second
    // is still a change.
    ChatListScreen::newChatRequests().increment();
}

void RootMainScreenServices::requestNewCharacter() {
    // The tour has switched to the characters tab: its list answers with the new-character flow.
    CharactersListScreen::newCharacterRequests().increment();
}

int RootMainScreenServices::chatsTabCount() const {
    // The zt:: prefix is needed. Without it the name would find this method itself, which would
    // call itself without end. The same holds for the other methods here that pass on to a free
    // function of their own name.
    return zt::chatsTabCount();
}

// Each tab is tried against what it needs, and a tab whose parts are missing drops through to the
// base class at the end. The chats tab, for example, needs setChatsTab to have been called before
// the body is built.
QWidget* RootMainScreenServices::buildTabBody(const TabBodyRequest& request) {
    if (request.tab == AppTab::chats && chatsTab_) {
        return chatsTab_();
    }
    if (request.tab == AppTab::world && registry_.isRegistered<WorldService>()) {
        // The request marks a missing user with an empty id, while the World screen takes an
        // optional, so the empty id is translated here.
        const std::optional<QString> user =
            request.userId.isEmpty() ? std::nullopt : std::optional<QString>(request.userId);
        return new WorldScreen(request.selected, user, WorldScreenServices::fromLocator());
    }
    if (request.tab == AppTab::characters && installedCharacterBloc()) {
        return new CharactersScreen(charactersListServicesFrom(registry_, auth_));
    }
    if (request.tab == AppTab::friends) {
        // A null result means the friends tab could not be built, and the base class's body is
        // used instead.
        if (QWidget* friends = buildFriendsTab(request.friendsSubTab)) {
            return friends;
        }
    }
    if (request.tab == AppTab::profile) {
        // The language holder is passed as it is now, so setLocale has to come before the profile
        // tab is built.
        return new ProfileScreen(ProfileScreenServices::fromLocator(auth_, locale_));
    }
    return MainScreenServices::buildTabBody(request);
}

QCoro::Task<> RootMainScreenServices::showWorldGuidelines(QWidget* context) {
    co_await WorldGuidelinesDialog::show(context, WorldGuidelinesVariant::browse);
}

bool RootMainScreenServices::hasNotificationPrompts() const {
    return registry_.isRegistered<NotificationPrompts>();
}

void RootMainScreenServices::setNotificationPromptsReady(bool ready) {
    // No registration check here: call it only after hasNotificationPrompts() has answered true.
    registry_.get<NotificationPrompts>().ready().setValue(ready);
}

QCoro::Task<> RootMainScreenServices::showNotificationsOffPromptIfDue(QWidget* context, QString userId) {
    return zt::showNotificationsOffPromptIfDue(context, std::move(userId));
}

bool RootMainScreenServices::hasUsernameStep() const {
    return registry_.isRegistered<UsernameStepService>();
}

void RootMainScreenServices::warmUpUsernameStep(const QString& userId) {
    // Like the prompts above, this relies on hasUsernameStep() having been asked first.
    registry_.get<UsernameStepService>().warmUp(userId);
}

QCoro::Task<std::optional<TourAction>> RootMainScreenServices::showFirstRunTourIfDue(QWidget* context,
                                                                                     BeforeTour beforeTour,
                                                                                     QString userId) {
    // A missing tour service is passed on as null, leaving the decision to the tour function.
    TourService* tours = registry_.isRegistered<TourService>() ? &registry_.get<TourService>() : nullptr;
    const bool withAi =
        registry_.isRegistered<AiFeaturesService>() && registry_.get<AiFeaturesService>().enabled();
    QCoro::Task<std::optional<TourAction>> shown =
        zt::showFirstRunTourIfDue(context, std::move(beforeTour), std::move(userId), tours, withAi);
    const std::optional<TourAction> action = co_await std::move(shown);
    co_return action;
}

QCoro::Task<> RootMainScreenServices::showUsernameStepIfDue(QWidget* context, QString suggestedName,
                                                            std::optional<QString> picture, QString userId,
                                                            std::function<void()> onSaved) {
    UsernameStepService* steps =
        registry_.isRegistered<UsernameStepService>() ? &registry_.get<UsernameStepService>() : nullptr;
    ProfileService* profile =
        registry_.isRegistered<ProfileService>() ? &registry_.get<ProfileService>() : nullptr;
    // The step needs one service to decide and another to save the name. If either is missing
    // nothing is shown, and onSaved is not called.
    if (!steps || !profile) {
        co_return;
    }
    // The step's own result is dropped; the caller learns of a saved name through onSaved. The
    // saving function holds a plain pointer, so the profile service must stay alive while the step
    // is open.
    QCoro::Task<std::optional<UsernameStepResult>> shown = zt::showUsernameStepIfDue(
        context, steps, std::move(suggestedName), std::move(onSaved), std::move(picture), std::move(userId),
        [profile](QString name) { return profile->updateUsername(std::move(name)); });
    co_await std::move(shown);
}

QCoro::Task<> RootMainScreenServices::askAiFeaturesChoiceIfNeeded(QWidget* context) {
    return zt::askAiFeaturesChoiceIfNeeded(context);
}

QCoro::Task<> RootMainScreenServices::askContentFilterChoiceIfNeeded(QWidget* context) {
    return zt::askContentFilterChoiceIfNeeded(context);
}

void releasePromptsWhenFirstFrameEnds(MainNavigationScreen& screen, MainScreenServices& services) {
    MainScreenServices* target = &services;
    // Naming the services as the context object ties the connection to both lifetimes: it goes
    // when either the screen or the services are destroyed, so the captured pointer is valid
    // whenever the function runs.
    QObject::connect(&screen, &MainNavigationScreen::firstFrameEnded, &services, [target] {
        // setNotificationPromptsReady looks its service up unchecked, so the question has to be
        // asked first.
        if (target->hasNotificationPrompts()) {
            target->setNotificationPromptsReady(true);
        }
    });
}

// Both answer at once on the desktop: the ad service is disabled and the measurement never started.
bool RootMainScreenServices::hasTrackingConsent() const {
    // Tells whether the service that asks for consent is registered, not whether the user has
    // given it.
    return registry_.isRegistered<AdRewardService>();
}

QCoro::Task<> RootMainScreenServices::askTrackingAfterSignIn() {
    if (registry_.isRegistered<AdRewardService>()) {
        co_await registry_.get<AdRewardService>().askTrackingAfterSignIn();
    }
}

bool RootMainScreenServices::hasAdMeasurement() const {
    // Answers for the presence of the service alone. refreshAdMeasurement checks again by itself,
    // so it can be called without asking here.
    return registry_.isRegistered<AdMeasurement>();
}

QCoro::Task<> RootMainScreenServices::refreshAdMeasurement() {
    if (registry_.isRegistered<AdMeasurement>()) {
        co_await registry_.get<AdMeasurement>().refresh();
    }
}

}  // namespace zt
