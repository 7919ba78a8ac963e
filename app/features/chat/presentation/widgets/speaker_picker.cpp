/*
 * Lists the characters the user can write as, lets one be picked, and draws the small faces that
 * go with it. speakerPickerRows turns the callbacks in the source into a plain plan of rows;
 * rebuild runs it, builds the painted rows from the plan and updates the two list models and the
 * narrator button. A pick goes through speakAs, add or newCharacter into choose, which shows it as
 * pending and starts a timer; held then clears the pending state and runs the follow-up. Further
 * picks are ignored during that hold. pickCharactersForChat separately turns a selection page's
 * result into bloc events.
 */
#include "features/chat/presentation/widgets/speaker_picker.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/cosmetics/cosmetics_catalog.h"
#include "core/theme/theme_scope.h"
#include "core/utils/username_rules.h"
#include "core/widgets/dressed_views.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/painted_list.h"
#include "core/widgets/theme_follow.h"
#include "features/character/presentation/list/character_picture_addresses.h"
#include "features/character/presentation/screens/character_selection_screen.h"
#include "features/chat/presentation/bloc/chat_characters_bloc.h"
#include "l10n/app_localizations.h"
#include "libs/async/clock.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {

// The narrator is tested first, then a missing character id, so the name matters only for a
// character.
QString speakingAsLabel(const AppLocalizations& l10n, const Speaker& speaker,
                        const std::optional<QString>& name) {
    if (speaker.narrator) {
        return l10n.speakingAsNarrator();
    }
    if (!speaker.characterId) {
        return l10n.speakingAsYourself();
    }
    // A name of spaces alone counts as missing and gives the ellipsis, but a real name is shown
    // untrimmed.
    const QString shown = name && !name->trimmed().isEmpty() ? *name : u"…"_s;
    return l10n.speakingAs(shown);
}

// Returns the first newly added character, or nothing when the page was cancelled, the bloc is
// gone or nothing was added. A result of nothing can therefore still come with a removal that was
// sent.
QCoro::Task<std::optional<QString>> pickCharactersForChat(QWidget* context, ChatCharactersBloc& characters,
                                                          QList<Character> own, QString chatId) {
    // The bloc may be destroyed while the page is open, so after the co_await it is reached only
    // through this guarded pointer and never through the reference.
    const QPointer<ChatCharactersBloc> holder(&characters);
    QStringList preselected;
    // This is a snapshot from before the page opened; both differences below are taken against it,
    // not against the state at the time of the answer.
    for (const ChatCharacter& c : characters.state().characters) {
        preselected.append(c.characterId);
    }
    QCoro::Task<std::optional<QStringList>> page =
        showCharacterSelection(context, std::move(own), preselected);
    const std::optional<QStringList> chosen = co_await std::move(page);
    if (!chosen || !holder || holder->isClosed()) {
        co_return std::nullopt;
    }
    // Keeps the order of choosing and drops repeats. With A and B in the chat and B, C, D, C
    // chosen, added becomes C, D and removed becomes A.
    QStringList added;
    for (const QString& id : *chosen) {
        if (!preselected.contains(id) && !added.contains(id)) {
            added.append(id);
        }
    }
    QStringList removed;
    for (const QString& id : std::as_const(preselected)) {
        if (!chosen->contains(id)) {
            removed.append(id);
        }
    }
    if (!added.isEmpty()) {
        holder->add(ChatCharactersAdded{chatId, added, added.first()});
    }
    if (!removed.isEmpty()) {
        holder->add(ChatCharactersRemoved{chatId, removed});
    }
    if (added.isEmpty()) {
        co_return std::nullopt;
    }
    std::optional<QString> first = added.first();
    co_return first;
}

// Characters in recentlyUsed come first, in that list's order; the others follow, latest addedAt
// first. With B, A as the recent list, the order is B, A and then the unused ones. Two entries
// with the same id compare as equal, which keeps this a valid ordering for the sort.
bool byUse(const ChatCharacter& a, const ChatCharacter& b, const QStringList& recentlyUsed) {
    const qsizetype ia = recentlyUsed.indexOf(a.characterId);
    const qsizetype ib = recentlyUsed.indexOf(b.characterId);
    if (ia >= 0 && ib >= 0) {
        return ia < ib;
    }
    if (ia >= 0 || ib >= 0) {
        return ia >= 0;
    }
    return a.addedAt > b.addedAt;
}

