// The message list over states of the chat's messages: the diffing table (older page, arrival, edit in
// place, a temporary message confirmed, blocked users) that never resets the rows, kept rows handed
// back as the same objects, the rebuild filter, the first unread mapping, the paging rule (40 with
// older messages cached, else 3), the lines-only view asking once per number of lines, the loading,
// failure and empty views with the buttons that fit the user, the invitation link, a far move
// restarting the list at its index, the unread divider fading out over 300 ms before its row loses it,
// the AI more button under the newest AI line, taps on pictures opening them large (the caption, the
// AI flag, the whole GIF) and a press held on a bubble opening its options without a tap after it.
#include "features/chat/presentation/widgets/message_list_view.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <QTest>

#include "core/images/image_viewer_dialog.h"
#include "core/utils/bool_notifier.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/controls_test_support.h"
#include "core/widgets/painted_list.h"
#include "core/widgets/painted_list_model.h"
#include "features/chat/presentation/ai_reply/ai_more_button.h"
#include "features/chat/presentation/motion/chat_motion.h"
#include "features/chat/presentation/motion/send_flight_layer.h"
#include "features/chat/presentation/widgets/empty_chat_card.h"
#include "features/chat/presentation/widgets/list_mover.h"
#include "features/chat/presentation/widgets/message_row_layout.h"
#include "features/chat/presentation/widgets/reading_place.h"
#include "features/chat/roles/data/chat_roles_store.h"
#include "features/chat/roles/data/roles_service.h"
#include "l10n/localizations.h"
#include "libs/async/fake_clock.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// Message times count in minutes from this fixed noon in UTC, so the distance between two messages
// and the order of a list do not depend on when the test runs.
const QDateTime kBase = QDateTime(QDate(2024, 1, 1), QTime(12, 0), Qt::UTC);

// An empty text is replaced: msg("a", ...) gets the content "line a". A test that needs a message
// with no content has to clear it afterwards, as joined() does. The user id doubles as the
// username, which lets a test tell a name taken from a participant from one taken from the
// message.
Message msg(const QString& id, const QString& user, int minute, const QString& text = {},
            MessageType type = MessageType::ic) {
    Message m;
    m.messageId = id;
    m.chatId = u"chat"_s;
    m.userId = user;
    m.username = user;
    m.content = text.isEmpty() ? u"line "_s + id : text;
    m.messageType = type;
    m.createdAt = kBase.addSecs(minute * 60);
    return m;
}

// The line of a member joining: no text of its own, just a system type and an event whose target
// is the sender. A list made up of such lines gives the lines-only page instead of the normal
// list.
Message joined(const QString& id, const QString& user, int minute) {
    Message m = msg(id, user, minute, u" "_s, MessageType::system);
    m.content.clear();
    m.chatEvent = ChatEvent{};
    m.chatEvent->kind = ChatEventKind::memberJoined;
    m.chatEvent->targetId = user;
    m.chatEvent->targetName = user;
    return m;
}

// Oldest first, one minute apart, with `from` as both the first number and the first minute, so
// history(0, 100) + history(100, 100) runs on without a gap. The sender goes by the number itself:
// multiples of 3 are bob's, which makes 67 of m0000 to m0199 his.
QList<Message> history(int from, int count) {
    QList<Message> out;
    for (int i = from; i < from + count; ++i)
        out.append(msg(u"m%1"_s.arg(i, 4, 10, QChar('0')), i % 3 == 0 ? u"bob"_s : u"amy"_s, i));
    return out;
}

// Fields that are not named here carry over from `s`, so a chain of states keeps its participants,
// unread index and flags. The status becomes success unless the caller gives another.
MessagesState withMessages(const MessagesState& s, const QList<Message>& messages,
                           MessagesStatus status = MessagesStatus::success) {
    return s.copyWith({.status = status, .messages = messages});
}

// Counts rows, not signals: one insertion of 100 rows adds 100, the same as 100 insertions of one
// row.
struct Told {
    int inserted = 0, removed = 0, changed = 0;
};

class MessageListViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock_.advance(1000);
        // The mover keeps to the place it is given, so the place has to exist first.
        motion_ = std::make_unique<ChatMotion>(clock_);
        place_ = std::make_unique<ReadingPlace>();
        mover_ = std::make_unique<ListMover>(*place_);
    }
    // Builds a shown view of 400 by 600 with defaults that fit most tests. `tune` runs after the
    // defaults and before the view is constructed, so it can replace any of them, while a change
    // to the config after this call would come too late.
    MessageListView& make(std::function<void(MessageListView::Config&)> tune = {}) {
        MessageListView::Config config;
        config.me = u"me"_s;
        config.chatOwnerId = u"owner"_s;
        config.chatId = u"chat"_s;
        config.chatTitle = u"The Long Road"_s;
        config.webBase = QUrl(u"https://web.test/"_s);
        config.motion = motion_.get();
        config.place = place_.get();
        config.mover = mover_.get();
        config.onReply = [](const Message&) {};
        if (tune)
            tune(config);
        // Replacing the host destroys the view of an earlier make() in the same test. The English
        // scope is put on the new host before the view is made, because the tests compare English
        // texts.
        host_ = std::make_unique<QWidget>();
        new LocalizationScope(u"en", host_.get());
        host_->resize(400, 600);
        view_ = new MessageListView(config, clock_, host_.get());
        view_->resize(400, 600);
        host_->show();
        // The tests send mouse events and force repaints, which need a window that is really on
        // screen.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(host_.get()));
        view_->setLoadMore([this] { ++loadMores_; });
        // The counters are connected to the model itself, so they report what the list is told to
        // change and not just how the rows look in the end.
        PaintedListModel& model = view_->model();
        QObject::connect(&model, &PaintedListModel::rowsInserted,
                         [this](qsizetype, qsizetype n) { told_.inserted += n; });
        QObject::connect(&model, &PaintedListModel::rowsRemoved,
                         [this](qsizetype, qsizetype n) { told_.removed += n; });
        QObject::connect(&model, &PaintedListModel::rowsChanged,
                         [this](qsizetype, qsizetype n) { told_.changed += n; });
        return *view_;
    }
    // Makes `s` the current state and lays it out at once. The counts are cleared first, so
    // `told_` covers this one change, and `state_` is kept because most tests derive their next
    // state from it. The forced layout lets a test read heights and layouts without waiting for
    // the event loop.
    void show(const MessagesState& s) {
        state_ = s;
        told_ = {};
        view_->setState(s);
        view_->list().layoutNow();
    }
    // In model order, which runs from the bottom up: the footer at 0, the newest message at 1 and
    // the oldest message last, the reverse of the state's list.
    QStringList keys() const {
        QStringList out;
        for (const PaintedRow& row : view_->model().rows())
            out.append(row.key);
        return out;
    }
    // A bare pointer for comparing: the same address before and after a state means the row was
    // handed back and not built again. It does not keep the row alive, so one taken before a
    // change must not be read through afterwards. Null when no row has the key.
    const PaintedRowData* dataOf(const QString& key) const {
        const qsizetype at = view_->model().indexOf(key);
        return at < 0 ? nullptr : view_->model().at(at).data.get();
    }

    // Members go in reverse order of declaration: host_, which owns the view, is destroyed first,
    // while the motion, place, mover and clock that the view was given still exist. Moving host_
    // above them would turn that round.
    async::FakeClock clock_;
    std::unique_ptr<ChatMotion> motion_;
    std::unique_ptr<ReadingPlace> place_;
    std::unique_ptr<ListMover> mover_;
    std::unique_ptr<QWidget> host_;
    // Owned by host_ and not by the fixture; null until make() has run.
    MessageListView* view_ = nullptr;
    MessagesState state_;
    Told told_;
    int loadMores_ = 0;
};

