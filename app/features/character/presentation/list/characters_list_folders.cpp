// The characters list's rows (sections, folders, cards) and its drag and drop; the screen's frame and
// flows are in characters_list_screen.cpp.

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>

#include "core/platform/platform_motion.h"
#include "core/utils/display_text.h"
#include "core/utils/haptics.h"
#include "core/widgets/dressed_views.h"
#include "core/widgets/painted_list.h"
#include "features/character/data/services/character_services.h"
#include "features/character/presentation/bloc/character_bloc.h"
#include "features/character/presentation/list/characters_list_rows.h"
#include "features/character/presentation/list/characters_list_screen.h"
#include "l10n/app_localizations.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// The row key of a folder header, equal to the card's keyPrefix, a dash and the id. rowsFor files
// the folder under this key in folderKeys_ and dragStarted puts it in dropState_.dimmedKey, so
// they must all build it here to mean the same row.
QString folderCardKey(const QString& folderId) {
    return u"character-folder-"_s + folderId;
}

// Shared by rowsFor, which gives this key to the header above the unfiled characters, and
// targetAt, which recognises that row as a drop target by it alone.
const QString kUnfiledKey = u"unfiled-characters-header"_s;

}  // namespace

// The unfile bar and the chip above the pointer while something is dragged.
class CharactersListScreen::Overlay : public PaintedListOverlay {
public:
    // Keeps a reference and reads the screen's drag state at paint time, so the screen must
    // outlive it; the destructor takes it off the list first.
    explicit Overlay(const CharactersListScreen& screen) : screen_(screen) {}
    void paint(QPainter& painter, const PaintedList& list, const RowPaintContext& context) const override {
        if (!screen_.drag_ || !screen_.dragging_) {
            return;
        }
        const ZtTokens& tokens = *context.tokens;
        if (shownDrag_ != screen_.dragStartedMs_) {
            // A new drag: its bar and chip show their colours at once.
            shownDrag_ = screen_.dragStartedMs_;
            unfileColours_.reset();
            chipColour_.reset();
        }
        if (screen_.showsUnfileBar()) {
            // Both dereferences hold because showsUnfileBar has just checked that a character is
            // dragged, that it came from a folder and that the folders service is there.
            const std::optional<ChatFolder> folder = screen_.services_.folders->folders().folderById(
                *std::get<CharacterDrag>(*screen_.drag_).fromFolderId);
            const QRectF viewport(0, 0, list.viewport()->width(), list.viewport()->height());
            UnfileBar::paint(painter, UnfileBar::boxIn(viewport),
                             AppLocalizations::of(&list).dropToUnfile(folder ? folder->name : QString()),
                             screen_.dropState_.hovered == u"unfile-bar"_s, tokens, &unfileColours_,
                             context.nowMs);
        }
        QFont f;
        f.setPixelSize(14);
        f.setWeight(QFont::Medium);
        const QString label = screen_.chipLabel();
        const QSizeF size = FolderDragChip::sizeOf(label, f);
        const Glyph icon = std::holds_alternative<FolderDrag>(*screen_.drag_) ? Glyph::folder : Glyph::person;
        FolderDragChip::paint(painter, QRectF(dragAboveFinger(size, screen_.pointer_), size), icon, label,
                              tokens, &chipColour_, context.nowMs);
    }
    // Tells whether a colour is still easing. Without a drag it answers false even if a colour was
    // cut off halfway, since paint then draws nothing.
    bool movingAt(qint64 nowMs) const override {
        return screen_.drag_ && screen_.dragging_ &&
               (unfileColours_.moving(nowMs) || chipColour_.moving(nowMs));
    }

private:
    const CharactersListScreen& screen_;
    // The colours shown, eased by paint; `shownDrag_` is the start of the drag they belong to.
    mutable UnfileBar::Colours unfileColours_;
    mutable EasedColour chipColour_;
    mutable qint64 shownDrag_ = -1;
};

