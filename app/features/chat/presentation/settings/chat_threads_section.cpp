/*
 * Draws one card per thread of a chat and turns clicks and handle drags into coroutines that call
 * the chat service. What is on screen comes from three layers merged in threads(): the list handed
 * in, local edited copies keyed by thread id, and an optional local order. The coroutines change
 * those layers or the busy sets, then call rebuild(), which throws the cards away and builds them
 * anew. A QPointer to the section is taken before each wait and tested after it, because the
 * widget can be destroyed while a dialog is open or a call is running. Mouse events on the drag
 * handles arrive through eventFilter() and end in reorder().
 */
#include "features/chat/presentation/settings/chat_threads_section.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/images/instant_image.h"
#include "core/services/chat_service.h"
#include "core/services/chat_service_types.h"
#include "core/theme/theme_scope.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/display_text.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/theme_follow.h"
#include "features/character/presentation/widgets/character_avatar.h"
#include "features/chat/presentation/badges/thread_labels.h"
#include "features/chat/roles/presentation/roles_ui.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"

namespace zt {

namespace {

// Dynamic property that marks a widget as a drag handle and carries its card's index in slots_.
// buildCard() sets it and eventFilter() reads it.
const char* const kHandleIndex = "zt-thread-handle";

// The card's tile: rounded, on the raised surface at half strength.
class ThreadCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = zt(this).colors.surface;
        fill.setAlphaF(0.5);
        QPainterPath shape;
        // The half-pixel inset puts the one-pixel rim on pixel centres and inside the widget; on
        // the bare rect, half of the stroke would be cut off at the edges.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        painter.fillPath(shape, fill);
        QColor rim = zt(this).colors.line;
        painter.setPen(QPen(rim, 1));
        painter.drawPath(shape);
    }
};

// The button shows an icon and no text, so the tip doubles as the accessible name. The key becomes
// the object name, by which the button can be found.
QToolButton* iconButton(const QString& key, Glyph glyph, const QString& tip, const QColor& colour,
                        QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(key);
    button->setAutoRaise(true);
    button->setIcon(glyphIcon(glyph, colour, 20));
    button->setIconSize(QSize(20, 20));
    button->setFixedSize(34, 34);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The fixed size is the diameter, cut to whole pixels: radius 14 gives a 28 by 28 widget.
CharacterAvatar* smallAvatar(const ChatMember& member, double radius, QWidget* parent) {
    auto* avatar = new CharacterAvatar(parent);
    avatar->setAvatar({.name = member.name, .imageUrl = member.picture, .radius = radius});
    avatar->setFixedSize(int(radius * 2), int(radius * 2));
    return avatar;
}

// Compares ids alone, so a person whose name or picture differs between two lists still counts as
// the same one.
bool holds(const QList<ChatMember>& members, const QString& userId) {
    return std::any_of(members.begin(), members.end(), [&](const ChatMember& m) { return m.id == userId; });
}

// A thread without startedFrom counts as having no members, which spares callers their own check.
QList<ChatMember> membersOf(const Chat& thread) {
    return thread.startedFrom ? thread.startedFrom->members : QList<ChatMember>();
}

}  // namespace