// Reads the source once and decides what is shown, without touching a widget. A callback that is
// not set counts as an empty list, false or the user themselves, so a partly filled source works.
SpeakerPickerRows speakerPickerRows(const SpeakerPickerSource& source, bool isDirect, bool hasAdd,
                                    bool autofocus) {
    SpeakerPickerRows rows;
    const QString me = source.myUserId ? source.myUserId() : QString();
    const QStringList recent = source.recentlyUsed ? source.recentlyUsed() : QStringList();
    const QList<ChatCharacter> chat =
        source.chatCharacters ? source.chatCharacters() : QList<ChatCharacter>();
    const auto order = [&recent](QList<ChatCharacter>& list) {
        std::stable_sort(list.begin(), list.end(), [&recent](const ChatCharacter& a, const ChatCharacter& b) {
            return byUse(a, b, recent);
        });
    };
    if (isDirect) {
        const QList<Character> own = source.ownCharacters ? source.ownCharacters() : QList<Character>();
        // Own characters are recast as ChatCharacter so that the sorting and row building below
        // serve both kinds of chat. Groups stay empty in a direct chat.
        for (const Character& c : own) {
            ChatCharacter row;
            row.characterId = c.id;
            row.ownerId = me;
            row.addedAt = c.createdAt;
            rows.own.append(row);
        }
        // Loading counts only while there is nothing to list, so a reload with characters at hand
        // keeps them on screen.
        rows.loading = own.isEmpty() && source.ownCharactersLoading && source.ownCharactersLoading();
    } else {
        for (const ChatCharacter& c : chat) {
            // An unknown user id must not match characters whose owner id is empty. The user's own
            // characters are listed even when they are not public, which is why this comes before
            // the isPublic test.
            if (c.ownerId == me && !me.isEmpty()) {
                rows.own.append(c);
                continue;
            }
            if (!c.isPublic) {
                continue;
            }
            auto group =
                std::find_if(rows.groups.begin(), rows.groups.end(),
                             [&c](const SpeakerPickerRows::Group& g) { return g.ownerId == c.ownerId; });
            // A new group is appended at its owner's first character, so groups begin in order of
            // first appearance.
            if (group == rows.groups.end()) {
                rows.groups.append({c.ownerId, {c}});
            } else {
                group->rows.append(c);
            }
        }
        rows.loading = chat.isEmpty() && source.chatCharactersLoading && source.chatCharactersLoading();
    }
    order(rows.own);
    for (SpeakerPickerRows::Group& g : rows.groups) {
        order(g.rows);
    }
    // Owners with more characters come first; the stable sort leaves owners with equal counts in
    // order of first appearance.
    std::stable_sort(rows.groups.begin(), rows.groups.end(),
                     [](const SpeakerPickerRows::Group& a, const SpeakerPickerRows::Group& b) {
                         return a.rows.size() > b.rows.size();
                     });
    // Judged by the rows and not by the chat's list, so a chat holding only other people's
    // non-public characters also counts as empty.
    rows.empty = !rows.loading && rows.own.isEmpty() && rows.groups.isEmpty();
    const Speaker speaker = source.speaker ? source.speaker() : Speaker::yourself();
    const bool narration = source.canNarrate && source.canNarrate();
    if (autofocus && !speaker.narrator) {
        // Collected after the sorting, because the first id is the fallback target and has to be
        // the topmost character on screen.
        QStringList ids;
        for (const ChatCharacter& c : rows.own) {
            ids.append(c.characterId);
        }
        for (const SpeakerPickerRows::Group& g : rows.groups) {
            for (const ChatCharacter& c : g.rows) {
                ids.append(c.characterId);
            }
        }
        if (speaker.characterId && ids.contains(*speaker.characterId)) {
            rows.focusTarget = speaker.characterId;
        } else if (!ids.isEmpty()) {
            rows.focusTarget = ids.first();
        }
    }
    // The narrator button takes the focus when no character does: either the narrator is speaking
    // now or there are no characters to land on.
    rows.narratorFocused = autofocus && !rows.focusTarget && narration;
    // At most one of these two is true, since they need opposite states of rows.own. With no rows
    // at all neither is set, and the empty row offers the button instead.
    rows.addYourCharacterTile = rows.own.isEmpty() && !rows.groups.isEmpty() && hasAdd;
    rows.addCharacterRow = !rows.own.isEmpty() && hasAdd;
    return rows;
}