TEST_F(MessageListViewTest, StatesAreMergedIntoTheRowsInPlaceNeverReset) {
    make();
    show(withMessages({}, history(100, 100)));
    ASSERT_EQ(view_->page(), MessageListView::Page::list);
    ASSERT_EQ(view_->model().size(), 101);  // the footer and the messages
    EXPECT_EQ(keys().first(), ReadingPlace::bottomKey());
    EXPECT_EQ(keys()[1], u"place:m0199"_s);  // newest at index 1
    // Taken before the changes and compared after them, to show that the edit gave this row a new
    // object.
    const PaintedRowData* kept = dataOf(u"place:m0150"_s);

    // One step of a chain: `next` makes the new state from the one the step before left, so the
    // order of the cases matters. The three counts are exact, so an extra row touched by the merge
    // fails the step as well as a missing one.
    struct Case {
        const char* what;
        std::function<MessagesState(const MessagesState&)> next;
        int inserted, removed, changed;
        std::function<void()> check;
    };
    const QList<Case> cases = {
        {"an older page of 100 above",
         [](const MessagesState& s) { return withMessages(s, history(0, 100) + s.messages); }, 100, 0, 1,
         [&] {  // the old first message loses its date divider to the new first
             // m0100 was the oldest row and carried the date above it. With m0099 now over it on
             // the same day it loses that, which is the single changed row beside the 100
             // inserted.
             EXPECT_EQ(keys().last(), u"place:m0000"_s);
             EXPECT_FALSE(static_cast<const MessageRow*>(dataOf(u"place:m0100"_s))->dateAbove);
         }},
        {"an arrival below",
         [](const MessagesState& s) {
             // Nothing but an insertion is expected: the rows already there must not be told as
             // changed because a message landed under them.
             return withMessages(s, s.messages + QList<Message>{msg(u"new1"_s, u"amy"_s, 500)});
         },
         1, 0, 0, [&] { EXPECT_EQ(keys()[1], u"place:new1"_s); }},
        {"an edit in place",
         [](const MessagesState& s) {
             QList<Message> m = s.messages;
             // The older page put m0000 at the front, so position 150 in the state is m0150 by
             // now.
             m[150].content = u"edited"_s;
             m[150].edited = true;
             return withMessages(s, m);
         },
         0, 0, 1,
         [&] {
             EXPECT_EQ(static_cast<const MessageRow*>(dataOf(u"place:m0150"_s))->message.content,
                       u"edited"_s);
         }},
        {"an own message sent",
         [](const MessagesState& s) {
             // The "temp_" id is the one a message has before the server confirms it; the next
             // step swaps it for the server's id.
             return withMessages(s, s.messages + QList<Message>{msg(u"temp_x"_s, u"me"_s, 501, u"hello"_s)});
         },
         1, 0, 0, [&] { EXPECT_EQ(keys()[1], u"place:temp_x"_s); }},
        {"the same message confirmed: same key, no entrance",
         [](const MessagesState& s) {
             QList<Message> m = s.messages;
             // Just the id changes. The row must keep the key it was born with, or the model would
             // see one row removed and another inserted, and the message would enter a second
             // time. Looking it up by the new id still has to find it.
             m.last().messageId = u"srv_1"_s;
             return withMessages(s, m);
         },
         0, 0, 1,
         [&] {
             EXPECT_EQ(keys()[1], u"place:temp_x"_s);
             EXPECT_EQ(view_->rowForMessageId(u"srv_1"_s), 1);
             EXPECT_EQ(view_->items().keyFor(state_.messages.last()), u"temp_x"_s);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        show(c.next(state_));
        EXPECT_EQ(told_.inserted, c.inserted);
        EXPECT_EQ(told_.removed, c.removed);
        EXPECT_EQ(told_.changed, c.changed);
        c.check();
    }
    // m0151 stands next to the edited message and must still have its row.
    EXPECT_EQ(dataOf(u"place:m0151"_s) != nullptr, true);
    EXPECT_EQ(dataOf(u"place:m0150"_s) == kept, false);  // edited: a new row
    EXPECT_EQ(view_->model().resetCount(), 0);

    // Blocking bob takes his rows out (the jump index skips them), unblocking brings them back.
    const qsizetype before = view_->model().size();
    // Blocking does not go through show(), so the counts are cleared by hand. Both calls to
    // setBlockedUserIds are checked with no new state in between: the view has to filter the
    // messages it already holds.
    told_ = {};
    view_->setBlockedUserIds({u"bob"_s});
    // m0198 is bob's, as 198 is a multiple of 3, so it has no row to jump to. m0199 is amy's and
    // lands at 3: the footer is 0, temp_x 1 and new1 2.
    EXPECT_EQ(view_->rowForMessageId(u"m0198"_s), -1);
    EXPECT_EQ(view_->rowForMessageId(u"m0199"_s), 3);  // temp_x and new1 are below it
    // bob's messages are 34 in m0000 to m0099 and 33 in m0100 to m0199. Blocking also must not
    // insert anything, which would mean that rows left and came back.
    EXPECT_EQ(told_.removed, 67);
    EXPECT_EQ(told_.inserted, 0);
    view_->setBlockedUserIds({});
    EXPECT_EQ(view_->model().size(), before);
    EXPECT_EQ(view_->model().resetCount(), 0);
}

// Building a row costs work, so a row is reused while what it is made from stays the same. The
// test shows both sides: an arrival leaves an older row alone, while new participants replace it.
TEST_F(MessageListViewTest, RowsWhoseInputsStayAreTheSameObjects) {
    make();
    show(withMessages({}, history(0, 30)));
    const PaintedRowData* older = dataOf(u"place:m0010"_s);
    show(withMessages(state_, state_.messages + QList<Message>{msg(u"n"_s, u"amy"_s, 100)}));
    EXPECT_EQ(dataOf(u"place:m0010"_s), older);
    EXPECT_EQ(told_.changed, 0);
    // A new participants map is an input of every row: all of them are built again.
    ChatParticipant amy;
    amy.userId = u"amy"_s;
    amy.username = u"Amy"_s;
    const QMap<QString, ChatParticipant> people{{u"amy"_s, amy}};
    show(state_.copyWith({.participants = people}));
    EXPECT_NE(dataOf(u"place:m0010"_s), older);
    // The 30 messages and the arrival. The footer is not among the kept rows, though it is a row
    // of the model.
    EXPECT_EQ(view_->items().keptRows(), 31);
    // Rows of messages that left are dropped from the kept rows.
    show(withMessages(state_, state_.messages.mid(20)));
    EXPECT_EQ(view_->items().keptRows(), 11);
}

// The filter decides by comparing two states and needs no view. A false here means the rows are
// not looked at again, so a field that the rows start to depend on has to be added to the filter,
// or its changes would not show.
TEST(MessageListRulesTest, RebuildsOnlyForWhatTheListShows) {
    MessagesState s;
    s.messages = history(0, 3);
    struct Case {
        const char* what;
        MessagesState next;
        bool rebuilds;
    };
    // A plain copy shares its message list with `s` and is no change. A list made anew counts as
    // one even though its messages are equal, so a caller who wants to avoid the rebuild must pass
    // the old list on.
    const QList<Case> cases = {
        {"a copy", s, false},
        {"older cached", s.copyWith({.olderCached = true}), false},
        {"read receipts", s.copyWith({.readReceipts = QMap<QString, qint64>{{u"a"_s, 1}}}), false},
        {"chat gone", s.copyWith({.chatGone = true}), false},
        {"a new list of equal messages", s.copyWith({.messages = history(0, 3)}), true},
        {"status", s.copyWith({.status = MessagesStatus::loadingMore}), true},
        {"first unread", s.copyWith({.firstUnreadIndex = 1}), true},
        {"reached the start", s.copyWith({.hasReachedMax = true}), true},
        {"an error", s.copyWith({.error = u"x"_s}), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MessageListView::rebuildsFor(s, c.next), c.rebuilds) << c.what;
}

// The state's index counts deleted and blocked messages, the rows do not. The mapped index is the
// given one less the hidden messages before it, or -1 when there is no such message or it is
// hidden itself.
TEST(MessageListRulesTest, TheFirstUnreadIndexIsMappedPastHiddenMessages) {
    MessagesState s;
    s.messages = history(0, 6);  // m0000, m0003 are bob's
    s.messages[1].deleted = true;
    struct Case {
        int index;
        QSet<QString> blocked;
        int mapped;
    };
    // Index 2 maps to 1, since the deleted m0001 is skipped. With bob blocked, m0000 and m0003 go
    // too, the visible ones are m0002, m0004 and m0005, and index 4 maps to 1. Index 3 is then
    // bob's own message and gives -1, not the next visible one.
    for (const Case& c : {Case{-1, {}, -1}, Case{9, {}, -1}, Case{1, {}, -1}, Case{2, {}, 1}, Case{4, {}, 3},
                          Case{4, {u"bob"_s}, 1}, Case{3, {u"bob"_s}, -1}}) {
        s.firstUnreadIndex = c.index;
        EXPECT_EQ(MessageListItems::firstUnreadIn(s, c.blocked), c.mapped) << c.index;
    }
}

TEST_F(MessageListViewTest, AsksForOlderPagesNearTheTop) {
    make();
    show(withMessages({}, history(0, 200)));
    ASSERT_GT(view_->itemCount(), 200);
    struct Case {
        bool olderCached;
        qsizetype topIndex;
        bool asks;
    };
    // The model has 201 rows, the footer and 200 messages, so row 200 is the oldest. Row 150 has
    // 50 rows above it, too many for either limit; row 162 has 38, within 40 but not within 3; row
    // 198 has 2, within both.
    for (const Case& c :
         {Case{true, 150, false}, Case{true, 162, true}, Case{false, 162, false}, Case{false, 198, true}}) {
        show(state_.copyWith({.firstUnreadIndex = int(c.topIndex)}));  // a new state: a new ask allowed
        // A change of olderCached alone does not rebuild the rows, yet the paging rule must still
        // see it. It goes straight to the view, so `state_` keeps its own value and the next round
        // does not inherit this one.
        view_->setState(state_.copyWith({.olderCached = c.olderCached}));
        // Setting the states may have asked already; what counts is the ask caused by the move
        // below.
        loadMores_ = 0;
        // The top row on screen at `topIndex`.
        PaintedList& list = view_->list();
        place_->letGo();  // a programmatic move, as the mover makes it
        list.jumpTo(c.topIndex, 1.0);
        // Offsets grow upwards from the bottom. A row whose lower edge is at 5000 and which is 50
        // high ends at 5050; in a viewport of 600 the offset 4450 puts that end exactly at the top
        // of the screen.
        list.setOffset(list.edgeOf(c.topIndex) + list.heightOf(c.topIndex) - list.viewportHeight());
        // Paints at once and runs no event loop, so the ask has to be made by the end of the paint
        // to be counted.
        list.viewport()->repaint();
        EXPECT_EQ(view_->list().visibleRange()->second, c.topIndex);
        EXPECT_EQ(loadMores_ > 0, c.asks) << c.olderCached << " " << c.topIndex;
    }
    // While a page loads, or at the start of the chat, nothing more is asked.
    show(state_.copyWith({.status = MessagesStatus::loadingMore}));
    // The loading row is the last in the model, which puts it at the top of the screen, above the
    // oldest message.
    EXPECT_EQ(view_->model().rows().last().key, MessageListItems::loadingKey());
    loadMores_ = 0;
    place_->letGo();
    view_->list().jumpTo(view_->itemCount() - 1, 1.0);
    view_->list().viewport()->repaint();
    // The list still stands at its top when the status returns to success, the very spot where a
    // page would be asked for. hasReachedMax is what holds the ask back.
    show(state_.copyWith({.status = MessagesStatus::success, .hasReachedMax = true}));
    view_->list().viewport()->repaint();
    EXPECT_EQ(loadMores_, 0);
}

// Such a list can be too short to scroll, so nearness to the top cannot be what asks for more. The
// view asks by itself, and remembering the number of lines keeps it from asking again and again
// when a page brings nothing new.
TEST_F(MessageListViewTest, OnlyLinesAskOncePerNumberOfLines) {
    make();
    show(withMessages({}, {joined(u"j1"_s, u"amy"_s, 1), joined(u"j2"_s, u"bob"_s, 90)}));
    EXPECT_EQ(view_->page(), MessageListView::Page::linesOnly);
    // Runs the event loop before the count is read, so an ask that was put off until after the
    // layout is counted too.
    QCoreApplication::processEvents();
    EXPECT_EQ(loadMores_, 1);
    show(withMessages(state_, state_.messages));  // same count again
    QCoreApplication::processEvents();
    EXPECT_EQ(loadMores_, 1);
    // An older line makes three, a new number, so one more ask is due.
    show(withMessages(state_, QList<Message>{joined(u"j0"_s, u"cy"_s, 0)} + state_.messages));
    QCoreApplication::processEvents();
    EXPECT_EQ(loadMores_, 2);
    // The number of lines changes again, to four, but the start of the chat has been reached and
    // that outweighs it.
    show(state_.copyWith({.messages = state_.messages + QList<Message>{joined(u"j3"_s, u"dee"_s, 200)},
                          .hasReachedMax = true}));
    QCoreApplication::processEvents();
    EXPECT_EQ(loadMores_, 2);
    // The empty card stands above the lines and fills the rest of the view.
    const PaintedList& lines = view_->linesList();
    // The last row is the topmost, as in the normal list. The card takes what the lines leave: if
    // they need 150 of a viewport of 600, it gets 450, so the content fits exactly and there is
    // nothing to scroll.
    EXPECT_EQ(lines.keyAt(lines.rowCount() - 1), u"empty-card"_s);
    EXPECT_DOUBLE_EQ(lines.contentHeight(), lines.viewportHeight());
}

TEST_F(MessageListViewTest, LoadingFailureAndEmptyViews) {
    make();
    show(MessagesState{}.copyWith({.status = MessagesStatus::loading}));
    EXPECT_EQ(view_->page(), MessageListView::Page::loading);
    show(state_.copyWith({.status = MessagesStatus::failure}));
    EXPECT_EQ(view_->page(), MessageListView::Page::failure);
    EXPECT_EQ(view_->failureText(), u"Failed to load messages"_s);
    // A message in the state replaces the general text, which is the fallback when there is none.
    show(state_.copyWith({.status = MessagesStatus::failure, .errorMessage = u"No connection"_s}));
    EXPECT_EQ(view_->failureText(), u"No connection"_s);
    show(state_.copyWith({.status = MessagesStatus::success, .messages = history(0, 1)}));
    EXPECT_EQ(view_->page(), MessageListView::Page::list);
    // The state still has one message. The page goes by what is visible, so a chat whose messages
    // are all from blocked users shows the empty card.
    view_->setBlockedUserIds({u"bob"_s});  // the only message is bob's
    EXPECT_EQ(view_->page(), MessageListView::Page::empty);
    EXPECT_EQ(view_->emptyCard()->title(), u"No messages yet"_s);
}

// Two questions decide the buttons: whether the user owns the chat and whether they own a
// character in it. Adding a character comes first: while it is offered, it is the filled button
// and the creator's invite and share buttons step back to outlined.
TEST_F(MessageListViewTest, TheEmptyCardOffersWhatFitsTheUser) {
    struct Case {
        const char* who;
        QString me;
        bool hasCharacter;
        QStringList filled, outlined;
    };
    const QList<Case> cases = {
        {"member with a character", u"me"_s, true, {}, {}},
        {"member without one", u"me"_s, false, {u"empty_chat_add_character"_s}, {}},
        {"creator with a character",
         u"owner"_s,
         true,
         {u"empty_chat_invite_friends"_s, u"empty_chat_share_link"_s},
         {}},
        {"creator without one",
         u"owner"_s,
         false,
         {u"empty_chat_add_character"_s},
         {u"empty_chat_invite_friends"_s, u"empty_chat_share_link"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        QString invited;
        make([&](MessageListView::Config& config) {
            config.me = c.me;
            config.onAddCharacter = [] {};
            // With a parent chat set, invitations and the share link have to name the parent and
            // not the chat on screen.
            config.parentChatId = u"parent"_s;
            config.onInviteFriends = [&invited](const QString& id) { invited = id; };
        });
        ChatCharactersState characters;
        characters.status = ChatCharactersStatus::success;
        if (c.hasCharacter) {
            ChatCharacter own;
            own.characterId = u"c1"_s;
            // The owner is what makes the character count as the user's own.
            own.ownerId = c.me;
            characters.characters = {own};
        }
        view_->setCharacters(characters);
        show(withMessages({}, {}));
        ASSERT_EQ(view_->page(), MessageListView::Page::empty);
        QStringList filled, outlined;
        // Any button whose property is not "filled" lands in the outlined list, so a button with a
        // third style would show up there. Both lists are compared in order, which fixes the order
        // of the buttons too.
        for (QPushButton* b : view_->emptyCard()->findChildren<QPushButton*>()) {
            (b->property("ztButton").toString() == u"filled"_s ? filled : outlined).append(b->objectName());
        }
        EXPECT_EQ(filled, c.filled);
        EXPECT_EQ(outlined, c.outlined);
        if (auto* invite = view_->emptyCard()->findChild<QPushButton*>(u"empty_chat_invite_friends"_s)) {
            invite->click();
            EXPECT_EQ(invited, u"parent"_s);  // a channel invites to its parent chat
        }
    }
    // The base address in make() ends in a slash and the one in the share test does not; both must
    // give a link with a single slash after the host.
    EXPECT_EQ(view_->shareLink(), u"https://web.test/chats/parent/join"_s);
}

TEST_F(MessageListViewTest, ArrivalsEnterAtTheBottomAndNotWhenScrolledUp) {
    make();
    show(withMessages({}, history(0, 100)));  // the first batch never enters
    view_->list().viewport()->repaint();
    EXPECT_FALSE(motion_->entranceFor(u"m0099"_s).has_value());
    // No armed timer means no animation is waiting to run either, not just that this one message
    // has none.
    EXPECT_EQ(clock_.armedTimerCount(), 0);

    // At the bottom a received message grows in on the received spring and lands on its full height.
    show(withMessages(state_, state_.messages + QList<Message>{msg(u"in1"_s, u"amy"_s, 200)}));
    PaintedList& list = view_->list();
    // The layout knows the final height from the start, while heightOf gives the height the row
    // takes up at the moment. The gap between the two is the entrance.
    const double full = view_->list().layoutOf(1)->height;
    EXPECT_LT(list.heightOf(1), full);
    // The settle time is in microseconds and the clock takes milliseconds. The two steps below add
    // up to one and a half settle times, so the rounding down of the division cannot leave the
    // spring short of its end.
    const qint64 settleMs = ChatSprings::received().settle().count() / 1000;
    clock_.advance(settleMs / 2);
    EXPECT_GT(list.heightOf(1), 0);
    clock_.advance(settleMs);
    EXPECT_DOUBLE_EQ(list.heightOf(1), full);
    // A finished entrance must be dropped, or the row would go on being treated as moving.
    EXPECT_FALSE(motion_->entranceFor(u"in1"_s).has_value());

    // Scrolled up nothing enters: the new row has its height at once.
    list.scrollByReader(300);  // still within a screen: the new row is laid out
    list.viewport()->repaint();
    ASSERT_FALSE(place_->atBottom());
    EXPECT_FALSE(motion_->atBottom());
    show(withMessages(state_, state_.messages + QList<Message>{msg(u"in2"_s, u"amy"_s, 201)}));
    EXPECT_FALSE(motion_->entranceFor(u"in2"_s).has_value());
    EXPECT_DOUBLE_EQ(list.heightOf(1), list.layoutOf(1)->height);
}

// An own message is drawn by a layer over the list while it flies, and its row stays unpainted for
// that time. The steps have to run in this order: the row's paint registers the flight, the event
// loop passes it on, and then the layer has something to paint.
TEST_F(MessageListViewTest, ASentMessageFliesAboveTheList) {
    make();
    show(withMessages({}, history(0, 20)));
    view_->list().viewport()->repaint();
    show(withMessages(state_,
                      state_.messages + QList<Message>{msg(u"temp_s"_s, u"me"_s, 300, u"On my way"_s)}));
    ASSERT_TRUE(motion_->entranceFor(u"temp_s"_s).has_value());
    EXPECT_TRUE(motion_->entranceFor(u"temp_s"_s)->flies);
    view_->list().viewport()->repaint();  // the row enters the flight registry instead of painting
    QCoreApplication::processEvents();    // the registry tells the layer after the frame
    ASSERT_NE(view_->flightLayer(), nullptr);
    view_->flightLayer()->repaint();
    EXPECT_GT(view_->flightLayer()->paintedFlights(), 0);
    // Long enough for the flight to end. The entrance must be gone afterwards, so that the row
    // paints itself again.
    clock_.advance(2000);
    QCoreApplication::processEvents();
    EXPECT_FALSE(motion_->entranceFor(u"temp_s"_s).has_value());
}

// Stands outside the fixture because it needs a window that can show a sheet and record short
// notices. It also gives no motion, place, mover or callbacks, so the view has to do without them.
TEST(MessageListShareTest, TheShareButtonShowsTheInvitationWithACopyButton) {
    testing::ControlsWindow window;
    async::FakeClock clock;
    MessageListView::Config config;
    config.me = u"owner"_s;
    config.chatOwnerId = u"owner"_s;
    config.chatId = u"chat"_s;
    config.chatTitle = u"The Long Road"_s;
    config.webBase = QUrl(u"https://web.test"_s);
    auto* view = new MessageListView(config, clock, window.home());
    window.add(view);
    view->setState(MessagesState{}.copyWith({.status = MessagesStatus::success}));
    ASSERT_EQ(view->page(), MessageListView::Page::empty);
    auto* share = view->emptyCard()->findChild<QPushButton*>(u"empty_chat_share_link"_s);
    ASSERT_NE(share, nullptr);
    share->click();
    // The sheet does not have to be open when click() returns, so the test runs the event loop
    // until it is. Closing is awaited in the same way below.
    ASSERT_TRUE(zt::testing::spinUntil([&] { return window.topContent() != nullptr; }));
    auto* text = window.topContent()->findChild<ClampedText*>(u"share-sheet-text"_s);
    ASSERT_NE(text, nullptr);
    // There is no parent chat here, so the link names the chat itself.
    const QString invitation = u"Join \"The Long Road\" on Zantux!\nhttps://web.test/chats/chat/join"_s;
    EXPECT_EQ(text->text(), invitation);
    auto* copy = window.topContent()->findChild<QPushButton*>(u"share-sheet-copy"_s);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->text(), u"Copy"_s);
    copy->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), invitation);
    ASSERT_TRUE(zt::testing::spinUntil([&] { return window.topContent() == nullptr; }));
    // The whole list is compared, so a second notice for the same copy would fail.
    EXPECT_EQ(window.said(), QStringList{u"Copied to clipboard"_s});
}

// Scrolling through hundreds of rows would mean laying them all out. A far move starts the list
// afresh at the target instead, so it is done at once, with nothing to wait for.
TEST_F(MessageListViewTest, AFarMoveRestartsTheListAtItsIndex) {
    make();
    show(withMessages({}, history(0, 300)));
    view_->list().viewport()->repaint();
    ASSERT_TRUE(mover_->isFar(250));
    auto move = mover_->moveTo(250);
    EXPECT_TRUE(move.isReady());
    // Counts the restarts: one far move makes one.
    EXPECT_EQ(mover_->generation(), 1);
    EXPECT_EQ(view_->list().visibleRange()->first, 250);
    QCoreApplication::processEvents();
    // The start index holds for a single restart. If it stayed at 250, a later start would open
    // there and not at the newest message.
    EXPECT_EQ(mover_->initialIndex(), 0);  // started after the frame
}

TEST_F(MessageListViewTest, TheUnreadDividerFadesOutBeforeItsRowLosesIt) {
    make();
    const QList<Message> lines = history(0, 6);
    MessagesState s = withMessages(state_, lines);
    s.firstUnreadIndex = 3;
    show(s);
    const QString key = u"place:"_s + lines[3].messageId;
    // The height the divider takes in its row, after a fresh layout. A missing layout gives -1, so
    // a row that is gone can pass neither as a divider still there nor as one that has left with a
    // height of 0.
    auto band = [&] {
        view_->list().layoutNow();
        const auto* l =
            static_cast<const MessageRowLayout*>(view_->list().layoutOf(view_->model().indexOf(key)));
        return l ? l->unreadHeight : -1.0;
    };
    auto paint = [&] { view_->list().viewport()->repaint(); };
    paint();
    EXPECT_GT(band(), 0);
    clock_.advance(400);
    paint();
    // The fade is tracked under the message's own key, without the "place:" that the model puts in
    // front.
    const QString motionKey = lines[3].messageId;
    EXPECT_DOUBLE_EQ(view_->rowKind().unreadOpacityAt(motionKey, view_->list().nowMs()), 1.0);

    s.firstUnreadIndex = -1;  // read
    show(s);
    paint();
    // The state no longer has an unread message, but the row keeps the divider's room until the
    // fade ends. Taking it away at once would make the rows jump while the divider is still
    // visible.
    EXPECT_GT(band(), 0) << "kept while it fades";
    const qint64 since = view_->list().nowMs();
    EXPECT_DOUBLE_EQ(view_->rowKind().unreadOpacityAt(motionKey, since), 1.0);
    // The fade is linear over 300 ms: 1 - 150 / 300 = 0.5.
    EXPECT_NEAR(view_->rowKind().unreadOpacityAt(motionKey, since + 150), 0.5, 1e-9);
    clock_.advance(300);
    // No new state is set here. The end of the fade itself has to make the row drop the divider.
    EXPECT_EQ(band(), 0) << "gone once the fade is over";
}

TEST_F(MessageListViewTest, PicturesOpenLargeOnATapAndAHeldPressOpensTheOptionsInstead) {
    QList<ImageViewerOptions> opened;
    QStringList options;
    make([&](MessageListView::Config& c) {
        c.onOpenPicture = [&](const ImageViewerOptions& o) { opened << o; };
        c.onOptions = [&](const Message& m, const QRectF&) { options << m.messageId; };
    });
    auto attach = [](AttachmentType type, const QString& id, bool generated) {
        Attachment a;
        a.type = type;
        a.id = id;
        a.url = u"https://cdn.example.com/"_s + id + u".png"_s;
        a.fileName = id + u".png"_s;
        a.generated = generated;
        return a;
    };
    Message drawn = msg(u"m-drawn"_s, u"bob"_s, 1, u" "_s);
    // msg() would fill in a text, and the row is meant to consist of pictures alone.
    drawn.content.clear();
    drawn.attachments = {attach(AttachmentType::image, u"map"_s, false),
                         attach(AttachmentType::image, u"ai"_s, true),
                         attach(AttachmentType::gif, u"gif"_s, false)};
    // The preview is given an address of its own so that the test can tell which of the two the
    // viewer gets.
    drawn.attachments[2].previewUrl = u"https://cdn.example.com/gif-small.png"_s;
    show(withMessages(state_, {drawn}));
    clock_.advance(2000);
    view_->list().layoutNow();
    const qsizetype index = view_->model().indexOf(u"place:m-drawn"_s);
    const auto* l = static_cast<const MessageRowLayout*>(view_->list().layoutOf(index));
    ASSERT_TRUE(l);
    ASSERT_EQ(l->attachments.size(), 3);
    const QPointF top = view_->list().rowRect(index).topLeft();
    // Attachment boxes are relative to the row, mouse events to the viewport, so the row's corner
    // is added.
    auto at = [&](int i) { return (l->attachments[i].box.center() + top).toPoint(); };
    QWidget* viewport = view_->list().viewport();
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at(i));
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(opened[0].imageUrl, u"https://cdn.example.com/map.png"_s);
    EXPECT_EQ(opened[0].caption, u"map.png"_s);
    // The tag joins the message id and the attachment id, so the same picture in two messages has
    // two tags.
    EXPECT_EQ(opened[0].heroTag, u"attachment_m-drawn_map"_s);
    EXPECT_FALSE(opened[0].generated);
    EXPECT_EQ(opened[1].caption, std::nullopt);  // an AI picture has no caption
    EXPECT_TRUE(opened[1].generated);
    EXPECT_EQ(opened[2].imageUrl, u"https://cdn.example.com/gif.png"_s);  // the whole GIF
    // The fake clock stood still during the clicks, so none of them could grow into a hold.
    EXPECT_TRUE(options.isEmpty());

    QTest::mousePress(viewport, Qt::LeftButton, {}, at(0));
    // The hold fires once the full time has passed, with the button still down. The options open
    // at that moment and not at the release.
    clock_.advance(MessageListView::kHoldMs);
    EXPECT_EQ(options, QStringList{u"m-drawn"_s});
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at(0));
    EXPECT_EQ(opened.size(), 3) << "the hold's release is no tap";

    QTest::mousePress(viewport, Qt::LeftButton, {}, at(0));
    // 30 pixels are enough to make the press a drag, which ends the hold before its time is up.
    QTest::mouseMove(viewport, at(0) + QPoint(30, 0));
    clock_.advance(MessageListView::kHoldMs);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at(0) + QPoint(30, 0));
    EXPECT_EQ(options.size(), 1) << "a press that moved is no hold";
}

