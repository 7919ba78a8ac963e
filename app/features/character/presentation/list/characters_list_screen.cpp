/*
 * Shows the user's characters as a searchable, sortable list of cards with folders, and runs the
 * dialogs that create, file and delete them. The widgets are made in build(), which waits until a
 * localization scope can be found; until then most members are null and the methods that may run
 * early check for it. States of the character bloc go through show(), which picks the page and
 * calls rebuild(), as do changes of query, sort, columns and folders. Edits travel the other way,
 * as bloc events or folder service calls from coroutines that check after a wait what they go on
 * to use.
 */
#include "features/character/presentation/list/characters_list_screen.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

#include "core/layout/content_box.h"
#include "core/layout/refreshable_column.h"
#include "core/layout/window_class.h"
#include "core/navigation/overlays.h"
#include "core/services/media_service.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/alert_dialog.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/dressed_views.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/painted_list.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/search_field.h"
#include "core/widgets/theme_follow.h"
#include "features/character/data/services/character_services.h"
#include "features/character/presentation/bloc/character_bloc.h"
#include "features/character/presentation/character_folders.h"
#include "features/character/presentation/list/character_picture_addresses.h"
#include "features/character/presentation/list/characters_list_rows.h"
#include "features/character/presentation/widgets/character_list_pages.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "l10n/localizations.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/async/sleep.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// A column centred in its parent, no wider than a cap that can change.
QWidget* capped(QWidget* child, QWidget* parent, QList<QWidget*>& cappedOnes) {
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Stretches of 0 beside a child of 1 give the child all the width until it meets its maximum;
    // what is left then goes to both sides and centres it.
    row->addStretch(0);
    row->addWidget(child, 1);
    row->addStretch(0);
    // updateColumns() later sets the maximum width of the widgets collected here.
    cappedOnes.append(child);
    return box;
}

}  // namespace

// One object for the whole program, made at the first call, so a request raised elsewhere reaches
// whichever screen listens.
NewCharacterRequests& CharactersListScreen::newCharacterRequests() {
    static NewCharacterRequests requests;
    return requests;
}

double CharactersListScreen::contentWidthFor(double windowWidth) {
    return isLargeLayoutFor(windowWidth) ? 1040 : 720;
}

CharactersListScreen::CharactersListScreen(CharactersListServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    setObjectName(u"characters-list-screen"_s);
    // Taking the present value as seen keeps a request made before this screen existed from
    // opening a form now.
    seenRequests_ = newCharacterRequests().value();
    // Filled in when the caller gave none, so createFolder() can call it without a check.
    if (!services_.newFolderId) {
        services_.newFolderId = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); };
    }
    pictures_ = new CharacterPictureAddresses(services_.media, this);
    // Addresses that become known later arrive by this signal, and the rows are made again to show
    // the pictures.
    connect(pictures_, &CharacterPictureAddresses::resolved, this, [this] { rebuild(); });
    async::Clock& clock = services_.clock ? *services_.clock : async::defaultClock();
    // Ends the tint that reveal() began: the id moves from revealed to untinted and the time is
    // noted anew, so the card fades out instead of losing its colour at once.
    revealTimer_ = clock.createTimer([this] {
        if (revealedId_) {
            untintedId_ = revealedId_;
            revealedId_.reset();
            revealChangedMs_ = list_ ? list_->nowMs() : 0;
            rebuild();
        }
    });
    holdTimer_ = clock.createTimer([this] { holdFired(); });
    connect(&newCharacterRequests(), &NewCharacterRequests::valueChanged, this, [this](int value) {
        // The value is compared, not counted: it matters that it differs from the last one seen.
        if (value == seenRequests_) {
            return;
        }
        seenRequests_ = value;
        if (built_ && isVisible()) {
            async::detach(newCharacter(), u"NewCharacter"_s);
        } else {
            // A hidden screen remembers the request for showEvent(). It is a flag, so several
            // requests made meanwhile open one form.
            requestPending_ = true;
        }
    });
    // With no scope yet there are no texts to build with; event() then does it once the widget has
    // been placed.
    if (LocalizationScope::nearest(this)) {
        build();
    }
}

const AppLocalizations& CharactersListScreen::texts() const {
    return AppLocalizations::of(this);
}

bool CharactersListScreen::event(QEvent* event) {
    // Tab pages are made before they are placed: the texts come with the place.
    if (!built_ && (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) &&
        LocalizationScope::nearest(this)) {
        // Built before the event is passed on, so that showEvent() already finds the widgets in
        // place.
        build();
    }
    const bool handled = QWidget::event(event);
    // The floating button stands outside the layout: a text of another length (a new language) asks
    // for a layout, and the button is placed again at its new width.
    if (event->type() == QEvent::LayoutRequest) {
        placeFab();
    }
    return handled;
}

void CharactersListScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (requestPending_ && built_) {
        // Cleared before the flow starts, so that showing the screen again while the form is open
        // does not start a second one.
        requestPending_ = false;
        async::detach(newCharacter(), u"NewCharacter"_s);
    }
}