// The parameters are moved from in the initialisers, so everything here reads the source_ and
// options_ members. Both lists must exist before the closing rebuild, which uses their models and
// ticker_.
SpeakerPicker::SpeakerPicker(SpeakerPickerSource source, Options options, async::Clock& clock,
                             QWidget* parent)
    : QWidget(parent),
      source_(std::move(source)),
      options_(std::move(options)),
      clock_(clock),
      hold_(clock.createTimer([this] { held(); })),
      dressed_(std::make_unique<DressedRows>(DressedLooks(nullptr, source_.catalog))) {
    setObjectName(u"speaker-picker"_s);
    setFocusPolicy(Qt::StrongFocus);
    pictures_ = new CharacterPictureAddresses(source_.media, this);
    // An address that arrives later is picked up by building the rows again; unchanged rows keep
    // their data.
    connect(pictures_, &CharacterPictureAddresses::resolved, this, [this] { rebuild(); });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(0);
    // The picker's height is its own (the rows' height, at most the room given), not the lists'.
    column->setSizeConstraint(QLayout::SetNoConstraint);
    const auto makeList = [this, &clock](const QString& name, PaintedListModel*& model) {
        model = new PaintedListModel(this);
        auto* list = new PaintedList(clock, this);
        list->setObjectName(name);
        list->setFrameShape(QFrame::NoFrame);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The panel's surface shows through between the rows.
        list->setAutoFillBackground(false);
        list->viewport()->setAutoFillBackground(false);
        list->setMinimumSize(0, 0);
        // Only the rows' list shows nameplates (the header has none).
        const bool rows = name == u"speaker_list"_s;
        if (rows) {
            ticker_ = new DressedRowTicker(list);
            // A plate baked for the rows arrived.
            connect(dressed_.get(), &DressedRows::lookChanged, list, [list] { list->viewport()->update(); });
        }
        const auto kind =
            std::make_shared<SpeakerRowKind>(list, rows ? dressed_.get() : nullptr, rows ? ticker_ : nullptr);
        // One delegate serves each kind from kHeader to kEnd, so the kinds must stay consecutive
        // numbers. The rows' list needs the header kind too, for when the header scrolls.
        for (int k = SpeakerRows::kHeader; k <= SpeakerRows::kEnd; ++k) {
            list->setDelegate(k, kind);
        }
        list->setModel(model);
        // Here model is captured as a copy of the pointer, so each list's handler stays with its
        // own model after makeList returns.
        connect(list, &PaintedList::rowActivated, this, [this, model](qsizetype index) {
            if (index >= 0 && index < model->size()) {
                activate(model->at(index));
            }
        });
        return list;
    };
    headerList_ = makeList(u"speaker_header_list"_s, headerModel_);
    headerList_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    headerList_->setFixedHeight(int(SpeakerRows::kHeaderHeight));
    column->addWidget(headerList_);
    list_ = makeList(u"speaker_list"_s, model_);
    column->addWidget(list_, 1);
    connect(list_, &PaintedList::rowMenuRequested, this,
            [this](qsizetype index, QPointF, PaintedList::MenuTrigger trigger) {
                // A menu request from the keyboard is ignored; the other triggers open the
                // character card.
                if (trigger != PaintedList::MenuTrigger::keyboard && index >= 0 && index < model_->size()) {
                    hold(model_->at(index));
                }
            });
    // Rows measured at the real width may need another height than their estimate.
    connect(list_, &PaintedList::framePainted, this, [this] {
        // The comparison stops a loop: asking for a new layout after every frame could lead to
        // another frame without end.
        if (list_->contentHeight() != contentHeight_) {
            contentHeight_ = list_->contentHeight();
            updateGeometry();
        }
    });

    narrator_ = new QToolButton(this);
    narrator_->setObjectName(u"speaker_narrator"_s);
    narrator_->setFixedSize(40, 40);
    narrator_->setCursor(Qt::PointingHandCursor);
    narrator_->setIconSize(QSize(20, 20));
    connect(narrator_, &QToolButton::clicked, this, [this] {
        const Speaker current = source_.speaker ? source_.speaker() : Speaker::yourself();
        // The button is a toggle: pressed while the narrator speaks, it returns to the user
        // themselves.
        speakAs(current.narrator ? Speaker::yourself() : Speaker::narratorSpeaker());
    });
    rebuild();
}

