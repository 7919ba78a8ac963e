/*
 * Shows the public chat feeds as tabs under a title, a filters button and a search field. The
 * filter cubit and the search timer are made at construction, but the widgets only once the
 * localizations can be found from the screen's place in the widget tree, so widget pointers are
 * null until then. Typed text reaches the cubit after a delay and a choice from the filter sheet
 * directly; the feeds and the button follow that one cubit. Tab changes and the screen's own
 * selection meet in tellShowing(), which tells each feed whether it is on view. The feeds must be
 * destroyed before the cubit.
 */
#include "features/world/presentation/world_screen.h"

#include <QAction>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/content_filter/content_filter_service.h"
#include "core/layout/window_class.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/search_field.h"
#include "core/widgets/theme_follow.h"
#include "features/chat/domain/feature_switches.h"
#include "features/world/presentation/discovery_filter.h"
#include "features/world/presentation/world_sheet_parts.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/locator/locator.h"
#include "libs/prefs/preferences.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

// A service that is not registered is left unset instead of failing. The pointers are borrowed
// from the locator, so the registered objects must outlive the screen.
WorldScreenServices WorldScreenServices::fromLocator() {
    WorldScreenServices services;
    services.feed = WorldFeedServices::fromLocator();
    locator::Locator& registry = locator::locator();
    if (registry.isRegistered<ContentFilterService>()) {
        services.contentFilter = &registry.get<ContentFilterService>();
    }
    if (registry.isRegistered<prefs::Preferences>()) {
        services.preferences = &registry.get<prefs::Preferences>();
    }
    services.filterSheet = DiscoveryFilterSheetServices::fromLocator();
    return services;
}

// The order here is the order of the tabs, pages and names. With sessions on, `recent` is at index
// 2, without them at 1, so an index means nothing unless the switch is known.
QList<DiscoverSort> WorldScreen::tabs(bool sessionsOn) {
    QList<DiscoverSort> sorts{DiscoverSort::hot};
    if (sessionsOn) {
        sorts.append(DiscoverSort::upcoming);
    }
    sorts.append(DiscoverSort::recent);
    sorts.append(DiscoverSort::random);
    return sorts;
}

WorldScreen::WorldScreen(bool active, std::optional<QString> userId, WorldScreenServices services,
                         QWidget* parent)
    : QWidget(parent), active_(active), userId_(std::move(userId)), services_(std::move(services)) {
    setObjectName(u"world-screen"_s);
    // An empty id counts as no user, so later code has one case to test instead of two.
    if (userId_ && userId_->isEmpty()) {
        userId_.reset();
    }
    const std::optional<QString> user = userId_;
    // Replaces any source of the user the services came with. The closure has its own copy of the
    // id and does not depend on the screen's lifetime.
    services_.feed.currentUserId = [user] { return user; };
    filters_ = std::make_unique<DiscoveryFilterCubit>(
        [this] { return canShowMature(); }, services_.contentFilter, services_.preferences, userId_);
    // May be called before the widgets exist; syncFiltersButton() then returns at once.
    filters_->listen(this, [this](const DiscoveryFilter&) { syncFiltersButton(); });
    async::Clock& clock = services_.feed.clock ? *services_.feed.clock : async::defaultClock();
    // Reads the pending text when it fires, not when it is started, so the latest text is the one
    // applied.
    debounce_ = clock.createTimer([this] { filters_->setQuery(pendingQuery_); });

    buildWhenPlaced();
}

// A screen made without a parent tries again when it is placed, polished or shown. Building comes
// before the base class handles the event, so the children are already there.
bool WorldScreen::event(QEvent* event) {
    if (!built_ && (event->type() == QEvent::ParentChange || event->type() == QEvent::Show ||
                    event->type() == QEvent::Polish)) {
        buildWhenPlaced();
    }
    return QWidget::event(event);
}

void WorldScreen::buildWhenPlaced() {
    if (built_) {
        return;
    }
    // The lookup throws while no localizations can be reached from here, and that is the test for
    // being placed. The screen then stays unbuilt until a later event.
    try {
        (void)AppLocalizations::of(this);
    } catch (...) {
        return;
    }
    // Set before building, because creating children and setting properties can send this widget
    // events that lead back here.
    built_ = true;
    build();
}

