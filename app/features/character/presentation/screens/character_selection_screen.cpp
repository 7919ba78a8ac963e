/*
 * Lets the user tick characters in a painted list and hands the chosen ids back to whoever pushed
 * the page. Either a bloc or a fixed list supplies the characters: each bloc state runs show(),
 * which picks the visible page and then has rebuildRows() filter, sort and convert the characters
 * into rows. The ticked ids live in selected_, apart from the rows, so they survive searches and
 * reloads; toggle() and toggleAll() change them, replace just the rows concerned and refresh the
 * labels. build() has to run before the first show(), because the row code uses the widgets, model
 * and helpers made there. done() pops selected_ through the navigator, and
 * showCharacterSelection() turns that answer back into a list.
 */
#include "features/character/presentation/screens/character_selection_screen.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "core/cosmetics/cosmetic_clock_scope.h"
#include "core/layout/content_box.h"
#include "core/layout/window_class.h"
#include "core/navigation/navigator.h"
#include "core/navigation/navigator_utils.h"
#include "core/services/connectivity_service.h"
#include "core/theme/color_utils.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/display_text.h"
#include "core/widgets/avatar_size.h"
#include "core/widgets/dressed_views.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/painted_list.h"
#include "core/widgets/painted_list_model.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/search_field.h"
#include "core/widgets/theme_follow.h"
#include "features/character/presentation/bloc/character_bloc.h"
#include "features/character/presentation/list/character_picture_addresses.h"
#include "features/character/presentation/list/characters_list_order.h"
#include "features/character/presentation/screens/character_selection_rows.h"
#include "features/character/presentation/widgets/character_list_pages.h"
#include "features/chat_list/presentation/list_page_bar.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/async/sleep.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// Shared by the app bar, banner, search field, list and floating button, so that their edges line
// up on a wide window. Changing it in just one of those places would break the column.
constexpr double kContentWidth = 720;

}  // namespace

// ---- CharacterSelectionBanner ----

CharacterSelectionBanner::CharacterSelectionBanner(QWidget* parent) : QWidget(parent) {
    setObjectName(u"characters-selection-banner"_s);
    setMinimumHeight(52);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 8, 8);
    row->addStretch(1);
    selectAll_ = new QPushButton(this);
    selectAll_->setObjectName(u"characters-select-all"_s);
    selectAll_->setProperty("flat", true);
    row->addWidget(selectAll_);
}

// Defined here because the header only forward-declares async::Timer, and the unique_ptr holding
// it needs the complete type to delete it.
CharacterSelectionBanner::~CharacterSelectionBanner() = default;

// Keeps the outgoing text and look beside the new ones so paintEvent() can blend the two. A change
// during a running fade starts over from the latest text, and the one that was fading out is
// dropped. The early return matters because refreshLabels() calls this after every toggle and
// rebuild: without it an unchanged label would restart its fade.
void CharacterSelectionBanner::setText(const QString& text, bool counted) {
    if (text == text_ && counted == counted_) {
        return;
    }
    const bool first = text_.isEmpty();
    previous_ = text_;
    wasCounted_ = counted_;
    text_ = text;
    counted_ = counted;
    // The very first text has nothing to fade from, so it gets -1, which progress() reads as
    // finished, and no timer is started for it.
    changedAtMs_ = first ? -1 : async::defaultClock().monotonicMs();
    if (changedAtMs_ >= 0) {
        if (!frames_) {
            // One timer is made on the first fade and restarted for later ones. It repaints before
            // it checks progress, so the last tick still requests a frame at full opacity and then
            // stops itself.
            frames_ = async::defaultClock().createTimer([this] {
                update();
                if (progress() >= 1) {
                    frames_->cancel();
                }
            });
        }
        frames_->startRepeating(16);
    }
    update();
}

double CharacterSelectionBanner::progress() const {
    if (changedAtMs_ < 0) {
        return 1;
    }
    return std::clamp(double(async::defaultClock().monotonicMs() - changedAtMs_) / double(kFadeMs), 0.0, 1.0);
}

void CharacterSelectionBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ZtTokens tokens = zt(this);
    const double p = progress();
    const double from = wasCounted_ ? 1.0 : 0.0;
    // Blends the tint between the old and new look. Going from the hint to a count at p = 0.5
    // gives 0 + (1 - 0) * 0.5 = 0.5, an alpha of 0.06. Going from one count to another gives 1
    // throughout, so the background holds still while only the text fades.
    const double tint = from + ((counted_ ? 1.0 : 0.0) - from) * p;
    if (tint > 0) {
        painter.fillRect(rect(), withAlpha(tokens.colors.primary, 0.12 * tint));
    }
    // The text starts 16 px in and stops 8 px before the button: with the button at x = 300 the
    // width is 276, ending at 292. The max() keeps the width from going negative when the button
    // leaves no room.
    const QRectF area(16, 4, std::max(0, selectAll_->geometry().left() - 24), height() - 8);
    auto draw = [&](const QString& text, bool counted, double opacity) {
        if (opacity <= 0 || text.isEmpty()) {
            return;
        }
        QFont f = font();
        f.setPixelSize(14);
        f.setWeight(counted ? QFont::DemiBold : QFont::Normal);
        painter.setFont(f);
        painter.setOpacity(opacity);
        painter.setPen(counted ? tokens.colors.ink : tokens.colors.inkMuted);
        // At most two lines; the second ends in an ellipsis when the text goes on.
        const QFontMetricsF metrics(f);
        QString shown = text;
        // A wrapped height above two lines, with 1 px of slack for rounding, means the text has to
        // be shortened. Eliding works on a single line, so it is given the width of two lines less
        // two average characters, which allows for the space lost where the first line breaks at a
        // word.
        if (metrics.boundingRect(area, Qt::TextWordWrap, text).height() > 2 * metrics.lineSpacing() + 1) {
            shown =
                metrics.elidedText(text, Qt::ElideRight, area.width() * 2 - metrics.averageCharWidth() * 2);
        }
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, shown);
    };
    // The two texts are drawn over each other with opacities that add up to 1. Once p reaches 1
    // the old one has opacity 0 and draw() skips it.
    draw(previous_, wasCounted_, 1 - p);
    draw(text_, counted_, p);
}

// Returns a reference to one function shared by all pages, so assigning to it replaces the form
// everywhere. While it is empty, createAndSelect() opens the form through openCharacterForm().
std::function<QCoro::Task<void>(QWidget* context)>& CharacterSelectionScreen::openForm() {
    static std::function<QCoro::Task<void>(QWidget*)> hook;
    return hook;
}

CharacterSelectionScreen::CharacterSelectionScreen(CharacterFormSources sources, QStringList initialSelection,
                                                   QWidget* from, ConnectivityService* connectivity,
                                                   QWidget* parent)
    : QWidget(parent), sources_(std::move(sources)), connectivity_(connectivity) {
    // Duplicates are dropped because toggle() and toggleAll() remove one occurrence at a time:
    // with an id held twice, unticking it would leave it selected. The order of first appearance
    // is kept, as it is part of the answer.
    for (const QString& id : std::as_const(initialSelection)) {
        if (!selected_.contains(id)) {
            selected_.append(id);
        }
    }
    build(from);
    if (CharacterBloc* bloc = sources_.characters) {
        bloc->listen(this, [this](const CharacterState&) { show(); });
        // A load is requested only when nothing is held and none is running, so opening the page
        // over an already filled bloc shows its list without another read.
        if (bloc->state().characters.isEmpty() && bloc->state().status != CharacterStatus::loading) {
            bloc->add(CharacterLoadRequested{});
        }
    }
    if (connectivity_) {
        connect(connectivity_, &ConnectivityService::onlineStream, this,
                [this](bool online) { onOnline(online); });
    }
    // Shows the state the bloc already holds, without waiting for its next change.
    show();
}

