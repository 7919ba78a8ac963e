/*
 * Builds the stickers tab and the GIFs tab of the picker and keeps their grids in step with the
 * state holders. Each tab copies the holder's state in onState, turns it into cells and sections
 * for a PickerGrid, and picks which page of a stacked layout shows. Search text takes two paths:
 * stickers are filtered here from the copied state, while GIF queries go to the holder and come
 * back as a new state. Clicks come back from the grids as cells and end in the callback given at
 * construction. Construction makes all widgets first, since the first state pass already touches
 * them.
 */
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "core/layout/window_class.h"
#include "core/navigation/route.h"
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
#include "features/emojis/presentation/screens/emoji_management_screen.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/locator/locator.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// The stickers tab's scroll place, kept by the enclosing screen (its route lives as long as the
// screen), so a new opening in the same screen shows the stickers where they were. The panel's own
// parent will not do: hosts wrap each opening in a widget of its own.
const char* kStickersOffset = "stickers-tab";

PaintedList* tabList(async::Clock& clock, const QString& name, QWidget* parent) {
    auto* list = new PaintedList(clock, parent);
    list->setObjectName(name);
    list->setFrameShape(QFrame::NoFrame);
    list->viewport()->setAutoFillBackground(false);
    return list;
}

QLabel* mutedLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Finds the object that outlives one opening of the panel and so can carry the scroll place. It
// needs the tab to be in its final widget tree, and gives null when there is neither a route nor a
// panel above it, so callers must check.
QObject* panelHost(QWidget* tab) {
    if (Route* route = Route::of(tab))
        return route;
    // Outside any route (a bare host): the panel's parent.
    QWidget* w = tab;
    // The walk starts at the tab itself and ends at null when no ancestor has the panel's name.
    while (w && w->objectName() != u"emoji-picker-panel"_s)
        w = w->parentWidget();
    return w ? w->parentWidget() : nullptr;
}

}  // namespace