void WorldScreen::build() {
    const AppLocalizations& texts = AppLocalizations::of(this);
    const ZtTokens& tokens = zt(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    content_ = new QWidget(this);
    outer->addWidget(content_);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(0);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 4, 8, 4);
    QLabel* title = followMadeText(worldLabel(texts.world(), 22, QFont::Bold, tokens.colors.ink, content_),
                                   &AppLocalizations::world);
    title->setObjectName(u"world-title"_s);
    bar->addWidget(title, 1);
    filtersButton_ = new QToolButton(content_);
    filtersButton_->setObjectName(u"world-filters"_s);
    followToolTip(filtersButton_, &AppLocalizations::worldFilters);
    filtersButton_->setIconSize(QSize(24, 24));
    filtersButton_->setFixedSize(40, 40);
    filtersButton_->setAutoRaise(true);
    filtersButton_->setCursor(Qt::PointingHandCursor);
    connect(filtersButton_, &QToolButton::clicked, this, [this] { openFilters(); });
    bar->addWidget(filtersButton_);
    column->addLayout(bar);

    tabBar_ = new QTabBar(content_);
    tabBar_->setObjectName(u"world-tabs"_s);
    tabBar_->setDrawBase(false);
    tabBar_->setUsesScrollButtons(true);
    // Centred on wide layouts, spread over the width otherwise (resizeEvent).
    tabRow_ = new QHBoxLayout;
    tabRow_->setContentsMargins(0, 0, 0, 0);
    tabRow_->setSpacing(0);
    tabRow_->addStretch(1);
    tabRow_->addWidget(tabBar_);
    tabRow_->addStretch(1);
    column->addLayout(tabRow_);
    // The pages are created further down, yet the slot cannot run before them: the bar has no tabs
    // until buildTabs(). QTabBar gives -1 when no tab is current, hence the lower bound.
    connect(tabBar_, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0 && index < pages_->count()) {
            pages_->setCurrentIndex(index);
        }
        tellShowing();
    });

    search_ = followMadeText(new SearchField(texts.worldSearchHint(), QMargins(16, 12, 16, 8), content_),
                             &AppLocalizations::worldSearchHint);
    followPlaceholder(search_->lineEdit(), &AppLocalizations::worldSearchHint);
    search_->setObjectName(u"world-search"_s);
    search_->setOnChanged([this](const QString& text) { searchChanged(text); });
    // Cancels the timer first, or text typed just before would be applied after the clearing. The
    // empty query goes to the cubit at once, without the delay.
    search_->setOnClear([this] {
        debounce_->cancel();
        search_->setText(QString());
        pendingQuery_.clear();
        filters_->setQuery(QString());
    });
    column->addWidget(search_);

    pages_ = new QStackedWidget(content_);
    column->addWidget(pages_, 1);

    auto* refresh = new QAction(this);
    refresh->setShortcut(QKeySequence(Qt::Key_F5));
    // F5 works while the focus is on the screen or anything inside it, and refreshes the current
    // feed only.
    refresh->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(refresh, &QAction::triggered, this, [this] {
        if (WorldFeedTab* tab = currentFeedTab()) {
            tab->pullToRefresh();
        }
    });
    addAction(refresh);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) {
            // Every feed is told, not just the one on view.
            for (WorldFeedTab* tab : tabs_) {
                tab->resumed();
            }
        }
    });
    // When the switch changes, the tabs are made anew and the first is selected; the screen as
    // context ends the connection with it.
    connect(&SessionsSwitch::on(), &FeatureSwitch::valueChanged, this, [this] { buildTabs(); });
    buildTabs();
    syncFiltersButton();
}

// The timer goes first, since its callback uses the cubit. The feeds are children of the page
// stack and would otherwise be deleted by QWidget's destructor, after the cubit member is gone.
WorldScreen::~WorldScreen() {
    debounce_.reset();
    // The tabs listen to the cubit: they go first.
    qDeleteAll(tabs_);
    tabs_.clear();
}

// Mature chats need a known user and a filter service that is set for the same one. If the service
// has meanwhile moved to another account, the answer is false whatever that account may do.
bool WorldScreen::canShowMature() const {
    ContentFilterService* filter = services_.contentFilter;
    if (!filter || !userId_ || filter->userId() != userId_) {
        return false;
    }
    return filter->canDisableFilter();
}

namespace {

QString tabLabel(DiscoverSort sort, const AppLocalizations& texts) {
    switch (sort) {
        case DiscoverSort::hot:
            return texts.worldHot();
        case DiscoverSort::upcoming:
            return texts.worldUpcoming();
        case DiscoverSort::recent:
            return texts.worldRecents();
        // Leaves the switch for the return below, so every path gives a name.
        case DiscoverSort::random:
            break;
    }
    return texts.worldRandom();
}

}  // namespace

void WorldScreen::buildTabs() {
    const AppLocalizations& texts = AppLocalizations::of(this);
    const QList<DiscoverSort> sorts = tabs(SessionsSwitch::on().value());
    qDeleteAll(tabs_);
    tabs_.clear();
    // Removing and adding tabs would report a changed current tab halfway, with pages and feeds
    // out of step. As the signals are blocked, the selection and tellShowing() are done by hand at
    // the end.
    const QSignalBlocker blocker(tabBar_);
    while (tabBar_->count() > 0) {
        tabBar_->removeTab(0);
    }
    pages_->setObjectName(u"world-tabs-"_s + (SessionsSwitch::on().value() ? u"true"_s : u"false"_s));
    for (int i = 0; i < sorts.size(); ++i) {
        const DiscoverSort sort = sorts[i];
        tabBar_->addTab(tabLabel(sort, texts));
        // The index given to the feed must equal its place in the bar and in the stack:
        // tellShowing() compares the first two, and the tab slot uses the last.
        auto* tab = new WorldFeedTab(sort, i, *filters_, services_.feed, pages_);
        pages_->addWidget(tab);
        tabs_.append(tab);
    }
    tabBar_->setCurrentIndex(0);
    pages_->setCurrentIndex(0);
    tellShowing();
    // The tabs' names in each new language; the feeds stay as they are.
    followLanguageChanges(
        this,
        [this] {
            const AppLocalizations& now = AppLocalizations::of(this);
            const QList<DiscoverSort> shown = tabs(SessionsSwitch::on().value());
            for (int i = 0; i < shown.size() && i < tabBar_->count(); ++i) {
                tabBar_->setTabText(i, tabLabel(shown[i], now));
            }
        },
        "tabs");
}