// Empty dialog callbacks are replaced by defaults here, so later code calls them without a check.
// chatService, openSettings and openChat may stay empty and are tested where they are used.
ChatThreadsSection::ChatThreadsSection(QString chatId, QList<Chat> threads, QList<ChatMember> members,
                                       QString viewerId, std::function<void()> onChanged,
                                       ThreadsSectionServices services, QWidget* parent)
    : QWidget(parent),
      chatId_(std::move(chatId)),
      given_(std::move(threads)),
      members_(std::move(members)),
      viewerId_(std::move(viewerId)),
      onChanged_(std::move(onChanged)),
      services_(std::move(services)) {
    setObjectName(QStringLiteral("chat-threads-section"));
    if (!services_.confirmRemove) {
        // The lambda captures nothing: its coroutine works from the parameters, which are kept in
        // its own frame, and does not depend on the closure object while it waits.
        services_.confirmRemove = [](QWidget* context, QString name) -> QCoro::Task<bool> {
            const AppLocalizations& texts = AppLocalizations::of(context);
            const auto theme = ThemeScope::of(context);
            const bool yes = co_await askToConfirm(
                context, texts.threadRemoveConfirm(name), QString(), texts.threadRemoveMember(),
                QStringLiteral("thread-remove-confirm"), theme ? theme->scheme.error : QColor(),
                theme ? theme->scheme.onError : QColor());
            co_return yes;
        };
    }
    if (!services_.pickPerson) {
        services_.pickPerson = &showAddPeopleSheet;
    }
    if (!services_.pickDestination) {
        services_.pickDestination = &showAddToSheet;
    }
    if (!services_.askName) {
        services_.askName = &askThreadName;
    }
    const ZtTokens tokens = zt(parent ? parent : this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 4, 16, 12);
    column->setSpacing(10);
    QLabel* hint =
        plainLabel(AppLocalizations::of(parent ? static_cast<QObject*>(parent) : this).threadsSectionHint(),
                   12, QFont::Normal, tokens.colors.inkMuted, this);
    hint->setObjectName(QStringLiteral("threads-hint"));
    hint->setWordWrap(true);
    column->addWidget(hint);
    // Parent of the card slots and the coordinate frame of a drag: dragTo() maps the pointer into
    // it and limits the slot to its height.
    listHost_ = new QWidget(this);
    listHost_->setObjectName(QStringLiteral("threads-order"));
    list_ = new QVBoxLayout(listHost_);
    list_->setContentsMargins(0, 0, 0, 0);
    list_->setSpacing(8);
    column->addWidget(listHost_);
    // Has to come last, since rebuild() uses list_ and listHost_.
    rebuild();
}

// The comparison is with the list last handed in, not with what is shown. Handing in the same old
// list after a local reorder therefore leaves that reorder in place. The busy sets are not
// touched, as their calls are still running.
void ChatThreadsSection::setThreads(const QList<Chat>& threads) {
    if (threads == given_) {
        return;
    }
    given_ = threads;
    // The fresh list from the service wins over what was changed here.
    edited_.clear();
    // An order left over from the old list would hide new threads, because threads() walks order_
    // when it is set and shows just the ids found there.
    order_.reset();
    rebuild();
}

void ChatThreadsSection::setMembers(const QList<ChatMember>& members) {
    if (members == members_) {
        return;
    }
    members_ = members;
    // Someone added from here may be part of the fresh list; keeping the local entry would make
    // chatMembers() return that person twice.
    addedToChat_.clear();
    rebuild();
}

// given_ decides which threads exist, edited_ which copy of each is used, and order_ the sequence.
// With a, b, c given and the order c, a, b, the result is c, a, b; an id in order_ that is no
// longer given is skipped.
QList<Chat> ChatThreadsSection::threads() const {
    QHash<QString, Chat> byId;
    QStringList ids;
    for (const Chat& thread : given_) {
        byId.insert(thread.id, edited_.value(thread.id, thread));
        ids.append(thread.id);
    }
    QList<Chat> shown;
    for (const QString& id : order_.value_or(ids)) {
        if (byId.contains(id)) {
            shown.append(byId.value(id));
        }
    }
    return shown;
}

QList<ChatMember> ChatThreadsSection::chatMembers() const {
    return members_ + addedToChat_;
}

// Searches the merged list, so the copy returned includes local edits up to now. The coroutines
// call it again after waiting instead of using a copy from before.
std::optional<Chat> ChatThreadsSection::threadOf(const QString& id) const {
    for (const Chat& thread : threads()) {
        if (thread.id == id) {
            return thread;
        }
    }
    return std::nullopt;
}

// Reaching the maximum is enough: 5 members with a maximum of 5 is full, 4 is not.
bool ChatThreadsSection::isFull(const Chat& thread) {
    return membersOf(thread).size() >= thread.maxParticipants;
}