// The tab has two levels of pages: stack_ chooses between the "no stickers yet" page and the main
// page, and content_, inside the main page, chooses between sections, search results and "none
// found". Without an emoji holder, state_ keeps its default value and nothing is listened to.
StickersTab::StickersTab(PickerServices services, std::function<void(const CustomEmoji&)> onSticker,
                         bool keyboardOpen, QWidget* parent)
    : QWidget(parent),
      services_(std::move(services)),
      onSticker_(std::move(onSticker)),
      keyboardOpen_(keyboardOpen) {
    setObjectName(u"stickers-tab"_s);
    const AppLocalizations& l10n = AppLocalizations::of(this);
    const ZtTokens tokens = zt(this);
    async::Clock& clock = services_.clockOrDefault();
    stack_ = new QStackedLayout(this);

    auto* emptyBox = new QWidget;
    auto* emptyColumn = new QVBoxLayout(emptyBox);
    QColor faint = tokens.colors.inkMuted;
    faint.setAlphaF(0.5);
    emptyColumn->addWidget(new GlyphIcon(Glyph::photoLibraryOutline, 48, faint, emptyBox), 0,
                           Qt::AlignHCenter);
    emptyColumn->addWidget(
        followMadeText(mutedLabel(l10n.noStickersYet(), emptyBox), &AppLocalizations::noStickersYet));
    auto* add =
        new QPushButton(glyphIcon(Glyph::add, tokens.colors.primary, 18), l10n.addStickers(), emptyBox);
    setThemedIcon(add, Glyph::add, &ThemeColors::primary, 18);
    add->setObjectName(u"stickers-add"_s);
    add->setProperty(ZtStyle::kButtonKind, u"text"_s);
    add->setCursor(Qt::PointingHandCursor);
    connect(add, &QPushButton::clicked, this, [this] { EmojiManagementScreen::open(this); });
    emptyColumn->addWidget(add, 0, Qt::AlignHCenter);
    empty_ = fitCentered(emptyBox, this);
    stack_->addWidget(empty_);

    main_ = new QWidget(this);
    auto* column = new QVBoxLayout(main_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* searchBox = new QWidget(main_);
    auto* searchRow = new QVBoxLayout(searchBox);
    searchRow->setContentsMargins(8, 8, 8, 4);
    search_ =
        followMadeText(new PickerSearchField(u"sticker-search"_s, l10n.searchStickers(), true, searchBox),
                       &AppLocalizations::searchStickers);
    // Only a change of the trimmed text rebuilds: going from "cat" to "cat " leaves query_ at
    // "cat" and the grid alone.
    search_->setOnChanged([this](const QString& text) {
        const QString next = text.trimmed();
        const bool changed = next != query_;
        query_ = next;
        if (changed)
            rebuild();
    });
    searchRow->addWidget(search_);
    column->addWidget(searchBox);
    auto* contentHolder = new QWidget(main_);
    content_ = new QStackedLayout(contentHolder);
    sectionsList_ = tabList(clock, u"sticker-sections"_s, contentHolder);
    sectionsGrid_ = new PickerGrid(*sectionsList_, clock);
    // The grid is made without a parent, so the tab takes it as a child and deletes it with
    // itself.
    sectionsGrid_->setParent(this);
    content_->addWidget(sectionsList_);
    foundList_ = tabList(clock, u"sticker-results"_s, contentHolder);
    foundGrid_ = new PickerGrid(*foundList_, clock);
    foundGrid_->setParent(this);
    content_->addWidget(foundList_);
    auto* noneLabel =
        followMadeText(mutedLabel(l10n.noStickersFound(), contentHolder), &AppLocalizations::noStickersFound);
    noneLabel->setObjectName(u"sticker-search-none"_s);
    none_ = fitCentered(noneLabel, contentHolder);
    content_->addWidget(none_);
    column->addWidget(contentHolder, 1);
    stack_->addWidget(main_);

    // Both grids share these handlers, so a sticker picked from the search results behaves like
    // one picked from the sections.
    for (PickerGrid* grid : {sectionsGrid_, foundGrid_}) {
        grid->setWideLayout(isWideLayout(this));
        connect(grid, &PickerGrid::cellClicked, this, [this](const PickerCell& cell) {
            if (cell.kind == PickerCell::Kind::add) {
                EmojiManagementScreen::open(this);
                return;
            }
            // A cell without a sticker has nothing to hand on.
            if (!cell.emoji)
                return;
            // The use is recorded before the host's callback, which comes last, so no step of this
            // handler follows host code. A missing or closed holder only skips the recording; the
            // pick still goes through.
            if (services_.emojis && !services_.emojis->isClosed())
                services_.emojis->add(MarkRecentlyUsed{cell.emoji->id});
            if (onSticker_)
                onSticker_(*cell.emoji);
        });
        connect(grid, &PickerGrid::cellMenu, this, [this](const PickerCell& cell, const QRect& anchor) {
            if (cell.emoji)
                showStickerMenu(this, *cell.emoji, anchor, services_.emojis);
        });
    }
    connect(sectionsList_, &PaintedList::offsetChanged, this, [this](double offset) {
        // Not before the kept place is back: a hidden list's first layout must not overwrite it.
        if (keptOffset_)
            return;
        if (QObject* host = panelHost(this))
            host->setProperty(kStickersOffset, offset);
    });
    // The current state is copied at once so that the rebuild below can fill the tab without
    // waiting for the next change.
    if (services_.emojis) {
        state_ = services_.emojis->state();
        services_.emojis->listen(this, [this](const EmojiState& next) { onState(next); });
    }
    rebuild();
    // Runs from the event loop, after the code that is creating the tab has had the chance to
    // place it under its panel and route; panelHost climbs those parents. With the tab as context,
    // the call is dropped if the tab is deleted first.
    QTimer::singleShot(0, this, [this] {
        if (locator::locator().isRegistered<ImageWarmupService>())
            locator::locator().get<ImageWarmupService>().warmEmojis();
        if (QObject* host = panelHost(this)) {
            const QVariant kept = host->property(kStickersOffset);
            // A host that never stored a place gives an invalid value. keptOffset_ then stays
            // empty, and the list starts at its own position.
            if (kept.isValid()) {
                keptOffset_ = kept.toDouble();
                restoreOffset();
            }
        }
    });
}

// Second chance for the restore when the tab was still hidden at the first attempt. It is queued
// rather than run directly so that the layout work of showing can finish first.
void StickersTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (keptOffset_)
        QTimer::singleShot(0, this, &StickersTab::restoreOffset);
}