// The list was given a plain pointer to the overlay, so it is taken back before the overlay is
// destroyed along with the screen's members. The edge scroller is stopped first because it works
// on the same list.
CharactersListScreen::~CharactersListScreen() {
    if (edges_) {
        edges_->stop();
    }
    if (list_ && overlay_) {
        list_->removeOverlay(overlay_.get());
    }
}

// Needs list_ to exist already. The filter sits on the viewport, which is where a scroll area
// receives its mouse events, and that is why eventFilter compares `watched` with the viewport and
// not with the list.
void CharactersListScreen::installDragging() {
    overlay_ = std::make_unique<Overlay>(*this);
    list_->addOverlay(overlay_.get());
    list_->viewport()->installEventFilter(this);
}

// Made on the first drag move, so a screen where nothing is ever dragged has none. Code that only
// wants to stop it tests edges_ directly instead of creating it here.
FolderDragScroller& CharactersListScreen::edges() {
    if (!edges_) {
        edges_ = std::make_unique<FolderDragScroller>(list_);
    }
    return *edges_;
}

PaintedRow CharacterFolderRow::row(const AppLocalizations& texts) const {
    FolderRowCardData card;
    card.folderId = folder.id;
    card.keyPrefix = u"character-folder"_s;
    // The same string as the identity targetAt gives this header, which dragMoved stores in
    // dropState_.hovered. Change the two together.
    card.hoverKey = u"folder-"_s + folder.id;
    card.expanded = open;
    card.turnedAtMs = turnedAtMs;
    card.name = folder.name;
    card.counts = texts.folderCharacterCount(members.size());
    card.pictures = pictures.mid(0, 3);
    card.initials = initials.mid(0, 3);
    card.addTooltip = texts.addCharactersToFolder();
    card.menuTooltip = texts.folderOptions();
    card.chevronLabel = open ? texts.collapseCharacterFolder() : texts.expandCharacterFolder();
    return FolderRowCard::row(folderCardKey(folder.id), std::move(card));
}

// --- rows ------------------------------------------------------------------------------------------

void CharactersListScreen::rebuild() {
    // Builds all rows anew from the characters, the query, the sort and the drag state. Whatever
    // changes one of these without going through the bloc has to call it, as dragStarted and
    // dragEnded do. Before the list or the characters exist it does nothing.
    if (!list_ || !services_.characters) {
        return;
    }
    const QList<Character> sorted =
        filterAndSortCharacters(services_.characters->state().characters, query_, sortBy_);
    body_->setCurrentWidget(sorted.isEmpty() ? noResults_ : listBox_);
    model_->update(rowsFor(sorted));
    // The clock runs while any listed character wears something.
    const DressedLooks& looks = dressed_->looks();
    ticker_->setAnimating(std::any_of(sorted.cbegin(), sorted.cend(), [&looks](const Character& c) {
        return DressedRows::moves(looks.known(c.border, CosmeticKind::border),
                                  looks.known(c.avatarEffect, CosmeticKind::avatarEffect),
                                  looks.known(c.nameplate, CosmeticKind::nameplate));
    }));
    // The drag overlay is not a row, so a repaint is asked for even when the rows come out the
    // same; dragStarted and dragEnded request none of their own.
    list_->viewport()->update();
}