SpeakerPicker::~SpeakerPicker() = default;

qint64 SpeakerPicker::holdMs() const {
    return options_.reducedMotion && options_.reducedMotion() ? kReducedHoldMs : kHoldMs;
}

// pendingSet_ with an empty pending_ means that an add or create action is being held. No new
// speaker was chosen then, so the source's speaker is still shown.
Speaker SpeakerPicker::shownSpeaker() const {
    if (pendingSet_ && pending_) {
        return *pending_;
    }
    return source_.speaker ? source_.speaker() : Speaker::yourself();
}

QString SpeakerPicker::headerText() const {
    // The header row lives in just one of the two models, depending on headerScrolls, so the
    // lookup has to choose the same one as rebuild.
    const PaintedListModel* model = headerScrolls() ? model_ : headerModel_;
    const qsizetype at = model->indexOf(SpeakerRows::kHeaderKey);
    return at >= 0 ? dataAs<SpeakerHeaderRowData>(model->at(at)).label : QString();
}

bool SpeakerPicker::offersUnselect() const {
    const PaintedListModel* model = headerScrolls() ? model_ : headerModel_;
    const qsizetype at = model->indexOf(SpeakerRows::kHeaderKey);
    return at >= 0 && !dataAs<SpeakerHeaderRowData>(model->at(at)).unselect.isEmpty();
}

void SpeakerPicker::refresh() {
    rebuild();
}

void SpeakerPicker::setMaxHeight(int height) {
    if (maxHeight_ != height) {
        maxHeight_ = height;
        // The limit caps sizeHint, and rebuild also asks headerScrolls again and moves the header
        // row if the answer changed.
        rebuild();
    }
}

// The source is told at once; only the closing waits for the hold. Picking the current speaker
// again skips the source but still holds and closes.
void SpeakerPicker::speakAs(const Speaker& speaker) {
    if (pendingSet_) {
        return;
    }
    // Read before source_.choose, which may change what the source answers. The old speaker is
    // needed for the header's unselect text during the hold.
    const Speaker before = source_.speaker ? source_.speaker() : Speaker::yourself();
    if (speaker != before && source_.choose) {
        source_.choose(speaker);
    }
    choose(speaker, before, [this] {
        if (options_.onClose) {
            options_.onClose();
        }
    });
}

void SpeakerPicker::add() {
    if (options_.onAdd) {
        // The empty choice marks this as an action and not a speaker, which makes bodyRows show
        // the add row as selected.
        choose(std::nullopt, source_.speaker ? source_.speaker() : Speaker::yourself(), options_.onAdd);
    }
}

void SpeakerPicker::newCharacter() {
    if (options_.onNewCharacter) {
        choose(std::nullopt, source_.speaker ? source_.speaker() : Speaker::yourself(),
               options_.onNewCharacter);
    }
}

void SpeakerPicker::choose(std::optional<Speaker> choice, Speaker previous, std::function<void()> then) {
    if (pendingSet_) {
        return;
    }
    previous_ = std::move(previous);
    pendingSet_ = true;
    pending_ = std::move(choice);
    then_ = std::move(then);
    // The pending fields are set before this, so the rebuilt rows already show the pick while the
    // timer runs.
    rebuild();
    hold_->startSingleShot(holdMs());
}

