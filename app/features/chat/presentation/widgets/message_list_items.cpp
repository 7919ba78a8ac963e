/*
 * Turns a chat state and the screen's inputs into the rows of a list that is numbered from the
 * bottom: the footer is row 0, the newest message row 1, and a loading row comes last while older
 * messages are fetched. Each build filters the messages, lets the trackers observe them, groups
 * the event lines and then makes one row per listed message. Message rows are remembered by key
 * and handed out again while their inputs are unchanged, so a build in a long chat replaces few of
 * them. A chat made up of event lines alone takes a shorter path without footer or message rows.
 */
#include "features/chat/presentation/widgets/message_list_items.h"

#include "core/utils/username_rules.h"
#include "features/chat/presentation/lines/chat_event_line.h"
#include "features/chat/presentation/motion/chat_motion.h"
#include "features/chat/presentation/widgets/game_card_row.h"
#include "features/chat/presentation/widgets/live_roll_tracker.h"
#include "features/chat/presentation/widgets/reading_place.h"
#include "l10n/app_localizations.h"

namespace zt {

namespace {

// The footer without typing rows: a spacer of 1 px (the footer kind's own form when no motion).
struct EmptyFooter final : PaintedRowData {};

struct LoadingRow final : PaintedRowData {};

// One spacer for every build: the same data keeps its layout.
const std::shared_ptr<const PaintedRowData>& emptyFooter() {
    static const std::shared_ptr<const PaintedRowData> spacer = std::make_shared<EmptyFooter>();
    return spacer;
}

// Both build and firstUnreadIn filter with this test; if they differed, the unread index would
// point at the wrong row.
bool listed(const Message& m, const QSet<QString>& blocked) {
    return !m.deleted && !blocked.contains(m.userId);
}

}  // namespace

// The inputs a message row is built from: values compared as values, shared collections and the
// motion by identity.
struct MessageListItems::Kept {
    // Gathered anew for each message row and compared with the kept row before anything is
    // allocated. A new input that changes a row's look must also be compared in builtFrom, or the
    // old row would go on being shown.
    struct Inputs {
        Message message;
        bool dateAbove = false;
        bool firstUnread = false;
        bool unreadLeaving = false;
        std::optional<QString> me;
        MessageRowAccount account;
        QString chatOwnerId;
        bool highlighted = false;
        bool tumble = false;
        ChatMotion* motion = nullptr;
        bool showTypeLabels = false;
        bool isDirect = false;
        // The entries a row reads of the participants: its sender's and the quoted sender's.
        std::optional<ChatParticipant> sender;
        std::optional<ChatParticipant> quotedSender;
        QList<ChatCharacter> characters;
        // Into the messages or the quoted ones of the state the row is built from, only while it is.
        const Message* repliedTo = nullptr;
        bool offersMore = false;
        bool aiReplyPending = false;
        ReadState readState = ReadState::sent;
        std::optional<MessageTranslation> translation;
        QString translationFooter;
        std::optional<ChatRole> role;
    };

    // A kept row holds most of its inputs itself, so only the rest is kept beside it: a second copy
    // of every message (and of the one it replies to) for each row of a long chat was most of the
    // list's memory.
    std::optional<ChatParticipant> sender;
    std::optional<ChatParticipant> quotedSender;
    bool offersMore = false;
    std::shared_ptr<const MessageRow> row;

    // Equal pointers settle it at once, both being null included. Otherwise the messages are
    // compared by value, since the row holds its own copy and the addresses differ; one null
    // against a message counts as a change.
    static bool sameRepliedTo(const Message* a, const Message* b) {
        return a == b || (a && b && *a == *b);
    }