// Cuts `run` into rows of columns_ cards and records each row in the lookup maps that clicks,
// drags and pointOfCard read. Seven characters in three columns give rows starting at 0, 3 and 6,
// the last holding one card. `folderId` is the folder whose members these are, or nullopt for
// cards outside any folder header.
void CharactersListScreen::appendCards(QList<PaintedRow>& rows, const QList<Character>& run,
                                       const std::optional<QString>& folderId, double indent,
                                       bool searching) {
    const qint64 nowMs = list_->nowMs();
    const ChatFolderSet folders = services_.folders ? services_.folders->folders() : ChatFolderSet{};
    const std::optional<QString> draggedId = drag_ && std::holds_alternative<CharacterDrag>(*drag_)
                                                 ? std::optional(std::get<CharacterDrag>(*drag_).characterId)
                                                 : std::nullopt;
    for (qsizetype start = 0; start < run.size(); start += columns_) {
        auto data = std::make_shared<CharacterCardsRowData>();
        data->columns = columns_;
        data->indent = indent;
        data->menuTooltip = texts().moreOptions();
        // A row is named after its first character. When sorting or filtering puts another
        // character first, the row gets a new key, so a row key must not be kept across rebuilds;
        // pointOfCard looks it up afresh through cardRowOf_.
        const QString key = u"character-row-"_s + run.at(start).id;
        QStringList ids;
        for (qsizetype i = start; i < std::min(run.size(), start + columns_); ++i) {
            const Character& c = run.at(i);
            CharacterCard card;
            card.id = c.id;
            card.name = c.name;
            card.description = c.description.value_or(QString()).trimmed();
            // Search results stand in one run without folder headers, so the card itself has to
            // say which folder holds it.
            if (searching) {
                if (const std::optional<ChatFolder> holder = folders.folderOf(c.id)) {
                    card.folderName = texts().chatInFolder(holder->name);
                }
            }
            card.avatarUrl = avatarUrlOf(c);
            card.nameplate = c.nameplate;
            card.border = dressed_->looks().known(c.border, CosmeticKind::border);
            card.avatarEffect = dressed_->looks().known(c.avatarEffect, CosmeticKind::avatarEffect);
            card.tinted = revealedId_ == c.id;
            // Two cards can be changing tint at once: the one revealed now and the one that just
            // lost its tint. Once kTintMs has passed, -1 replaces the start time, so later
            // rebuilds no longer carry a finished change.
            if (revealedId_ == c.id || untintedId_ == c.id) {
                card.tintChangedMs =
                    nowMs - revealChangedMs_ < CharacterCardsRow::kTintMs ? revealChangedMs_ : -1;
            }
            card.dimmed = draggedId == c.id;
            data->cards.append(card);
            ids.append(c.id);
            cardRowOf_.insert(c.id, key);
        }
        cardRows_.insert(key, ids);
        // Becomes fromFolderId when a card of this row is dragged. During a search it is nullopt
        // even for filed characters, which does no harm because eventFilter starts no hold then.
        rowFolder_.insert(key, folderId);
        rows.append(CharacterCardsRow::row(key, data));
    }
}

// Letter headers make sense only when the cards are in name order; for the two date sorts the
// cards follow as one run.
void CharactersListScreen::appendSections(QList<PaintedRow>& rows, const QList<Character>& sorted,
                                          bool searching) {
    if (sortBy_ != CharacterSortBy::name) {
        appendCards(rows, sorted, std::nullopt, 0, searching);
        return;
    }
    for (const CharacterLetterSection& section : groupByAlphabet(sorted)) {
        rows.append(CharacterLetterHeader::row(u"character-section-"_s + section.key, section.key));
        appendCards(rows, section.characters, std::nullopt, 0, searching);
    }
}

