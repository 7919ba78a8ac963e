/*
 * Builds the emoji page of the picker: painted grids for the built-in emojis, the custom ones and
 * the search results, stacked in content_ with a loading, an empty and a no-match page. Bloc
 * states, typed queries and the two toggle halves first refill the grids they affect, then call
 * updateChrome, which chooses the visible page. That order matters, as updateChrome reads the size
 * of the results grid. Picks from all three grids meet in pickCell, which records them and calls
 * onEmoji_ or onCustom_.
 */
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/layout/window_class.h"
#include "core/services/image_warmup_service.h"
#include "core/theme/zt_style.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/painted_list.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/theme_follow.h"
#include "features/chat/domain/emoji_search.h"
#include "features/chat/presentation/widgets/picker/picker_layout.h"
#include "features/chat/presentation/widgets/picker/picker_parts.h"
#include "features/chat/presentation/widgets/picker/picker_tabs.h"
#include "features/emojis/data/gif_repository.h"
#include "features/emojis/presentation/screens/emoji_management_screen.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/locator/locator.h"
#include "libs/prefs/preferences.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// The category bar's marks: the recent glyph, then one emoji of each category.
const QStringList kCategoryMarks = {u"😀"_s, u"🐻"_s, u"🍔"_s, u"⚽"_s, u"🚗"_s, u"💡"_s, u"❤️"_s, u"🏁"_s};

// rebuildNative, the category buttons and the scroll handler find each other through this key, for
// example "category-2"; a section named any other way would be out of the bar's reach.
QString sectionOf(EmojiCategory category) {
    return u"category-"_s + QString::number(int(category));
}

// The viewport paints no background of its own, so the picker's surface shows behind the cells.
PaintedList* pickerList(async::Clock& clock, const QString& name, QWidget* parent) {
    auto* list = new PaintedList(clock, parent);
    list->setObjectName(name);
    list->setFrameShape(QFrame::NoFrame);
    list->viewport()->setAutoFillBackground(false);
    return list;
}

// showTones looks the emoji's record up again and does not read the tones flag, so cells built
// without it can still open the tone strip.
PickerCell glyphCell(const QString& key, const QString& text, bool tones = false) {
    PickerCell cell;
    cell.kind = PickerCell::Kind::glyph;
    cell.key = key;
    cell.text = text;
    cell.tones = tones;
    return cell;
}

// The cell carries the emoji itself, so pickCell and showTones need no lookup in state_, which may
// have moved on since the grid was filled.
PickerCell customCell(const CustomEmoji& emoji, const QString& key) {
    PickerCell cell;
    cell.kind = PickerCell::Kind::emoji;
    cell.key = key;
    cell.emoji = emoji;
    return cell;
}

// The box starts without a parent; fitCentered receives it together with the parent, and the
// widget it returns is what goes into the stack.
QWidget* customEmptyView(QWidget* parent) {
    const AppLocalizations& l10n = AppLocalizations::of(parent);
    const ZtTokens tokens = zt(parent);
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setSpacing(8);
    column->addWidget(new GlyphIcon(Glyph::emojiEmotionsOutline, 48, tokens.colors.inkMuted, box), 0,
                      Qt::AlignHCenter);
    auto* title = new QLabel(box);
    followText(title, &AppLocalizations::noCustomEmojisYet);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto* hint = new QLabel(box);
    followText(hint, &AppLocalizations::uploadYourOwnEmojis);
    hint->setAlignment(Qt::AlignCenter);
    QFont small = hint->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    hint->setFont(small);
    paintRole(hint, QPalette::WindowText, &ThemeColors::inkMuted);
    column->addWidget(hint);
    auto* manage =
        new QPushButton(glyphIcon(Glyph::settings, tokens.colors.onPrimary, 18), l10n.manageEmojis(), box);
    setThemedIcon(manage, Glyph::settings, &ThemeColors::onPrimary, 18);
    manage->setObjectName(u"emoji-manage"_s);
    manage->setProperty(ZtStyle::kButtonKind, u"filled"_s);
    manage->setCursor(Qt::PointingHandCursor);
    // With box as the context object, the connection ends when the box is destroyed.
    QObject::connect(manage, &QPushButton::clicked, box, [box] { EmojiManagementScreen::open(box); });
    column->addWidget(manage, 0, Qt::AlignHCenter);
    return fitCentered(box, parent);
}

}  // namespace