void SpeakerPicker::held() {
    // The follow-up is moved out and the pending state cleared before the call, so that it may
    // start another choice. Nothing here touches the picker afterwards, as the follow-up may close
    // it.
    std::function<void()> then = std::move(then_);
    pendingSet_ = false;
    pending_.reset();
    then_ = {};
    if (then) {
        then();
    }
}

// The row can belong to a model that rebuild is about to update, so its data is read before
// speakAs or add and not after. Loading, player and end rows do nothing.
void SpeakerPicker::activate(const PaintedRow& row) {
    switch (row.kind) {
        case SpeakerRows::kCharacter:
            speakAs(Speaker::character(dataAs<SpeakerCharacterRowData>(row).characterId));
            return;
        case SpeakerRows::kAction:
            add();
            return;
        case SpeakerRows::kHeader:
            if (!dataAs<SpeakerHeaderRowData>(row).unselect.isEmpty()) {
                speakAs(Speaker::yourself());
            }
            return;
        case SpeakerRows::kEmpty:
            // Matches the button that bodyRows puts on the empty row: create a character in a
            // direct chat, otherwise add one. Without the matching callback the call has no
            // effect.
            if (options_.isDirect) {
                newCharacter();
            } else {
                add();
            }
            return;
        default:
            return;
    }
}

void SpeakerPicker::hold(const PaintedRow& row) {
    if (row.kind != SpeakerRows::kCharacter || pendingSet_ || !source_.showCharacterCard ||
        !source_.character) {
        return;
    }
    const auto& data = dataAs<SpeakerCharacterRowData>(row);
    if (!data.holdable) {
        return;
    }
    // The row carries only the id, so the character is looked up again and the card is skipped if
    // the source no longer has it.
    if (const std::optional<Character> character = source_.character(data.characterId)) {
        source_.showCharacterCard(this, *character);
    }
}

void SpeakerPicker::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // During a hold Escape does not close the picker, because the pending follow-up is about
        // to run. The key is accepted in both cases so that it does not travel on to the parent.
        if (!pendingSet_ && options_.onClose) {
            options_.onClose();
        }
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

QSize SpeakerPicker::sizeHint() const {
    const QMargins margins = layout()->contentsMargins();
    // A scrolling header is already part of the list's content height, so it is added only when it
    // stands in its own list.
    double height = margins.top() + margins.bottom() + list_->contentHeight();
    if (!headerScrolls()) {
        height += SpeakerRows::kHeaderHeight;
    }
    // Rounded up so that a fraction of a pixel does not cut off the last row: 8 px of margin and
    // 200.4 px of rows with a scrolling header give 209, if the limit allows it.
    return {QWidget::sizeHint().width(), std::min(int(std::ceil(height)), maxHeight_)};
}

void SpeakerPicker::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeNarrator();
}

void SpeakerPicker::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The rebuild in the constructor runs before the picker is visible, when applyFocus declines,
    // so the focus is tried again here.
    applyFocus();
}

void SpeakerPicker::placeNarrator() {
    // Keeps the button 12 px from the right and bottom edges. In a picker of 420 by 300 px the 40
    // px button lands at 368, 248. It is not in the layout, so each resize must place it again.
    narrator_->move(width() - 12 - narrator_->width(), height() - 12 - narrator_->height());
    narrator_->raise();
}

void SpeakerPicker::applyFocus() {
    // The keyboard lands once, on the first rows that offer a target.
    if (!options_.autofocus || pendingSet_ || focusGiven_ || !isVisible()) {
        return;
    }
    if (rows_.focusTarget) {
        const qsizetype at = model_->indexOf(SpeakerRows::characterKey(*rows_.focusTarget));
        // If the row is not in the model, focusGiven_ stays false and the next rebuild tries
        // again.
        if (at >= 0) {
            list_->setCurrentIndex(at);
            list_->setFocus(Qt::OtherFocusReason);
            focusGiven_ = true;
        }
    } else if (rows_.narratorFocused) {
        narrator_->setFocus(Qt::OtherFocusReason);
        focusGiven_ = true;
    }
}