// Without a search and with folders, the order is: for each folder a gap, its header and, when
// open, its cards or a hint; then a last gap, the unfiled header and the remaining cards. Two
// folders therefore get gaps 0, 1 and 2. Otherwise all cards come in sections without folders.
QList<PaintedRow> CharactersListScreen::rowsFor(const QList<Character>& sorted) {
    // The four maps describe exactly the rows being built. An entry left from the last build would
    // let a click or a press find a folder or card that is no longer at that key.
    folderKeys_.clear();
    cardRows_.clear();
    rowFolder_.clear();
    cardRowOf_.clear();
    QList<PaintedRow> rows;
    const bool searching = isCharacterSearch(query_);
    const ChatFolderSet folders = services_.folders ? services_.folders->folders() : ChatFolderSet{};
    if (searching || folders.isEmpty()) {
        appendSections(rows, sorted, searching);
    } else {
        const qint64 nowMs = list_->nowMs();
        // The place of the dragged folder among the folders, or -1 when none is dragged. Each gap
        // row receives it together with its own index, so with A, B, C and B dragged, gaps 0 to 3
        // are all built with 1.
        int dragged = -1;
        if (drag_ && std::holds_alternative<FolderDrag>(*drag_)) {
            const QString id = std::get<FolderDrag>(*drag_).folderId;
            for (int i = 0; i < folders.folders.size(); ++i) {
                dragged = folders.folders.at(i).id == id ? i : dragged;
            }
        }
        const AppLocalizations& l10n = texts();
        for (int i = 0; i < folders.folders.size(); ++i) {
            const ChatFolder& folder = folders.folders.at(i);
            rows.append(
                folderGap(u"character-folder-gap-"_s + QString::number(i), i, dragged, dragStartedMs_));
            // Walking `sorted` and testing membership keeps the members in the chosen sort order,
            // not in the order of chatIds, and leaves out ids that have no character.
            const QSet<QString> ids(folder.chatIds.cbegin(), folder.chatIds.cend());
            CharacterFolderRow header;
            header.folder = folder;
            for (const Character& c : sorted) {
                if (ids.contains(c.id)) {
                    header.members.append(c);
                    // Pictures and initials are appended in pairs, so the same index in both lists
                    // means the same member. An empty picture still takes its place for that
                    // reason.
                    if (header.pictures.size() < 3) {
                        // The first three members, each by its picture once its address is read (the
                        // list is built again then), until then and without one by its initial.
                        header.pictures.append(avatarUrlOf(c).value_or(QString()));
                        header.initials.append(initialOf(c.name));
                    }
                }
            }
            header.open = !(services_.folders && services_.folders->isCollapsed(folder.id));
            // A turn starts only when the folder was built before with the other state. A folder
            // met for the first time has no entry, so opening the screen does not set every
            // chevron turning.
            const auto before = expandedBefore_.constFind(folder.id);
            if (before != expandedBefore_.constEnd() && *before != header.open) {
                // The chevron turns over 180 ms, or at once when the system asks for no animations.
                if (PlatformMotion::animationsDisabled()) {
                    turnedAt_.remove(folder.id);
                } else {
                    turnedAt_.insert(folder.id, nowMs);
                }
            }
            expandedBefore_.insert(folder.id, header.open);
            // The start time stays in turnedAt_ after the turn is over, so rebuilds in between do
            // not restart it; -1 means the folder has not turned.
            header.turnedAtMs = turnedAt_.value(folder.id, -1);
            folderKeys_.insert(folderCardKey(folder.id), folder);
            rows.append(header.row(l10n));
            if (header.open) {
                if (header.members.isEmpty()) {
                    rows.append(EmptyFolderHint::row(u"character-folder-empty-"_s + folder.id,
                                                     l10n.characterFolderEmptyHint()));
                } else {
                    // Passes false because this branch runs only outside a search, and the header
                    // above already names the folder.
                    appendCards(rows, header.members, folder.id, kFolderIndent, false);
                }
            }
        }
        rows.append(folderGap(u"character-folder-gap-"_s + QString::number(folders.folders.size()),
                              int(folders.folders.size()), dragged, dragStartedMs_));
        UnfiledHeaderData unfiled;
        unfiled.label = l10n.unfiledCharacters();
        rows.append(UnfiledHeader::row(kUnfiledKey, unfiled));
        // Counts the members of collapsed folders too. Their cards are hidden, but they must not
        // turn up among the unfiled ones.
        const QSet<QString> filed = folders.filed();
        QList<Character> rest;
        for (const Character& c : sorted) {
            if (!filed.contains(c.id)) {
                rest.append(c);
            }
        }
        appendSections(rows, rest, false);
    }
    // Closes both layouts. Its key is in none of the lookup maps, so a click here finds neither
    // folder nor card and a drag finds no target.
    rows.append(CharacterLetterHeader::row(u"characters-list-end"_s, QString(), kBottomRoom));
    return rows;
}