CharacterSelectionScreen::CharacterSelectionScreen(QList<Character> characters, QStringList selected,
                                                   QWidget* from, QWidget* parent)
    : QWidget(parent), fixed_(std::move(characters)) {
    for (const QString& id : std::as_const(selected)) {
        if (!selected_.contains(id)) {
            selected_.append(id);
        }
    }
    build(from);
    show();
}

// Defined here for the same reason as the banner's: the header knows the model and DressedRows,
// both held by unique_ptr, by name only.
CharacterSelectionScreen::~CharacterSelectionScreen() = default;

// The fixed list wins whenever it is set, even if it is empty. Without it and without a bloc the
// result is an empty list, which show() turns into the empty page.
QList<Character> CharacterSelectionScreen::characters() const {
    if (fixed_) {
        return *fixed_;
    }
    return sources_.characters ? sources_.characters->state().characters : QList<Character>();
}

// Retries only where there is something to repair: a failed state, a failed read behind cached
// characters, or an empty list that is not loading. A list that loaded well is not read again on
// reconnecting, and a page that is not visible does nothing.
void CharacterSelectionScreen::onOnline(bool online) {
    if (!online || !isVisible() || !sources_.characters) {
        return;
    }
    const CharacterState& state = sources_.characters->state();
    if (state.status == CharacterStatus::failure || sources_.characters->listReadFailure() ||
        (state.characters.isEmpty() && state.status != CharacterStatus::loading)) {
        sources_.characters->add(CharacterLoadRequested{});
    }
}

const AppLocalizations& CharacterSelectionScreen::texts() const {
    // Until the page is placed its texts come from the screen it opens over.
    return AppLocalizations::of(from_ ? static_cast<const QObject*>(from_.data()) : this);
}