// Does nothing while the sections list is hidden and leaves keptOffset_ set, so a later call can
// try again. Once it has succeeded, further queued calls find keptOffset_ empty and return.
void StickersTab::restoreOffset() {
    if (!keptOffset_ || !sectionsList_->isVisible())
        return;
    const double offset = *keptOffset_;
    // Cleared before the move, because the offsetChanged handler ignores changes while a kept
    // place is pending; this way the restored offset is recorded again like any other.
    keptOffset_.reset();
    sectionsList_->setOffset(offset);
}

StickersTab::~StickersTab() = default;

void StickersTab::onState(const EmojiState& next) {
    state_ = next;
    rebuild();
}

// Shared by the sections and the search results so that both have the same cell size. Four columns
// stand in while columns_ is empty, which is the case before the first measured resize and
// whenever stickerColumns gives no count.
PickerGridStyle StickersTab::style() const {
    PickerGridStyle style;
    style.columns = columns_.value_or(4);
    style.maxCellWidth = 100;
    style.spacing = 8;
    style.inset = QMargins(8, 4, 8, 4);
    return style;
}

// Favourite marks are read from state_ while the cells are made, so a changed mark shows only
// after the next rebuild.
QList<PickerCell> StickersTab::cellsFor(const QString& section, const QList<CustomEmoji>& emojis,
                                        bool withAdd) const {
    QList<PickerCell> cells;
    for (const CustomEmoji& emoji : emojis) {
        PickerCell cell;
        cell.kind = PickerCell::Kind::sticker;
        // One sticker can be in several sections at once, so the section is part of the key: id 7
        // becomes "sticker-recent-7" and "sticker-all-7", which stay distinct within one grid.
        cell.key = u"sticker-"_s + section + u'-' + emoji.id;
        cell.emoji = emoji;
        cell.favorite = state_.isFavorite(emoji.id);
        cells.append(cell);
    }
    if (withAdd) {
        PickerCell add;
        add.kind = PickerCell::Kind::add;
        add.key = u"sticker-add"_s;
        add.text = AppLocalizations::of(this).add();
        cells.append(add);
    }
    return cells;
}