// A service that is not registered is skipped, and the tab tests emojis for null before using it.
// The pointers refer to the registry's own objects. Neither clock nor language is filled in here,
// so both keep their fallbacks: clockOrDefault and the app's locale.
PickerServices PickerServices::fromLocator() {
    PickerServices services;
    locator::Locator& registry = locator::locator();
    if (registry.isRegistered<EmojiBloc>())
        services.emojis = &registry.get<EmojiBloc>();
    if (registry.isRegistered<GifRepository>())
        services.gifs = &registry.get<GifRepository>();
    if (registry.isRegistered<prefs::Preferences>())
        services.preferences = &registry.get<prefs::Preferences>();
    return services;
}

async::Clock& PickerServices::clockOrDefault() const {
    return clock ? *clock : async::defaultClock();
}

// Creates every page before it listens to the bloc, because onState touches the custom grid, the
// results grid and the stack. The results grid stays unfilled until there is a query.
EmojiTab::EmojiTab(PickerServices services, std::function<void(const QString&)> onEmoji,
                   std::function<void(const CustomEmoji&)> onCustom, bool compact, bool keyboardOpen,
                   double tabHeight, QWidget* parent)
    : QWidget(parent),
      services_(std::move(services)),
      onEmoji_(std::move(onEmoji)),
      onCustom_(std::move(onCustom)),
      compact_(compact),
      keyboardOpen_(keyboardOpen),
      tabHeight_(tabHeight) {
    setObjectName(u"emoji-tab"_s);
    recents_ = std::make_unique<EmojiRecents>(services_.preferences);
    const AppLocalizations& l10n = AppLocalizations::of(this);
    const ZtTokens tokens = zt(this);
    async::Clock& clock = services_.clockOrDefault();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* searchBox = new QWidget(this);
    auto* searchRow = new QVBoxLayout(searchBox);
    searchRow->setContentsMargins(8, 8, 8, 4);
    search_ = followMadeText(new PickerSearchField(u"emoji-search"_s, l10n.searchEmoji(), true, searchBox),
                             &AppLocalizations::searchEmoji);
    searchRow->addWidget(search_);
    column->addWidget(searchBox);
    search_->setOnChanged([this](const QString& text) { search(text); });

    toggleBar_ = new QWidget(this);
    toggleBar_->setObjectName(u"emoji-toggle-bar"_s);
    toggleBar_->setFixedHeight(int(PickerMetrics::kToggleBarHeight));
    auto* toggles = new QHBoxLayout(toggleBar_);
    toggles->setContentsMargins(8, 0, 8, 0);
    toggles->setSpacing(0);
    nativeToggle_ = new QPushButton(u"😀 "_s + l10n.emojis(), toggleBar_);
    nativeToggle_->setObjectName(u"emoji-toggle-native"_s);
    customToggle_ = new QPushButton(glyphIcon(Glyph::emojiEmotionsOutline, tokens.colors.inkMuted, 16),
                                    l10n.custom(), toggleBar_);
    setThemedIcon(customToggle_, Glyph::emojiEmotionsOutline, &ThemeColors::inkMuted, 16);
    customToggle_->setObjectName(u"emoji-toggle-custom"_s);
    for (QPushButton* half : {nativeToggle_, customToggle_}) {
        half->setFlat(true);
        half->setCursor(Qt::PointingHandCursor);
        // Ignoring the size hints and giving equal stretch makes both halves equally wide, however
        // long their translated labels are.
        half->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
        toggles->addWidget(half, 1);
    }
    connect(nativeToggle_, &QPushButton::clicked, this, [this] { setShowNative(true); });
    connect(customToggle_, &QPushButton::clicked, this, [this] { setShowNative(false); });
    column->addWidget(toggleBar_);

    auto* contentHolder = new QWidget(this);
    content_ = new QStackedLayout(contentHolder);
    column->addWidget(contentHolder, 1);

    // The standard grid: the category bar over one painted list of the recents and the categories.
    nativeView_ = new QWidget(contentHolder);
    auto* nativeColumn = new QVBoxLayout(nativeView_);
    nativeColumn->setContentsMargins(0, 0, 0, 0);
    nativeColumn->setSpacing(0);
    categoryBar_ = new EmojiCategoryBar(clock, nativeView_);
    categoryBar_->setObjectName(u"emoji-categories"_s);
    categoryBar_->setFixedHeight(int(PickerMetrics::kCategoryBarHeight));
    // Runs one past the category count because button 0 stands for the recents; button i belongs
    // to category i - 1. kCategoryMarks therefore needs at least kCategoryCount entries, since
    // at() does not accept an index past the end.
    for (int i = 0; i <= EmojiData::kCategoryCount; ++i) {
        auto* button = new QToolButton(categoryBar_);
        button->setObjectName(u"emoji-category-"_s + QString::number(i));
        button->setAutoRaise(true);
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        if (i == 0)
            setThemedIcon(button, Glyph::history, &ThemeColors::inkMuted, 20);
        else
            button->setIcon(
                QIcon(PickerGrid::glyphPixmap(kCategoryMarks.at(i - 1), 20, devicePixelRatioF())));
        categoryBar_->addButton(button);
        connect(button, &QToolButton::clicked, this, [this, i] {
            const QString key = i == 0 ? u"recent"_s : sectionOf(EmojiCategory(i - 1));
            qsizetype row = nativeGrid_->rowOfSection(key);
            // While there are no recents, rebuildNative puts a note under "recent-none" in their
            // place, so button 0 has to look for that key too.
            if (row < 0 && i == 0)
                row = nativeGrid_->rowOfSection(u"recent-none"_s);
            if (row >= 0)
                nativeList_->jumpTo(row);
            // Comes after the jump so that the pressed button has the last word if scrolling makes
            // the offset handler mark another one.
            categoryBar_->select(i);
        });
    }
    nativeColumn->addWidget(categoryBar_);
    nativeList_ = pickerList(clock, u"emoji-grid"_s, nativeView_);
    nativeGrid_ = new PickerGrid(*nativeList_, clock);
    // The bar marks the category at the top of the grid as it scrolls.
    connect(nativeList_, &PaintedList::offsetChanged, this, [this] {
        const std::optional<std::pair<qsizetype, qsizetype>> range = nativeList_->visibleRange();
        if (!range)
            return;
        // The spacer above a category counts as part of it: "category-2-gap" loses its last four
        // characters and becomes "category-2", which marks button 3.
        QString section = nativeGrid_->sectionOfRow(range->first);
        if (section.endsWith(u"-gap"_s))
            section.chop(4);
        // Button 0 is the fallback: neither "recent" nor "recent-none" equals a category key.
        int shown = 0;
        for (int i = 0; i < EmojiData::kCategoryCount; ++i)
            if (section == sectionOf(EmojiCategory(i)))
                shown = i + 1;
        categoryBar_->select(shown);
    });
    // Ties the grid object's lifetime to the tab; the same is done for the other two grids.
    nativeGrid_->setParent(this);
    connect(nativeGrid_, &PickerGrid::cellClicked, this, &EmojiTab::pickCell);
    connect(nativeGrid_, &PickerGrid::cellMenu, this, &EmojiTab::showTones);
    auto* gridFrame = new AtLeastFrame(PickerMetrics::kGridLeast, nativeList_, nativeView_);
    gridFrame->setGrowsWithRoom(true);
    nativeColumn->addWidget(gridFrame, 1);
    content_->addWidget(nativeView_);

    customLoading_ = new QWidget(contentHolder);
    (new QVBoxLayout(customLoading_))
        ->addWidget(new ProgressSpinner(28, 3, std::nullopt, customLoading_), 0, Qt::AlignCenter);
    content_->addWidget(customLoading_);
    customEmpty_ = customEmptyView(contentHolder);
    content_->addWidget(customEmpty_);
    customList_ = pickerList(clock, u"emoji-custom-grid"_s, contentHolder);
    customGrid_ = new PickerGrid(*customList_, clock);
    customGrid_->setParent(this);
    connect(customGrid_, &PickerGrid::cellClicked, this, &EmojiTab::pickCell);
    connect(customGrid_, &PickerGrid::cellMenu, this, &EmojiTab::showTones);
    content_->addWidget(customList_);

    resultsList_ = pickerList(clock, u"emoji-results"_s, contentHolder);
    resultsGrid_ = new PickerGrid(*resultsList_, clock);
    resultsGrid_->setParent(this);
    connect(resultsGrid_, &PickerGrid::cellClicked, this, &EmojiTab::pickCell);
    connect(resultsGrid_, &PickerGrid::cellMenu, this, &EmojiTab::showTones);
    content_->addWidget(resultsList_);
    auto* noneLabel = new QLabel();
    followText(noneLabel, &AppLocalizations::noEmojiFound);
    noneLabel->setObjectName(u"emoji-search-none"_s);
    // Keeps the wrapper rather than the label, because updateChrome needs the widget that is a
    // page of the stack.
    none_ = fitCentered(noneLabel, contentHolder);
    content_->addWidget(none_);

    const bool wide = isWideLayout(this);
    for (PickerGrid* grid : {nativeGrid_, customGrid_, resultsGrid_})
        grid->setWideLayout(wide);
    if (services_.emojis) {
        // Takes the current state as the starting point; onState compares later ones with it.
        // Without a bloc, state_ keeps its default value.
        state_ = services_.emojis->state();
        services_.emojis->listen(this, [this](const EmojiState& next) { onState(next); });
    }
    rebuildNative();
    rebuildCustom();
    updateChrome();

    // After the first frame: warm the custom pictures; find out what the system draws.
    QTimer::singleShot(0, this, [] {
        if (locator::locator().isRegistered<ImageWarmupService>())
            locator::locator().get<ImageWarmupService>().warmEmojis();
    });
    // The check may finish after the tab is gone, hence the guarded pointer. It is passed as a
    // parameter because a coroutine copies its parameters into its frame, while captures would
    // stay in the lambda object, which ends with this constructor.
    const QPointer<EmojiTab> self(this);
    auto check = [](QPointer<EmojiTab> tab) -> QCoro::Task<void> {
        const async::SharedResult<void> checked = EmojiSearch::checkPlatform();
        co_await checked;
        if (!tab)
            co_return;
        // The set of supported emojis may be known by now, so the grid is filled again through the
        // filter in rebuildNative, and an open search is run again.
        tab->rebuildNative();
        if (tab->searching())
            tab->rebuildResults();
    };
    async::detach(check(self), u"EmojiTab"_s);
}