void CharacterSelectionScreen::build(QWidget* from) {
    from_ = from;
    setObjectName(u"character-selection-screen"_s);
    // Texts and colours are looked up from the opening screen first, then from the parent, and
    // from this widget only when neither exists.
    const QWidget* context = from ? from : parentWidget();
    const AppLocalizations& texts = AppLocalizations::of(context ? context : this);
    const ZtTokens tokens = zt(context ? context : this);
    setAutoFillBackground(true);
    paintRole(this, QPalette::Window, &ThemeColors::bg);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = static_cast<ContentAppBar*>(
        listPageBar(this, texts.selectCharacters(), u"character-selection"_s, kContentWidth, context));
    done_ = new QPushButton(bar->appBar());
    followText(done_, &AppLocalizations::done);
    done_->setObjectName(u"character-selection-done"_s);
    done_->setProperty("flat", true);
    done_->setCursor(Qt::PointingHandCursor);
    connect(done_, &QPushButton::clicked, this, [this] { done(); });
    static_cast<QHBoxLayout*>(bar->appBar()->layout())->addWidget(done_);
    column->addWidget(bar);

    pages_ = new QStackedWidget(this);
    column->addWidget(pages_, 1);
    // QStackedWidget makes the first page added its current one, so the spinner is what stands
    // until show() chooses.
    loading_ = characterLoadingPage(pages_);
    pages_->addWidget(loading_);

    const CharacterFailurePage failure =
        characterFailurePage(pages_, tokens, texts.retry(), u"character-selection-failure"_s);
    failure_ = failure.page;
    failureText_ = failure.text;
    failure.retry->setObjectName(u"character-selection-retry"_s);
    connect(failure.retry, &QPushButton::clicked, this, [this] {
        if (sources_.characters) {
            // Retry asks for a refresh, while the constructor and onOnline() ask for a load.
            sources_.characters->add(CharacterRefreshRequested{});
        }
    });
    pages_->addWidget(failure_);

    empty_ = new QWidget(pages_);
    auto* emptyColumn = new QVBoxLayout(empty_);
    emptyColumn->setSpacing(12);
    emptyColumn->addStretch(1);
    addNoCharactersTexts(emptyColumn, empty_, tokens, texts.noCharactersYet(), texts.createFirstCharacter());
    auto* create =
        new QPushButton(glyphIcon(Glyph::add, tokens.colors.primary, 18), texts.createCharacter(), empty_);
    setThemedIcon(create, Glyph::add, &ThemeColors::primary, 18);
    create->setObjectName(u"character-selection-create"_s);
    connect(create, &QPushButton::clicked, this,
            [this] { async::detach(createAndSelect(), u"CreateAndSelect"_s); });
    emptyColumn->addWidget(create, 0, Qt::AlignCenter);
    emptyColumn->addStretch(2);
    pages_->addWidget(empty_);

    listPage_ = new QWidget(pages_);
    auto* listColumn = new QVBoxLayout(listPage_);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    banner_ = new CharacterSelectionBanner(listPage_);
    connect(banner_->selectAll(), &QPushButton::clicked, this, [this] { toggleAll(); });
    listColumn->addWidget(new ContentBox(kContentWidth, banner_, listPage_));
    search_ = followMadeText(new SearchField(texts.searchCharacters(), QMargins(16, 12, 16, 8), listPage_),
                             &AppLocalizations::searchCharacters);
    followPlaceholder(search_->lineEdit(), &AppLocalizations::searchCharacters);
    search_->setObjectName(u"character-selection-search"_s);
    search_->setOnChanged([this](const QString& text) { setQuery(text); });
    search_->setOnClear([this] { setQuery(QString()); });
    listColumn->addWidget(new ContentBox(kContentWidth, search_, listPage_));
    // A second stack inside the list page swaps only the rows for the "no results" view. The
    // banner and search field stay outside it, so the user can still edit a search that matches
    // nothing.
    body_ = new QStackedWidget(listPage_);
    list_ = new PaintedList(async::defaultClock());
    list_->setObjectName(u"character-selection-rows"_s);
    // The rows and their dividers stand on the page, not on a panel of their own.
    list_->viewport()->setAutoFillBackground(false);
    model_ = std::make_unique<PaintedListModel>();
    list_->setModel(model_.get());
    dressed_ = std::make_unique<DressedRows>(DressedLooks(nullptr, sources_.catalog));
    // A plate baked for the rows arrived.
    connect(dressed_.get(), &DressedRows::lookChanged, list_, [this] { list_->viewport()->update(); });
    ticker_ = new DressedRowTicker(list_);
    list_->setDelegate(CharacterSelectRow::kKind,
                       std::make_shared<CharacterSelectRowKind>(list_, dressed_.get(), ticker_));
    list_->setDelegate(CharacterSelectEnd::kKind, std::make_shared<CharacterSelectEndKind>());
    connect(list_, &PaintedList::rowClicked, this, [this](qsizetype index, int part, QPointF) {
        // Clicks with a part below 1 are ignored. The kind check must come before dataAs: the
        // closing CharacterSelectEnd row is in the same model and does not carry
        // CharacterSelectRowData.
        if (part >= 1 && index >= 0 && index < model_->size() &&
            model_->at(index).kind == CharacterSelectRow::kKind) {
            toggle(dataAs<CharacterSelectRowData>(model_->at(index)).id);
        }
    });
    connect(list_, &PaintedList::rowActivated, this, [this](qsizetype index) {
        if (index >= 0 && index < model_->size() && model_->at(index).kind == CharacterSelectRow::kKind) {
            toggle(dataAs<CharacterSelectRowData>(model_->at(index)).id);
        }
    });
    pictures_ = new CharacterPictureAddresses(sources_.media, this);
    // rowFor() copies the picture address into the row's data, so an address that resolves later
    // reaches the screen only by building the rows again.
    connect(pictures_, &CharacterPictureAddresses::resolved, this, [this] { rebuildRows(); });
    listBox_ = new ContentBox(kContentWidth, list_, body_);
    body_->addWidget(listBox_);
    // One clock for the rows' backdrops; it stands while the list scrolls.
    auto* scope = new CosmeticClockScope(this, 30);
    scope->track(list_);
    noResults_ = characterNoResultsPage(body_, tokens, texts.noCharactersFound());
    body_->addWidget(noResults_);
    listColumn->addWidget(body_, 1);
    pages_->addWidget(listPage_);

    // A fixed list gets no floating button, so fab_ stays null there and code using it, such as
    // resizeEvent(), has to check. The button is a direct child of the page and not in a layout,
    // which lets it float above whichever page of the stack is showing.
    if (!fixed_) {
        fab_ = new QPushButton(glyphIcon(Glyph::add, tokens.colors.onPrimary, 20), texts.createNewCharacter(),
                               this);
        setThemedIcon(fab_, Glyph::add, &ThemeColors::onPrimary, 20);
        fab_->setObjectName(u"character_selection_fab"_s);
        fab_->setMinimumHeight(48);
        setThemedStyleSheet(fab_, [](const ZtTokens& t) {
            return u"QPushButton { background: %1; color: %2; border: none; border-radius: 16px; padding: 0 "
                   u"20px; "
                   "font-weight: 600; }"_s.arg(t.colors.primary.name(), t.colors.onPrimary.name());
        });
        connect(fab_, &QPushButton::clicked, this,
                [this] { async::detach(createAndSelect(), u"CreateAndSelect"_s); });
    }
}