TEST_F(MessageListViewTest, TheAiMoreButtonStandsUnderTheNewestAiLineUnlessAReplyIsAwaited) {
    BoolNotifier pending(false);
    QStringList asked;
    make([&](MessageListView::Config& c) {
        c.aiFeaturesOn = true;
        c.aiReplyPending = &pending;
        c.onAiMore = [&](const Message& m) { asked << m.messageId; };
        // Just c-oracle has a name; for any other id there is none.
        c.rowSources.characterName = [](const QString& id) -> std::optional<QString> {
            return id == u"c-oracle"_s ? std::optional<QString>(u"Oracle"_s) : std::nullopt;
        };
    });
    ChatCharactersState characters;
    characters.characters = {ChatCharacter{u"c-oracle"_s, u"owner"_s, false, kBase, true, std::nullopt}};
    view_->setCharacters(characters);
    QList<Message> lines = history(0, 3);
    Message ai = msg(u"m-ai"_s, u"ai"_s, 10, u"The stars say yes."_s);
    ai.characterId = u"c-oracle"_s;
    lines.append(ai);
    show(withMessages(state_, lines));
    auto paint = [&] {
        clock_.advance(2000);  // past the entrances
        view_->list().layoutNow();
        view_->list().viewport()->repaint();
    };
    // Looked up anew each time, since the view may have made or removed the button in the
    // meantime.
    auto button = [&] { return view_->findChild<AiMoreButton*>(); };
    // The button is a widget of its own over the list, and the row leaves room for it in its
    // layout. The two are checked together: room without a button would show as a gap, and a
    // button without room would cover the text.
    auto roomUnderNewest = [&] {
        const auto* l = static_cast<const MessageRowLayout*>(view_->list().layoutOf(1));
        return l && !l->more.isEmpty();
    };
    paint();
    ASSERT_NE(button(), nullptr);
    EXPECT_TRUE(button()->isVisible());
    EXPECT_TRUE(roomUnderNewest());
    QTest::mouseClick(button(), Qt::LeftButton, {}, QPoint(6, 6));
    EXPECT_EQ(asked, QStringList{u"m-ai"_s});

    // No new state is shown. The row has to follow the notifier by itself and give up the room
    // when a reply is awaited.
    pending.setValue(true);
    paint();
    EXPECT_FALSE(button()->isVisible());
    EXPECT_FALSE(roomUnderNewest());
    pending.setValue(false);
    paint();
    EXPECT_TRUE(button()->isVisible());

    lines.append(msg(u"m-amy"_s, u"amy"_s, 11));  // the newest line no longer offers more
    show(withMessages(state_, lines));
    paint();
    // Both a removed and a hidden button will do.
    EXPECT_FALSE(button() && button()->isVisible());
}