// --- pointer ---------------------------------------------------------------------------------------

void CharactersListScreen::onRowClicked(qsizetype index, int part) {
    // The release that ends a drag is passed on to the list, which may report it as a click on the
    // row below the pointer. That one click is dropped, or the drop would also open a character or
    // fold a folder.
    if (swallowClick_ || dragging_) {
        swallowClick_ = false;
        return;
    }
    const QString key = list_->keyAt(index);
    if (const auto folder = folderKeys_.constFind(key); folder != folderKeys_.constEnd()) {
        // Copied out of the map because rowsFor clears folderKeys_ on each rebuild, and the
        // actions below can lead to one.
        const ChatFolder f = *folder;
        switch (part) {
            case FolderRowCard::add:
                async::detach(addCharactersTo(f), u"CharacterFolderAdd"_s);
                return;
            case FolderRowCard::menu: {
                // The menu opens below its button. The cursor position stands in when the row has
                // no layout to take the button's box from.
                QPoint at = QCursor::pos();
                if (const PaintedRowLayout* layout = list_->layoutOf(index)) {
                    const QRectF box = FolderRowCardKind::menuBox(*layout, list_->viewport()->width())
                                           .translated(list_->rowRect(index).topLeft());
                    at = list_->viewport()->mapToGlobal(box.bottomLeft().toPoint());
                }
                openFolderMenu(f, at);
                return;
            }
            default:
                if (services_.folders) {
                    services_.folders->toggleCollapsed(f.id);
                }
                return;
        }
    }
    const auto cards = cardRows_.constFind(key);
    const int cell = CharacterCardsRow::cellOf(part);
    // Parts of a card row outside any card give a negative cell, and the last row may hold fewer
    // cards than there are columns, so both ends are checked before at().
    if (cards == cardRows_.constEnd() || cell < 0 || cell >= cards->size()) {
        return;
    }
    const Character* character = characterById(cards->at(cell));
    if (!character) {
        return;
    }
    const Character c = *character;
    if (CharacterCardsRow::isMenu(part)) {
        QPoint at = QCursor::pos();
        if (const PaintedRowLayout* layout = list_->layoutOf(index)) {
            const QRectF box =
                CharacterCardsRowKind::menuBox(*layout, cell).translated(list_->rowRect(index).topLeft());
            at = list_->viewport()->mapToGlobal(box.bottomLeft().toPoint());
        }
        openCardMenu(c, at);
        return;
    }
    openCharacter(c);
}

void CharactersListScreen::onRowMenu(qsizetype index, QPointF local, bool pointer) {
    // A press held on a card drags it outside a search and does nothing during one (nothing can be
    // dragged there); a right click or the menu key opens what the card's or the folder's menu button
    // opens.
    if (!pointer) {
        return;
    }
    if (dragging_) {
        return;
    }
    const QString key = list_->keyAt(index);
    // `local` counts from the row's top left corner; adding the row's position gives viewport
    // coordinates, which is what mapToGlobal expects.
    const QPoint global = list_->viewport()->mapToGlobal((local + list_->rowRect(index).topLeft()).toPoint());
    if (const auto folder = folderKeys_.constFind(key); folder != folderKeys_.constEnd()) {
        openFolderMenu(*folder, global);
        return;
    }
    const auto cards = cardRows_.constFind(key);
    const PaintedRowLayout* layout = list_->layoutOf(index);
    const PaintedRowDelegate* kind = list_->delegateFor(CharacterCardsRow::kKind);
    if (cards == cardRows_.constEnd() || !layout || !kind) {
        return;
    }
    // The list reports only the row, so the card has to be found by a hit test in row coordinates.
    // Here the menu part needs no special case: anywhere on the card opens the same menu.
    const int cell = CharacterCardsRow::cellOf(kind->hitTest(model_->at(index), *layout, local));
    if (cell >= 0 && cell < cards->size()) {
        if (const Character* character = characterById(cards->at(cell))) {
            openCardMenu(*character, global);
        }
    }
}