// Places the floating button by hand, as no layout owns it. It is at least 180 by 48 and sits 16
// px from the right and bottom edges: on a page 400 wide, a button 180 wide starts at 400 - 180 -
// 16 = 204. On large layouts it follows the content column instead, mirrored for right-to-left
// text. raise() keeps it above the page stack.
void CharacterSelectionScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!fab_) {
        return;
    }
    const QSize hint = fab_->sizeHint().expandedTo(QSize(180, 48));
    double left = width() - hint.width() - 16;
    if (isLargeLayout(this)) {
        left = ContentFabLocation{kContentWidth}.leftFor(width(), hint.width(), 16,
                                                         layoutDirection() == Qt::RightToLeft);
    }
    fab_->setGeometry(int(left), height() - hint.height() - 16, hint.width(), hint.height());
    fab_->raise();
}

// Chooses the page for the current state. It hides QWidget::show(), so a plain show() inside this
// class changes the page and not the widget's visibility. The order of the tests is the rule:
// loading counts only while nothing is held, so a reload over five characters keeps the list,
// whereas a failure replaces even a filled list. A fixed list has no state and goes straight to
// the empty or list page.
void CharacterSelectionScreen::show() {
    if (!pages_) {
        return;
    }
    const QList<Character> all = characters();
    const CharacterState* state = sources_.characters && !fixed_ ? &sources_.characters->state() : nullptr;
    if (state && state->status == CharacterStatus::loading && all.isEmpty()) {
        pages_->setCurrentWidget(loading_);
    } else if (state && state->status == CharacterStatus::failure) {
        failureText_->setText(state->error.value_or(texts().failedToLoadCharacters()));
        pages_->setCurrentWidget(failure_);
    } else if (const std::optional<QString> unread =
                   state ? sources_.characters->listReadFailure() : std::nullopt) {
        // The list held may be stale: the page says so and offers Retry until a read succeeds.
        failureText_->setText(unread->isEmpty() ? texts().failedToLoadCharacters() : *unread);
        pages_->setCurrentWidget(failure_);
    } else if (all.isEmpty()) {
        pages_->setCurrentWidget(empty_);
    } else {
        pages_->setCurrentWidget(listPage_);
    }
    // Runs whichever page was chosen, so the rows, the labels and a pending reveal are up to date
    // when the list page comes into view.
    rebuildRows();
}