// Looks the card up by the object name set in buildCard(); null when there is none. The pointer
// should not be kept, since the next rebuild() replaces the card.
QWidget* ChatThreadsSection::card(const QString& threadId) const {
    return findChild<QWidget*>(QStringLiteral("thread-card-") + threadId);
}

QList<ChatMember> ChatThreadsSection::candidates(const QString& threadId) const {
    const std::optional<Chat> thread = threadOf(threadId);
    // One set does two jobs: it starts with the people to leave out and grows with each one kept,
    // which removes duplicates. With A and B in the chat, B in this thread and A and C in another,
    // the pool A, B, B, A, C yields A and C. An unknown thread id leaves out just the viewer.
    QSet<QString> taken{viewerId_};
    for (const ChatMember& member : thread ? membersOf(*thread) : QList<ChatMember>()) {
        taken.insert(member.id);
    }
    // Chat members go in first, so for a person found in several lists the chat's own copy of the
    // name and picture is the one kept.
    QList<ChatMember> pool = chatMembers();
    for (const Chat& other : threads()) {
        pool += membersOf(other);
    }
    QList<ChatMember> kept;
    for (const ChatMember& person : pool) {
        if (!taken.contains(person.id)) {
            taken.insert(person.id);
            kept.append(person);
        }
    }
    // Stable, so people whose names share a sort key stay in pool order and do not swap places
    // between calls.
    std::stable_sort(kept.begin(), kept.end(), [](const ChatMember& a, const ChatMember& b) {
        return sortKey(a.name) < sortKey(b.name);
    });
    return kept;
}

// Places that already hold the person, or are full, are flagged rather than left out. The chat's
// own entry has no fullness check here; a ChatFullException raised by the service is handled in
// put().
QList<ThreadDestination> ChatThreadsSection::destinations(const QString& userId) const {
    const AppLocalizations& texts = AppLocalizations::of(this);
    QList<ThreadDestination> places;
    places.append({std::nullopt, texts.approveIntoStarter(), holds(chatMembers(), userId), false});
    for (const Chat& thread : threads()) {
        places.append({thread, threadName(thread, texts), holds(membersOf(thread), userId), isFull(thread)});
    }
    return places;
}

// Stores a whole copy of the thread, so the caller should pass a current one from threadOf(); an
// older copy would undo edits made since. It does not redraw: the caller must call rebuild()
// afterwards.
void ChatThreadsSection::setMembersOf(const Chat& thread, const QList<ChatMember>& members) {
    if (!thread.startedFrom) {
        return;
    }
    StartedFrom from = *thread.startedFrom;
    from.members = members;
    Chat copy = thread;
    copy.startedFrom = from;
    edited_.insert(thread.id, copy);
}

// Both indexes refer to the threads as shown, and `to` is the place in the list once the moved
// thread has been taken out. The new order is drawn before the service is asked, and the old ids
// are kept for going back.
QCoro::Task<void> ChatThreadsSection::reorder(int from, int to) {
    const QPointer<ChatThreadsSection> self(this);
    QStringList previous;
    for (const Chat& thread : threads()) {
        previous.append(thread.id);
    }
    // Nothing to save, but the redraw still returns a card that was moved by hand to its place in
    // the layout.
    if (from < 0 || from >= previous.size() || to < 0 || to >= previous.size() || from == to) {
        rebuild();
        co_return;
    }
    QStringList order = previous;
    // The thread is taken out before the insertion happens. Moving 0 to 2 in a, b, c, d first
    // leaves b, c, d and then gives b, c, a, d.
    order.insert(to, order.takeAt(from));
    // Shown at once: every thread renumbered from 1 in the new order.
    const QList<Chat> shown = threads();
    order_ = order;
    for (const Chat& thread : shown) {
        if (!thread.startedFrom) {
            continue;
        }
        StartedFrom facts = *thread.startedFrom;
        // For the order b, c, a, d this gives b position 1, c 2, a 3 and d 4.
        facts.position = static_cast<int>(order.indexOf(thread.id)) + 1;
        Chat copy = thread;
        copy.startedFrom = facts;
        edited_.insert(thread.id, copy);
    }
    rebuild();
    bool saved = false;
    try {
        if (!services_.chatService) {
            // Thrown so that a missing service ends in the same failure path as a refused call.
            throw std::runtime_error("no chat service");
        }
        co_await services_.chatService->reorderThreads(chatId_, order);
        saved = true;
    } catch (...) {
    }
    // The coroutine frame can outlive the widget. Past this point members are used, so a destroyed
    // section must stop here.
    if (!self) {
        co_return;
    }
    // The new order is already on screen, so success needs no redraw, just the notice to the
    // parent.
    if (saved) {
        if (onChanged_) {
            onChanged_();
        }
        co_return;
    }
    // Both steps are needed: order_ restores the sequence, while edited_ still holds the new
    // position numbers and would keep showing them.
    order_ = previous;
    edited_.clear();
    rebuild();
    showTopErrorSnackBar(this, AppLocalizations::of(this).somethingWentWrong());
}