// Who a tap on a row opens: a character's avatar its card (with who plays it, unless the AI or the
// reader wrote), a person's or a narrator's avatar and a person's mention that person's profile
// (named by the participant, else as written), a character's mention the screen's own opening; the
// fallback avatar of nobody opens nothing.
TEST_F(MessageListViewTest, AvatarsAndMentionsOpenWhoTheyName) {
    // One record for three callbacks: `what` tells which of them ran, and fields that a callback
    // has no value for stay empty. A mention puts the id of its line into `tag`.
    struct Opened {
        QString what;
        QString id;
        QString name;
        std::optional<QString> picture;
        QString tag;
        std::optional<QString> player;
        bool isAi = false;
    };
    QList<Opened> opened;
    make([&](MessageListView::Config& c) {
        c.rowSources.characterName = [](const QString& id) -> std::optional<QString> {
            return id.startsWith(u"c-"_s) ? std::optional<QString>(u"Wren"_s) : std::nullopt;
        };
        c.onOpenPerson = [&](const QString& id, const QString& name, const std::optional<QString>& picture) {
            opened.append({u"person"_s, id, name, picture, {}, {}, false});
        };
        c.onOpenCharacterCard = [&](const CharacterCardRequest& r) {
            opened.append(
                {u"card"_s,
                 r.characterId,
                 {},
                 {},
                 r.heroTag,
                 r.player ? std::optional<QString>(r.player->userId + u"/"_s + r.player->name) : std::nullopt,
                 r.isAi});
        };
        c.onOpenMention = [&](const Mention& m, const Message& line) {
            opened.append({u"mention"_s, m.id, m.name, {}, line.messageId, {}, false});
        };
    });
    ChatParticipant bob;
    bob.userId = u"bob"_s;
    // Differs from the username "bob" that msg() writes into the message, so the checks below show
    // that the participant's name wins.
    bob.username = u"Bobby"_s;
    bob.profilePicture = u"https://cdn.example.com/bob.png"_s;
    Message played = msg(u"m-played"_s, u"bob"_s, 1);
    played.characterId = u"c-wren"_s;
    Message ai = msg(u"m-ai"_s, u"ai"_s, 2);
    ai.characterId = u"c-oracle"_s;
    Message mine = msg(u"m-mine"_s, u"me"_s, 3);
    mine.characterId = u"c-mine"_s;
    const Message ooc = msg(u"m-ooc"_s, u"bob"_s, 4, u"brb"_s, MessageType::ooc);
    const Message narration = msg(u"m-narr"_s, u"bob"_s, 5, u"The wind rises."_s, MessageType::narrator);
    Message aiNarration = msg(u"m-ainarr"_s, u"ai"_s, 6, u"Night falls."_s, MessageType::narrator);
    // The AI's narration has neither a name nor a character, so a tap on its avatar has nobody to
    // open.
    aiNarration.username.reset();
    Message mentions = msg(u"m-at"_s, u"amy"_s, 7, u"@Bob @Zed @Wren"_s, MessageType::ooc);
    auto mention = [](MentionKind kind, const QString& id, const QString& name) {
        Mention m;
        m.kind = kind;
        m.id = id;
        m.name = name;
        return m;
    };
    mentions.mentions = {mention(MentionKind::user, u"bob"_s, u"Bob"_s),
                         mention(MentionKind::user, u"zed"_s, u"Zed"_s),
                         mention(MentionKind::character, u"c-wren"_s, u"Wren"_s)};
    show(state_.copyWith({.status = MessagesStatus::success,
                          .messages = QList<Message>{played, ai, mine, ooc, narration, aiNarration, mentions},
                          .participants = QMap<QString, ChatParticipant>{{u"bob"_s, bob}}}));
    // Tall enough for the seven rows at once. A row far outside the viewport may have no layout,
    // and a click there would miss.
    view_->resize(400, 2400);
    view_->list().resize(400, 2400);
    clock_.advance(2000);
    view_->list().layoutNow();
    QWidget* viewport = view_->list().viewport();
    auto layoutOf = [&](const QString& id) {
        const qsizetype index = view_->model().indexOf(u"place:"_s + id);
        return std::pair{static_cast<const MessageRowLayout*>(view_->list().layoutOf(index)),
                         view_->list().rowRect(index).topLeft()};
    };
    // Clears the record first, so the size checked afterwards is that of this tap alone.
    auto tapAvatar = [&](const QString& id) {
        opened.clear();
        const auto [l, top] = layoutOf(id);
        EXPECT_TRUE(l) << id.toStdString();
        if (l)
            QTest::mouseClick(viewport, Qt::LeftButton, {}, (l->avatar.center() + top).toPoint());
    };

    tapAvatar(u"m-played"_s);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].what, u"card"_s);
    EXPECT_EQ(opened[0].tag, u"character_avatar_c-wren_m-played"_s);
    // The player is named as the participant is, "Bobby", though the line is shown under the
    // character's name.
    EXPECT_EQ(opened[0].player, u"bob/Bobby"_s);
    EXPECT_FALSE(opened[0].isAi);
    tapAvatar(u"m-ai"_s);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].isAi);
    EXPECT_EQ(opened[0].player, std::nullopt);
    tapAvatar(u"m-mine"_s);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].player, std::nullopt) << "the reader's own character names no player";
    for (const QString& id : {u"m-ooc"_s, u"m-narr"_s}) {
        tapAvatar(id);
        ASSERT_EQ(opened.size(), 1) << id.toStdString();
        EXPECT_EQ(opened[0].what, u"person"_s);
        EXPECT_EQ(opened[0].id, u"bob"_s);
        EXPECT_EQ(opened[0].name, u"Bobby"_s);
        EXPECT_EQ(opened[0].picture, bob.profilePicture);
    }
    tapAvatar(u"m-ainarr"_s);
    EXPECT_TRUE(opened.isEmpty()) << "the AI's narration has nobody behind its avatar";

    const auto [l, top] = layoutOf(u"m-at"_s);
    ASSERT_TRUE(l);
    QStringList order;
    // A loop that found no mention would still fail, as the order compared at the end would be
    // empty.
    for (const auto& hit : l->hits)
        if (hit.part == MessageRowKind::mention) {
            opened.clear();
            QTest::mouseClick(viewport, Qt::LeftButton, {}, (hit.box.center() + top).toPoint());
            ASSERT_EQ(opened.size(), 1) << hit.key.toStdString();
            order << opened[0].what + u":"_s + opened[0].id + u":"_s + opened[0].name;
        }
    // bob gets his participant's name although the text says "Bob". zed is no participant and
    // keeps the name as written. The character goes to the mention callback, not to a profile or a
    // card.
    EXPECT_EQ(order, (QStringList{u"person:bob:Bobby"_s, u"person:zed:Zed"_s, u"mention:c-wren:Wren"_s}));
}