QString CharacterSelectionScreen::shownPage() const {
    QWidget* page = pages_->currentWidget();
    if (page == loading_) {
        return u"loading"_s;
    }
    if (page == failure_) {
        return u"failure"_s;
    }
    if (page == empty_) {
        return u"empty"_s;
    }
    // The remaining page is the list page, whose inner stack tells a search without matches from a
    // filled list.
    return body_->currentWidget() == noResults_ ? u"no-results"_s : u"list"_s;
}

QList<Character> CharacterSelectionScreen::shown() const {
    return filterAndSortCharacters(characters(), query_, CharacterSortBy::name);
}

// Walks all the user's characters and not just those passing the search, so typing a query does
// not change the count. With a, b and x selected and the characters a, b and c, the result is 2,
// although done() still answers all three ids.
int CharacterSelectionScreen::selectedCount() const {
    int count = 0;
    for (const Character& c : characters()) {
        count += selected_.contains(c.id) ? 1 : 0;
    }
    return count;
}

std::shared_ptr<CharacterSelectRowData> CharacterSelectionScreen::rowFor(const Character& c) const {
    auto data = std::make_shared<CharacterSelectRowData>();
    data->id = c.id;
    data->name = c.name;
    data->description = c.description.value_or(QString()).trimmed();
    data->avatarUrl = pictures_->of(c);
    data->nameplate = dressed_->looks().known(c.nameplate, CosmeticKind::nameplate);
    data->selected = selected_.contains(c.id);
    const qint64 changed = changedAt_.value(c.id, -1);
    // Passes the time of the last tick on only while its easing is still running; after that the
    // row gets -1. This way a row rebuilt later, by a search for instance, does not replay its
    // animation. The time must come from list_->nowMs(), the same clock toggle() stamps with.
    data->changedMs = changed >= 0 && list_->nowMs() - changed < CharacterSelectRow::kMarkMs ? changed : -1;
    return data;
}

// Rebuilds everything that depends on the characters or the query. shownRows_ is set first because
// refreshLabels() and replaceRow() work from it. The closing row is added only after real rows,
// and the ticker is told to animate only if at least one row has a known nameplate.
void CharacterSelectionScreen::rebuildRows() {
    shownRows_ = shown();
    body_->setCurrentWidget(shownRows_.isEmpty() ? noResults_ : listBox_);
    QList<PaintedRow> rows;
    bool worn = false;
    for (const Character& c : std::as_const(shownRows_)) {
        std::shared_ptr<CharacterSelectRowData> data = rowFor(c);
        worn = worn || data->nameplate.has_value();
        rows.append(CharacterSelectRow::row(std::move(data)));
    }
    if (!rows.isEmpty()) {
        rows.append(CharacterSelectEnd::row());
    }
    model_->update(rows);
    ticker_->setAnimating(worn);
    list_->viewport()->update();
    refreshLabels();
    // A new character may not be in the list yet when its reveal is requested. The id is therefore
    // kept through rebuilds, and the scroll starts at the first one whose model holds its row.
    if (pendingRevealId_ && model_->indexOf(CharacterSelectRow::keyOf(*pendingRevealId_)) >= 0) {
        async::detach(revealSoon(), u"SelectionReveal"_s);
    }
}

// Swaps one row for fresh data, leaving the rest of the model alone. An id that the search hides
// or that is unknown has no row, and nothing happens.
void CharacterSelectionScreen::replaceRow(const QString& id) {
    const qsizetype index = model_->indexOf(CharacterSelectRow::keyOf(id));
    if (index < 0) {
        return;
    }
    for (const Character& c : std::as_const(shownRows_)) {
        if (c.id == id) {
            model_->replace(index, CharacterSelectRow::row(rowFor(c)));
            return;
        }
    }
}

// The result points at data held for the row. toggle() and rebuildRows() put newly made data in
// its place, so ask again after either and don't keep the pointer.
const CharacterSelectRowData* CharacterSelectionScreen::rowOf(const QString& id) const {
    const qsizetype index = model_->indexOf(CharacterSelectRow::keyOf(id));
    return index >= 0 ? &dataAs<CharacterSelectRowData>(model_->at(index)) : nullptr;
}