    // The callbacks and the whole participants map are not compared: a kept row goes on using
    // those of the build that made it. Callbacks must therefore stay usable across builds, and a
    // row that starts to read another participant needs that entry among the inputs.
    bool builtFrom(const Inputs& in) const {
        const MessageRow& r = *row;
        return in.message == r.message && in.dateAbove == r.dateAbove && in.firstUnread == r.showUnreadDivider &&
               in.unreadLeaving == r.unreadLeaving && in.me == r.me && in.account == r.account &&
               in.chatOwnerId == r.chatOwnerId && in.highlighted == r.highlighted && in.tumble == r.tumble &&
               in.motion == r.motion && in.showTypeLabels == r.showTypeLabels && in.isDirect == r.isDirect &&
               in.sender == sender && in.quotedSender == quotedSender &&
               in.characters.isSharedWith(r.characters) && sameRepliedTo(in.repliedTo, r.repliedTo.get()) &&
               in.offersMore == offersMore && in.aiReplyPending == r.aiReplyPending &&
               in.readState == r.readState && in.translation == r.translation &&
               in.translationFooter == r.translationFooter && in.role == r.role;
    }
};

// The motion may be null; rows then go by message ids and do not enter. The texts and the roll
// tracker are held without ownership, so both must outlive this object or, for the texts, last
// until the next setTexts.
MessageListItems::MessageListItems(ChatMotion* motion, LiveRollTracker& rolls, const AppLocalizations& l10n,
                                   QString unknownUser)
    : motion_(motion),
      rolls_(rolls),
      l10n_(&l10n),
      unknownUser_(std::move(unknownUser)),
      dates_(std::make_unique<MessageRowKind>(MessageRowTexts::of(l10n))) {}

MessageListItems::~MessageListItems() = default;

void MessageListItems::setTexts(const AppLocalizations& l10n, QString unknownUser) {
    l10n_ = &l10n;
    unknownUser_ = std::move(unknownUser);
    dates_ = std::make_unique<MessageRowKind>(MessageRowTexts::of(l10n));
    // Rows kept from before hold the old words.
    kept_.clear();
}

// A footer callback that is not set and one that returns null both give the shared spacer, so row
// 0 exists in either case.
PaintedRow MessageListItems::footerRow(const QSet<QString>& blocked) const {
    const auto footer = footer_ ? footer_(blocked) : nullptr;
    return PaintedRow{ReadingPlace::bottomKey(), MessageListKinds::footer, footer ? footer : emptyFooter()};
}

qsizetype MessageListItems::keptRows() const {
    return kept_.size();
}

QString MessageListItems::keyFor(const Message& message) const {
    return motion_ ? motion_->keyFor(message) : message.messageId;
}

qsizetype MessageListItems::rowForMessageId(const QString& messageId) const {
    // Indexed on the first question after a build: most builds are never asked.
    if (rowById_.isEmpty() && !listedIds_.isEmpty()) {
        rowById_.reserve(listedIds_.size());
        // The ids are stored oldest first while rows count from the bottom: of three ids, index 0
        // becomes row 3 and index 2 becomes row 1. Row 0 is the footer, and an id that is not
        // listed gives -1.
        for (qsizetype k = 0; k < listedIds_.size(); ++k)
            rowById_.insert(listedIds_[k], listedIds_.size() - k);
    }
    return rowById_.value(messageId, -1);
}

// Translates an index into all messages to one into the listed ones. With the first unread at 3
// and one deleted message before it, the answer is 2. An index out of range, or a first unread
// message that is itself hidden, gives -1.
int MessageListItems::firstUnreadIn(const MessagesState& state, const QSet<QString>& blocked) {
    const int at = state.firstUnreadIndex;
    if (at < 0 || at >= state.messages.size() || !listed(state.messages[at], blocked))
        return -1;
    int before = 0;
    for (int i = 0; i < at; ++i)
        before += listed(state.messages[i], blocked) ? 1 : 0;
    return before;
}

// The collections are compared by shared storage, which costs the same for any length. A separate
// copy with equal contents counts as a change, and the price is one more build.
bool MessageListItems::rebuildsFor(const MessagesState& previous, const MessagesState& next) {
    const bool same =
        previous.status == next.status && previous.messages.isSharedWith(next.messages) &&
        previous.participants.isSharedWith(next.participants) && previous.quoted.isSharedWith(next.quoted) &&
        previous.firstUnreadIndex == next.firstUnreadIndex && previous.hasReachedMax == next.hasReachedMax &&
        previous.error == next.error && previous.errorMessage == next.errorMessage;
    return !same;
}

// True for a message from the "ai" sender whose character is in the given list and marked as AI. A
// character missing from the list gives false.
bool MessageListItems::offersMore(const Message& m, const QList<ChatCharacter>& characters,
                                  bool aiFeaturesOn) {
    if (!aiFeaturesOn || m.userId != QLatin1String("ai") || m.deleted || !m.characterId)
        return false;
    for (const ChatCharacter& c : characters)
        if (c.characterId == *m.characterId && c.isAi)
            return true;
    return false;
}

// The order matters: the lookup tables are emptied before the early returns, the groups need the
// filtered messages, and the keys are needed to prune kept rows and place the unread divider
// before a row is made.
MessageListItems::Built MessageListItems::build(const MessagesState& state, const MessageListInputs& in) {
    Built built;
    for (const Message& m : state.messages)
        if (listed(m, in.blockedUserIds))
            built.visible.append(m);
    // In other states the rows are still built, but the roll and motion trackers are not shown the
    // messages. The rolls are given all messages, hidden ones included, while the motion sees the
    // listed ones.
    const bool live = state.status == MessagesStatus::success || state.status == MessagesStatus::loadingMore;
    if (live)
        rolls_.observe(state.messages);
    // Emptied ahead of the early returns, so after an empty or lines-only build rowForMessageId
    // answers -1 instead of a row from the previous build.
    rowById_.clear();
    listedIds_.clear();
    const QList<Message>& visible = built.visible;
    const qsizetype n = visible.size();
    if (n == 0) {
        kept_.clear();
        return built;
    }
    const QString me = in.me.value_or(QString());
    if (live && motion_)
        motion_->observe(visible, me);
    // Kept for lineRow, which is not given the state but needs the names of the people mentioned
    // in a line.
    participantsNow_ = state.participants;
    const ChatLineGroups groups = ChatLineGroups::of(visible, me);
    const QList<bool> dateAbove = groups.datesAbove(visible, in.isSameDay);

    bool allLines = true;
    for (const Message& m : visible)
        allLines = allLines && m.messageType == MessageType::system;
    // Here the rows go to lineRows, newest first: for n = 3 the indexes are 2, 1, 0. There is no
    // footer, item count or unread index, and the kept message rows are dropped.
    if (allLines) {
        built.linesOnly = true;
        for (qsizetype j = 0; j < n; ++j)
            built.lineRows.append(lineRow(visible, n - j - 1, groups, dateAbove, in));
        kept_.clear();
        return built;
    }

    // One for the footer and one more while loading: 20 listed messages give 21 items, or 22
    // during loadingMore.
    const qsizetype extra = state.status == MessagesStatus::loadingMore ? 1 : 0;
    built.itemCount = n + extra + 1;
    built.firstUnread = state.firstUnreadIndex < 0 ? -1 : firstUnreadIn(state, in.blockedUserIds);

    // Covers hidden messages too, so a reply can still find one that is deleted or blocked. The
    // pointers lead into the state's list and are good for this build alone.
    QHash<QString, const Message*> byId;
    byId.reserve(state.messages.size());
    for (const Message& m : state.messages)
        byId.insert(m.messageId, &m);
    QSet<QString> keys;
    keys.reserve(n);
    QList<QString> keyOf(n);
    for (qsizetype k = 0; k < n; ++k) {
        keyOf[k] = keyFor(visible[k]);
        keys.insert(keyOf[k]);
    }
    // Rows of messages no longer listed are dropped, so the store does not grow beyond the current
    // list. The iterator is taken from erase, as the erased one is invalid.
    for (auto it = kept_.begin(); it != kept_.end();)
        it = keys.contains(it.key()) ? std::next(it) : kept_.erase(it);
    // The divider moved away from a row that is still listed: that row keeps it while it fades out.
    const QString unreadNow =
        built.firstUnread >= 0 && built.firstUnread < n ? keyOf[built.firstUnread] : QString();
    // If the divider was on A and is now on B, or nowhere, A is remembered as the row that is
    // losing it. Later builds keep A until another row loses the divider.
    if (!unreadKey_.isEmpty() && unreadKey_ != unreadNow && keys.contains(unreadKey_))
        unreadLeaving_ = unreadKey_;
    // A row cannot both show the divider and lose it, so the mark goes when the divider returns to
    // that row, and also when the row is no longer listed.
    if (unreadLeaving_ == unreadNow || !keys.contains(unreadLeaving_))
        unreadLeaving_.clear();
    unreadKey_ = unreadNow;

    // The order is that of the visible messages, oldest first; rowForMessageId relies on it to
    // compute row numbers.
    listedIds_.reserve(n);
    for (const Message& m : visible)
        listedIds_.append(m.messageId);
    built.rows.reserve(built.itemCount);
    // What the own lines' read states are read from, once per build.
    receipts_ = ReadReceipts(state.readReceipts.cbegin(), state.readReceipts.cend());
    people_ = state.participants.values();
    built.rows.append(footerRow(in.blockedUserIds));
    for (qsizetype i = 1; i <= n; ++i) {
        // Row i shows message n - i: with three messages, rows 1, 2 and 3 take the indexes 2, 1
        // and 0. Each index must add exactly one row, or the numbers from rowForMessageId would be
        // off.
        const qsizetype k = n - i;
        const Message& m = visible[k];
        const QString& key = keyOf[k];
        // The system type is tested before the game, so a system message that carries a game is
        // still a line. Lines and game cards are made anew in each build; message rows alone are
        // reused.
        if (m.messageType == MessageType::system) {
            built.rows.append(lineRow(visible, k, groups, dateAbove, in));
        } else if (m.game) {
            auto card = std::make_shared<GameCardRow>();
            card->message = m;
            card->me = in.me;
            card->participants = state.participants;
            card->dateAbove = dateAbove.value(k);
            card->highlighted = in.highlightedMessageId && *in.highlightedMessageId == m.messageId;
            card->rowKey = QStringLiteral("game:") + key;
            card->title = sanitizeUsername(m.username, unknownUser_);
            if (card->dateAbove)
                card->dateText = dates_->dateText(m.createdAt);
            built.rows.append(PaintedRow{placeKey(key), MessageListKinds::game, card});
        } else {
            built.rows.append(
                PaintedRow{placeKey(key), MessageListKinds::message,
                           messageRow(m, key, k, n, state, in, dateAbove, built.firstUnread, byId)});
        }
    }
    if (extra)
        built.rows.append(
            PaintedRow{loadingKey(), MessageListKinds::loading, std::make_shared<LoadingRow>()});
    return built;
}

// Used both for a chat of lines alone and for lines between messages, so the two look the same.
// The key comes from keyFor in either case.
PaintedRow MessageListItems::lineRow(const QList<Message>& visible, qsizetype k, const ChatLineGroups& groups,
                                     const QList<bool>& dateAbove, const MessageListInputs& in) {
    const Message& m = visible[k];
    const QString key = keyFor(m);
    const std::optional<QList<Message>> run = groups.runEndingAt(k);
    // A grouped run of lines never enters.
    if (run && motion_)
        motion_->settle(key);
    auto line = std::make_shared<ChatEventLine>();
    line->message = m;
    line->me = in.me;
    line->run = run;
    line->lineKey = QStringLiteral("line:") + key;
    // A line that is not drawn still gets its row, without date or text, so that positions and row
    // numbers keep matching.
    line->drawn = groups.draws(visible, k);
    if (line->drawn) {
        line->dateAbove = dateAbove.value(k);
        if (line->dateAbove)
            line->dateText = dates_->dateText(m.createdAt);
        // The closure takes its own copy of the participants, which is cheap because the storage
        // is shared. A person who is not in it gives nullopt and leaves the wording to textOf.
        const auto userName = [people = participantsNow_](const QString& id) -> std::optional<QString> {
            const auto p = people.constFind(id);
            return p == people.cend() ? std::nullopt : std::optional<QString>(p->username);
        };
        line->text = ChatEventLine::textOf(*l10n_, m, in.me, run, unknownUser_, userName, in.characterName);
    }
    return PaintedRow{placeKey(key), MessageListKinds::line, line};
}

// First gathers the inputs, then returns the kept row if it was built from equal ones, and
// otherwise makes and stores a new one. Handing out the same object is what lets the list keep
// that row's layout.
std::shared_ptr<const PaintedRowData> MessageListItems::messageRow(
    const Message& m, const QString& key, qsizetype k, qsizetype n, const MessagesState& state,
    const MessageListInputs& in, const QList<bool>& dateAbove, int firstUnread,
    const QHash<QString, const Message*>& byId) {
    Kept::Inputs inputs;
    inputs.message = m;
    inputs.dateAbove = dateAbove.value(k);
    inputs.firstUnread = k == firstUnread;
    inputs.unreadLeaving = !unreadLeaving_.isEmpty() && key == unreadLeaving_;
    inputs.me = in.me;
    // Filled in for the user's own messages alone, so a change of account data does not rebuild
    // the rows of everyone else.
    if (in.me && *in.me == m.userId)
        inputs.account = in.account;
    inputs.chatOwnerId = in.chatOwnerId;
    inputs.highlighted = in.highlightedMessageId && *in.highlightedMessageId == m.messageId;
    inputs.tumble = rolls_.shouldTumble(m, key);
    inputs.motion = motion_;
    inputs.showTypeLabels = in.showTypeLabels;
    inputs.isDirect = in.isDirect;
    const auto participant = [&](const QString& userId) -> std::optional<ChatParticipant> {
        const auto it = state.participants.constFind(userId);
        return it == state.participants.cend() ? std::nullopt : std::optional<ChatParticipant>(*it);
    };
    inputs.sender = participant(m.userId);
    inputs.characters = in.characters;
    // The loaded messages are searched first and the separately held quoted ones next. If neither
    // has the message, repliedTo stays null and no quoted sender is looked up.
    if (m.replyToMessageId) {
        if (const Message* replied = byId.value(*m.replyToMessageId))
            inputs.repliedTo = replied;
        else if (auto q = state.quoted.constFind(*m.replyToMessageId); q != state.quoted.cend())
            inputs.repliedTo = &*q;
    }
    if (inputs.repliedTo)
        inputs.quotedSender = participant(inputs.repliedTo->userId);
    // At most one row qualifies, the newest listed message at n - 1. The pending flag is tied to
    // it, so starting an AI reply rebuilds that row and leaves the others alone.
    inputs.offersMore = k == n - 1 && in.onAiMore && offersMore(m, in.characters, in.aiFeaturesOn);
    inputs.aiReplyPending = inputs.offersMore && in.aiReplyPending;
    // Other messages keep the default read state, so new receipts do not make their rows differ
    // from the kept ones.
    if (in.me && *in.me == m.userId && m.status == MessageStatus::sent) {
        inputs.readState = readStateOf(m, receipts_, people_, *in.me);
    }
    if (in.translationOf) {
        inputs.translation = in.translationOf(m);
        if (inputs.translation && in.translationFooter)
            inputs.translationFooter = in.translationFooter(*inputs.translation);
    }

    if (in.roleOf)
        inputs.role = in.roleOf(m.userId);

    // Everything the comparison needs is ready here, so a match returns before a MessageRow or a
    // copy of the message is allocated.
    if (auto found = kept_.constFind(key); found != kept_.cend() && found->builtFrom(inputs))
        return found->row;

    auto row = std::make_shared<MessageRow>();
    row->message = m;
    row->dateAbove = inputs.dateAbove;
    row->showUnreadDivider = inputs.firstUnread;
    row->unreadLeaving = inputs.unreadLeaving;
    row->me = in.me;
    row->account = inputs.account;
    row->chatOwnerId = in.chatOwnerId;
    row->highlighted = inputs.highlighted;
    // The row's answers share one copy of the message: a copy in each closure held a long chat's
    // messages up to four times over.
    std::shared_ptr<const Message> held;
    // The copy is made when the first closure needs it, and a row without such callbacks makes
    // none. The closures share ownership because they may run long after the state has been
    // replaced.
    const auto heldMessage = [&] {
        if (!held)
            held = std::make_shared<const Message>(m);
        return held;
    };
    if (in.onReply)
        row->onReply = [f = in.onReply, m = heldMessage()] { f(*m); };
    const bool own = in.me && *in.me == m.userId;
    // Info is offered on the user's own messages, except failed ones and those whose id starts
    // with "temp_", such as "temp_5".
    if (in.onInfo && own && !m.messageId.startsWith(QLatin1String("temp_")) &&
        m.status != MessageStatus::failed)
        row->onInfo = [f = in.onInfo, m = heldMessage()] { f(*m); };
    if (in.onJumpToMessage)
        row->onJumpTo = in.onJumpToMessage;
    row->tumble = inputs.tumble;
    // Holds a plain pointer to the tracker, so the tracker must outlive every row that is still in
    // use, not just this build.
    row->onThrown = [rolls = &rolls_, key] { rolls->thrown(key); };
    row->motion = motion_;
    row->motionKey = key;
    row->showTypeLabels = in.showTypeLabels;
    row->isDirect = in.isDirect;
    if (inputs.offersMore)
        row->onMore = [f = in.onAiMore, m = heldMessage()] { f(*m); };
    row->aiReplyPending = inputs.aiReplyPending;
    row->rowKey = QStringLiteral("row:") + key;
    row->participants = state.participants;
    row->characters = in.characters;
    // Copied because the pointer leads into the state, which may be gone while the row is still
    // shown.
    if (inputs.repliedTo)
        row->repliedTo = std::make_shared<const Message>(*inputs.repliedTo);
    row->readState = inputs.readState;
    row->translation = inputs.translation;
    row->translationFooter = inputs.translationFooter;
    row->role = inputs.role;
    // Replaces an older row under the same key. The two participants are moved out of the inputs,
    // so this has to stay after their last use.
    kept_.insert(key, Kept{std::move(inputs.sender), std::move(inputs.quotedSender), inputs.offersMore, row});
    return row;
}

}  // namespace zt