// The arguments are taken by value because the coroutine runs on after the click handler has
// returned, and rebuild() replaces the button that started it.
QCoro::Task<void> ChatThreadsSection::remove(QString threadId, ChatMember member) {
    const QPointer<ChatThreadsSection> self(this);
    QCoro::Task<bool> asking = services_.confirmRemove(this, member.name);
    const bool yes = co_await std::move(asking);
    if (!yes || !self) {
        co_return;
    }
    // Must be put together exactly as in buildMember(), which looks it up to choose between
    // spinner and button. The thread id is part of it, so the same person's row in another thread
    // keeps its button.
    const QString key = threadId + QLatin1Char('/') + member.id;
    removing_.insert(key);
    rebuild();
    bool removed = false;
    try {
        if (!services_.chatService) {
            throw std::runtime_error("no chat service");
        }
        co_await services_.chatService->kickParticipant(threadId, member.id);
        removed = true;
    } catch (...) {
    }
    if (!self) {
        co_return;
    }
    const AppLocalizations& texts = AppLocalizations::of(this);
    if (removed) {
        // Read again after the call, since setThreads() may have replaced the list meanwhile. If
        // the thread is gone, there is no local copy to change.
        if (const std::optional<Chat> thread = threadOf(threadId)) {
            QList<ChatMember> left = membersOf(*thread);
            left.removeIf([&](const ChatMember& m) { return m.id == member.id; });
            setMembersOf(*thread, left);
        }
        showTopSnackBar(this, texts.threadMemberRemoved(member.name));
        if (onChanged_) {
            onChanged_();
        }
    } else {
        showTopErrorSnackBar(this, texts.somethingWentWrong());
    }
    // Runs after success and failure alike; otherwise the row would keep its spinner. The redraw
    // follows so that it sees both the key gone and the new member list.
    removing_.remove(key);
    rebuild();
}

// The candidates are worked out when the sheet opens and do not follow changes made while it is
// open.
QCoro::Task<void> ChatThreadsSection::add(QString threadId) {
    const QPointer<ChatThreadsSection> self(this);
    QCoro::Task<std::optional<ChatMember>> picking = services_.pickPerson(this, candidates(threadId));
    const std::optional<ChatMember> person = co_await std::move(picking);
    if (!person || !self) {
        co_return;
    }
    co_await put(*person, threadId);
}

QCoro::Task<void> ChatThreadsSection::addElsewhere(ChatMember member) {
    const QPointer<ChatThreadsSection> self(this);
    QCoro::Task<std::optional<ThreadDestination>> picking =
        services_.pickDestination(this, member.name, destinations(member.id));
    const std::optional<ThreadDestination> place = co_await std::move(picking);
    if (!place || !self) {
        co_return;
    }
    // A destination without a thread stands for the chat itself and is passed on as no id, which
    // put() understands.
    const std::optional<QString> target =
        place->thread ? std::optional<QString>(place->thread->id) : std::nullopt;
    co_await put(member, target);
}