QPushButton* CharacterSelectionScreen::selectAllButton() const {
    return banner_->selectAll();
}

// The labels measure different things: Done and the banner count the selection over all
// characters, while the select-all button looks only at the rows shown. With three ticked
// characters all hidden by the search, Done says three and the button still offers to select all.
void CharacterSelectionScreen::refreshLabels() {
    const AppLocalizations& texts = this->texts();
    const int count = selectedCount();
    done_->setText(count > 0 ? texts.doneWithCount(count) : texts.done());
    banner_->setText(count > 0 ? texts.charactersSelected(count) : texts.tapToSelect(), count > 0);
    const bool anyShownSelected =
        std::any_of(shownRows_.cbegin(), shownRows_.cend(),
                    [this](const Character& c) { return selected_.contains(c.id); });
    QPushButton* selectAll = banner_->selectAll();
    selectAll->setText(anyShownSelected ? texts.unselectAll() : texts.selectAll());
    selectAll->setEnabled(!shownRows_.isEmpty());
    // Caps the button at 60% of the page width but never below 80, which leaves room for the
    // banner's text: 240 on a page 400 wide, 80 on one 100 wide.
    selectAll->setMaximumWidth(std::max(80, int(width() * 0.6)));
}

// removeOne() both unticks and reports whether the id was ticked. The change time is stored before
// replaceRow(), since rowFor() reads it to start the easing.
void CharacterSelectionScreen::toggle(const QString& id) {
    const bool was = selected_.removeOne(id);
    if (!was) {
        selected_.append(id);
    }
    changedAt_.insert(id, list_->nowMs());
    replaceRow(id);
    refreshLabels();
}

void CharacterSelectionScreen::toggleAll() {
    // The same test as in refreshLabels(), so the press does what the label says; change both
    // together. One ticked row is enough to clear: with a, b and c shown and only b ticked, b is
    // unticked and a and c stay as they are.
    const bool anyShownSelected =
        std::any_of(shownRows_.cbegin(), shownRows_.cend(),
                    [this](const Character& c) { return selected_.contains(c.id); });
    // Read once, so that all rows changed by this press ease in step.
    const qint64 now = list_->nowMs();
    for (const Character& c : std::as_const(shownRows_)) {
        const bool was = selected_.contains(c.id);
        if (anyShownSelected) {
            selected_.removeOne(c.id);
        } else if (!was) {
            selected_.append(c.id);
        }
        // Only rows whose tick really changed get a new time and new data; the others would
        // otherwise animate for nothing.
        if (was != selected_.contains(c.id)) {
            changedAt_.insert(c.id, now);
            replaceRow(c.id);
        }
    }
    refreshLabels();
}

// Serves both the field's callbacks and callers from code, so it brings the field and query_ into
// line. The two equality checks let a call that comes back through the field's change callback end
// without a loop or a second rebuild.
void CharacterSelectionScreen::setQuery(const QString& query) {
    if (search_->text() != query) {
        search_->setText(query);
    }
    if (query_ == query) {
        return;
    }
    query_ = query;
    rebuildRows();
}

void CharacterSelectionScreen::done() {
    if (Navigator* navigator = Navigator::of(this)) {
        // Pops the whole selection, including ids that are not among the characters. An empty list
        // is still a valid answer, distinct from going back, which yields none.
        navigator->pop(selected_);
    }
}