// Derives everything from state_, query_ and columns_, so each of them can change and simply call
// this again. With five recent stickers, no favourites and twelve in all, the sections are the
// recent header, a grid of 3, the "all" header, a grid of 13 cells (twelve and the add cell) and
// the end space.
void StickersTab::rebuild() {
    if (state_.userEmojis.isEmpty()) {
        stack_->setCurrentWidget(empty_);
        return;
    }
    stack_->setCurrentWidget(main_);
    const AppLocalizations& l10n = AppLocalizations::of(this);
    const PickerGridStyle grid = style();
    QList<PickerSection> sections;
    // At most three recent stickers; a shorter list is taken whole.
    const QList<CustomEmoji> recent = state_.recentEmojis().mid(0, 3);
    const QList<CustomEmoji> favorites = state_.favoriteEmojis();
    if (!recent.isEmpty()) {
        sections.append(PickerSection::header(u"head-recent"_s, Glyph::history, l10n.stickersRecent()));
        sections.append(PickerSection::grid(u"recent"_s, cellsFor(u"recent"_s, recent, false), grid));
    }
    if (!favorites.isEmpty()) {
        sections.append(PickerSection::header(u"head-favorite"_s, Glyph::favorite, l10n.stickersFavorites()));
        sections.append(PickerSection::grid(u"favorite"_s, cellsFor(u"favorite"_s, favorites, false), grid));
    }
    // The "all" header only serves to part the full list from the sections above it, so it is left
    // out when there are none.
    if (!recent.isEmpty() || !favorites.isEmpty())
        sections.append(PickerSection::header(u"head-all"_s, Glyph::photoLibraryOutline, l10n.stickersAll()));
    sections.append(PickerSection::grid(u"all"_s, cellsFor(u"all"_s, state_.userEmojis, true), grid));
    sections.append(PickerSection::space(u"end"_s, 8));
    // Filled even while a search is showing, so the sections are up to date as soon as the search
    // text is cleared.
    sectionsGrid_->setSections(sections);

    if (query_.isEmpty()) {
        content_->setCurrentWidget(sectionsList_);
        return;
    }
    const QList<CustomEmoji> found = searchCustomEmojis(state_.userEmojis, query_);
    if (found.isEmpty()) {
        content_->setCurrentWidget(none_);
        return;
    }
    const QString key = u"sticker-results-"_s + query_;
    // The query is part of the section key, which tells a new search from a refresh of the same
    // one. Going from "cat" to "cats" finds no such section, so the grid is emptied and the list
    // goes back to the top. A state change while "cat" shows, such as a new favourite, finds its
    // section and keeps the scroll place.
    if (foundGrid_->rowOfSection(key) < 0) {
        foundGrid_->setSections({});
        foundList_->jumpTo(0);
    }
    foundGrid_->setSections({PickerSection::grid(key, cellsFor(u"found"_s, found, false), grid),
                             PickerSection::space(u"end"_s, 8)});
    content_->setCurrentWidget(foundList_);
}

// The outer stack must be asked first: content_ keeps its own current page even while the empty
// page covers it.
QString StickersTab::shownView() const {
    if (stack_->currentWidget() == empty_)
        return u"empty"_s;
    QWidget* shown = content_->currentWidget();
    return shown == sectionsList_ ? u"sections"_s : shown == foundList_ ? u"found"_s : u"none"_s;
}

// The sections list is the measure for both grids. Cells are rebuilt only when the column count
// changes, so dragging a window edge does not remake them at each step.
void StickersTab::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QSize area = sectionsList_->viewport()->size();
    const std::optional<int> next =
        stickerColumns(area.width(), area.height(), keyboardOpen_, isWideLayout(this));
    const bool wide = isWideLayout(this);
    sectionsGrid_->setWideLayout(wide);
    foundGrid_->setWideLayout(wide);
    if (next != columns_) {
        columns_ = next;
        rebuild();
    }
}