// Clears the payload as well as the timer, since holdFired starts a drag only while a payload is
// set.
void CharactersListScreen::cancelHold() {
    holdTimer_->cancel();
    holdPayload_.reset();
}

void CharactersListScreen::holdFired() {
    if (!holdPayload_ || dragging_) {
        return;
    }
    dragging_ = true;
    dragStarted(*holdPayload_);
    // A first move at the pressed point sets pointer_ and the hovered target, so the chip is in
    // the right place before the mouse has moved at all. It comes after dragStarted because
    // dragMoved does nothing without drag_.
    dragMoved(holdPos_, list_->viewport()->mapToGlobal(holdPos_));
}

// Turns press, hold, move and release on the viewport into a drag. Presses and releases are passed
// on so that the list's own clicks keep working; only moves during a drag are consumed.
bool CharactersListScreen::eventFilter(QObject* watched, QEvent* event) {
    if (!list_ || watched != list_->viewport()) {
        return QWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            cancelHold();
            // Cleared at every press: if no click followed the last drag, the flag would otherwise
            // eat the next real one.
            swallowClick_ = false;
            if (e->button() != Qt::LeftButton || isCharacterSearch(query_)) {
                return false;
            }
            const qsizetype index = list_->indexAt(e->position());
            if (index < 0) {
                return false;
            }
            const QString key = list_->keyAt(index);
            const QPointF local = e->position() - list_->rowRect(index).topLeft();
            if (const auto folder = folderKeys_.constFind(key); folder != folderKeys_.constEnd()) {
                holdPayload_ = FolderDrag{folder->id};
            } else if (const auto cards = cardRows_.constFind(key); cards != cardRows_.constEnd()) {
                const PaintedRowLayout* layout = list_->layoutOf(index);
                const PaintedRowDelegate* kind = list_->delegateFor(CharacterCardsRow::kKind);
                const int part = layout && kind ? kind->hitTest(model_->at(index), *layout, local) : -1;
                const int cell = CharacterCardsRow::cellOf(part);
                // Space beside the cards and the card's menu button start no hold, so a long press
                // on the button remains a press on the button.
                if (cell < 0 || cell >= cards->size() || CharacterCardsRow::isMenu(part)) {
                    return false;
                }
                // The source folder is read from the row, not looked up by character, and decides
                // later which targets accept the card and whether the unfile bar shows.
                holdPayload_ = CharacterDrag{cards->at(cell), rowFolder_.value(key)};
            } else {
                return false;
            }
            holdPos_ = e->position();
            holdTimer_->startSingleShot(kHoldMs);
            return false;
        }
        case QEvent::MouseMove: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (dragging_) {
                dragMoved(e->position(), e->globalPosition());
                // Consumed so that the list does not react to the same movement while something is
                // dragged.
                return true;
            }
            // The distance is the straight line from the press. With a drag distance of 10, a move
            // of 6 across and 8 down measures 10 and ends the hold.
            if (holdPayload_ &&
                QLineF(holdPos_, e->position()).length() >= QApplication::startDragDistance()) {
                // Moving before the hold has lasted is a scroll, not a drag.
                cancelHold();
            }
            return false;
        }
        case QEvent::MouseButtonRelease: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() != Qt::LeftButton) {
                return false;
            }
            if (dragging_) {
                // dragEnded drops at pointer_, so the release position has to be stored first; it
                // can differ from the last move.
                pointer_ = e->position();
                dragEnded(true);
                swallowClick_ = true;
                return false;
            }
            cancelHold();
            return false;
        }
        default:
            return false;
    }
}

// --- dragging --------------------------------------------------------------------------------------