// Takes the theme's colours and the font as they are now; each row that needs them carries a copy,
// so new colours reach the rows through a rebuild.
SpeakerRowLook SpeakerPicker::look() const {
    const ColorScheme scheme = ThemeScope::of(this)->scheme;
    SpeakerRowLook look;
    look.ink = scheme.onSurface;
    look.inkMuted = scheme.onSurfaceVariant;
    look.primary = scheme.primary;
    look.onPrimary = scheme.onPrimary;
    look.primaryContainer = scheme.primaryContainer;
    look.onPrimaryContainer = scheme.onPrimaryContainer;
    look.selected = scheme.secondaryContainer;
    look.selected.setAlphaF(0.55f);
    look.placeholder = scheme.surfaceContainerHigh;
    look.surface = scheme.surface;
    look.font = font();
    return look;
}

PaintedRow SpeakerPicker::headerRow(const SpeakerRowLook& look) const {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    const Speaker shown = shownSpeaker();
    std::optional<QString> name;
    // A character the source does not know yet leaves name empty, and speakingAsLabel then shows
    // the ellipsis.
    if (shown.characterId && source_.character) {
        if (const std::optional<Character> c = source_.character(*shown.characterId)) {
            name = c->name;
        }
    }
    auto header = std::make_shared<SpeakerHeaderRowData>();
    header->label = speakingAsLabel(l10n, shown, name);
    // "Unselect" follows the speaker before a pending choice, so it does not vanish mid-hold.
    const Speaker basis =
        pendingSet_ ? previous_ : (source_.speaker ? source_.speaker() : Speaker::yourself());
    if (!basis.isYourself()) {
        header->unselect = l10n.speakerUnselect();
    }
    header->look = look;
    return SpeakerRows::header(std::move(header));
}

// Turns the plan in rows_ into painted rows. Loading and empty each give a single row and end
// early; otherwise the order is the add tile, own characters, each owner's heading with their
// characters, and a closing row.
QList<PaintedRow> SpeakerPicker::bodyRows(const SpeakerRowLook& look) const {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    const bool narration = source_.canNarrate && source_.canNarrate();
    const Speaker shown = shownSpeaker();
    QList<PaintedRow> rows;
    if (rows_.loading) {
        auto data = std::make_shared<SpeakerLookRowData>();
        data->look = look;
        rows.append(SpeakerRows::loading(std::move(data)));
        return rows;
    }
    if (rows_.empty) {
        auto data = std::make_shared<SpeakerEmptyRowData>();
        data->title = options_.isDirect ? l10n.noCharactersYet() : l10n.noCharactersInChat();
        if (!options_.isDirect) {
            data->body = l10n.addCharacterToWriteAsThem();
        }
        // Without a matching callback the button text stays unset, so the row does not offer an
        // action that would do nothing.
        if (options_.isDirect && options_.onNewCharacter) {
            data->button = l10n.createCharacter();
        } else if (!options_.isDirect && options_.onAdd) {
            data->button = l10n.addYourCharacter();
        }
        // The narrator button floats over the lower right corner, so the last row leaves room for
        // it whenever narration is possible.
        data->bottomInset = narration ? kNarratorReserve : 0;
        data->look = look;
        rows.append(SpeakerRows::empty(std::move(data)));
        return rows;
    }
    const bool adding = pendingSet_ && !pending_;
    if (rows_.addYourCharacterTile) {
        auto data = std::make_shared<SpeakerActionRowData>();
        data->title = l10n.addYourCharacter();
        data->subtitle = l10n.addYourCharacterSubtitle();
        data->selected = adding;
        data->look = look;
        rows.append(SpeakerRows::addYourCharacter(std::move(data)));
    }
    const auto characterRow = [&](const ChatCharacter& c) {
        const std::optional<Character> character =
            source_.character ? source_.character(c.characterId) : std::nullopt;
        auto data = std::make_shared<SpeakerCharacterRowData>();
        data->characterId = c.characterId;
        // A character the source cannot supply yet still gets its row, with a loading title, no
        // picture and no card on hold.
        data->title = character ? character->name : l10n.loading();
        data->loaded = character.has_value();
        data->avatarUrl = character ? pictures_->of(*character) : std::nullopt;
        // When the shown speaker has no character id the comparison is false, so no character row
        // is marked for the user themselves or the narrator.
        data->selected = shown.characterId == c.characterId;
        // False for the length of a hold as well, because choose rebuilds the rows after setting
        // pendingSet_.
        data->holdable = character && !pendingSet_ && bool(source_.showCharacterCard);
        data->nameplate =
            character ? dressed_->looks().known(character->nameplate, CosmeticKind::nameplate) : std::nullopt;
        data->look = look;
        rows.append(SpeakerRows::character(std::move(data)));
    };
    for (const ChatCharacter& c : rows_.own) {
        characterRow(c);
    }
    for (const SpeakerPickerRows::Group& g : rows_.groups) {
        const std::optional<ChatParticipant> owner =
            source_.participant ? source_.participant(g.ownerId) : std::nullopt;
        auto heading = std::make_shared<SpeakerPlayerRowData>();
        // An owner the source cannot name still gets a heading, with a general text in place of
        // the username.
        heading->name =
            owner ? sanitizeUsername(owner->username, l10n.unknownUser()) : l10n.otherCharacters();
        heading->known = owner.has_value();
        heading->pictureUrl = owner ? owner->profilePicture : std::nullopt;
        heading->look = look;
        rows.append(SpeakerRows::player(g.ownerId, std::move(heading)));
        for (const ChatCharacter& c : g.rows) {
            characterRow(c);
        }
    }
    if (rows_.addCharacterRow) {
        auto data = std::make_shared<SpeakerActionRowData>();
        data->title = l10n.addCharacterTooltip();
        data->selected = adding;
        data->endInset = narration ? kNarratorReserve : 0;
        data->look = look;
        rows.append(SpeakerRows::addCharacter(std::move(data)));
    } else if (narration) {
        rows.append(SpeakerRows::end());
    }
    return rows;
}