// Opens the form, waits for it to close and ticks the character it made. Without a bloc it does
// nothing.
QCoro::Task<> CharacterSelectionScreen::createAndSelect() {
    const QPointer<CharacterSelectionScreen> self(this);
    CharacterBloc* bloc = sources_.characters;
    if (!bloc) {
        co_return;
    }
    const QPointer<CharacterBloc> holder(bloc);
    // The bloc's state may still hold a character from an earlier creation. Comparing with this
    // snapshot after the form closes tells a new one from that leftover, so cancelling the form
    // ticks nothing.
    const std::optional<Character> before = bloc->state().createdCharacter;
    if (openForm()) {
        QCoro::Task<void> opened = openForm()(this);
        co_await std::move(opened);
    } else {
        QCoro::Task<std::optional<QString>> opened = openCharacterForm(this, sources_, std::nullopt);
        co_await std::move(opened);
    }
    // Page and bloc can each be destroyed while the form is open, so both are checked before any
    // member is touched.
    if (!self || !holder) {
        co_return;
    }
    const std::optional<Character> made = holder->state().createdCharacter;
    if (made && made != before) {
        // The search is cleared so the new row cannot be filtered out, and the pending id is set
        // before rebuildRows(), which is what starts the reveal.
        search_->setText(QString());
        query_.clear();
        if (!selected_.contains(made->id)) {
            selected_.append(made->id);
        }
        pendingRevealId_ = made->id;
        rebuildRows();
    }
    // Requested whether or not a character was made. The list this brings back reaches show(),
    // where a reveal still pending can find its row.
    holder->add(CharacterRefreshRequested{});
}

// Scrolls to the pending row once. Several rebuilds may start this before the first run has
// finished; the flag makes the later ones return at once.
QCoro::Task<> CharacterSelectionScreen::revealSoon() {
    if (revealScheduled_) {
        co_return;
    }
    revealScheduled_ = true;
    const QPointer<CharacterSelectionScreen> self(this);
    // After the frame that placed the rows.
    co_await async::sleep(async::defaultClock(), 0);
    if (!self) {
        co_return;
    }
    // The row is looked up again after the wait, because the list may have changed meanwhile. If
    // it is gone or the page is not visible there is no scroll, and the request is dropped either
    // way, so that later rebuilds don't move the list under the user.
    const qsizetype index =
        pendingRevealId_ ? model_->indexOf(CharacterSelectRow::keyOf(*pendingRevealId_)) : qsizetype(-1);
    if (index >= 0 && isVisible()) {
        list_->animateTo(index, 0.5, 300);
    }
    pendingRevealId_.reset();
    revealScheduled_ = false;
}

QCoro::Task<std::optional<QStringList>> showCharacterSelection(QWidget* context, CharacterFormSources sources,
                                                               QStringList selected,
                                                               ConnectivityService* connectivity) {
    // Guarded pointers go into the page builder, so an opener or connectivity service that is gone
    // by then arrives as null, which the constructor accepts.
    const QPointer<QWidget> from(context);
    const QPointer<ConnectivityService> online(connectivity);
    const async::SharedResult<QVariant> shown =
        NavigatorUtils::pushPage(context, u"character_selection"_s, [sources, selected, from, online] {
            return new CharacterSelectionScreen(sources, selected, from.data(), online.data());
        });
    const QVariant answer = co_await shown;
    // An invalid answer means the page closed without Done. Done with nothing ticked gives an
    // empty list instead, so callers must not treat the two alike.
    if (!answer.isValid()) {
        co_return std::nullopt;
    }
    co_return answer.toStringList();
}

// The same exchange for a list the caller already holds: no bloc or connectivity service is
// involved, so the page neither loads nor retries.
QCoro::Task<std::optional<QStringList>> showCharacterSelection(QWidget* context, QList<Character> characters,
                                                               QStringList selected) {
    const QPointer<QWidget> from(context);
    const async::SharedResult<QVariant> shown =
        NavigatorUtils::pushPage(context, u"character_selection"_s, [characters, selected, from] {
            return new CharacterSelectionScreen(characters, selected, from.data());
        });
    const QVariant answer = co_await shown;
    if (!answer.isValid()) {
        co_return std::nullopt;
    }
    co_return answer.toStringList();
}

}  // namespace zt