// Shared end of add() and addElsewhere(). threadId stays optional beside the resolved target
// because it later decides where the person is stored and which message is shown.
QCoro::Task<void> ChatThreadsSection::put(ChatMember member, std::optional<QString> threadId) {
    const QPointer<ChatThreadsSection> self(this);
    // The chat itself is addressed by its own id.
    const QString target = threadId.value_or(chatId_);
    // Keyed by the target alone, so the spinner takes the place of the add button on that thread's
    // card whoever is being added.
    adding_.insert(target);
    rebuild();
    bool added = false;
    bool full = false;
    try {
        if (!services_.chatService) {
            throw std::runtime_error("no chat service");
        }
        co_await services_.chatService->addToThread(chatId_, target, member.id);
        added = true;
    } catch (const ChatFullException&) {
        // Changes just the wording of the error. This handler has to stand before the catch-all,
        // as handlers are tried in order.
        full = true;
    } catch (...) {
    }
    if (!self) {
        co_return;
    }
    const AppLocalizations& texts = AppLocalizations::of(this);
    if (added) {
        // People added to the chat are kept in addedToChat_, those added to a thread in that
        // thread's edited copy. Either way candidates() and destinations() take them into account
        // from then on.
        if (!threadId) {
            addedToChat_.append(member);
            showTopSnackBar(this, texts.addedToChatFlash(member.name));
        } else {
            if (const std::optional<Chat> thread = threadOf(*threadId)) {
                setMembersOf(*thread, membersOf(*thread) + QList<ChatMember>{member});
            }
            showTopSnackBar(this, texts.threadJoinedFlash(member.name));
        }
        if (onChanged_) {
            onChanged_();
        }
    } else {
        showTopErrorSnackBar(this, full ? texts.threadFullSnack() : texts.somethingWentWrong());
    }
    adding_.remove(target);
    rebuild();
}

// The thread is read three times: before the dialog for its present name, after it to see that the
// thread still exists, and after the call so that the new name goes onto the latest copy.
QCoro::Task<void> ChatThreadsSection::rename(QString threadId) {
    const QPointer<ChatThreadsSection> self(this);
    const std::optional<Chat> thread = threadOf(threadId);
    if (!thread) {
        co_return;
    }
    const AppLocalizations& texts = AppLocalizations::of(this);
    // A thread without a name opens the dialog empty, with its numbered title as the hint; without
    // a position the number is 1.
    const QString current = thread->startedFrom ? thread->startedFrom->name.value_or(QString()) : QString();
    const int position = thread->startedFrom ? thread->startedFrom->position.value_or(1) : 1;
    QCoro::Task<std::optional<QString>> asking =
        services_.askName(this, current, texts.threadNumber(position));
    const std::optional<QString> typed = co_await std::move(asking);
    if (!typed || !self) {
        co_return;
    }
    const std::optional<Chat> now = threadOf(threadId);
    if (!now || !now->startedFrom) {
        co_return;
    }
    // "  Trips " is saved as "Trips", while a text of spaces alone becomes empty and counts as
    // blank.
    const QString trimmed = typed->trimmed();
    // A blank name clears it: the thread is then called by its number.
    const std::optional<QString> name = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    bool saved = false;
    try {
        if (!services_.chatService) {
            throw std::runtime_error("no chat service");
        }
        co_await services_.chatService->renameThread(chatId_, threadId, name);
        saved = true;
    } catch (...) {
    }
    if (!self) {
        co_return;
    }
    if (!saved) {
        showTopErrorSnackBar(this, AppLocalizations::of(this).somethingWentWrong());
        co_return;
    }
    // Starting from the latest copy keeps edits made during the call, such as a member added to
    // the same thread.
    if (const std::optional<Chat> latest = threadOf(threadId); latest && latest->startedFrom) {
        StartedFrom facts = *latest->startedFrom;
        facts.name = name;
        Chat copy = *latest;
        copy.startedFrom = facts;
        edited_.insert(threadId, copy);
    }
    rebuild();
    if (onChanged_) {
        onChanged_();
    }
}