EmojiTab::~EmojiTab() = default;

// A language given by the services wins. Otherwise just the first part of the locale name is kept:
// "pt_BR" gives "pt", "zh-Hans" gives "zh".
QString EmojiTab::language() const {
    if (services_.language)
        return *services_.language;
    return AppLocalizations::of(this).localeName().section(u'_', 0, 0).section(u'-', 0, 0);
}

// The comparison has to come before state_ is overwritten. The new state is stored even when
// nothing visible changed, so the next comparison starts from the latest one. A custom emoji being
// marked as recently used thus need not rebuild the grids.
void EmojiTab::onState(const EmojiState& next) {
    // Favourites and recents do not change what this tab shows.
    const bool changed = next.status != state_.status || next.userEmojis != state_.userEmojis;
    state_ = next;
    if (!changed)
        return;
    rebuildCustom();
    if (searching())
        rebuildResults();
    updateChrome();
}

// Results are rebuilt before updateChrome, which chooses between the list and the no-match page by
// their number. When a search ends, the old results stay in their grid, out of sight, until the
// next query replaces them.
void EmojiTab::search(const QString& text) {
    query_ = text.trimmed();
    if (searching())
        rebuildResults();
    updateChrome();
}

// Pressing the half that is already on does nothing, so it neither rebuilds nor scrolls. Coming
// back to the standard grid refills it, which brings in recents picked since the last rebuild; the
// custom grid needs no such step, as onState keeps it current.
void EmojiTab::setShowNative(bool native) {
    if (native == showNative_)
        return;
    showNative_ = native;
    if (native) {
        // The grid starts afresh on its recent category.
        rebuildNative();
        nativeList_->jumpTo(0);
        categoryBar_->select(0);
    }
    updateChrome();
}