void CharactersListScreen::resizeEvent(QResizeEvent* event) {
    // Both calls below do nothing until the screen is built, so an early resize is harmless;
    // build() makes them itself at its end.
    QWidget::resizeEvent(event);
    placeFab();
    updateColumns();
}

void CharactersListScreen::build() {
    // Set first, because event() reads it: a parent or show event that comes in during the
    // building must not start it again.
    built_ = true;
    const AppLocalizations& l10n = texts();
    const ZtTokens tokens = zt(this);
    async::Clock& clock = services_.clock ? *services_.clock : async::defaultClock();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The app bar: new folder, the title, the sort menu.
    auto* bar = new QWidget(this);
    bar->setObjectName(u"characters-app-bar"_s);
    bar->setMinimumHeight(56);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 4, 8, 4);
    newFolder_ = new QToolButton(bar);
    newFolder_->setObjectName(u"new-character-folder-button"_s);
    newFolder_->setAutoRaise(true);
    newFolder_->setIconSize(QSize(22, 22));
    setThemedIcon(newFolder_, Glyph::createNewFolder, &ThemeColors::ink, 22);
    followToolTip(newFolder_, &AppLocalizations::newFolder);
    connect(newFolder_, &QToolButton::clicked, this,
            [this] { async::detach(createFolder(), u"CharacterFolderCreate"_s); });
    barRow->addWidget(newFolder_);
    auto* title = new QLabel(bar);
    followText(title, &AppLocalizations::myCharacters);
    title->setObjectName(u"characters-title"_s);
    title->setTextFormat(Qt::PlainText);
    QFont tf = title->font();
    tf.setPixelSize(20);
    tf.setWeight(QFont::DemiBold);
    title->setFont(tf);
    barRow->addWidget(title, 1);
    sortButton_ = new QToolButton(bar);
    sortButton_->setObjectName(u"characters-sort-button"_s);
    sortButton_->setAutoRaise(true);
    sortButton_->setIconSize(QSize(22, 22));
    setThemedIcon(sortButton_, Glyph::sort, &ThemeColors::ink, 22);
    followToolTip(sortButton_, &AppLocalizations::sortBy);
    sortButton_->setPopupMode(QToolButton::InstantPopup);
    sortButton_->setStyleSheet(u"QToolButton::menu-indicator { image: none; width: 0; }"_s);
    auto* sortMenu = new QMenu(sortButton_);
    sortMenu->setObjectName(u"characters-sort-menu"_s);
    const struct {
        CharacterSortBy sort;
        QString (AppLocalizations::*label)() const;
        QString key;
    } sorts[] = {{CharacterSortBy::name, &AppLocalizations::name2, u"name"_s},
                 {CharacterSortBy::createdAt, &AppLocalizations::recentlyCreated, u"createdAt"_s},
                 {CharacterSortBy::updatedAt, &AppLocalizations::recentlyUpdated, u"updatedAt"_s}};
    for (const auto& entry : sorts) {
        QAction* action = followText(sortMenu->addAction(QString()), entry.label);
        action->setObjectName(u"characters-sort-"_s + entry.key);
        action->setCheckable(true);
        // Copied out of the entry, since the table is local to build() and gone by the time the
        // action is triggered.
        const CharacterSortBy sort = entry.sort;
        connect(action, &QAction::triggered, this, [this, sort] { setSortBy(sort); });
    }
    connect(sortMenu, &QMenu::aboutToShow, this, [this, sortMenu] {
        const QList<QAction*> actions = sortMenu->actions();
        for (int i = 0; i < actions.size(); ++i) {
            // The action at position i is ticked when i equals the number of the sort value, so
            // the table above has to keep the order of the enum.
            actions.at(i)->setChecked(i == int(sortBy_));
        }
    });
    sortButton_->setMenu(sortMenu);
    barRow->addWidget(sortButton_);
    appBar_ = new ContentAppBar(&CharactersListScreen::contentWidthFor, bar, std::nullopt, this);
    column->addWidget(appBar_);
    QList<QWidget*> cappedOnes;

    pages_ = new QStackedWidget(this);
    column->addWidget(pages_, 1);

    loading_ = characterLoadingPage(pages_);
    loading_->setObjectName(u"characters-loading"_s);
    pages_->addWidget(loading_);

    const CharacterFailurePage failure =
        characterFailurePage(pages_, tokens, l10n.retry(), u"characters-failure-text"_s);
    failure_ = failure.page;
    failure_->setObjectName(u"characters-failure"_s);
    failureText_ = failure.text;
    failure.retry->setObjectName(u"characters-retry"_s);
    connect(failure.retry, &QPushButton::clicked, this, [this] {
        if (services_.characters) {
            services_.characters->add(CharacterRefreshRequested{});
        }
    });
    pages_->addWidget(failure_);

    // The co_return makes this a coroutine of the type the column asks for, though it waits for
    // nothing.
    auto refreshNow = [this]() -> QCoro::Task<> {
        // Completes at once: the list follows the state holder.
        if (services_.characters) {
            services_.characters->add(CharacterRefreshRequested{});
        }
        co_return;
    };
    empty_ = new RefreshableColumn(refreshNow, pages_);
    empty_->setObjectName(u"characters-empty"_s);
    auto* emptyBox = new QWidget;
    auto* emptyColumn = new QVBoxLayout(emptyBox);
    emptyColumn->setSpacing(12);
    emptyColumn->addSpacing(120);
    addNoCharactersTexts(emptyColumn, emptyBox, tokens, l10n.noCharactersYet(), l10n.createFirstCharacter(),
                         u"characters-empty"_s);
    followTextWithin(emptyBox, &AppLocalizations::noCharactersYet);
    followTextWithin(emptyBox, &AppLocalizations::createFirstCharacter);
    emptyColumn->addStretch(1);
    empty_->addWidget(emptyBox);
    pages_->addWidget(empty_);

    listPage_ = new QWidget(pages_);
    listPage_->setObjectName(u"characters-list-page"_s);
    auto* listColumn = new QVBoxLayout(listPage_);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    search_ = followMadeText(new SearchField(l10n.searchCharacters(), QMargins(16, 12, 16, 8), listPage_),
                             &AppLocalizations::searchCharacters);
    followPlaceholder(search_->lineEdit(), &AppLocalizations::searchCharacters);
    search_->setObjectName(u"characters-search"_s);
    // Typing leads to setQuery(), which writes back to the field just when the texts differ, so
    // the two do not chase each other.
    search_->setOnChanged([this](const QString& text) { setQuery(text); });
    search_->setOnClear([this] {
        search_->setText(QString());
        setQuery(QString());
    });
    listColumn->addWidget(capped(search_, listPage_, cappedOnes));
    body_ = new QStackedWidget(listPage_);
    listColumn->addWidget(body_, 1);
    // Made without a parent; adding it to the layout in capped() gives it one. It has to exist
    // before the ticker and the delegates below, which are handed its pointer.
    list_ = new PaintedList(clock);
    list_->setObjectName(u"characters-list-rows"_s);
    // The cards stand on the page itself, not on a panel of their own.
    list_->viewport()->setAutoFillBackground(false);
    // The list is given a bare pointer, while the screen owns the model.
    model_ = std::make_unique<PaintedListModel>();
    list_->setModel(model_.get());
    list_->setDelegate(CharacterLetterHeader::kKind, std::make_shared<CharacterLetterHeaderKind>());
    dressed_ = std::make_unique<DressedRows>(DressedLooks(nullptr, services_.form.catalog));
    // A plate baked for the cards arrived.
    connect(dressed_.get(), &DressedRows::lookChanged, list_, [this] { list_->viewport()->update(); });
    ticker_ = new DressedRowTicker(list_);
    // A step moves the worn art alone: the cards' plates and the avatars' borders on screen.
    ticker_->setRepaint([this] {
        // With no rows on screen there is no range and nothing to repaint. The end of the range is
        // inclusive.
        const auto shown = list_->visibleRange();
        if (!shown) {
            return;
        }
        for (qsizetype i = shown->first; i <= shown->second; ++i) {
            const PaintedRow& row = model_->at(i);
            const PaintedRowLayout* layout = list_->layoutOf(i);
            // The kind is checked before wornRects() is called, because that casts the layout to
            // the one of a card row; the layout of a folder row there would be read as something
            // it is not.
            if (row.kind != CharacterCardsRow::kKind || layout == nullptr) {
                continue;
            }
            const QPointF at = list_->rowRect(i).topLeft();
            for (const QRectF& worn : CharacterCardsRowKind::wornRects(row, *layout)) {
                // Worn areas are in row coordinates and are shifted to the row's place. Rounding
                // goes outwards and a pixel is added around, so soft edges leave no traces: a span
                // from 10.4 to 50.6 becomes 10 to 51 and then 9 to 52.
                list_->viewport()->update(worn.translated(at).toAlignedRect().adjusted(-1, -1, 1, 1));
            }
        }
    });
    // Takes the helper and the ticker as bare pointers, so both have to be made before this line.
    list_->setDelegate(CharacterCardsRow::kKind,
                       std::make_shared<CharacterCardsRowKind>(list_, dressed_.get(), ticker_));
    // The image callback gives a null image here. This delegate and the next two are handed the
    // same drop state, so a change made to it while dragging is seen by all three.
    list_->setDelegate(FolderRowCard::kKind,
                       std::make_shared<FolderRowCardKind>(
                           [](const QString&, int, qreal) { return QImage(); }, &dropState_, list_));
    list_->setDelegate(FolderGap::kKind, std::make_shared<FolderGapKind>(&dropState_));
    list_->setDelegate(UnfiledHeader::kKind, std::make_shared<UnfiledHeaderKind>(&dropState_));
    list_->setDelegate(EmptyFolderHint::kKind, std::make_shared<EmptyFolderHintKind>());
    listBox_ = capped(list_, body_, cappedOnes);
    body_->addWidget(listBox_);
    noResults_ =
        characterNoResultsPage(body_, tokens, l10n.noCharactersFound(), u"characters-no-results-text"_s);
    noResults_->setObjectName(u"characters-no-results"_s);
    body_->addWidget(noResults_);
    pages_->addWidget(listPage_);
    // Kept after the search field and the list have been added; a widget capped later than this
    // would miss its width limit.
    capped_ = cappedOnes;
    connect(list_, &PaintedList::rowClicked, this,
            [this](qsizetype index, int part, QPointF) { onRowClicked(index, part); });
    connect(list_, &PaintedList::rowMenuRequested, this,
            [this](qsizetype index, QPointF local, PaintedList::MenuTrigger trigger) {
                // The flag is false for a long press and true for the other ways of asking for the
                // menu.
                onRowMenu(index, local, trigger != PaintedList::MenuTrigger::longPress);
            });
    installDragging();

    fab_ = new QPushButton(this);
    fab_->setObjectName(u"new-character-fab"_s);
    fab_->setCursor(Qt::PointingHandCursor);
    fab_->setMinimumHeight(48);
    setThemedIcon(fab_, Glyph::add, &ThemeColors::onPrimary, 20);
    followText(fab_, &AppLocalizations::newCharacter);
    // The local pointer lets the style callback capture the button alone and not the screen.
    QPushButton* fab = fab_;
    followTheme(
        fab,
        [fab](const ZtTokens& t) {
            fab->setStyleSheet(
                u"QPushButton { background: %1; color: %2; border: none; border-radius: 16px; "
                "padding: 0 20px; font-weight: 600; }"_s.arg(t.colors.primary.name(),
                                                             t.colors.onPrimary.name()));
        },
        "sheet");
    connect(fab_, &QPushButton::clicked, this, [this] { async::detach(newCharacter(), u"NewCharacter"_s); });
    // Outside the layout: a screen built after it was shown shows its floating button itself.
    fab_->show();

    auto* refreshAction = new QAction(this);
    followText(refreshAction, &AppLocalizations::refresh);
    refreshAction->setShortcut(QKeySequence::Refresh);
    // The shortcut works while the focus is in this screen or one of its children, which also
    // needs the action to be added to the widget below.
    refreshAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(refreshAction, &QAction::triggered, this, [this] {
        if (services_.characters) {
            services_.characters->add(CharacterRefreshRequested{});
        }
    });
    addAction(refreshAction);

    if (services_.folders) {
        // The folders keep only characters that exist, once the service's own list is in hand.
        const QPointer<CharacterBloc> holder(services_.characters);
        // The callback captures the holder and not the screen, because the folder service may call
        // it after the screen has gone. An empty set is returned while the list is loading, failed
        // or from the cache, so it does not mean that there are no characters.
        services_.folders->setLiveIds([holder]() -> QSet<QString> {
            QSet<QString> ids;
            if (!holder || holder->state().status != CharacterStatus::success ||
                holder->state().isFromCache) {
                return ids;
            }
            for (const Character& c : holder->state().characters) {
                ids.insert(c.id);
            }
            return ids;
        });
        connect(services_.folders, &ChatFoldersService::foldersChanged, this, [this] { rebuild(); });
        connect(services_.folders, &ChatFoldersService::collapsedChanged, this, [this] { rebuild(); });
    }
    if (services_.characters) {
        CharacterBloc& bloc = *services_.characters;
        // The present state is shown first, because listening brings the later ones; the load is
        // asked for last, so its answer finds the listener in place.
        show(bloc.state());
        bloc.listen(this, [this](const CharacterState& state) { show(state); });
        // Showing the same state again makes the rows anew with the texts of the new language.
        followLanguageChanges(
            this, [this] { show(services_.characters->state()); }, "rows");
        // A list that is already filled or on its way is not asked for twice.
        if (bloc.state().characters.isEmpty() && bloc.state().status != CharacterStatus::loading) {
            bloc.add(CharacterLoadRequested{});
        }
    }
    // Needs built_ and capped_ to be set. It makes the rows again if the width calls for another
    // number of columns than the one assumed so far.
    updateColumns();
    placeFab();
}