// The sender's top role follows their own name in the meta pill (never a character's name), and new
// roles re-make only the rows whose tag changed.
TEST_F(MessageListViewTest, TheSendersRoleTagFollowsTheirNameAndTheScopesChanges) {
    make([](MessageListView::Config& c) {
        c.rowSources.characterName = [](const QString&) -> std::optional<QString> { return u"Wren"_s; };
    });
    ChatRolesStore store(std::make_shared<NoRolesApi>());
    Chat chat;
    chat.id = u"chat"_s;
    // Attached to the host after the view was made, so the view has to find the scope later than
    // its own construction. It is declared after the store it points to and therefore goes before
    // it.
    ChatRolesScope scope(host_.get(), chat, &store);
    Message ooc = msg(u"m-ooc"_s, u"bob"_s, 1, u"brb"_s, MessageType::ooc);
    Message played = msg(u"m-played"_s, u"bob"_s, 2);
    played.characterId = u"c-wren"_s;
    const Message amy = msg(u"m-amy"_s, u"amy"_s, 3, u"hi"_s, MessageType::ooc);
    show(withMessages(state_, {ooc, played, amy}));
    // Gives the first tag piece of the row's meta line, empty when the row has none. A missing
    // layout returns a text of its own, so it cannot pass for a row without a tag.
    auto tagOf = [&](const QString& id) -> QString {
        view_->list().layoutNow();
        const auto* l = static_cast<const MessageRowLayout*>(
            view_->list().layoutOf(view_->model().indexOf(u"place:"_s + id)));
        if (!l)
            return u"(no layout)"_s;
        for (const auto& p : l->meta)
            if (p.role == MessageRowLayout::Piece::tag)
                return p.text;
        return {};
    };
    EXPECT_EQ(tagOf(u"m-ooc"_s), QString());
    // Read after the first layout and compared once the roles have changed.
    const PaintedRowData* amyBefore = dataOf(u"place:m-amy"_s);

    ChatRole mod;
    mod.id = u"r1"_s;
    mod.name = u"Moderator"_s;
    mod.color = 0xFF3366CCu;
    // The roles reach the view through the store alone; show() is not called again. bob gets the
    // role, and amy is not in the map.
    store.watch(u"chat"_s).setValue(
        ChatRoles(QMap<QString, QStringList>{{u"bob"_s, {u"r1"_s}}}, u"owner"_s, QList<ChatRole>{mod}));
    EXPECT_EQ(tagOf(u"m-ooc"_s), u"Moderator"_s);
    EXPECT_EQ(tagOf(u"m-played"_s), QString()) << "a character's name carries no role";
    EXPECT_EQ(tagOf(u"m-amy"_s), QString());
    EXPECT_EQ(dataOf(u"place:m-amy"_s), amyBefore) << "a row whose tag stayed is kept";
}

}  // namespace
}  // namespace zt