bool EmojiTab::toggleBarShown() const {
    return emojiToggleBarShown(searching(), compact_, keyboardOpen_, tabHeight_);
}

// Brings the toggle bar, the colours of its halves and the visible page in line with the current
// fields. It fills no grid, so callers rebuild first. A search takes precedence over both halves:
// its results cover built-in and custom emojis alike.
void EmojiTab::updateChrome() {
    toggleBar_->setVisible(toggleBarShown());
    const ZtTokens tokens = zt(this);
    for (QPushButton* half : {nativeToggle_, customToggle_}) {
        // True for the half that matches showNative_. With showNative_ false, the native half
        // compares true with false and is off, while the custom half compares false with false and
        // is on.
        const bool on = (half == nativeToggle_) == showNative_;
        followRole(half, QPalette::Button, on ? tokens.colors.primary : Qt::transparent);
        followRole(half, QPalette::ButtonText, on ? tokens.colors.onPrimary : tokens.colors.inkMuted);
        half->setAutoFillBackground(on);
        half->setFlat(!on);
    }
    // The icon needs its own update, because it does not take the button's text colour: muted
    // while the custom half is off, the on-primary colour while it is filled.
    setThemedIcon(customToggle_, Glyph::emojiEmotionsOutline,
                  showNative_ ? &ThemeColors::inkMuted : &ThemeColors::onPrimary, 16);
    QWidget* shown = nativeView_;
    if (searching()) {
        // rebuildResults leaves the grid without sections when nothing matched, so a size of 0
        // means the no-match page.
        shown = resultsGrid_->model().size() > 0 ? static_cast<QWidget*>(resultsList_) : none_;
    } else if (!showNative_) {
        if (state_.userEmojis.isEmpty())
            shown = (state_.status == EmojiStatus::initial || state_.status == EmojiStatus::loading)
                        ? customLoading_
                        : customEmpty_;
        else
            shown = customList_;
        if (state_.status == EmojiStatus::initial || state_.status == EmojiStatus::loading)
            shown = customLoading_;
    }
    content_->setCurrentWidget(shown);
}