void CharactersListScreen::placeFab() {
    if (!fab_) {
        return;
    }
    // The button is never smaller than 150 x 48, however short its text is in a language.
    const QSize hint = fab_->sizeHint().expandedTo(QSize(150, 48));
    const double w = width();
    // In a narrow window it stands 16 px from the right edge: at a width of 400 and a button of
    // 150 it starts at 234. Right to left it starts at 16 instead. In a large window the place is
    // worked out from the width of the content column.
    double left = w - hint.width() - 16;
    if (isLargeLayoutFor(windowWidthOf(this))) {
        left = ContentFabLocation{contentWidthFor(windowWidthOf(this))}.leftFor(
            w, hint.width(), 16, layoutDirection() == Qt::RightToLeft);
    } else if (layoutDirection() == Qt::RightToLeft) {
        left = 16;
    }
    fab_->setGeometry(int(left), height() - hint.height() - 16, hint.width(), hint.height());
    // As it shares the area with the pages, it has to be lifted above them.
    fab_->raise();
}

void CharactersListScreen::updateColumns() {
    if (!built_) {
        return;
    }
    // The cap depends on the window and the columns on the screen's own width, which can be
    // smaller: in a large window the cap is 1040, but a screen 900 wide counts its columns in 900.
    const int cap = int(contentWidthFor(windowWidthOf(this)));
    for (QWidget* w : std::as_const(capped_)) {
        w->setMaximumWidth(cap);
    }
    const double available = std::min<double>(width(), cap);
    const int columns = characterColumnsIn(available);
    // The rows hold a fixed number of cards, so they are made again just when that number changes.
    // Other changes of width are met by the rows' layout, which is given the width.
    if (columns != columns_) {
        columns_ = columns;
        rebuild();
    }
}