void CharactersListScreen::dragStarted(const CharacterListDrag& payload) {
    Haptics::mediumImpact();
    drag_ = payload;
    dragging_ = true;
    hoverTarget_.reset();
    dragStartedMs_ = list_->nowMs();
    dropState_ = FolderDropState{};
    // Only a folder header is dimmed through the drop state. A dragged card is dimmed by
    // appendCards, which compares its id with drag_.
    if (const auto* folder = std::get_if<FolderDrag>(&payload)) {
        dropState_.dimmedKey = folderCardKey(folder->folderId);
    }
    // Has to follow the assignments above: the gaps and the dimmed card are built from drag_ and
    // dragStartedMs_.
    rebuild();
}

void CharactersListScreen::dragMoved(QPointF viewportPos, QPointF global) {
    if (!drag_) {
        return;
    }
    pointer_ = viewportPos;
    edges().moved(global);
    const Target target = targetAt(viewportPos);
    // A target that would refuse the payload counts as no target, so it is neither highlighted nor
    // felt.
    const QString shown = accepts(target) ? target.identity : QString();
    if (!shown.isEmpty()) {
        hover(shown);
    }
    dropState_.hovered = shown;
    list_->viewport()->update();
}

void CharactersListScreen::dragEnded(bool dropped) {
    // The drop comes before any clearing: it needs drag_ and the rows as they stood during the
    // drag, with their gaps open. The rebuild at the end then builds the rows without drag state.
    if (dropped) {
        drop(pointer_);
    }
    if (edges_) {
        edges_->stop();
    }
    drag_.reset();
    hoverTarget_.reset();
    dragging_ = false;
    holdPayload_.reset();
    dropState_ = FolderDropState{};
    rebuild();
}

// One tick per target, however many moves arrive over it. Leaving for a spot without a target
// keeps hoverTarget_, so coming back to the same target is silent; a different one ticks again.
void CharactersListScreen::hover(const QString& identity) {
    if (hoverTarget_ != identity) {
        hoverTarget_ = identity;
        Haptics::selectionClick();
    }
}

bool CharactersListScreen::showsUnfileBar() const {
    if (!drag_ || !std::holds_alternative<CharacterDrag>(*drag_) || !services_.folders) {
        return false;
    }
    const std::optional<QString>& from = std::get<CharacterDrag>(*drag_).fromFolderId;
    // The folder may have been deleted since the drag began; then there is nothing to take the
    // character out of and the bar goes.
    return from && services_.folders->folders().folderById(*from).has_value();
}

// Says what lies at a viewport position, whether or not the payload fits there; accepts decides
// that. Cards, letter headers and hints give a target with an empty identity, so a card can be
// dropped into a folder only on its header.
CharactersListScreen::Target CharactersListScreen::targetAt(QPointF pos) const {
    Target target;
    if (!list_) {
        return target;
    }
    // Tested before the rows because the bar is painted over them. The box is computed from the
    // same viewport rectangle as in Overlay::paint, so the area that reacts is the area drawn.
    if (showsUnfileBar() &&
        UnfileBar::boxIn(QRectF(0, 0, list_->viewport()->width(), list_->viewport()->height()))
            .contains(pos)) {
        target.identity = u"unfile-bar"_s;
        target.unfile = true;
        return target;
    }
    const qsizetype index = list_->indexAt(pos);
    if (index < 0) {
        return target;
    }
    const QString key = list_->keyAt(index);
    if (const auto folder = folderKeys_.constFind(key); folder != folderKeys_.constEnd()) {
        target.identity = u"folder-"_s + folder->id;
        target.folder = *folder;
    } else if (key == kUnfiledKey) {
        target.identity = u"unfiled"_s;
        target.unfile = true;
    } else if (key.startsWith(u"character-folder-gap-"_s)) {
        const auto& gap = dataAs<FolderGapData>(model_->at(index));
        // A closed gap is no target. Whether it is open is read from the row in the model, so this
        // follows the last rebuild.
        if (gap.open) {
            target.identity = u"gap-"_s + QString::number(gap.gapIndex);
            target.gap = gap.gapIndex;
        }
    }
    return target;
}