// Names the current page of the stack. "none" is the no-match page of a search, not the absence of
// a page.
QString EmojiTab::shownView() const {
    QWidget* shown = content_->currentWidget();
    if (shown == nativeView_)
        return u"native"_s;
    if (shown == customLoading_)
        return u"custom-loading"_s;
    if (shown == customEmpty_)
        return u"custom-empty"_s;
    if (shown == customList_)
        return u"custom"_s;
    if (shown == resultsList_)
        return u"results"_s;
    return u"none"_s;
}

// Fills the standard grid from scratch: the recents first, then a spacer and a grid for each
// category. An emoji can appear both in the recents and in its category, so the prefixes "recent:"
// and "emoji:" keep the cell keys apart.
void EmojiTab::rebuildNative() {
    PickerGridStyle style;
    style.columns = PickerMetrics::kEmojiColumns;
    style.glyphSize = PickerMetrics::kGlyphMax;
    QList<PickerSection> sections;
    QList<PickerCell> recent;
    for (const Emoji& emoji : recents_->list())
        recent.append(glyphCell(u"recent:"_s + emoji.emoji, emoji.emoji, emoji.hasSkinTone));
    // One of the two sections is added in either case, so the list starts with the recents part
    // and jumpTo(0) lands on it.
    if (recent.isEmpty())
        sections.append(PickerSection::note(u"recent-none"_s, AppLocalizations::of(this).noRecents(), 96));
    else
        sections.append(PickerSection::grid(u"recent"_s, recent, style));
    // No value means no filter, and every emoji is listed. Once there is a set, emojis outside it
    // are left out of the categories; the recents are not filtered.
    const std::optional<QSet<QString>>& supported = EmojiSearch::supported();
    for (const EmojiCategoryRecords& category : EmojiData::builtIn().defaultSet()) {
        QList<PickerCell> cells;
        for (const Emoji& emoji : category.emojis)
            if (!supported || supported->contains(emoji.emoji))
                cells.append(glyphCell(u"emoji:"_s + emoji.emoji, emoji.emoji, emoji.hasSkinTone));
        sections.append(PickerSection::space(sectionOf(category.category) + u"-gap"_s, 6));
        sections.append(PickerSection::grid(sectionOf(category.category), cells, style));
    }
    nativeGrid_->setSections(sections);
}

void EmojiTab::refreshRecents() {
    rebuildNative();
}