void CharactersListScreen::show(const CharacterState& state) {
    if (!pages_) {
        return;
    }
    // Characters in hand outweigh the status: a reload or a failure leaves the list on screen, and
    // the loading and failure pages appear when there is nothing to show.
    const bool none = state.characters.isEmpty();
    if (none && (state.status == CharacterStatus::initial || state.status == CharacterStatus::loading)) {
        pages_->setCurrentWidget(loading_);
    } else if (none && state.status == CharacterStatus::failure) {
        failureText_->setText(state.error.value_or(texts().failedToLoadCharacters()));
        pages_->setCurrentWidget(failure_);
    } else if (none) {
        pages_->setCurrentWidget(empty_);
    } else {
        pages_->setCurrentWidget(listPage_);
    }
    // Runs whichever page was picked, so the rows also follow a state that leaves no characters.
    rebuild();
}

QString CharactersListScreen::shownPage() const {
    if (!pages_) {
        return {};
    }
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
    // The no-results page lies inside the list page, so it is asked for after the three outer
    // pages have been ruled out.
    return body_->currentWidget() == noResults_ ? u"no-results"_s : u"list"_s;
}

void CharactersListScreen::setQuery(const QString& query) {
    // Stops the round trip between the field and this method: query_ is set before the field is
    // written, so a call that comes back from the field ends here.
    if (query == query_) {
        return;
    }
    query_ = query;
    if (search_ && search_->text() != query) {
        search_->setText(query);
    }
    rebuild();
}