// The holder is passed by reference and must be alive here, but it is kept as a QPointer since the
// host may drop it sooner than the tab; later uses check it for null and for being closed.
GifsTab::GifsTab(GifBloc& bloc, async::Clock& clock, std::function<void(const GifResult&)> onGif,
                 bool compact, bool keyboardOpen, QWidget* parent)
    : QWidget(parent),
      bloc_(&bloc),
      onGif_(std::move(onGif)),
      compact_(compact),
      keyboardOpen_(keyboardOpen) {
    setObjectName(u"gifs-tab"_s);
    const AppLocalizations& l10n = AppLocalizations::of(this);
    const ZtTokens tokens = zt(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* searchBox = new QWidget(this);
    auto* searchRow = new QVBoxLayout(searchBox);
    searchRow->setContentsMargins(8, 8, 8, 8);
    search_ = followMadeText(new PickerSearchField(u"gif-search"_s, l10n.searchGifs(), false, searchBox),
                             &AppLocalizations::searchGifs);
    // Every keystroke goes to the holder at once; it decides which answer shows.
    search_->setOnChanged([this](const QString& text) {
        if (!bloc_ || bloc_->isClosed())
            return;
        // Only an entirely empty text clears the search; the text is passed on without trimming,
        // unlike in the stickers tab.
        if (text.isEmpty())
            bloc_->add(ClearSearch{});
        else
            bloc_->add(SearchGifs{text});
    });
    searchRow->addWidget(search_);
    column->addWidget(searchBox);

    bodyHolder_ = new QWidget(this);
    body_ = new QStackedLayout(bodyHolder_);
    loading_ = new QWidget(bodyHolder_);
    (new QVBoxLayout(loading_))
        ->addWidget(new ProgressSpinner(28, 3, std::nullopt, loading_), 0, Qt::AlignCenter);
    body_->addWidget(loading_);

    auto* errorBox = new QWidget;
    auto* errorColumn = new QVBoxLayout(errorBox);
    errorColumn->addWidget(new GlyphIcon(Glyph::errorOutline, 48, tokens.colors.inkMuted, errorBox), 0,
                           Qt::AlignHCenter);
    errorText_ = mutedLabel(QString(), errorBox);
    errorText_->setObjectName(u"gif-error-text"_s);
    errorColumn->addWidget(errorText_);
    auto* retry = new QPushButton(errorBox);
    followText(retry, &AppLocalizations::retry);
    retry->setObjectName(u"gif-retry"_s);
    retry->setProperty(ZtStyle::kButtonKind, u"text"_s);
    retry->setCursor(Qt::PointingHandCursor);
    // The event is worked out from the holder's state at the moment of the click, not from the
    // state that first showed the error.
    connect(retry, &QPushButton::clicked, this, [this] {
        if (bloc_ && !bloc_->isClosed())
            bloc_->add(gifRetryEvent(bloc_->state()));
    });
    errorColumn->addWidget(retry, 0, Qt::AlignHCenter);
    error_ = fitCentered(errorBox, bodyHolder_);
    body_->addWidget(error_);

    auto* emptyBox = new QWidget;
    auto* emptyColumn = new QVBoxLayout(emptyBox);
    emptyColumn->addWidget(new GlyphIcon(Glyph::gifBoxOutline, 48, tokens.colors.inkMuted, emptyBox), 0,
                           Qt::AlignHCenter);
    emptyColumn->addWidget(
        followMadeText(mutedLabel(l10n.searchForGifs(), emptyBox), &AppLocalizations::searchForGifs));
    empty_ = fitCentered(emptyBox, bodyHolder_);
    empty_->setObjectName(u"gif-empty"_s);
    body_->addWidget(empty_);

    list_ = tabList(clock, u"gif-grid"_s, bodyHolder_);
    grid_ = new PickerGrid(*list_, clock);
    grid_->setParent(this);
    connect(grid_, &PickerGrid::cellClicked, this, [this](const PickerCell& cell) {
        if (cell.gif && onGif_)
            onGif_(*cell.gif);
    });
    body_->addWidget(list_);
    column->addWidget(bodyHolder_, 1);

    attribution_ = new QLabel(this);
    attribution_->setObjectName(u"gif-attribution"_s);
    attribution_->setAlignment(Qt::AlignCenter);
    attribution_->setFixedHeight(18);
    // The provider's brand line, the same in every language.
    attribution_->setAccessibleName(u"Powered by KLIPY"_s);
    column->addSpacing(4);
    column->addWidget(attribution_);
    column->addSpacing(8);
    updateAttribution();

    // Listening starts before the first onState call, because that call may ask the holder for
    // trending GIFs and the answer has to reach the tab.
    state_ = bloc.state();
    bloc.listen(this, [this](const GifState& next) { onState(next); });
    onState(state_);
}

// The picture is scaled in device pixels and then marked with the screen's ratio, which keeps it
// sharp: at a ratio of 1.5 it is made 27 pixels high and drawn 18 high, the label's fixed height.
// A picture that failed to load is not scaled.
void GifsTab::updateAttribution() {
    const bool dark = zt(this).isDark();
    QPixmap picture(dark ? u":/klipy/powered_by_klipy_dark.png"_s : u":/klipy/powered_by_klipy_light.png"_s);
    if (!picture.isNull())
        picture = picture.scaledToHeight(int(18 * devicePixelRatioF()), Qt::SmoothTransformation);
    picture.setDevicePixelRatio(devicePixelRatioF());
    attribution_->setPixmap(picture);
}

// A switch between light and dark arrives as a palette or style change, and the brand picture
// exists once for each.
void GifsTab::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        updateAttribution();
}