// The add cell follows the emojis, so the section has a cell even when the user has none; in that
// case updateChrome shows the empty or the loading page instead of this grid.
void EmojiTab::rebuildCustom() {
    PickerGridStyle style;
    style.columns = 6;
    style.maxCellWidth = 64;
    style.spacing = 8;
    style.inset = QMargins(8, 0, 8, 0);
    QList<PickerCell> cells;
    for (const CustomEmoji& emoji : state_.userEmojis)
        cells.append(customCell(emoji, u"emoji-custom-"_s + emoji.id));
    // A kind of its own lets pickCell open the management screen before it looks at any emoji.
    PickerCell add;
    add.kind = PickerCell::Kind::add;
    add.key = u"emoji-add"_s;
    add.tip = AppLocalizations::of(this).addEmoji();
    cells.append(add);
    customGrid_->setSections(
        {PickerSection::header(u"my-emojis"_s, std::nullopt, AppLocalizations::of(this).myEmojis()),
         PickerSection::grid(u"custom"_s, cells, style), PickerSection::space(u"end"_s, 16)});
}

// Custom matches come before the built-in ones. Their keys use different prefixes, and pickCell
// relies on "emoji-result-" to recognise a pick from the results.
void EmojiTab::rebuildResults() {
    PickerGridStyle style;
    style.columns = 8;
    style.maxCellWidth = 48;
    style.glyphSize = 28;
    QList<PickerCell> cells;
    for (const CustomEmoji& emoji : searchCustomEmojis(state_.userEmojis, query_))
        cells.append(customCell(emoji, u"emoji-result-custom-"_s + emoji.id));
    // The language is asked for on each rebuild, so a changed locale takes effect with the next
    // query.
    for (const Emoji& emoji : EmojiSearch::forLanguage(language()).search(query_))
        cells.append(glyphCell(u"emoji-result-"_s + emoji.emoji, emoji.emoji));
    // A new query starts at the top.
    resultsGrid_->setSections({});
    // Adds no section when there are no cells, so that the model stays empty and updateChrome can
    // tell that nothing was found.
    if (!cells.isEmpty())
        resultsGrid_->setSections({PickerSection::grid(u"emoji-results-"_s + query_, cells, style)});
    resultsList_->jumpTo(0);
}

// Handles clicks from all three grids. The add cell opens the management screen, a custom emoji
// goes to the bloc and onCustom_, and a glyph goes to the recents and onEmoji_; cells of another
// kind are ignored.
void EmojiTab::pickCell(const PickerCell& cell) {
    if (cell.kind == PickerCell::Kind::add) {
        EmojiManagementScreen::open(this);
        return;
    }
    if (cell.kind == PickerCell::Kind::emoji && cell.emoji) {
        // Without a bloc, or with a closed one, the use is not recorded, but the pick still
        // reaches onCustom_.
        if (services_.emojis && !services_.emojis->isClosed())
            services_.emojis->add(MarkRecentlyUsed{cell.emoji->id});
        if (onCustom_)
            onCustom_(*cell.emoji);
        return;
    }
    if (cell.kind != PickerCell::Kind::glyph)
        return;
    recents_->add(cell.text);
    // Picks from the grid itself show in the recent row once the grid is opened again; a pick from
    // the results refreshes it now.
    if (searching() || cell.key.startsWith(u"emoji-result-"_s))
        rebuildNative();
    if (onEmoji_)
        onEmoji_(cell.text);
}

// Opens what belongs to the cell's menu gesture: the sticker menu for a custom emoji, the tone
// strip for a built-in one that has skin tones. Other cells do nothing.
void EmojiTab::showTones(const PickerCell& cell, const QRect& anchor) {
    if (cell.kind == PickerCell::Kind::emoji && cell.emoji) {
        showStickerMenu(this, *cell.emoji, anchor, services_.emojis);
        return;
    }
    if (cell.kind != PickerCell::Kind::glyph)
        return;
    // Searches by the cell's text, which works alike for grid, recent and result cells. A text
    // without a record, or a record without tones, opens nothing.
    const Emoji* record = EmojiData::builtIn().find(cell.text);
    if (!record || !record->hasSkinTone)
        return;
    // Copied because the strip's callback runs after this method has returned.
    const QString base = record->emoji;
    const QPointer<EmojiTab> self(this);
    auto* strip = new EmojiToneStrip(
        QStringList{base} + record->tones,
        [self, base](const QString& variant) {
            if (!self)
                return;
            // The recents get the base while the caller gets the chosen variant: picking 👍🏽 sends
            // that one but records 👍, so the tones of one emoji do not take up several places in
            // the recent row.
            self->recents_->add(base);
            if (self->searching())
                self->rebuildNative();
            if (self->onEmoji_)
                self->onEmoji_(variant);
        },
        this);
    strip->popupOver(anchor);
}

}  // namespace zt