void CharactersListScreen::setSortBy(CharacterSortBy sortBy) {
    sortBy_ = sortBy;
    rebuild();
}

QStringList CharactersListScreen::shownOrder() const {
    // A missing service counts as an empty list, an empty folder set or nothing collapsed, so the
    // order can be asked for at any time. reveal() uses it to find where a card should be.
    const QList<Character> all =
        services_.characters ? services_.characters->state().characters : QList<Character>();
    const ChatFolderSet folders = services_.folders ? services_.folders->folders() : ChatFolderSet{};
    const QSet<QString> collapsed = services_.folders ? services_.folders->collapsed() : QSet<QString>{};
    return charactersShownOrder(all, query_, sortBy_, folders, collapsed);
}

// The pointer leads into the bloc's present list. Use it before the next state comes, and copy the
// character if it has to last over a wait.
const Character* CharactersListScreen::characterById(const QString& id) const {
    if (!services_.characters) {
        return nullptr;
    }
    for (const Character& c : services_.characters->state().characters) {
        if (c.id == id) {
            return &c;
        }
    }
    return nullptr;
}

std::optional<QString> CharactersListScreen::avatarUrlOf(const Character& character) {
    return pictures_->of(character);
}

// --- the flows -----------------------------------------------------------------------------------

void CharactersListScreen::openCharacter(const Character& character) {
    // A form opener given by the caller takes the place of the built-in form.
    if (services_.openForm) {
        async::detach(services_.openForm(this, character), u"CharacterForm"_s);
        return;
    }
    // This lambda captures nothing and takes parameters instead: those are copied into the
    // coroutine and last as long as it does, while captures would end with the lambda, before the
    // form is closed.
    async::detach(
        [](QPointer<QWidget> at, CharacterFormSources sources, Character c) -> QCoro::Task<> {
            if (!at) {
                co_return;
            }
            QCoro::Task<std::optional<QString>> opened =
                openCharacterForm(at, std::move(sources), std::move(c));
            co_await std::move(opened);
        }(this, services_.form, character),
        u"CharacterForm"_s);
}

QCoro::Task<> CharactersListScreen::newCharacter() {
    QCoro::Task<> running = runNewCharacter();
    co_await std::move(running);
}