// --- Drawing -------------------------------------------------------------------------------------

void ChatThreadsSection::rebuild() {
    // The dragged slot is about to go. With the drag dropped first, mouse moves that still arrive
    // find nothing to move.
    drag_.reset();
    for (QWidget* slot : slots_) {
        retireWidget(slot);
    }
    slots_.clear();
    // takeAt() hands over ownership of the layout item, so it must be deleted here. Deleting the
    // item does not delete the widget it stood for.
    while (QLayoutItem* item = list_->takeAt(0)) {
        delete item;
    }
    const QList<Chat> shown = threads();
    for (int i = 0; i < shown.size(); ++i) {
        QWidget* slot = buildCard(shown[i], i);
        // The slot's place in slots_ must equal the index given to buildCard(), because the
        // handle's property is used to look it up.
        slots_.append(slot);
        list_->addWidget(slot);
        // A child created under a parent that is already visible starts out hidden.
        slot->show();
    }
    // The first redraw happens in the constructor, before anyone outside can connect, so that one
    // goes unheard.
    Q_EMIT rebuilt();
}

// Most controls capture the thread's id, not its index, so a reorder cannot point them at another
// thread. The settings button instead captures the thread as it was when the card was drawn.
QWidget* ChatThreadsSection::buildCard(const Chat& thread, int index) {
    const ZtTokens tokens = zt(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    const QString id = thread.id;
    const QPointer<ChatThreadsSection> self(this);
    // The slot is a bare wrapper around the card; it is the part that a drag moves, raises and
    // gives a shadow.
    auto* slot = new QWidget(listHost_);
    slot->setObjectName(QStringLiteral("thread-slot-") + id);
    auto* slotLayout = new QVBoxLayout(slot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    auto* card = new ThreadCard(slot);
    card->setObjectName(QStringLiteral("thread-card-") + id);
    slotLayout->addWidget(card);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(4, 6, 8, 6);
    column->setSpacing(2);

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    auto* handle = new GlyphIcon(Glyph::dragHandle, 24, tokens.colors.inkMuted, card);
    handle->setObjectName(QStringLiteral("thread-drag-") + id);
    followToolTip(handle, &AppLocalizations::threadReorder);
    handle->setCursor(Qt::OpenHandCursor);
    // The property and the event filter belong together: without the property eventFilter() would
    // pass the handle's mouse events on, and without the filter it would not see them.
    handle->setProperty(kHandleIndex, index);
    handle->installEventFilter(this);
    header->addWidget(handle, 0, Qt::AlignVCenter);

    auto* words = new QVBoxLayout;
    words->setSpacing(0);
    auto* name = new ElidedLabel(threadName(thread, texts), 15, QFont::DemiBold, tokens.colors.ink, card);
    name->setObjectName(QStringLiteral("thread-name-") + id);
    words->addWidget(name);
    // Counts the viewer too, although the viewer gets no row below: a thread of three that
    // includes the viewer says three and lists two.
    QString count = texts.approveIntoThreadPeople(static_cast<int>(membersOf(thread).size()));
    if (isFull(thread)) {
        count += QStringLiteral(" · ") + texts.worldFull();
    }
    QLabel* people = plainLabel(count, 12, QFont::Normal, tokens.colors.inkMuted, card);
    people->setObjectName(QStringLiteral("thread-people-") + id);
    words->addWidget(people);
    header->addLayout(words, 1);

    QToolButton* renameButton = iconButton(QStringLiteral("thread-rename-") + id, Glyph::editNote,
                                           texts.threadRename(), tokens.colors.ink, card);
    // Naming the section as the connection's context ends the connection when the section is
    // destroyed. A click cannot wait for the task, so it is detached.
    connect(renameButton, &QToolButton::clicked, this,
            [self, id] { async::detach(self->rename(id), QStringLiteral("ThreadRename")); });
    header->addWidget(renameButton);
    QToolButton* settings = iconButton(QStringLiteral("thread-settings-") + id, Glyph::tune, texts.settings(),
                                       tokens.colors.ink, card);
    connect(settings, &QToolButton::clicked, this, [self, thread] {
        if (self && self->services_.openSettings) {
            self->services_.openSettings(self, thread);
        }
    });
    header->addWidget(settings);
    QToolButton* open = iconButton(QStringLiteral("thread-open-") + id, Glyph::openInNew, texts.worldOpen(),
                                   tokens.colors.ink, card);
    connect(open, &QToolButton::clicked, this, [self, id] {
        if (self && self->services_.openChat) {
            self->services_.openChat(self, id);
        }
    });
    header->addWidget(open);
    column->addLayout(header);

    for (const ChatMember& member : membersOf(thread)) {
        if (member.id != viewerId_) {
            column->addWidget(buildMember(thread, member));
        }
    }

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(28, 0, 0, 0);
    // While an add to this thread is running the spinner replaces the button, so the button cannot
    // start a second one.
    if (adding_.contains(id)) {
        auto* spinner = new ProgressSpinner(18, 2, std::nullopt, card);
        spinner->setObjectName(QStringLiteral("thread-adding-") + id);
        bottom->addWidget(spinner);
    } else {
        QPushButton* addButton = followMadeText(kindButton(texts.threadAddPeople(), "text", card),
                                                &AppLocalizations::threadAddPeople);
        addButton->setObjectName(QStringLiteral("thread-add-") + id);
        setThemedIcon(addButton, Glyph::personAdd, &ThemeColors::primary, 18);
        addButton->setEnabled(!isFull(thread));
        connect(addButton, &QPushButton::clicked, this,
                [self, id] { async::detach(self->add(id), QStringLiteral("ThreadAdd")); });
        bottom->addWidget(addButton);
    }
    bottom->addStretch(1);
    column->addLayout(bottom);
    return slot;
}

QWidget* ChatThreadsSection::buildMember(const Chat& thread, const ChatMember& member) {
    const ZtTokens tokens = zt(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    // Both ids are needed for unique object names, as one person can have a row in several
    // threads.
    const QString tail = thread.id + QLatin1Char('-') + member.id;
    const QPointer<ChatThreadsSection> self(this);
    // The section is just the first parent; adding the row to the card's layout moves it under the
    // card.
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("thread-member-") + tail);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(32, 2, 0, 2);
    line->setSpacing(10);
    line->addWidget(smallAvatar(member, 14, row));
    auto* name = new ElidedLabel(member.name, 14, QFont::Normal, tokens.colors.ink, row);
    name->setObjectName(QStringLiteral("thread-member-name-") + tail);
    line->addWidget(name, 1);
    QToolButton* elsewhere = iconButton(QStringLiteral("thread-add-elsewhere-") + tail, Glyph::groupAdd,
                                        texts.threadAddTo(), tokens.colors.inkMuted, row);
    connect(elsewhere, &QToolButton::clicked, this,
            [self, member] { async::detach(self->addElsewhere(member), QStringLiteral("ThreadAddTo")); });
    line->addWidget(elsewhere);
    const QString key = thread.id + QLatin1Char('/') + member.id;
    if (removing_.contains(key)) {
        auto* spinner = new ProgressSpinner(18, 2, std::nullopt, row);
        spinner->setObjectName(QStringLiteral("thread-removing-") + tail);
        // As large as the button it replaces, so the rest of the row does not shift.
        spinner->setFixedSize(34, 34);
        line->addWidget(spinner);
    } else {
        const QString threadId = thread.id;
        QToolButton* removeButton = iconButton(QStringLiteral("thread-remove-") + tail, Glyph::personRemove,
                                               texts.threadRemoveMember(), tokens.colors.inkMuted, row);
        connect(removeButton, &QToolButton::clicked, this, [self, threadId, member] {
            async::detach(self->remove(threadId, member), QStringLiteral("ThreadRemove"));
        });
        line->addWidget(removeButton);
    }
    return row;
}

// --- Dragging ------------------------------------------------------------------------------------

bool ChatThreadsSection::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    // Anything without the property is not a handle and gets the default treatment.
    const QVariant handle = widget ? widget->property(kHandleIndex) : QVariant();
    if (!handle.isValid()) {
        return QWidget::eventFilter(watched, event);
    }
    // The handle starts a drag as soon as it is pressed.
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) {
                const int index = handle.toInt();
                // The index was stored when the card was built, so it is checked against the
                // present slots before use.
                if (index >= 0 && index < slots_.size()) {
                    startDrag(slots_[index], index, int(mouse->globalPosition().y()));
                }
            }
            // Other buttons are swallowed as well but start no drag. After a press, Qt keeps
            // sending moves and the release to the handle even when the pointer leaves it.
            return true;
        }
        case QEvent::MouseMove:
            dragTo(int(static_cast<QMouseEvent*>(event)->globalPosition().y()));
            return true;
        case QEvent::MouseButtonRelease:
            endDrag();
            return true;
        case QEvent::ToolTip:
            // Swallowing the event keeps the tip from popping up during a drag; otherwise it is
            // shown as usual.
            return drag_.has_value();
        default:
            return QWidget::eventFilter(watched, event);
    }
}