WorldFeedTab* WorldScreen::currentFeedTab() const {
    if (!tabBar_) {
        return nullptr;
    }
    const int index = tabBar_->currentIndex();
    // Null when no tab is current, so callers have to check.
    return index >= 0 && index < tabs_.size() ? tabs_[index] : nullptr;
}

// Goes through the bar, whose signal turns the page and informs the feeds. Before the screen is
// built the call has no effect.
void WorldScreen::selectTab(int index) {
    if (tabBar_) {
        tabBar_->setCurrentIndex(index);
    }
}

void WorldScreen::setTabSelected(bool selected) {
    // Remembered even before building; buildTabs() passes it on through tellShowing() when the
    // feeds exist.
    active_ = selected;
    if (built_) {
        tellShowing();
    }
}

void WorldScreen::tellShowing() {
    const int current = tabBar_->currentIndex();
    for (WorldFeedTab* tab : tabs_) {
        // At most one feed is showing, and none while the screen is not selected: with tab 1
        // current, feed 1 gets true and the others false. Needs the tab bar, so it must not be
        // called before building.
        tab->setShowing(active_ && tab->index() == current);
    }
}

void WorldScreen::searchChanged(const QString& text) {
    pendingQuery_ = text;
    debounce_->startSingleShot(kSearchDebounceMs);
}

void WorldScreen::openFilters() {
    QPointer<WorldScreen> self(this);
    // The screen goes in as a parameter: the closure ends with this function, the detached task does not.
    auto run = [](QPointer<WorldScreen> self, DiscoveryFilter current,
                  DiscoveryFilterSheetServices sheet) -> QCoro::Task<void> {
        QCoro::Task<std::optional<DiscoveryFilter>> shown = DiscoveryFilterSheet::show(self, current, sheet);
        const std::optional<DiscoveryFilter> applied = co_await std::move(shown);
        // The screen may have been destroyed while the sheet was open. No value means the sheet
        // closed without applying, and the filter stays as it was.
        if (self && applied) {
            self->filters_->setFilter(*applied);
        }
    };
    async::detach(run(self, filters_->state(), services_.filterSheet), u"WorldScreen"_s);
}

void WorldScreen::syncFiltersButton() {
    if (!filtersButton_) {
        return;
    }
    const bool activeNow = filters_->state().hasActiveFilters();
    // Skips the work when nothing changed. The icon test lets the first call through, when the
    // flag may already match but the button has not been styled.
    if (activeNow == activeFilters_ && !filtersButton_->icon().isNull()) {
        return;
    }
    activeFilters_ = activeNow;
    filtersButton_->setProperty("selected", activeNow);
    setThemedIcon(filtersButton_, Glyph::tune,
                  activeNow ? &ThemeColors::onPrimaryContainer : &ThemeColors::ink, 24);
    QToolButton* button = filtersButton_;
    followTheme(
        button,
        [button, activeNow](const ZtTokens& tokens) {
            // The radius of 20 is half the button's 40 px, which makes the background a circle. An
            // empty sheet removes it when no filter is active.
            button->setStyleSheet(
                activeNow ? u"QToolButton { background: %1; border: none; border-radius: 20px; }"_s.arg(
                                tokens.colors.primaryContainer.name())
                          : QString());
        },
        "sheet");
}

void WorldScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!built_) {
        return;
    }
    const int cap = isLargeLayoutFor(window() ? window()->width() : event->size().width()) ? 1360 : 1040;
    // Centres the content within the cap: 1600 px under a cap of 1360 leaves 120 on each side.
    // Narrower than the cap the difference is negative, and the margin is 0.
    const int side = std::max(0, (event->size().width() - cap) / 2);
    layout()->setContentsMargins(side, 0, side, 0);
    const bool wide = isWideLayoutFor(event->size().width());
    tabBar_->setExpanding(!wide);
    tabBar_->setSizePolicy(wide ? QSizePolicy::Preferred : QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Wide: the stretches either side hold the tabs in the middle; else the tabs take the row.
    tabRow_->setStretch(0, wide ? 1 : 0);
    tabRow_->setStretch(1, wide ? 0 : 1);
    tabRow_->setStretch(2, wide ? 1 : 0);
}

}  // namespace zt