QCoro::Task<> CharactersListScreen::runNewCharacter() {
    // The screen can be destroyed during any of the waits below, so this is tested after them
    // before a member is touched.
    const QPointer<CharactersListScreen> self(this);
    if (services_.slotGate) {
        QCoro::Task<bool> gate = services_.slotGate(this);
        const bool go = co_await std::move(gate);
        if (!go || !self) {
            co_return;
        }
    }
    if (!services_.characters) {
        co_return;
    }
    // The ids are noted after the gate and right before the form opens, so a character that
    // arrived during the gate is not taken for the new one.
    QSet<QString> before;
    for (const Character& c : services_.characters->state().characters) {
        before.insert(c.id);
    }
    if (services_.openForm) {
        QCoro::Task<std::optional<QString>> opened = services_.openForm(this, std::nullopt);
        co_await std::move(opened);
    } else {
        QCoro::Task<std::optional<QString>> opened = openCharacterForm(this, services_.form, std::nullopt);
        co_await std::move(opened);
    }
    if (!self || !services_.characters) {
        co_return;
    }
    const CharacterState& state = services_.characters->state();
    std::optional<QString> made;
    // The state may still name a character created earlier, for instance when the form was
    // cancelled, so it counts just if it was not there before. Otherwise the first unknown id in
    // the list is taken: with a and b before and a, b, c now, that is c.
    if (state.createdCharacter && !before.contains(state.createdCharacter->id)) {
        made = state.createdCharacter->id;
    } else {
        for (const Character& c : state.characters) {
            if (!before.contains(c.id)) {
                made = c.id;
                break;
            }
        }
    }
    // Nothing new was found, as after a cancelled form, so there is nothing to reveal.
    if (!made) {
        co_return;
    }
    QCoro::Task<> revealing = reveal(*made);
    co_await std::move(revealing);
}

// Scrolls the list to a card and tints it for a while. The id is taken by value because the
// coroutine goes on after the caller's own copy may have gone.
QCoro::Task<> CharactersListScreen::reveal(QString id) {
    const QPointer<CharactersListScreen> self(this);
    // The search is given up just when it hides the character; a query that the new character
    // matches stays.
    if (isCharacterSearch(query_) && !shownOrder().contains(id)) {
        if (search_) {
            search_->setText(QString());
        }
        // Clears the query even when there is no field to do it through.
        query_.clear();
    }
    // A timer left from an earlier reveal would end the new tint too soon.
    revealTimer_->cancel();
    // The card tinted before is handed over to fade out, unless it is this same card, which simply
    // starts again.
    if (revealedId_ && *revealedId_ != id) {
        untintedId_ = revealedId_;
    }
    revealedId_ = id;
    revealChangedMs_ = list_ ? list_->nowMs() : 0;
    revealFrames_ = 0;
    // Each reveal takes a number of its own. The id would not be enough to stop an older loop when
    // the same card is revealed twice.
    const quint64 run = ++revealRun_;
    rebuild();
    async::Clock& clock = services_.clock ? *services_.clock : async::defaultClock();
    // The card's row may not exist or not be laid out yet, so it is looked for frame by frame, up
    // to a fixed number of frames.
    for (int frame = 0; frame < kRevealFrames; ++frame) {
        co_await async::sleep(clock, PaintedList::kFrameMs);
        // After the wait, stop if the screen has gone, a newer reveal has begun or the tint was
        // ended meanwhile.
        if (!self || revealRun_ != run || revealedId_ != id || !list_) {
            co_return;
        }
        ++revealFrames_;
        // Brings the rows up to date before they are searched, so the index fits what is on
        // screen.
        list_->layoutNow();
        const QString rowKey = cardRowOf_.value(id);
        const qsizetype index = rowKey.isEmpty() ? -1 : list_->indexOf(rowKey);
        if (index >= 0) {
            list_->animateTo(index, 0.3, 350);
            break;
        }
        const QStringList order = shownOrder();
        const qsizetype at = order.indexOf(id);
        if (at >= 0) {
            const double max = list_->maxOffset();
            // Jumps to a guess, taking the cards as evenly spread: card 10 of 41 with a greatest
            // offset of 2000 gives 2000 * 10 / 40 = 500. The divisor is at least 1, which matters
            // for a single card. The next frame looks for the row again.
            list_->setOffset(
                std::clamp(max * double(at) / std::max<double>(1, double(order.size() - 1)), 0.0, max));
        }
    }
    if (!self || revealRun_ != run || revealedId_ != id) {
        co_return;
    }
    // Started whether the row was found or the frames ran out, so the tint ends in both cases. Its
    // time counts from here and not from the start of the search.
    revealTimer_->startSingleShot(kRevealTintMs);
}