// A character from folder a is refused by a's header and taken by b's, by the unfile bar and by
// the unfiled header. An unfiled character is taken by any folder header and refused by the
// unfiled one. A folder is taken only by an open gap.
bool CharactersListScreen::accepts(const Target& target) const {
    if (!drag_ || target.identity.isEmpty()) {
        return false;
    }
    if (const auto* character = std::get_if<CharacterDrag>(&*drag_)) {
        if (target.folder) {
            return !character->fromFolderId || *character->fromFolderId != target.folder->id;
        }
        return target.unfile && character->fromFolderId.has_value();
    }
    return target.gap.has_value();
}

std::optional<QString> CharactersListScreen::acceptingTargetAt(QPointF viewportPos) const {
    const Target target = targetAt(viewportPos);
    return accepts(target) ? std::optional(target.identity) : std::nullopt;
}

void CharactersListScreen::drop(QPointF pos) {
    // Worked out again at the drop position and not taken from dropState_.hovered, because the
    // list may have scrolled under a still pointer since the last move.
    const Target target = targetAt(pos);
    if (!drag_ || !accepts(target) || !services_.folders) {
        return;
    }
    Haptics::lightImpact();
    CharacterFoldersService* folders = services_.folders;
    if (const auto* character = std::get_if<CharacterDrag>(&*drag_)) {
        if (target.folder) {
            // The change runs on its own after this returns, so dragEnded may already rebuild with
            // the old folders.
            async::detach(folders->addChats(target.folder->id, {character->characterId}, u"drag"_s),
                          u"CharacterFolderDrop"_s);
        } else {
            async::detach(folders->removeChat(character->characterId), u"CharacterUnfile"_s);
        }
        return;
    }
    // The gap is set, since accepts has just required it for a folder. Its index counts with the
    // dragged folder still in place: in A, B, C, putting A between B and C is gap 2.
    async::detach(folders->moveToGap(std::get<FolderDrag>(*drag_).folderId, *target.gap),
                  u"CharacterFolderMove"_s);
}

// Looked up by id at each paint, so a rename during the drag shows at once; if the character or
// folder has gone, the label is empty.
QString CharactersListScreen::chipLabel() const {
    if (!drag_) {
        return {};
    }
    if (const auto* character = std::get_if<CharacterDrag>(&*drag_)) {
        const Character* c = characterById(character->characterId);
        return c ? c->name : QString();
    }
    const std::optional<ChatFolder> folder =
        services_.folders ? services_.folders->folders().folderById(std::get<FolderDrag>(*drag_).folderId)
                          : std::nullopt;
    return folder ? folder->name : QString();
}

// The centre of a row in viewport coordinates, the same ones targetAt takes, or nullopt when no
// row has this key.
std::optional<QPointF> CharactersListScreen::pointOfRow(const QString& rowKey) const {
    const qsizetype index = list_ ? list_->indexOf(rowKey) : -1;
    if (index < 0) {
        return std::nullopt;
    }
    return list_->rowRect(index).center();
}

std::optional<QPointF> CharactersListScreen::pointOfCard(const QString& characterId) const {
    // Members of collapsed folders and characters filtered out by the search have no row, so they
    // end in nullopt.
    const QString key = cardRowOf_.value(characterId);
    const qsizetype index = key.isEmpty() ? -1 : list_->indexOf(key);
    if (index < 0) {
        return std::nullopt;
    }
    // A card's box exists only in its row's layout, so the layout is brought up to date before it
    // is read; the row's rectangle alone would not tell the columns apart.
    list_->layoutNow();
    const PaintedRowLayout* layout = list_->layoutOf(index);
    const int cell = int(cardRows_.value(key).indexOf(characterId));
    if (!layout || cell < 0) {
        return std::nullopt;
    }
    return CharacterCardsRowKind::cardBox(*layout, cell).translated(list_->rowRect(index).topLeft()).center();
}

}  // namespace zt