void ChatThreadsSection::startDrag(QWidget* slot, int index, int pressY) {
    if (!slot) {
        return;
    }
    // Remembers how far below the slot's top the press was: a press at 530 on a slot starting at
    // 500 gives 30. dragTo() subtracts it so the card does not jump to the pointer.
    drag_ = Drag{slot, index, pressY - slot->mapToGlobal(QPoint(0, 0)).y()};
    // Without this the cards created later would be painted over the dragged one.
    slot->raise();
    auto* shadow = new QGraphicsDropShadowEffect(slot);
    shadow->setBlurRadius(10);
    shadow->setOffset(0, 3);
    // The slot takes ownership of the effect.
    slot->setGraphicsEffect(shadow);
}

void ChatThreadsSection::dragTo(int globalY) {
    if (!drag_ || !drag_->slot) {
        return;
    }
    const int top = listHost_->mapFromGlobal(QPoint(0, globalY - drag_->grabOffset)).y();
    // Just the vertical position changes, and the card's middle stays inside the list: a slot 100
    // high in a list 400 high may have its top from -50 to 350. The other cards keep their layout
    // places, which endDrag() relies on.
    drag_->slot->move(drag_->slot->x(), std::clamp(top, -drag_->slot->height() / 2,
                                                   listHost_->height() - drag_->slot->height() / 2));
}

void ChatThreadsSection::endDrag() {
    if (!drag_) {
        return;
    }
    // Copied out and cleared first, so the drag is over whichever way the method returns.
    const Drag drag = *drag_;
    drag_.reset();
    if (!drag.slot) {
        return;
    }
    // Setting no effect also deletes the shadow.
    drag.slot->setGraphicsEffect(nullptr);
    // The dragged card lands after every other card whose middle lies above its own.
    const int centre = drag.slot->geometry().center().y();
    int to = 0;
    for (int i = 0; i < slots_.size(); ++i) {
        // Skipping the dragged card makes `to` an index in the list without it, as reorder()
        // expects. With cards 100 high and 8 apart, the first one dropped with its top at 150 has
        // its middle at 199, past 157 but not 265, so `to` is 1.
        if (i != drag.from && centre > slots_[i]->geometry().center().y()) {
            ++to;
        }
    }
    if (to == drag.from) {
        // The slot was moved behind the layout's back. The layout has to be marked stale first, or
        // activate() would see nothing to do and leave the card where it was dropped.
        list_->invalidate();
        list_->activate();
        return;
    }
    async::detach(reorder(drag.from, to), QStringLiteral("ThreadsReorder"));
}

}  // namespace zt