// Returns the new folder's id, which chooseFolderFor() needs to file a character in it; an empty
// result means that no folder was asked for.
QCoro::Task<std::optional<QString>> CharactersListScreen::createFolder() {
    const QPointer<CharactersListScreen> self(this);
    if (!services_.folders) {
        co_return std::nullopt;
    }
    // Checked before the dialog, so nobody types a name for a folder that cannot be added.
    if (services_.folders->folders().folders.size() >= ChatFolderEdits::kMaxFolders) {
        showTopErrorSnackBar(this, texts().folderLimitReached(ChatFolderEdits::kMaxFolders));
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QString>> asking = showFolderNameDialog(this);
    const std::optional<QString> name = co_await std::move(asking);
    if (!name || !self || !services_.folders) {
        co_return std::nullopt;
    }
    const QString id = services_.newFolderId();
    QCoro::Task<bool> creating = services_.folders->create(id, *name);
    co_await std::move(creating);
    co_return id;
}

QCoro::Task<> CharactersListScreen::onFolderAction(ChatFolder folder, FolderAction action) {
    // The folder service outlives the screen: the rename and delete answers are applied even when the
    // screen went meanwhile.
    const QPointer<CharacterFoldersService> folders(services_.folders);
    if (!folders) {
        co_return;
    }
    // Looked up in the present list, as the folder passed in is a copy from when the menu was
    // opened. It stays -1 if the folder has gone, and then neither move does anything. The
    // reference to the list is used before the first wait and not after it.
    int position = -1;
    const QList<ChatFolder>& all = folders->folders().folders;
    for (int i = 0; i < all.size(); ++i) {
        if (all.at(i).id == folder.id) {
            position = i;
        }
    }
    switch (action) {
        case FolderAction::rename: {
            QCoro::Task<std::optional<QString>> asking = showFolderNameDialog(this, folder.name);
            const std::optional<QString> name = co_await std::move(asking);
            if (name && folders) {
                co_await folders->rename(folder.id, *name);
            }
            co_return;
        }
        case FolderAction::moveUp:
            // The first folder, at 0, cannot go further up.
            if (position > 0) {
                co_await folders->move(folder.id, position - 1);
            }
            co_return;
        case FolderAction::moveDown:
            if (position >= 0) {
                co_await folders->move(folder.id, position + 1);
            }
            co_return;
        case FolderAction::delete_: {
            int members = 0;
            if (services_.characters) {
                // A folder may hold ids of characters that are not in the list, so they are
                // matched against it: three ids of which one is unknown count as 2.
                const QSet<QString> ids(folder.chatIds.cbegin(), folder.chatIds.cend());
                for (const Character& c : services_.characters->state().characters) {
                    members += ids.contains(c.id) ? 1 : 0;
                }
            }
            QCoro::Task<bool> asking = confirmDeleteCharacterFolder(this, members, folder);
            const bool yes = co_await std::move(asking);
            if (yes && folders) {
                co_await folders->delete_(folder.id);
            }
            co_return;
        }
    }
}

QCoro::Task<> CharactersListScreen::addCharactersTo(ChatFolder folder) {
    const QPointer<CharactersListScreen> self(this);
    if (!services_.folders || !services_.characters) {
        co_return;
    }
    QCoro::Task<std::optional<QStringList>> asking =
        showAddCharactersToFolderSheet(this, services_.characters->state().characters, folder,
                                       services_.folders->folders(), services_.media);
    const std::optional<QStringList> ids = co_await std::move(asking);
    // A closed sheet and an empty choice both change nothing.
    if (!ids || ids->isEmpty() || !self || !services_.folders) {
        co_return;
    }
    QCoro::Task<bool> adding = services_.folders->addChats(folder.id, *ids, u"sheet"_s);
    co_await std::move(adding);
    // Opens a collapsed folder so that the added characters can be seen. The test is needed
    // because the call toggles and would close an open one.
    if (self && services_.folders && services_.folders->isCollapsed(folder.id)) {
        services_.folders->toggleCollapsed(folder.id);
    }
}

QCoro::Task<> CharactersListScreen::chooseFolderFor(Character character) {
    const QPointer<CharactersListScreen> self(this);
    if (!services_.folders) {
        co_return;
    }
    // A copy, so the sheet keeps showing the same folders while it is open, even if the service's
    // set changes.
    const ChatFolderSet set = services_.folders->folders();
    const std::optional<ChatFolder> current = set.folderOf(character.id);
    // The sheet may ask for a count after the screen has gone, and the text is then empty.
    const QPointer<QWidget> context(this);
    QCoro::Task<std::optional<QString>> asking = showChooseFolderSheet(
        this, current ? std::optional(current->id) : std::nullopt, set, [context](int count) {
            return context ? AppLocalizations::of(context.data()).folderCharacterCount(count) : QString();
        });
    std::optional<QString> chosen = co_await std::move(asking);
    if (!chosen || !self || !services_.folders) {
        co_return;
    }
    // The choice for a new folder is a fixed marker and not an id. It must be replaced by the id
    // of the folder made here before anything is filed, and giving up the name dialog ends the
    // flow.
    if (*chosen == QLatin1String(kNewFolderChoice)) {
        QCoro::Task<std::optional<QString>> creating = createFolder();
        chosen = co_await std::move(creating);
        if (!chosen || !self || !services_.folders) {
            co_return;
        }
    }
    QCoro::Task<bool> adding = services_.folders->addChats(*chosen, {character.id}, u"menu"_s);
    co_await std::move(adding);
}

QCoro::Task<> CharactersListScreen::confirmDelete(Character character) {
    // Held apart from the screen, so a confirmed deletion is carried out even when the screen has
    // gone while the dialog was open.
    const QPointer<CharacterBloc> holder(services_.characters);
    const async::SharedResult<QVariant> shown = showAppDialog(
        this,
        [this] {
            const AppLocalizations& l10n = texts();
            const ZtTokens tokens = zt(this);
            auto* dialog = new AppAlertDialog;
            dialog->setObjectName(u"delete-character"_s);
            followTitle(dialog, &AppLocalizations::deleteCharacter);
            dialog->setContent(followMadeText(dialogText(l10n.deleteCharacterConfirmation(), dialog),
                                              &AppLocalizations::deleteCharacterConfirmation));
            followMadeText(dialog->addAction(l10n.cancel(), AppAlertDialog::Action::text,
                                             [dialog] { closeRoute(dialog, false); }),
                           &AppLocalizations::cancel);
            QPushButton* yes = followMadeText(dialog->addAction(l10n.delete_(), AppAlertDialog::Action::text,
                                                                [dialog] { closeRoute(dialog, true); }),
                                              &AppLocalizations::delete_);
            yes->setObjectName(u"delete-character-confirm"_s);
            setThemedStyleSheet(yes, [](const ZtTokens& t) {
                return u"QPushButton { color: %1; }"_s.arg(t.colors.danger.name());
            });
            return dialog;
        },
        true, u"delete_character"_s);
    const QVariant answer = co_await shown;
    // Closing the dialog without either button leaves no valid answer, which counts as no.
    if (answer.isValid() && answer.toBool() && holder) {
        holder->add(CharacterDeleteRequested{character.id});
    }
}

// The actions capture the character by value, because a new state can replace the list while the
// menu is open or a flow started from it is running.
void CharactersListScreen::fillCharacterMenu(QMenu* menu, const Character& character) {
    const AppLocalizations& l10n = texts();
    const ZtTokens tokens = zt(this);
    const QPointer<CharactersListScreen> self(this);
    QAction* edit = menu->addAction(glyphIcon(Glyph::editNote, tokens.colors.ink, 20), l10n.edit());
    edit->setObjectName(u"character-menu-edit"_s);
    connect(edit, &QAction::triggered, this, [this, character] { openCharacter(character); });
    QAction* duplicate = menu->addAction(glyphIcon(Glyph::copy, tokens.colors.ink, 20), l10n.duplicate());
    duplicate->setObjectName(u"character-menu-duplicate"_s);
    connect(duplicate, &QAction::triggered, this, [this, character] {
        async::detach(duplicateCharacter(this, character, u"list"_s, services_.form),
                      u"CharacterDuplicate"_s);
    });
    QAction* folder =
        menu->addAction(glyphIcon(Glyph::driveFileMove, tokens.colors.ink, 20), l10n.addToFolder());
    folder->setObjectName(u"character-menu-folder"_s);
    connect(folder, &QAction::triggered, this,
            [this, character] { async::detach(chooseFolderFor(character), u"CharacterFolderChoose"_s); });
    // Offered just for a character that lies in a folder. The service is tested again when the
    // action is triggered, since that comes later.
    if (services_.folders && services_.folders->folders().folderOf(character.id)) {
        QAction* unfile =
            menu->addAction(glyphIcon(Glyph::folderOff, tokens.colors.ink, 20), l10n.removeFromFolder());
        unfile->setObjectName(u"character-menu-unfile"_s);
        connect(unfile, &QAction::triggered, this, [this, character] {
            if (services_.folders) {
                async::detach(services_.folders->removeChat(character.id), u"CharacterUnfile"_s);
            }
        });
    }
    QAction* remove =
        menu->addAction(glyphIcon(Glyph::deleteOutline, tokens.colors.danger, 20), l10n.delete_());
    remove->setObjectName(u"character-menu-delete"_s);
    connect(remove, &QAction::triggered, this,
            [this, character] { async::detach(confirmDelete(character), u"CharacterDelete"_s); });
}

void CharactersListScreen::openCardMenu(const Character& character, QPoint global) {
    QMenu menu(this);
    menu.setObjectName(u"character-menu-"_s + character.id);
    fillCharacterMenu(&menu, character);
    // The result is not needed, as the actions do their work through their own signals.
    menu.exec(global);
}

void CharactersListScreen::openFolderMenu(const ChatFolder& folder, QPoint global) {
    QMenu menu(this);
    menu.setObjectName(u"character-folder-menu-"_s + folder.id);
    folderMenuItems(&menu, this);
    const QPointer<CharactersListScreen> self(this);
    // Unlike the card menu, the folder menu carries its FolderAction as a number in the action's
    // data. exec() runs an event loop of its own, so the screen is checked before it is used
    // again; no choice gives null.
    QAction* chosen = menu.exec(global);
    if (self && chosen) {
        async::detach(onFolderAction(folder, FolderAction(chosen->data().toInt())),
                      u"CharacterFolderAction"_s);
    }
}

}  // namespace zt