namespace {

// The rows that show the same as before keep their data, so the list keeps their layouts.
QList<PaintedRow> keepingSame(const PaintedListModel& model, QList<PaintedRow> next) {
    for (PaintedRow& row : next) {
        const qsizetype at = model.indexOf(row.key);
        // Rows are matched by key and not by position, so a row that merely moved also keeps its
        // data. This has to run before the model is updated, since it reads the old rows.
        if (at >= 0 && SpeakerRows::same(model.at(at), row)) {
            row = model.at(at);
        }
    }
    return next;
}

}  // namespace

// Brings everything shown in line with the source. rows_ is computed first because bodyRows and
// applyFocus read it.
void SpeakerPicker::rebuild() {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    rows_ = speakerPickerRows(source_, options_.isDirect, bool(options_.onAdd), options_.autofocus);
    const SpeakerRowLook rowLook = look();
    const PaintedRow header = headerRow(rowLook);
    QList<PaintedRow> body = bodyRows(rowLook);
    if (headerScrolls()) {
        // Too low for a fixed header: it scrolls away with the rows.
        body.prepend(header);
        // Emptied so that the header's key is not left in both models.
        headerModel_->update({});
    } else {
        headerModel_->update(keepingSame(*headerModel_, {header}));
    }
    headerList_->setVisible(!headerScrolls());
    // The ticker runs only while some character row has a nameplate. This is worked out before
    // body is moved into the model below.
    bool worn = false;
    for (const PaintedRow& row : std::as_const(body)) {
        worn =
            worn || (row.kind == SpeakerRows::kCharacter && dataAs<SpeakerCharacterRowData>(row).nameplate);
    }
    model_->update(keepingSame(*model_, std::move(body)));
    ticker_->setAnimating(worn);

    const bool narration = source_.canNarrate && source_.canNarrate();
    narrator_->setVisible(narration);
    const bool narratorSelected = shownSpeaker().narrator;
    narrator_->setToolTip(narratorSelected ? l10n.speakingAsNarrator() : l10n.narrator());
    narrator_->setAccessibleName(narrator_->toolTip());
    // A button ignores setChecked until it is checkable, so this line must come first.
    narrator_->setCheckable(true);
    narrator_->setChecked(narratorSelected);
    // The callbacks below copy this pointer and the selected flag but ask for the scheme when they
    // run. Each rebuild installs new ones, so the flag follows the speaker.
    QToolButton* narrator = narrator_;
    setThemedIcon(
        narrator, Glyph::menuBook,
        [narrator, narratorSelected](const ZtTokens&) {
            const ColorScheme now = ThemeScope::of(narrator)->scheme;
            return narratorSelected ? now.onPrimary : now.onPrimaryContainer;
        },
        20);
    setThemedStyleSheet(narrator, [narrator, narratorSelected](const ZtTokens&) {
        const ColorScheme now = ThemeScope::of(narrator)->scheme;
        return u"QToolButton { background: %1; border: none; border-radius: 12px; }"_s.arg(
            (narratorSelected ? now.primary : now.primaryContainer).name());
    });
    placeNarrator();
    // Stored here so that framePainted asks for another layout only if painting changes the height
    // again.
    contentHeight_ = list_->contentHeight();
    updateGeometry();
    // Comes last because it looks up the focus target in the updated model.
    applyFocus();
}