// Loading and error leave the grid's sections as they are and only cover them with another page.
// The grid is refilled before it is shown, so old results do not flash up.
void GifsTab::onState(const GifState& next) {
    state_ = next;
    switch (state_.status) {
        case GifStatus::initial:
            body_->setCurrentWidget(loading_);
            // The tab itself starts the first load: a holder still in its initial state is asked
            // for trending GIFs, one that already has results is shown as it is.
            if (bloc_ && !bloc_->isClosed())
                bloc_->add(LoadTrendingGifs{false});
            return;
        case GifStatus::loading:
            body_->setCurrentWidget(loading_);
            return;
        case GifStatus::error:
            errorText_->setText(
                state_.errorMessage.value_or(AppLocalizations::of(this).somethingWentWrong()));
            body_->setCurrentWidget(error_);
            return;
        default:
            break;
    }
    if (state_.gifs.isEmpty()) {
        body_->setCurrentWidget(empty_);
        return;
    }
    relayoutGrid();
    body_->setCurrentWidget(list_);
}

int GifsTab::columns() const {
    // The holder of the pages is measured, not the list, since a stacked layout sizes only its
    // current page and the list may be hidden.
    const QSize area = bodyHolder_->size();
    if (!compact_ && isWideLayout(this))
        return PickerGridStyle{1, 220.0, 8, 1.2, QMargins(8, 8, 8, 8)}.columnsIn(area.width(), true);
    // Height comes before width here, the reverse of stickerColumns.
    return compactGifColumns(area.height(), area.width(), keyboardOpen_ && !compact_ ? 2 : 1);
}

void GifsTab::relayoutGrid() {
    PickerGridStyle style;
    style.spacing = 8;
    style.aspect = 1.2;
    style.inset = QMargins(8, 8, 8, 8);
    const bool wide = !compact_ && isWideLayout(this);
    // In the wide layout the grid fits its columns from the largest cell width; otherwise the
    // count is fixed here, which is why a resize has to come back to this method.
    if (wide)
        style.maxCellWidth = 220;
    else
        style.columns = columns();
    grid_->setWideLayout(wide);
    QList<PickerCell> cells;
    for (const GifResult& gif : state_.gifs) {
        PickerCell cell;
        cell.kind = PickerCell::Kind::gif;
        cell.key = u"gif-"_s + gif.id;
        cell.gif = gif;
        cells.append(cell);
    }
    // The section key carries the query, so trending GIFs ("gifs-") and a search for "cat"
    // ("gifs-cat") count as different sections.
    grid_->setSections(
        {PickerSection::grid(u"gifs-"_s + state_.currentQuery.value_or(QString()), cells, style)});
}

QString GifsTab::shownView() const {
    QWidget* shown = body_->currentWidget();
    return shown == loading_ ? u"loading"_s
           : shown == error_ ? u"error"_s
           : shown == empty_ ? u"empty"_s
                             : u"grid"_s;
}

void GifsTab::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // In other states the grid is not on screen, and onState lays it out anew before showing it.
    if (!state_.gifs.isEmpty() && state_.status == GifStatus::loaded)
        relayoutGrid();
}

}  // namespace zt
