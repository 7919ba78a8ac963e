/*
 * Runs the signed-in home: a stack holds one body per tab, and a frame around it supplies the tab
 * buttons. Construction fills the stack with placeholders; the first show builds the selected
 * body, then the rest, and starts the start-up conversation as a detached coroutine. Taps and
 * calls from code meet in one selection routine, which updates the index before it builds, shows
 * and announces a tab. Button data is a snapshot, so a new count, feature state, language or
 * palette means making it again. The live-screen pointer and the current-tab notifier are shared
 * by the whole process.
 */
#include "features/home/main_navigation_screen.h"

#include <QEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "core/layout/adaptive_navigation.h"
#include "core/services/feature_discovery_service.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/new_feature_mark.h"
#include "core/widgets/notice_badge.h"
#include "features/home/main_screen_services.h"
#include "features/home/tab_empty_state.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/async/timeout.h"
#include "libs/prefs/preferences.h"

namespace zt {

namespace {

// Constructing a screen overwrites this pointer, so the newest one is the live one. As a QPointer
// it turns null by itself when that screen is destroyed, and so callers of globalKey() must be
// ready for null.
QPointer<MainNavigationScreen>& liveScreen() {
    static QPointer<MainNavigationScreen> screen;
    return screen;
}

struct TabLook {
    Glyph icon;
    Glyph selectedIcon;
};

// Gives the outline glyph for an unselected tab and the filled one for the selected tab. Profile
// leaves the switch and takes the final return, so the function returns a value on whichever path
// it takes.
TabLook lookOf(AppTab tab) {
    switch (tab) {
        case AppTab::chats:
            return {Glyph::chatBubbleOutline, Glyph::chatBubble};
        case AppTab::world:
            return {Glyph::publicOutline, Glyph::publicFilled};
        case AppTab::friends:
            return {Glyph::groupOutline, Glyph::group};
        case AppTab::characters:
            return {Glyph::peopleOutline, Glyph::people};
        case AppTab::profile:
            break;
    }
    return {Glyph::personOutline, Glyph::person};
}

QString labelOf(AppTab tab, const AppLocalizations& l10n) {
    switch (tab) {
        case AppTab::chats:
            return l10n.chats();
        case AppTab::world:
            return l10n.world();
        case AppTab::friends:
            return l10n.friendsTab();
        case AppTab::characters:
            return l10n.characters();
        case AppTab::profile:
            break;
    }
    return l10n.profile();
}

// Turns a stack or button index into a tab, pulling stray values to the nearest end: with five
// tabs, -1 gives chats and 7 gives profile. This relies on the enum values being the same numbers
// as the stack positions.
AppTab tabAt(int index) {
    return static_cast<AppTab>(std::clamp(index, 0, kAppTabCount - 1));
}

}  // namespace

// Setting the value it already has emits nothing, so a repeated tap on one tab does not wake the
// listeners. The value is stored before the signal, so a listener that reads value() sees the new
// one.
void TabIndexNotifier::setValue(int value) {
    if (value != value_) {
        value_ = value;
        Q_EMIT valueChanged(value_);
    }
}

MainNavigationScreen::MainNavigationScreen(MainScreenServices& services, QWidget* parent)
    : MainNavigationScreen(services, async::defaultClock(), parent) {}

MainNavigationScreen::MainNavigationScreen(MainScreenServices& services, async::Clock& clock, QWidget* parent)
    : QWidget(parent), services_(services), clock_(clock), stack_(new QStackedWidget) {
    setObjectName(QStringLiteral("main-navigation-screen"));
    liveScreen() = this;
    stack_->setObjectName(QStringLiteral("main-tab-bodies"));
    // One placeholder per tab keeps stack position and tab number equal from the start, so a body
    // can later be swapped at its own position in whatever order the tabs are built.
    for (int i = 0; i < kAppTabCount; ++i) {
        stack_->addWidget(new QWidget);  // built once the screen is in its window
    }
    frame_ = new AdaptiveNavigation(stack_, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame_);
    connect(frame_, &AdaptiveNavigation::destinationSelected, this, &MainNavigationScreen::select);
    // The count moves with every chat a storm of messages makes unread, many times a turn; the
    // buttons are made again once after the turn.
    connect(&services_, &MainScreenServices::chatsTabCountChanged, this, [this] {
        if (destinationsDue_) {
            return;
        }
        // The flag folds a burst into one rebuild: the first change arms the timer and later ones
        // return early. If something else rebuilds the buttons before the timer fires, that clears
        // the flag and the timer finds nothing to do.
        destinationsDue_ = true;
        QTimer::singleShot(0, this, [this] {
            if (destinationsDue_) {
                rebuildDestinations();
            }
        });
    });
    // The discovery service is optional. Its signal rebuilds the buttons directly, without the
    // delay used for the unread count, so a rebuild can happen while a tab is still being
    // selected.
    if (FeatureDiscoveryService* discovery = services_.featureDiscovery()) {
        connect(discovery, &FeatureDiscoveryService::changed, this,
                &MainNavigationScreen::rebuildDestinations);
    }

    services_.reachSignedInStep();
    // The starting tab is reported here because selectTab reports a screen when the index changes,
    // and opening on tab 0 changes nothing.
    services_.reportScreen(screenOf(tabAt(index_)));
    if (!published_) {
        published_ = true;
        currentTab().setValue(index_);
    }
}

// The comparison with the live pointer works because Qt clears a QPointer in the base class
// destructors, which run after this body.
MainNavigationScreen::~MainNavigationScreen() {
    // A newer screen (signed in again before this one went) has published its own tab already.
    if (liveScreen() == this) {
        currentTab().setValue(0);
    }
}

MainNavigationScreen* MainNavigationScreen::globalKey() {
    return liveScreen();
}

TabIndexNotifier& MainNavigationScreen::currentTab() {
    static TabIndexNotifier notifier;
    return notifier;
}

// Before the first show this hands out the placeholder, since ensureBody does nothing until then.
// The pointer to the friends body goes stale when switchToTab re-creates it, so ask again rather
// than keep it.
QWidget* MainNavigationScreen::tabBody(AppTab tab) {
    ensureBody(tab);
    return stack_->widget(static_cast<int>(tab));
}

QWidget* MainNavigationScreen::buildBody(AppTab tab) {
    TabBodyRequest request;
    request.tab = tab;
    // Read from index_, which is why selectTab stores the new index before it builds a body: the
    // new tab is then told at birth that it is selected.
    request.selected = static_cast<int>(tab) == index_;
    request.userId = services_.currentUser() ? services_.currentUser()->id : QString();
    request.friendsSubTab = friendsSubTab_;
    QWidget* body = services_.buildTabBody(request);
    // A null result means the services have no screen for this tab; the empty state takes its
    // place, so the stack never receives null.
    if (!body) {
        body = new TabEmptyState(tab, this);
    }
    // Lets two friends bodies be told apart: the number grows with each re-creation from code. The
    // other tabs carry 0.
    body->setProperty("tabGeneration", tab == AppTab::friends ? friendsGeneration_ : 0);
    return body;
}

void MainNavigationScreen::replaceBody(AppTab tab) {
    const int at = static_cast<int>(tab);
    QWidget* old = stack_->widget(at);
    QWidget* fresh = buildBody(tab);
    // The new body goes in before the old one leaves, which shifts positions for a moment.
    // Replacing tab 2 puts the new body at 2 and the old one at 3; removing the old one brings the
    // later tabs back to their own numbers.
    stack_->insertWidget(at, fresh);
    if (old) {
        stack_->removeWidget(old);
        // Deleted later rather than now, because the request to switch may come from inside the
        // old body, whose handler must be able to return first.
        old->deleteLater();
    }
    // Inserting and removing pages can move the stack's current page, so it is pointed back at the
    // selected tab.
    stack_->setCurrentIndex(index_);
    built_[static_cast<std::size_t>(at)] = true;
}

void MainNavigationScreen::ensureBody(AppTab tab) {
    if (firstFrameStarted_ && !built_[static_cast<std::size_t>(tab)]) {
        replaceBody(tab);
    }
}

bool MainNavigationScreen::eventFilter(QObject* watched, QEvent* event) {
    // An expose event also arrives when a window stops being visible, hence the second check on
    // isExposed(). The event is passed on to the base class in either case.
    if (watched == shownWindow_ && event->type() == QEvent::Expose && shownWindow_->isExposed()) {
        // The exposed window paints while this event is handled: the other tabs come after it.
        shownWindow_->removeEventFilter(this);
        // Forgetting the window makes this a one-time step: later expose events no longer match
        // and cannot schedule another build.
        shownWindow_ = nullptr;
        QTimer::singleShot(0, this, &MainNavigationScreen::buildRemainingBodies);
    }
    return QWidget::eventFilter(watched, event);
}

void MainNavigationScreen::buildRemainingBodies() {
    if (shownWindow_ != nullptr) {
        shownWindow_->removeEventFilter(this);
        shownWindow_ = nullptr;
    }
    for (int i = 0; i < kAppTabCount; ++i) {
        ensureBody(tabAt(i));
    }
    // Bodies that were just built hear the selection too, in case it moved after an earlier one
    // was built.
    tellSelection();
}

QList<AdaptiveDestination> MainNavigationScreen::destinations() const {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    const ZtTokens tokens = zt(this);
    // The ring around a badge takes the colour of the surface below it: the bar itself for a plain
    // icon, the highlight for the selected one.
    const QColor plainRing = tokens.colors.navBar;
    const QColor selectedRing = tokens.colors.primaryContainer;
    const int unread = services_.chatsTabCount();
    FeatureDiscoveryService* discovery = services_.featureDiscovery();
    const bool themesUnseen = discovery && discovery->isUnseen(QString::fromLatin1(kThemesTabFeature));

    QList<AdaptiveDestination> list;
    for (int i = 0; i < kAppTabCount; ++i) {
        const AppTab tab = tabAt(i);
        const TabLook look = lookOf(tab);
        AdaptiveDestination d;
        d.label = labelOf(tab, l10n);
        // The builder copies the count, the unseen flag and the colours, because the frame may
        // call it after this function has returned. A button therefore keeps showing old values
        // until rebuildDestinations supplies new builders.
        auto iconOf = [tab, unread, themesUnseen](Glyph glyph,
                                                  QColor ring) -> AdaptiveDestination::IconBuilder {
            return [tab, unread, themesUnseen, glyph, ring]() -> QWidget* {
                auto* icon = new GlyphIcon(glyph, 24);
                if (tab == AppTab::chats) {
                    auto* badge = new NoticeBadge(unread, icon, ring);
                    badge->setObjectName(QStringLiteral("chats-tab-unread"));
                    return badge;
                }
                if (tab == AppTab::profile) {
                    NewFeatureDot::Options options;
                    options.size = 8;
                    options.inset = -1;
                    options.ringColor = ring;
                    options.fit = StackFit::loose;
                    auto* dot = new NewFeatureDot(themesUnseen, icon, options);
                    dot->setObjectName(QStringLiteral("profile-tab-dot"));
                    return dot;
                }
                return icon;
            };
        };
        d.icon = iconOf(look.icon, plainRing);
        d.selectedIcon = iconOf(look.selectedIcon, selectedRing);
        list.append(d);
    }
    return list;
}

void MainNavigationScreen::rebuildDestinations() {
    // Cleared first, so a timer still waiting from an earlier count change skips its own rebuild.
    destinationsDue_ = false;
    frame_->setDestinations(destinations());
    frame_->setSelectedIndex(index_);
}

void MainNavigationScreen::tellSelection() {
    for (int i = 0; i < stack_->count(); ++i) {
        // SelectableTab is a plain interface beside QWidget, so the cast is dynamic; bodies
        // without it, such as the placeholders, are passed over.
        if (auto* selectable = dynamic_cast<SelectableTab*>(stack_->widget(i))) {
            selectable->setTabSelected(i == index_);
        }
    }
}

void MainNavigationScreen::select(int index) {
    selectTab(index, false, 0);
}

void MainNavigationScreen::switchToTab(int index, int friendsSubTab) {
    selectTab(index, true, friendsSubTab);
}

// The common path of taps and code. The index is stored first because the building and notifying
// steps below read it; the notifier comes after the stack and frame, so its listeners find the new
// tab already on view.
void MainNavigationScreen::selectTab(int index, bool fromCode, int friendsSubTab) {
    index = std::clamp(index, 0, kAppTabCount - 1);
    if (index != index_) {
        services_.reportScreen(screenOf(tabAt(index)));
    }
    index_ = index;
    // A tap keeps the friends body, while a call from code replaces it even when friends is on
    // view. The sub-tab must be stored before the replacement, since buildBody copies it into the
    // request.
    if (fromCode && tabAt(index) == AppTab::friends) {
        friendsSubTab_ = friendsSubTab;
        ++friendsGeneration_;
        replaceBody(AppTab::friends);
    }
    ensureBody(tabAt(index_));
    stack_->setCurrentIndex(index_);
    frame_->setSelectedIndex(index_);
    tellSelection();
    currentTab().setValue(index_);
    if (tabAt(index) == AppTab::world) {
        // Runs on each selection of the world tab, also a repeated one; the stored preference
        // inside the prompt is what limits the offer.
        async::detach(worldGuidelinesPrompt(), QStringLiteral("MainNavigationScreen"));
    }
    markSeen(index);
}

void MainNavigationScreen::markSeen(int index) {
    if (tabAt(index) != AppTab::profile) {
        return;
    }
    if (FeatureDiscoveryService* discovery = services_.featureDiscovery()) {
        discovery->markSeen(QString::fromLatin1(kThemesTabFeature));
    }
}

QCoro::Task<> MainNavigationScreen::worldGuidelinesPrompt() {
    const QPointer<MainNavigationScreen> self(this);
    prefs::Preferences* preferences = services_.preferences();
    if (!preferences) {
        co_return;
    }
    const QString key = QString::fromLatin1(kWorldGuidelinesShownKey);
    // A key that was never stored counts as not shown yet.
    if (preferences->getBool(key).value_or(false)) {
        co_return;
    }
    // Stored before the dialog opens: it is offered once per installation, however it closes.
    preferences->setBool(key, true);
    preferences->flush();
    if (!self) {
        co_return;
    }
    co_await services_.showWorldGuidelines(this);
}

void MainNavigationScreen::runTourAction(TourAction action) {
    switch (action) {
        case TourAction::createCharacter:
            switchToTab(static_cast<int>(AppTab::characters));
            services_.requestNewCharacter();
            break;
        case TourAction::browseWorld:
            switchToTab(static_cast<int>(AppTab::world));
            break;
        case TourAction::startChat:
            // The section is chosen before the switch and the new chat is requested last, when the
            // chats tab is already the selected one.
            services_.showChatSection(0);
            switchToTab(static_cast<int>(AppTab::chats));
            services_.requestNewChat();
            break;
        case TourAction::explore:
            break;
    }
}

QCoro::Task<> MainNavigationScreen::beforeTour(QWidget* context, std::shared_ptr<bool> ran) {
    *ran = true;
    const std::optional<SignedInUser> user = services_.currentUser();
    if (!user) {
        co_return;
    }
    // The suggestion falls back from name to username to an empty string: a user with no name and
    // the username "ann" is offered "ann".
    const QString suggestion = user->name.value_or(user->username.value_or(QString()));
    // The callback holds the services, not the screen, so saving the name can still ask for a
    // refresh after the screen has gone.
    MainScreenServices* services = &services_;
    co_await services_.showUsernameStepIfDue(context, suggestion, user->picture, user->id,
                                             [services] { services->requestUserRefresh(); });
}

QCoro::Task<> MainNavigationScreen::firstFrame() {
    const QPointer<MainNavigationScreen> self(this);
    // The services outlive the screen; every wait below checks the screen before going on.
    MainScreenServices& services = services_;
    async::Clock& clock = clock_;
    // Its destructor runs on every way out of the coroutine, including the early returns and an
    // exception, so the end is signalled once per run. If the screen was destroyed meanwhile,
    // nothing is set or emitted.
    struct EndSignal {
        QPointer<MainNavigationScreen> screen;
        ~EndSignal() {
            if (screen) {
                screen->firstFrameDone_ = true;
                Q_EMIT screen->firstFrameEnded();
            }
        }
    } end{self};

    // Notification prompts are held back while the questions below are open and released near the
    // end. If the screen goes away midway, the release is not reached and they stay held.
    if (services.hasNotificationPrompts()) {
        services.setNotificationPromptsReady(false);
    }
    std::optional<SignedInUser> user = services.currentUser();
    if (user && services.hasUsernameStep()) {
        services.warmUpUsernameStep(user->id);
    }
    // The terms check is started here but awaited after the tracking question, so its work can go
    // on while the user answers. The shared result keeps the outcome until then.
    std::optional<async::SharedResult<void>> terms;
    if (user && services.hasTermsGate()) {
        terms = async::shared(services.checkTerms(user->id));
    }
    if (services.hasTrackingConsent()) {
        const async::SharedResult<void> tracking = async::shared(services.askTrackingAfterSignIn());
        const bool inTime = co_await async::waitAtMost(clock, kTrackingWaitMs, tracking);
        (void)inTime;  // a question left open that long is abandoned
        if (!self) {
            co_return;
        }
    }
    if (services.hasAdMeasurement()) {
        async::detach(services.refreshAdMeasurement(), QStringLiteral("AdMeasurement"));
    }
    if (terms) {
        const async::SharedResult<void> check = *terms;
        co_await check;
        if (!self) {
            co_return;
        }
        co_await services.untilTermsSettled();
        if (!self) {
            co_return;
        }
    }
    co_await services.askAiFeaturesChoiceIfNeeded(self.data());
    if (!self) {
        co_return;
    }
    // Read again because the user may have changed or signed out during the waits above; without a
    // user, both the tour and the closing notification prompt are skipped.
    user = services.currentUser();
    std::optional<TourAction> action;
    // Set by beforeTour as soon as the tour calls it, which separates "no tour was due" from "the
    // tour was closed without a choice"; both leave the action empty.
    auto beforeTourRan = std::make_shared<bool>(false);
    if (user) {
        MainNavigationScreen* screen = self.data();
        MainScreenServices::BeforeTour before = [screen, beforeTourRan](QWidget* context) {
            return screen->beforeTour(context, beforeTourRan);
        };
        action = co_await services.showFirstRunTourIfDue(self.data(), before, user->id);
        if (!self) {
            co_return;
        }
    }
    co_await services.askContentFilterChoiceIfNeeded(self.data());
    if (!self) {
        co_return;
    }
    if (services.hasNotificationPrompts()) {
        services.setNotificationPromptsReady(true);
    }
    // A chosen action is carried out. With no action, the notification prompt follows if the tour
    // never began; a tour that was closed without a choice is followed by nothing.
    if (action) {
        self->runTourAction(*action);
    } else if (!*beforeTourRan && user) {
        co_await services.showNotificationsOffPromptIfDue(self.data(), user->id);
    }
}

void MainNavigationScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Show events come again whenever the widget is hidden and shown, but the building and the
    // conversation below belong to the first one.
    if (firstFrameStarted_) {
        return;
    }
    firstFrameStarted_ = true;
    // The tab screens and their icons need the screen's catalogue and theme: the selected tab's is
    // built now, for the first frame; the others once that frame is on screen (the window exposed),
    // unless one is asked for sooner.
    replaceBody(tabAt(index_));
    QWindow* shown = window()->windowHandle();
    if (shown != nullptr && !shown->isExposed()) {
        shownWindow_ = shown;
        shownWindow_->installEventFilter(this);
    } else {
        // A window on screen already (the screen came after a sign-in) paints it on this turn.
        QTimer::singleShot(0, this, &MainNavigationScreen::buildRemainingBodies);
    }
    // The labels are read again in each new language; the bodies keep what they show.
    followLanguage(
        this, [this](const AppLocalizations&) { rebuildDestinations(); }, "destinations");
    tellSelection();
    // The start-up conversation begins once the first frame is on screen.
    QTimer::singleShot(0, this,
                       [this] { async::detach(firstFrame(), QStringLiteral("MainNavigationScreen")); });
}

void MainNavigationScreen::changeEvent(QEvent* event) {
    // Ring colours are copied into the icon builders, so a palette change needs new ones. Before
    // the first show there is nothing to refresh.
    if (event->type() == QEvent::PaletteChange && firstFrameStarted_) {
        rebuildDestinations();  // the badge rings take the colours under them
    }
    QWidget::changeEvent(event);
}

}  // namespace zt