SpeakerFace::SpeakerFace(QWidget* child, int size, bool open, QWidget* parent)
    : QWidget(parent), child_(child), size_(size), open_(open) {
    child_->setParent(this);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize SpeakerFace::sizeHint() const {
    // The badge reaches 3 px beyond the face's right and bottom edges.
    return {size_ + 3, size_ + 3};
}

void SpeakerFace::setOpen(bool open) {
    if (open_ != open) {
        open_ = open;
        update();
    }
}

void SpeakerFace::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The child fills the top left square, leaving the extra 3 px at the right and bottom to the
    // badge.
    child_->setGeometry(0, 0, size_, size_);
}

void SpeakerFace::paintEvent(QPaintEvent*) {
    const ColorScheme scheme = ThemeScope::of(this)->scheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // For a face of 30 px the badge is 15 px wide and starts at 33 - 15 = 18, so it ends exactly
    // at the widget's edge.
    const double d = std::round(size_ / 2.0);
    const QRectF badge(size_ + 3 - d, size_ + 3 - d, d, d);
    painter.setPen(QPen(scheme.surface, 1.5));
    painter.setBrush(scheme.surfaceContainerHighest);
    // Drawn half a pen width inside the box, so the 1.5 px outline is not clipped at the widget's
    // edge.
    painter.drawEllipse(badge.adjusted(0.75, 0.75, -0.75, -0.75));
    painter.save();
    // With the origin at the badge's centre, the half turn for the open state flips the chevron in
    // place.
    painter.translate(badge.center());
    if (open_) {
        painter.rotate(180);
    }
    // A 15 px badge gives s = 12, so the chevron runs from -3.36, -1.44 down to 0, 1.92 and up
    // again. It points down when closed and up when open.
    const double s = d - 3;
    QPainterPath chevron;
    chevron.moveTo(-s * 0.28, -s * 0.12);
    chevron.lineTo(0, s * 0.16);
    chevron.lineTo(s * 0.28, -s * 0.12);
    painter.setPen(QPen(scheme.onSurface, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(chevron);
    painter.restore();
}

NarratorFace::NarratorFace(QWidget* parent) : QWidget(parent) {
    // The glyph box in paintEvent relies on this size: 7.5 px of margin on each side of 15 px
    // makes 30, so both must change together.
    setFixedSize(30, 30);
}

void NarratorFace::paintEvent(QPaintEvent*) {
    const ColorScheme scheme = ThemeScope::of(this)->scheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(scheme.primaryContainer);
    painter.drawEllipse(rect());
    paintGlyph(painter, Glyph::menuBook, QRectF(7.5, 7.5, 15, 15), scheme.onPrimaryContainer);
}

}  // namespace zt
