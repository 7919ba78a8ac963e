// The open conversation's state holder: the swap of a sent message by acknowledgement, echo or text
// (counted once in the chat list, also when the root heard it too); a catch-up that stops short of the
// synced mark leaving no hole; older pages across a second shared by many messages; reactions shown at
// once and rolled back to the first snapshot; read marks and the first unread message; the filters on
// errors, receipts and command feedback; participants' new names and pictures.

#include "core/services/current_chat_service.h"
#include "core/services/outbox_transport.h"
#include "features/chat/data/datasources/sqlite_message_cache_data_source.h"
#include "features/chat/data/repositories/messages_repository_impl.h"
#include "features/chat/media/chat_picture_jobs.h"
#include "testing/fake_service/messages_state.h"
#include "tests/integration/messages_bloc_test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// Drives the holder over the fixture's in-memory messages source. A case sends lines, then plays
// the service's part with ack() and echo() in the order it wants to test, and reads the window
// back. The chat list outlives the holders that one test makes in turn, which is why both helpers
// put the prefix before the server id.
class MessagesBlocTest : public testing::MessagesBlocFixture {
protected:
    // Times are offsets from one fixed second, so they do not depend on when the test runs: at(1)
    // is 1'800'000'001'000 ms, and at(200, 48) lies 48 ms into its second. The 64-bit parameter
    // keeps the multiplication by 1000 from overflowing an int.
    QDateTime at(qint64 seconds, int ms = 0) const {
        return QDateTime::fromMSecsSinceEpoch((1'800'000'000 + seconds) * 1000 + ms);
    }
    // Counts the temporary rows alone, in window order: the increment sits behind isTemp, so rows
    // with server ids do not use up an index. Returns an empty string when the window holds fewer
    // than index + 1 unanswered lines, for instance after a swap has taken one.
    QString tempAt(int index) const {
        int seen = 0;
        for (const Message& m : bloc_->state().messages) {
            if (isTemp(m.messageId) && seen++ == index) {
                return m.messageId;
            }
        }
        return {};
    }
    static bool isTemp(const QString& id) { return id.startsWith(u"temp_"_s); }

public:
    // Server ids are given a per-case prefix: the chat list remembers the ids it counted.
    QString prefix;
    // The acknowledgement names both ids, so it can be matched whatever the text is. The temporary
    // id goes through without the prefix, because it must be the one the window holds.
    void ack(const QString& serverId, const QString& tempId) {
        Q_EMIT messages_.statuses->update(
            MessageStatusUpdate{prefix + serverId, chatId_, MessageStatus::sent, tempId});
    }
    // The echo carries the server id, the sender and the text but no temporary id. A swap on an
    // echo can therefore rest on the text alone, and a text that differs has to wait for the
    // acknowledgement.
    void echo(const QString& serverId, const QString& text) {
        Message m = line(prefix + serverId, clock_.now(), u"owner"_s, text);
        Q_EMIT messages_.stream->message(m);
    }
};

// Each case sends its texts, lets answer() confirm them in its own order, then tells the chat list
// of the same server ids once more. However the confirmations are ordered, the window must end
// with one row for each text and the list must grow by that number.
TEST_F(MessagesBlocTest, ASentMessageIsSwappedOnceAndCountedOnce) {
    struct Case {
        const char* name;
        QStringList texts;                                                        // sent in this order
        // Receives the temporary ids as they stood before any answer, so a case can still
        // acknowledge a line that its own echo has already swapped away.
        std::function<void(MessagesBlocTest&, const QStringList& temps)> answer;  // server ids s1, s2
        QStringList expected;                                                     // the window afterwards
        int counted;
    };
    const Case cases[] = {
        {"acknowledgement first",
         {u"hi"_s},
         [](MessagesBlocTest& t, const QStringList& temps) {
             t.ack(u"s1"_s, temps[0]);
             t.echo(u"s1"_s, u"hi"_s);
         },
         {u"s1"_s},
         1},
        {"echo first",
         {u"hi"_s},
         [](MessagesBlocTest& t, const QStringList& temps) {
             // The echo has to find the waiting line by its text. The acknowledgement then names a
             // temporary id that has been swapped out, and it must neither add a row nor count s1
             // a second time.
             t.echo(u"s1"_s, u"hi"_s);
             t.ack(u"s1"_s, temps[0]);
         },
         {u"s1"_s},
         1},
        {"two identical texts, matched in window order",
         {u"hi"_s, u"hi"_s},
         [](MessagesBlocTest& t, const QStringList& temps) {
             // Both echoes fit both waiting lines, so window order decides: s1 takes the first
             // line and s2 the second. The acknowledgements then name the same pairs. The expected
             // order s1, s2 would show a crossed match.
             t.echo(u"s1"_s, u"hi"_s);
             t.echo(u"s2"_s, u"hi"_s);
             t.ack(u"s1"_s, temps[0]);
             t.ack(u"s2"_s, temps[1]);
         },
         {u"s1"_s, u"s2"_s},
         2},
        {"a text the service altered",
         {u"hi"_s},
         [](MessagesBlocTest& t, const QStringList& temps) {
             // "hi!" equals no waiting text, so the echo alone cannot tell that it belongs to
             // temps[0]. The acknowledgement links the two, and after it a single row, s1, must be
             // left rather than the echo's row beside the sent line.
             t.echo(u"s1"_s, u"hi!"_s);
             t.ack(u"s1"_s, temps[0]);
         },
         {u"s1"_s},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first eight characters differ between the cases, so "acknowledgement first" uses
        // acknowles1 and "echo first" uses echo firs1. With a bare s1 the list would take the
        // later cases' messages for ones it had already counted. A new case needs a name that is
        // distinct within those eight characters.
        prefix = QString::fromUtf8(c.name).left(8);
        makeBloc();
        load();
        // Taken before the sends, because the chat list keeps its count from one case to the next
        // and the check at the end is on the difference.
        const qint64 before = listedCount();
        for (const QString& text : c.texts) {
            bloc_->add(MessageAdded{chatId_, text, u"ooc"_s, std::nullopt, {}, std::nullopt, {}});
        }
        QStringList temps;
        for (int i = 0; i < c.texts.size(); ++i) {
            // Read before the answers run, since the swaps remove these ids from the window.
            temps.append(tempAt(i));
        }
        ASSERT_EQ(temps.size(), c.texts.size());
        ASSERT_EQ(bloc_->state().pendingMessages.size(), c.texts.size()) << "mirrored from the outbox";
        c.answer(*this, temps);
        // The root heard the same messages (the chat is open under another screen).
        QStringList expected;
        for (const QString& id : c.expected) {
            expected.append(prefix + id);
            // Reports ids that the swap should already have counted. For a single message the
            // count must still end at before + 1; counting without looking at the id would give
            // before + 2.
            chatsBloc_->add(ChatMessageCountIncremented{chatId_, clock_.now(), prefix + id});
        }
        EXPECT_EQ(windowIds(), expected);
        for (const Message& m : bloc_->state().messages) {
            EXPECT_EQ(m.status, MessageStatus::sent) << m.messageId.toStdString();
        }
        // The list takes a turn's counts after the turn.
        testing::spinUntil([] { return false; }, 50);
        EXPECT_EQ(listedCount(), before + c.counted);
        for (const QString& temp : temps) {
            // The outbox is shared by all the cases and mirrored into pendingMessages. A line left
            // in it could show up in the next case, where the number of pending lines is checked
            // against the texts just sent.
            outbox_->discard(temp);
        }
    }
}

// A lost connection: the service stored a send whose answer never came back; on the return the chat list
// and the window read the service again (the list's count and the window hold the message, the window
// still shows the line as sending), and the acknowledgement of the send's retry comes last. The list
// counts the message once, not again on that acknowledgement.
TEST_F(MessagesBlocTest, AnAcknowledgementAfterTheReturnsReadsDoesNotCountAgain) {
    prefix = u"return"_s;
    makeBloc();
    load();
    const qint64 before = listedCount();
    bloc_->add(MessageAdded{chatId_, u"hi"_s, u"ooc"_s, std::nullopt, {}, std::nullopt, {}});
    // Kept now because the late acknowledgement has to name this id after both refreshes have run.
    const QString temp = tempAt(0);
    ASSERT_FALSE(temp.isEmpty());

    const QString served = prefix + u"s1"_s;
    const Message stored = line(served, clock_.now(), u"owner"_s, u"hi"_s);
    // The message is stored in two places since two readers ask for it: the chat list's refresh
    // takes its count from the fake service's state, and the window's refresh reads
    // messages_.service. With one of them left out, one of the two waits below would time out.
    stub_.state<fake::MessagesState>().chats[chatId_].append(QJsonObject{{"message_id"_L1, served},
                                                                         {"chat_id"_L1, chatId_},
                                                                         {"user_id"_L1, u"owner"_s},
                                                                         {"content"_L1, u"hi"_s}});
    messages_.service.append(stored);
    chatsBloc_->add(ChatRefreshRequested{});
    ASSERT_TRUE(testing::spinUntil([&] { return listedCount() == before + 1; })) << "the service's own count";
    bloc_->add(MessagesRefreshRequested{});
    // The refresh leaves the served row and the sending line side by side, although their texts
    // are equal. This is the state the test needs: nothing has yet told the holder that the two
    // are one message.
    ASSERT_TRUE(testing::spinUntil([&] {
        return windowIds() == QStringList{served, temp};
    })) << windowIds().join(u' ').toStdString();

    // The acknowledgement joins the two rows, so the temporary one goes and the served one stays.
    // The count already took the message in with the list's refresh, which is why it has to remain
    // at before + 1.
    ack(u"s1"_s, temp);
    EXPECT_EQ(windowIds(), QStringList{served});
    testing::spinUntil([] { return false; }, 50);
    EXPECT_EQ(listedCount(), before + 1);
    outbox_->discard(temp);
}

// The user's own roll, coin flip and game arrive with no optimistic line before them: each still
// moves the chat's place in the list (its count and last-message time) as a sent line does, once.
TEST_F(MessagesBlocTest, OwnRollsFlipsAndGamesMoveTheChatListAsASentLineDoes) {
    makeBloc();
    load();
    // Returns a copy, so a value taken before an event stays as it was while the list's state
    // moves on. It is empty when the chat is not listed, hence the check before it is first
    // dereferenced.
    const auto listed = [&]() -> std::optional<Chat> {
        for (const Chat& chat : chatsBloc_->state().chats) {
            if (chat.id == chatId_) {
                return chat;
            }
        }
        return std::nullopt;
    };
    ASSERT_TRUE(listed().has_value());
    // A minute after the chat's last message, or after the clock's time if it has none, and each
    // further message is a minute later again. Every counted message is thus newer than the one
    // before, and a move of lastMessageAt can be told from no move.
    QDateTime next = listed()->lastMessageAt.value_or(clock_.now()).addSecs(60);

    Message roll = line(u"own-roll"_s, next, u"owner"_s, u"2d6: 7"_s);
    DiceRoll dice;
    dice.notation = u"2d6"_s;
    dice.dice = {DieResult{6, 3}, DieResult{6, 4}};
    dice.total = 7;
    roll.diceRoll = dice;
    Message flip = line(u"own-flip"_s, next.addSecs(60), u"owner"_s, u"Heads"_s);
    flip.coinFlip = CoinFlip{};
    Message game = line(u"own-game"_s, next.addSecs(120), u"owner"_s, u"Farkle"_s);
    game.game = FarkleGame{};
    // This line has the latest time of all, next + 180 s. If lastMessageAt stays put, that is due
    // to its type and not to an older time.
    Message system = line(u"own-system"_s, next.addSecs(180), u"owner"_s, u"The game was won"_s);
    system.messageType = MessageType::system;
    struct Case {
        const char* name;
        Message message;
        int counted;  // 1: the list moves to its time
    };
    // The order matters: the repeated roll must come after the first one, when its id has been
    // counted, and by then the list stands at the game's time. Taking it again would both raise
    // the count and pull lastMessageAt back by two minutes.
    const Case cases[] = {
        {"a dice roll", roll, 1},     {"a coin flip", flip, 1},
        {"a game", game, 1},          {"the same roll heard again", roll, 0},
        {"a system line", system, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken anew for each case because the counts add up over the table.
        const Chat before = *listed();
        Q_EMIT messages_.stream->message(c.message);
        // The list takes a turn's counts after the turn.
        testing::spinUntil([] { return false; }, 50);
        const Chat after = *listed();
        EXPECT_EQ(after.messageCount, before.messageCount + c.counted);
        EXPECT_EQ(after.lastMessageAt, c.counted ? std::optional(c.message.createdAt) : before.lastMessageAt);
    }
}

// The catch-up gives up after a fixed number of pages, before it reaches the synced mark. The
// window must then start at what was fetched and drop its tie to the cache, and the later paging
// has to walk through the whole missed stretch into the old lines.
TEST_F(MessagesBlocTest, ACatchUpThatStopsShortLeavesNoHoleAndScrollingReachesTheCachedHistory) {
    // 150 cached old lines (one a second), the synced mark on the last; 1,200 missed since.
    for (int i = 0; i < 150; ++i) {
        const Message m = line(u"old%1"_s.arg(i, 4, 10, QChar(u'0')), at(i));
        messages_.cached.append(m);
        messages_.service.append(m);
    }
    messages_.synced = at(149);
    for (int i = 0; i < 1200; ++i) {
        messages_.service.append(line(u"new%1"_s.arg(i, 4, 10, QChar(u'0')), at(1000 + i)));
    }
    makeBloc();
    load();
    ASSERT_TRUE(testing::spinUntil([&] { return !bloc_->state().olderCached; }));
    // 20 pages of 50, each reaching into the previous page's first second.
    EXPECT_EQ(bloc_->state().messages.size(), 50 + 19 * 49);
    // Twenty pages bring 50 + 19 * 49 = 981 of the 1,200 missed lines, as each page after the
    // first repeats one row. That leaves 1200 - 981 = 219 unfetched, new0000 to new0218, so the
    // window begins at new0219.
    EXPECT_EQ(bloc_->state().messages.first().messageId, u"new0219"_s);
    EXPECT_FALSE(bloc_->state().olderCached) << "no cache cursor across the missed stretch";
    // A cursor here would let the next older page come from the cache, joining old0149 directly to
    // new0219 and leaving out the 219 lines between them.
    EXPECT_FALSE(bloc_->cacheCursor());
    EXPECT_FALSE(bloc_->state().hasReachedMax);
    ASSERT_TRUE(messages_.synced);
    // The mark must not move to the newest message while lines are missing below it, because a
    // later catch-up starts from the mark and would pass the hole by. Milliseconds are compared,
    // so the check is on the instant.
    EXPECT_EQ(messages_.synced->toMSecsSinceEpoch(), at(149).toMSecsSinceEpoch())
        << "not synced: the mark stays where the history is whole";

    // 1350 - 981 = 369 lines remain, about eight pages at 49 new rows each. The limit of 40 rounds
    // ends the loop when paging makes no progress, and the checks after it then fail instead of
    // the test hanging.
    for (int round = 0; round < 40 && !bloc_->state().hasReachedMax; ++round) {
        bloc_->add(MessagesLoadMoreRequested{});
        ASSERT_TRUE(settled());
    }
    const QStringList ids = windowIds();
    EXPECT_EQ(ids.size(), 1350);
    // The size alone could be right with one line doubled and another lost; the set rules that
    // out.
    EXPECT_EQ(QSet<QString>(ids.cbegin(), ids.cend()).size(), 1350) << "each message once";
    EXPECT_EQ(ids.first(), u"old0000"_s);
    EXPECT_TRUE(bloc_->state().hasReachedMax);
}

// An unreadable row makes a full page look short, 49 rows instead of 50. If the row count after
// reading decided whether the history goes on, the catch-up would stop at new10 and leave new00 to
// new09 out.
TEST_F(MessagesBlocTest, AnUnreadableRowInTheCatchUpLeavesNoHoleBeforeTheSyncPoint) {
    // 20 cached lines with the synced mark on the last; 60 missed since, one of the newest page's
    // rows unreadable. The page reads one row short, yet it was a full page: paging goes on.
    struct Case {
        const char* name;
        int unreadable;  // index among the missed lines; the first catch-up page holds 10..59
    };
    const Case cases[] = {{"newest row", 59}, {"a middle row", 30}, {"the page's oldest row", 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts back an empty source, so the cache, the synced mark and the unreadable ids of the
        // previous case do not reach this one.
        messages_ = {};
        for (int i = 0; i < 20; ++i) {
            const Message m = line(u"old%1"_s.arg(i, 2, 10, QChar(u'0')), at(i));
            messages_.cached.append(m);
            messages_.service.append(m);
        }
        messages_.synced = at(19);
        QStringList missed;
        for (int i = 0; i < 60; ++i) {
            missed.append(u"new%1"_s.arg(i, 2, 10, QChar(u'0')));
            messages_.service.append(line(missed.last(), at(100 + i)));
        }
        messages_.unreadable.insert(missed[c.unreadable]);
        makeBloc();
        load();
        // new00 lies below the first page, which begins at new10, so it appears once the paging
        // has gone on past the page with the unreadable row.
        ASSERT_TRUE(testing::spinUntil([&] { return windowIds().contains(missed.first()); }))
            << "the missed stretch is fetched down to the synced point";
        const QStringList ids = windowIds();
        for (int i = 0; i < 60; ++i) {
            EXPECT_EQ(ids.contains(missed[i]), i != c.unreadable) << missed[i].toStdString();
        }
        EXPECT_EQ(ids.first(), u"old00"_s) << "the cached history stays joined to the fetched one";
        ASSERT_TRUE(messages_.synced);
        // Synced on the newest message read, only once everything between was fetched.
        EXPECT_EQ(*messages_.synced, c.unreadable == 59 ? at(158) : at(159));

        // A return after more was said: the catch-up starts at the synced point, nothing is missing.
        for (int i = 60; i < 70; ++i) {
            missed.append(u"new%1"_s.arg(i, 2, 10, QChar(u'0')));
            messages_.service.append(line(missed.last(), at(100 + i)));
        }
        bloc_->add(MessagesRefreshRequested{});
        ASSERT_TRUE(testing::spinUntil([&] { return windowIds().contains(missed.last()); }));
        const QStringList after = windowIds();
        // 20 old lines and 70 missed ones, less the unreadable one: 89 rows. The second catch-up
        // must not bring any of the first one's rows in again.
        EXPECT_EQ(after.size(), 20 + 70 - 1);
        EXPECT_EQ(QSet<QString>(after.cbegin(), after.cend()).size(), after.size()) << "each message once";
        EXPECT_EQ(*messages_.synced, at(169));
        // The cache is checked as well as the window. Since a catch-up begins at the synced point,
        // a line shown now but absent from the cache below that point would be gone at the next
        // opening.
        QSet<QString> cachedIds;
        for (const Message& m : messages_.cached) {
            cachedIds.insert(m.messageId);
        }
        for (const QString& id : missed) {
            EXPECT_EQ(cachedIds.contains(id), id != missed[c.unreadable]) << "cached: " << id.toStdString();
        }
    }
}

TEST_F(MessagesBlocTest, AnOlderPageOfUnreadableRowsIsNotTheChatsBeginning) {
    for (int i = 0; i < 10; ++i) {
        messages_.service.append(line(u"first%1"_s.arg(i), at(i)));
    }
    // Sixty unreadable rows are more than one page of 50, so the older page yields no new readable
    // message and gives the holder no older line to page on from.
    for (int i = 0; i < 60; ++i) {
        const QString id = u"broken%1"_s.arg(i);
        messages_.service.append(line(id, at(100 + i)));
        messages_.unreadable.insert(id);
    }
    for (int i = 0; i < 50; ++i) {
        messages_.service.append(line(u"newest%1"_s.arg(i), at(1000 + i)));
    }
    makeBloc();
    load();
    ASSERT_EQ(bloc_->state().messages.size(), 50);
    ASSERT_FALSE(bloc_->state().hasReachedMax);
    bloc_->add(MessagesLoadMoreRequested{});
    ASSERT_TRUE(testing::spinUntil([&] { return bloc_->state().hasReachedMax; }))
        << "scrolling stops asking for the page it cannot read";
    EXPECT_EQ(bloc_->state().status, MessagesStatus::success);
    EXPECT_EQ(bloc_->state().messages.size(), 50);
    // The two flags say different things. hasReachedMax stops this window from asking again;
    // beginning records that the history has been fetched from its start, which would be false
    // here with first0 to first9 still lying below.
    EXPECT_FALSE(messages_.beginning) << "the history goes on past the unreadable rows";
}

// Older pages overlap in the window's first second, so a second crowded with messages is hard to
// page past. 49 lines fit within one page and 120 do not; in both cases the paging must end and
// reach the lines before that second.
TEST_F(MessagesBlocTest, OlderPagesFetchEveryMessageOfASharedSecondOnceAndMovePastIt) {
    for (const int sharing : {49, 120}) {
        SCOPED_TRACE(sharing);
        messages_ = {};
        for (int i = 0; i < 30; ++i) {
            messages_.service.append(line(u"older%1"_s.arg(i), at(100 + i)));
        }
        for (int i = 0; i < sharing; ++i) {
            // Same second, different milliseconds, so each line has a place in the order although
            // the second alone does not tell them apart.
            messages_.service.append(line(u"shared%1"_s.arg(i), at(200, i)));
        }
        for (int i = 0; i < 49; ++i) {
            messages_.service.append(line(u"newer%1"_s.arg(i), at(300 + i)));
        }
        makeBloc();
        load();
        ASSERT_EQ(bloc_->state().messages.size(), 50);
        // The 49 newer lines leave room for one more in the page of 50, which is the last of the
        // shared ones: shared48 at 48 ms, or shared119 at 119 ms. The window thus begins inside
        // the crowded second.
        ASSERT_EQ(bloc_->state().messages.first().createdAt, at(200, sharing - 1));
        int rounds = 0;
        // If an older page kept asking for the same second without moving on, the 20 rounds would
        // run out and the check below would report it.
        while (!bloc_->state().hasReachedMax && rounds < 20) {
            bloc_->add(MessagesLoadMoreRequested{});
            ASSERT_TRUE(settled());
            ++rounds;
        }
        EXPECT_TRUE(bloc_->state().hasReachedMax) << "the loop ends";
        const QStringList ids = windowIds();
        EXPECT_EQ(QSet<QString>(ids.cbegin(), ids.cend()).size(), ids.size()) << "each message once";
        const qsizetype shared = std::count_if(ids.cbegin(), ids.cend(),
                                               [](const QString& id) { return id.startsWith(u"shared"_s); });
        // A second of more than a page can be read only up to a page; all of a smaller one is.
        EXPECT_EQ(shared, std::min(sharing, 50));
        // These are the oldest and the newest line before the shared second, so both ends of that
        // stretch must have been fetched.
        EXPECT_TRUE(ids.contains(u"older0"_s) && ids.contains(u"older29"_s))
            << "paging moved past the second";
        EXPECT_TRUE(messages_.beginning);
    }
}

// Two taps wait for an answer at the same time and one refusal undoes both. What is put back has
// to be the state before the first tap, not the one between the taps.
TEST_F(MessagesBlocTest, ReactionsShowAtOnceAndRollBackToTheFirstSnapshot) {
    Message liked = line(u"m1"_s, at(10));
    // Starting with someone else's reaction lets the test tell a true rollback from one that
    // merely empties the map.
    liked.reactions = withReaction(ReactionMap(), u"bea"_s, u"🔥"_s, true);
    messages_.service.append(liked);
    connectSocket();
    makeBloc();
    load();
    const ReactionMap original = liked.reactions;
    QStringList refusals;
    QObject::connect(bloc_->streams(), &MessagesSignals::reactionRefusals,
                     [&](const QString& reason) { refusals.append(reason); });
    auto shown = [&] { return bloc_->state().messages.first().reactions; };

    bloc_->add(MessageReactionRequested{chatId_, u"m1"_s, u"👍"_s, true});
    EXPECT_EQ(shown(), withReaction(original, u"owner"_s, u"👍"_s, true))
        << "shown before the service answers";
    // This tap is made on top of the unanswered one. A snapshot retaken here would hold the 👍, and
    // the refusal would then bring that reaction back.
    bloc_->add(MessageReactionRequested{chatId_, u"m1"_s, u"👍"_s, false});
    // A catch-up while the reaction waits keeps the local change.
    messages_.reactionChanges = {ReactionChange{u"m1"_s, ReactionMap(), std::nullopt, std::nullopt}};
    // The service's answer has an empty map for m1. Applied to the shown message it would wipe
    // bea's 🔥 and the waiting local change, so the message must be passed over while a reaction is
    // pending.
    bloc_->add(MessageReactionsSyncRequested{chatId_});
    EXPECT_EQ(shown(),
              withReaction(withReaction(original, u"owner"_s, u"👍"_s, true), u"owner"_s, u"👍"_s, false));
    frame({{"action"_L1, u"reactionRefused"_s},
           {"chat_id"_L1, chatId_},
           {"message_id"_L1, u"m1"_s},
           {"reason"_L1, u"not_allowed"_s}});
    EXPECT_EQ(shown(), original) << "back to how it was before the first tap";
    EXPECT_EQ(refusals, QStringList{u"not_allowed"_s});

    // Comes after a finished rollback, so it needs a fresh snapshot. The refusal restores the map
    // as before, but for this reason no text reaches the refusals listener and their number stays
    // at 1.
    bloc_->add(MessageReactionRequested{chatId_, u"m1"_s, u"👍"_s, true});
    frame({{"action"_L1, u"reactionRefused"_s},
           {"chat_id"_L1, chatId_},
           {"message_id"_L1, u"m1"_s},
           {"reason"_L1, u"rate_limited"_s}});
    EXPECT_EQ(shown(), original);
    EXPECT_EQ(refusals.size(), 1) << "rate_limited is rolled back silently";

    socket_->disconnect();
    // The status changes some time after disconnect() returns. Without the wait the request might
    // still be taken as sendable, and would then wait for an answer instead of being rolled back
    // at once.
    ASSERT_TRUE(testing::spinUntil([&] { return socket_->currentStatus() != WebSocketStatus::connected; }));
    bloc_->add(MessageReactionRequested{chatId_, u"m1"_s, u"👍"_s, true});
    EXPECT_EQ(shown(), original) << "a reaction that could not be sent goes back at once";
    ASSERT_EQ(refusals.size(), 2);
    EXPECT_EQ(refusals[1], u"WebSocket not connected"_s);
}

// The unread index is an index into the window. It can be given when the window is known to hold
// the first unread message; when that one may lie among older cached lines, the answer is -1.
TEST_F(MessagesBlocTest, TheFirstUnreadMessageAndTheOwnMark) {
    struct Case {
        const char* name;
        std::optional<qint64> ownMarkBeforeWindowMs;  // none: no own mark
        int expected;
    };
    // The window starts at at(1) and c0, at at(0), is just outside it. A mark 999 ms earlier falls
    // 1 ms after c0, so c1 at index 0 is the first unread. A mark 1,001 ms earlier falls 1 ms
    // before c0, which is then unread too, and no index in the window is right.
    const Case cases[] = {
        {"own mark 999 ms before the window", 999, 0},
        {"own mark 1,001 ms before the window", 1001, -1},
        {"no own mark, older cached messages", std::nullopt, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages_ = {};
        for (int i = 0; i < 101; ++i) {
            messages_.cached.append(line(u"c%1"_s.arg(i), at(i)));
        }
        messages_.service = messages_.cached;
        messages_.synced = at(100);
        messages_.beginning = true;
        const QDateTime windowStart = at(1);  // the newest 100 of 101
        if (c.ownMarkBeforeWindowMs) {
            messages_.serviceReceipts.insert(u"owner"_s,
                                             windowStart.toMSecsSinceEpoch() - *c.ownMarkBeforeWindowMs);
        }
        // Another member's mark, in the middle of the window. Taken for the user's own, it would
        // point at c51, index 50, in all three cases.
        messages_.serviceReceipts.insert(u"bea"_s, at(50).toMSecsSinceEpoch());
        makeBloc();
        load();
        ASSERT_TRUE(testing::spinUntil([&] { return bloc_->cacheCursor().has_value(); }));
        EXPECT_TRUE(bloc_->state().olderCached);
        EXPECT_FALSE(bloc_->state().hasReachedMax)
            << "older cached messages exist though the beginning was fetched";
        EXPECT_EQ(bloc_->state().firstUnreadIndex, c.expected);
    }
}

// Receipts come in before the load, for another chat, and for this chat in falling order. The
// final comparison is of the whole map, so an entry for anyone but bea would fail it too.
TEST_F(MessagesBlocTest, AReceiptBeforeTheFirstLoadOrOfAnotherChatIsIgnored) {
    makeBloc();
    frame({{"action"_L1, u"readUpTo"_s},
           {"chat_id"_L1, u"elsewhere"_s},
           {"user_id"_L1, u"bea"_s},
           {"timestamp"_L1, 5000}});
    EXPECT_TRUE(bloc_->state().readReceipts.isEmpty());
    load();
    frame({{"action"_L1, u"readUpTo"_s},
           {"chat_id"_L1, u"elsewhere"_s},
           {"user_id"_L1, u"bea"_s},
           {"timestamp"_L1, 6000}});
    frame({{"action"_L1, u"readUpTo"_s},
           {"chat_id"_L1, chatId_},
           {"user_id"_L1, u"bea"_s},
           {"timestamp"_L1, 7000}});
    // Arrives later than 7000 but carries a smaller time, as frames out of order can; the larger
    // mark has to stay.
    frame({{"action"_L1, u"readUpTo"_s},
           {"chat_id"_L1, chatId_},
           {"user_id"_L1, u"bea"_s},
           {"timestamp"_L1, 6500}});
    EXPECT_EQ(bloc_->state().readReceipts, (QMap<QString, qint64>{{u"bea"_s, 7000}}))
        << "marks only move forward";
}

TEST_F(MessagesBlocTest, TheOwnMarkAfterALoadIsSentOnlyWhileOnScreen) {
    messages_.service.append(line(u"m1"_s, at(10)));
    connectSocket();
    int sent = 0;
    // Counts frames that reached the fake service, so a mark noted inside the holder but not sent
    // does not count.
    QObject::connect(&stub_.log(), &fake::RequestLog::socketFrameLogged, [&](const fake::SocketFrame& f) {
        if (f.text.contains(u"\"readUpTo\""_s)) {
            ++sent;
        }
    });
    makeBloc();
    // Set before the load, because loading a chat on screen reports its newest message as read.
    bloc_->setOnScreen(false);
    load();
    // That nothing is sent cannot be awaited with a condition, so the loop runs for 50 ms to give
    // an unwanted frame time to arrive.
    testing::settleFor(50);
    EXPECT_EQ(sent, 0) << "a hidden window reports nothing read";
    bloc_->markMessageDisplayed(bloc_->state().messages.first());
    testing::settleFor(50);
    EXPECT_EQ(sent, 0);
    // Coming back on screen sends what was held back. Both the load and the displayed message
    // called for the same mark, yet one frame goes out.
    bloc_->setOnScreen(true);
    ASSERT_TRUE(testing::spinUntil([&] { return sent == 1; }));
    ASSERT_TRUE(testing::spinUntil([&] { return bloc_->state().readReceipts.contains(u"owner"_s); }));
    EXPECT_EQ(bloc_->state().readReceipts.value(u"owner"_s), at(10).toMSecsSinceEpoch());
    // The mark is the message's own time, at(10), and not the time at which the window was shown.
    EXPECT_EQ(bloc_->state().localReadTimestamp, at(10).toMSecsSinceEpoch());
}

TEST_F(MessagesBlocTest, ErrorsAndFeedbackReachOnlyTheirHolder) {
    messages_.service.append(line(u"m1"_s, at(10)));
    connectSocket();
    makeBloc();
    load();
    QList<CommandFeedback> feedback;
    QObject::connect(bloc_->streams(), &MessagesSignals::commandFeedback,
                     [&](const CommandFeedback& f) { feedback.append(f); });

    // Leaves a delete waiting for its answer. The errors below show which of them the holder
    // applies to it.
    bloc_->add(MessageDeleteRequested{chatId_, u"m1"_s});
    frame({{"action"_L1, u"error"_s},
           {"error"_L1, u"Message not found"_s},
           {"chat_id"_L1, u"elsewhere"_s},
           {"message_id"_L1, u"x9"_s}});
    EXPECT_FALSE(bloc_->state().messages.first().deleted) << "another chat's error is not ours";
    // With neither a chat nor a message named, the error falls to the waiting delete. "Message not
    // found" means there is nothing left to delete, so the line is shown as deleted.
    frame({{"action"_L1, u"error"_s}, {"error"_L1, u"Message not found"_s}});
    EXPECT_TRUE(bloc_->state().messages.first().deleted) << "an error naming nothing consumes the delete";

    // The reply names no chat, so the one on top decides who shows it. Before enterChat() this
    // holder has to ignore it; the same frame afterwards gives one entry.
    frame({{"action"_L1, u"commandReply"_s}, {"command"_L1, u"roll"_s}, {"text"_L1, u"4"_s}});
    EXPECT_TRUE(feedback.isEmpty()) << "not the chat on top";
    int screen = 0;
    CurrentChatService::instance().enterChat(chatId_, {}, &screen);
    frame({{"action"_L1, u"commandReply"_s}, {"command"_L1, u"roll"_s}, {"text"_L1, u"4"_s}});
    socket_->disconnect();
    ASSERT_TRUE(testing::spinUntil([&] { return socket_->currentStatus() != WebSocketStatus::connected; }));
    bloc_->add(MessageEditRequested{chatId_, u"m1"_s, u"changed"_s});
    // The service is a singleton that outlives the test, while the address of screen, which
    // identifies the entry, does not. The chat stays entered until after the edit so that the
    // refusal counts as belonging to the chat on top.
    CurrentChatService::instance().leaveChat(&screen);
    ASSERT_EQ(feedback.size(), 2);
    EXPECT_EQ(feedback[0], (CommandFeedback{u"4"_s, false}));
    EXPECT_TRUE(feedback[1].refusal) << "an edit that cannot be sent is told";
    EXPECT_FALSE(feedback[1].text.isEmpty());
}

TEST_F(MessagesBlocTest, AParticipantsNewNameAndPictureReachTheWindowsParticipants) {
    makeBloc();
    load();
    // The participants may arrive after the messages, and firstKey() must not be called on an
    // empty map.
    ASSERT_TRUE(testing::spinUntil([&] { return !bloc_->state().participants.isEmpty(); }));
    const QString member = bloc_->state().participants.firstKey();
    chats_->handleUsernameUpdate(u"Renamed"_s, u"old"_s, member);
    ASSERT_TRUE(testing::spinUntil(
        [&] { return bloc_->state().participants.value(member).username == u"Renamed"_s; }));
    chats_->handleProfilePictureUpdate(u"https://cdn.example.com/new.png"_s, member, QString());
    ASSERT_TRUE(testing::spinUntil([&] {
        return bloc_->state().participants.value(member).profilePicture ==
               u"https://cdn.example.com/new.png"_s;
    }));
    // The picture's update must keep the earlier new name; rebuilding the participant from the
    // picture alone would lose it.
    EXPECT_EQ(bloc_->state().participants.value(member).username, u"Renamed"_s);
    // Someone who is not in this chat changes nothing here.
    const QMap<QString, ChatParticipant> before = bloc_->state().participants;
    // An id the chat does not have must not be added as a participant. There is no change to wait
    // for, so the pending events are run once before the maps are compared.
    chats_->handleUsernameUpdate(u"Stranger"_s, u"old"_s, u"someone-else"_s);
    QCoreApplication::processEvents();
    EXPECT_EQ(bloc_->state().participants, before);
}

}  // namespace
}  // namespace zt

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// The holder over the real messages repository, message cache, outbox and socket against the stand-in.
class MessagesBlocStandInTest : public testing::MessagesBlocFixture {};

// One run through the real parts: 60 lines are on the service, the first 30 also in the cache with
// the synced mark on the last of them. The cached page shows, the catch-up adds the other 30, and
// a sent line is swapped for its stored form.
TEST_F(MessagesBlocStandInTest, ACachedPageACatchUpAndASendSwappedAndCountedOnce) {
    const qint64 start = QDateTime::currentSecsSinceEpoch() - 1000;
    QList<QJsonObject>& rows = stub_.state<fake::MessagesState>().chats[chatId_];
    QList<MessageModel> older;
    for (int i = 0; i < 60; ++i) {
        const QJsonObject row{{"message_id"_L1, u"m%1"_s.arg(i, 2, 10, QChar(u'0'))},
                              {"chat_id"_L1, chatId_},
                              {"user_id"_L1, u"bea"_s},
                              {"content"_L1, u"line %1"_s.arg(i)},
                              {"message_type"_L1, u"ooc"_s},
                              {"created_at"_L1, start + i}};
        rows.append(row);
        if (i < 30) {
            older.append(MessageModel::fromJson(row));
        }
    }
    SqliteMessageCacheDataSource cache(db_, prefs_.preferences);
    testing::await(cache.cacheMessages(older));
    MessagesRepositoryImpl repository(*chats_, *socket_, cache);
    // Second 29 belongs to m29, the newest cached line. The mark has to agree with the cache,
    // since the catch-up fetches from there on.
    testing::await(repository.setSyncedUpTo(chatId_, QDateTime::fromSecsSinceEpoch(start + 29)));
    // Replaces the fixture's outbox by one that sends over the socket, before makeBloc() so that
    // the holder works with this one.
    outbox_ = std::make_unique<OutboxService>(nullptr, nullptr, prefs_.preferences,
                                              std::make_unique<WebSocketOutboxTransport>(*socket_), clock_);
    outbox_->load(u"owner"_s);
    connectSocket();

    QList<int> shownSizes;
    makeBloc(&repository);
    // Attached before the load, or the cached page could pass unseen. Only successful states are
    // noted, so the first size is that of the first page shown.
    bloc_->listen(bloc_.get(), [&](const MessagesState& s) {
        if (s.status == MessagesStatus::success) {
            shownSizes.append(int(s.messages.size()));
        }
    });
    load();
    ASSERT_TRUE(testing::spinUntil([&] { return bloc_->state().messages.size() == 60; }));
    ASSERT_FALSE(shownSizes.isEmpty());
    EXPECT_EQ(shownSizes.first(), 30) << "the cached page shows first";
    // The mark is stored apart from the window's update and may come after it, so it is awaited on
    // its own. start + 59 is the time of m59, the newest line.
    ASSERT_TRUE(testing::spinUntil([&] {
        const std::optional<QDateTime> synced = testing::await(repository.syncedUpTo(chatId_));
        return synced && synced->toSecsSinceEpoch() == start + 59;
    })) << "the complete catch-up moves the synced mark";

    const qint64 before = listedCount();
    bloc_->add(MessageAdded{chatId_, u"Hello there"_s, u"ooc"_s, std::nullopt, {}, std::nullopt, {}});
    // Waits for the server id and for the outbox's mirror to empty, as the swap and the clearing
    // of the pending line need not happen in the same step.
    ASSERT_TRUE(testing::spinUntil([&] {
        const Message& last = bloc_->state().messages.last();
        return !last.messageId.startsWith(u"temp_"_s) && last.content == u"Hello there"_s &&
               bloc_->state().pendingMessages.isEmpty();
    }));
    // Leaves time for a late second confirmation of the same send, which would show as a doubled
    // row or a second count.
    testing::settleFor(50);
    const QList<Message>& window = bloc_->state().messages;
    EXPECT_EQ(window.size(), 61);
    EXPECT_EQ(window.last().status, MessageStatus::sent);
    EXPECT_EQ(std::count_if(window.cbegin(), window.cend(),
                            [](const Message& m) { return m.content == u"Hello there"_s; }),
              1);
    EXPECT_EQ(listedCount(), before + 1);
    bloc_.reset();  // before the repository and cache it uses
}

}  // namespace
}  // namespace zt

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// Tests what live events do to shown messages, above all while a fetch is out. The pattern is to
// hold the answer, wait until the request has been made, change messages with changeLive(),
// release the answer and check with expectChangedLive() that the older copies did not win.
class MessagesBlocChangesTest : public testing::MessagesBlocFixture {
protected:
    QDateTime at(qint64 seconds) const { return QDateTime::fromSecsSinceEpoch(1'800'000'000 + seconds); }
    // Returns a copy, or nothing when the message is not in the window, so it also serves as the
    // test for whether a row is shown.
    std::optional<Message> held(const QString& id) const {
        for (const Message& m : bloc_->state().messages) {
            if (m.messageId == id) {
                return m;
            }
        }
        return std::nullopt;
    }
    // One source for both the change and the check, so the two cannot drift apart. Being static,
    // it can be called from the captureless lambdas below.
    static ReactionMap liveReactions() { return withReaction(ReactionMap(), u"cal"_s, u"🔥"_s, true); }
    // The live changes a fetch that is out must not undo, made to four shown messages in turn: an
    // edit, a delete, a moderator's delete (a tombstone) and a reaction.
    void changeLive(const QStringList& ids) {
        // Needs at least four ids, each getting a different change by its position. Second 5000 is
        // later than the lines the tests here create, so the edit is also the newer version by
        // time.
        bloc_->add(MessageEdited{chatId_, ids[0], u"edited live"_s, at(5000).toSecsSinceEpoch()});
        bloc_->add(MessageDeleted{chatId_, ids[1], false});
        // The last argument separates the two deletes: false marks the message deleted, true turns
        // it into a system line.
        bloc_->add(MessageDeleted{chatId_, ids[2], true});
        bloc_->add(MessageReactionsUpdated{chatId_, ids[3], liveReactions()});
        SCOPED_TRACE("shown at once");
        // Checked before the held answer is released. Otherwise a change that had not been applied
        // at all would look the same as one that the fetch undid.
        expectChangedLive(ids);
    }
    void expectChangedLive(const QStringList& ids) const {
        // The order matches that of changeLive(): the entry at i tests the change made to ids[i].
        // A change added there needs its entry here and a higher loop limit.
        const std::function<bool(const Message&)> shows[] = {
            [](const Message& m) { return m.edited && m.content == u"edited live"_s; },
            [](const Message& m) { return m.deleted; },
            [](const Message& m) { return m.messageType == MessageType::system; },
            [](const Message& m) { return m.reactions == liveReactions(); },
        };
        for (int i = 0; i < 4; ++i) {
            const std::optional<Message> m = held(ids[i]);
            EXPECT_TRUE(m && shows[i](*m)) << "the live change of " << ids[i].toStdString() << " stays";
        }
    }
};

TEST_F(MessagesBlocChangesTest, GamesTombstonesAndLatePictures) {
    Message game = line(u"g1"_s, at(1));
    FarkleGame card;
    card.rev = 3;
    game.game = card;
    messages_.service = {game, line(u"m2"_s, at(2))};
    makeBloc();
    load();
    // Added after the load, so the cache has it but the window does not.
    messages_.cached.append(line(u"old"_s, at(-100)));  // cached, outside the window
    // Hides the fixture's held() within this test: a missing message comes back as a default one,
    // so its fields can be read without a check.
    auto held = [&](const QString& id) {
        for (const Message& m : bloc_->state().messages) {
            if (m.messageId == id) {
                return m;
            }
        }
        return Message{};
    };

    struct Rev {
        int rev;
        bool applied;
    };
    // The card stands at revision 3. Revision 2 is older and dropped; 3 is equal and still
    // applied, then 4. Only a lower revision than the shown one is refused.
    for (const Rev& r : {Rev{2, false}, Rev{3, true}, Rev{4, true}}) {
        FarkleGame next;
        next.rev = r.rev;
        const QString text = u"rev %1"_s.arg(r.rev);
        bloc_->add(GameCardUpdated{chatId_, u"g1"_s, text, next});
        EXPECT_EQ(held(u"g1"_s).content == text, r.applied) << r.rev;
    }
    bloc_->add(MessageEdited{chatId_, u"g1"_s, u"edited"_s, 1});
    EXPECT_FALSE(held(u"g1"_s).edited) << "a game card is not edited";

    bloc_->add(MessageDeleted{chatId_, u"m2"_s, true});
    EXPECT_EQ(held(u"m2"_s).messageType, MessageType::system);
    EXPECT_TRUE(held(u"m2"_s).content.isEmpty());
    const QStringList before = windowIds();
    bloc_->add(MessageDeleted{chatId_, u"old"_s, true});
    EXPECT_EQ(windowIds(), before) << "a message outside the window changes only the cache";
    EXPECT_FALSE(before.contains(u"old"_s));
    const auto cachedOld = std::find_if(messages_.cached.cbegin(), messages_.cached.cend(),
                                        [](const Message& m) { return m.messageId == u"old"_s; });
    ASSERT_NE(cachedOld, messages_.cached.cend());
    ASSERT_TRUE(testing::spinUntil([&] {
        // The row is looked up again on each pass because the cache is written after the event,
        // and the list may change while the test waits.
        return std::any_of(messages_.cached.cbegin(), messages_.cached.cend(), [](const Message& m) {
            return m.messageId == u"old"_s && m.messageType == MessageType::system;
        });
    })) << "the cached copy becomes a tombstone";

    Attachment picture;
    picture.id = u"p1"_s;
    picture.url = u"https://cdn.example.com/p1.png"_s;
    picture.generated = true;
    // Puts the job into the painting state first, so that isPainting() being false at the end
    // shows that the arriving picture ended it.
    ChatPictureJobs::instance().startPainting(u"g1"_s);
    bloc_->add(MessageAttachmentsUpdated{chatId_, u"g1"_s, {picture}, false});
    ASSERT_TRUE(testing::spinUntil([&] { return !held(u"g1"_s).attachments.isEmpty(); }))
        << "shown once preloaded";
    EXPECT_TRUE(ChatPictureJobs::instance().isRevealed(u"g1"_s));
    EXPECT_FALSE(ChatPictureJobs::instance().isPainting(u"g1"_s));
}

// The event carries a bare number without its unit, so its size has to tell: 1'800'000'060 is read
// as seconds and 1'800'000'060'000 as milliseconds. Both must give the same instant.
TEST_F(MessagesBlocChangesTest, AnEditsTimeReadsInSecondsOrMillisecondsAsTheSocketSendsIt) {
    messages_.service = {line(u"m1"_s, at(1)), line(u"m2"_s, at(2))};
    makeBloc();
    load();
    const QDateTime edited = at(60);
    const struct {
        QString id;
        qint64 sent;
    } edits[] = {{u"m1"_s, edited.toSecsSinceEpoch()}, {u"m2"_s, edited.toMSecsSinceEpoch()}};
    for (const auto& [id, sent] : edits) {
        bloc_->add(MessageEdited{chatId_, id, u"new text"_s, sent});
        for (const Message& m : bloc_->state().messages) {
            if (m.messageId == id) {
                EXPECT_TRUE(m.edited);
                EXPECT_EQ(m.updatedAt, edited) << sent;
            }
        }
    }
}

TEST_F(MessagesBlocChangesTest, ARefreshKeepsWhatArrivedAndWasEditedLiveWhileItsFetchWasOut) {
    // A refresh (as after a reconnect) whose answer is late: meanwhile a message arrives that the
    // answer lacks, and one the answer holds is edited. Both when the fetch reaches the synced point
    // and when it stops short of it (the window then starts at what was fetched).
    const struct {
        int missed;
        bool reaches;
    } cases[] = {{1, true}, {1100, false}};
    // One missed line is fetched in the first page, down to the synced point. 1,100 are more than
    // the 981 that twenty pages bring, so that fetch stops short.
    for (const auto& [missed, reaches] : cases) {
        SCOPED_TRACE(missed);
        messages_.cached.clear();
        messages_.synced.reset();
        messages_.service = {line(u"m1"_s, at(1)), line(u"m2"_s, at(2)), line(u"m3"_s, at(3))};
        makeBloc();
        load();
        ASSERT_TRUE(messages_.synced);
        for (int i = 0; i < missed; ++i) {
            messages_.service.append(line(u"n%1"_s.arg(i, 4, 10, QChar(u'0')), at(100 + i)));
        }
        const Message last = messages_.service.last();
        messages_.holdService = true;
        const int asked = messages_.serviceAsks;
        bloc_->add(MessagesRefreshRequested{});
        // The live events must fall between the request and its answer. Without this wait they
        // could come before the fetch started, and the test would not cover the overlap.
        ASSERT_TRUE(testing::spinUntil([&] { return messages_.serviceAsks > asked; }));

        // This message is in the held answer too, unedited. It arrives live and is edited, so the
        // answer brings an older copy of a row the window already shows.
        Q_EMIT messages_.stream->message(last);
        bloc_->add(MessageEdited{chatId_, last.messageId, u"edited live"_s, at(5000).toSecsSinceEpoch()});
        // Not added to the service's list, so the answer lacks it; a refresh that simply took over
        // the answer would drop it.
        const Message live = line(u"live"_s, at(5000));
        Q_EMIT messages_.stream->message(live);
        messages_.holdService = false;
        const auto find = [&](const QString& id) -> std::optional<Message> {
            for (const Message& m : bloc_->state().messages) {
                if (m.messageId == id) {
                    return m;
                }
            }
            return std::nullopt;
        };
        // The refresh has landed once the window holds the first fetched line.
        const int fetched = MessagesBloc::kServicePage + 19 * (MessagesBloc::kServicePage - 1);
        // For the short fetch: with pages of 50 the fetched number is 50 + 19 * 49 = 981, and 1100
        // - 981 = 119, so the first fetched line is n0119.
        const QString first = reaches ? u"m3"_s : u"n%1"_s.arg(missed - fetched, 4, 10, QChar(u'0'));
        ASSERT_TRUE(testing::spinUntil([&] { return find(first).has_value(); })) << first.toStdString();
        // When the fetch stops short, the older lines leave the window, since keeping them would
        // hide the gap before n0119.
        EXPECT_EQ(find(u"m1"_s).has_value(), reaches);
        const std::optional<Message> edited = find(last.messageId);
        ASSERT_TRUE(edited);
        EXPECT_EQ(edited->content, u"edited live"_s) << "the live edit wins over the fetched copy";
        EXPECT_TRUE(edited->edited);
        EXPECT_TRUE(find(u"live"_s)) << "the live message stays";
        EXPECT_EQ(bloc_->state().messages.last().messageId, u"live"_s);
        QStringList ids = windowIds();
        EXPECT_EQ(QSet<QString>(ids.cbegin(), ids.cend()).size(), ids.size()) << "each message once";
        bloc_.reset();
    }
}

TEST_F(MessagesBlocChangesTest, AFirstLoadKeepsWhatArrivedLiveWhileItsPageWasOut) {
    // Nothing cached: the first page comes from the service and answers late.
    messages_.service = {line(u"m1"_s, at(1)), line(u"m2"_s, at(2))};
    messages_.holdService = true;
    makeBloc();
    // The event is added directly, so the test goes on while the page is still held and the live
    // message can arrive before any page has been shown.
    bloc_->add(MessagesLoadRequested{chatId_});
    ASSERT_TRUE(testing::spinUntil([&] { return messages_.serviceAsks > 0; }));
    Q_EMIT messages_.stream->message(line(u"live"_s, at(10)));
    messages_.holdService = false;
    ASSERT_TRUE(settled());
    EXPECT_EQ(windowIds(), (QStringList{u"m1"_s, u"m2"_s, u"live"_s}));
}

TEST_F(MessagesBlocChangesTest, AnOlderPageKeepsWhatChangedLiveInTheSecondItSharesWithTheWindow) {
    // The window starts inside a second it shares with older lines, so the older page brings that
    // second's shown messages again; they change live while the page is out.
    for (int i = 0; i < 10; ++i) {
        messages_.service.append(line(u"old%1"_s.arg(i), at(i)));
    }
    QStringList shared;
    for (int i = 0; i < 6; ++i) {
        shared.append(u"shared%1"_s.arg(i));
        messages_.service.append(line(shared.last(), at(100).addMSecs(100 * i)));
    }
    for (int i = 0; i < 46; ++i) {
        messages_.service.append(line(u"new%1"_s.arg(i, 2, 10, QChar(u'0')), at(200 + i)));
    }
    makeBloc();
    load();
    // 46 new lines leave four places in the page of 50, taken by shared2 to shared5. shared0 and
    // shared1 are in the same second but outside the window.
    ASSERT_EQ(windowIds().first(), shared[2]);
    messages_.holdService = true;
    const int asked = messages_.serviceAsks;
    bloc_->add(MessagesLoadMoreRequested{});
    ASSERT_TRUE(testing::spinUntil([&] { return messages_.serviceAsks > asked; }));
    // The four shown lines of the shared second, one for each change. The older page brings them
    // again in their unchanged form.
    const QStringList changed = shared.mid(2);
    changeLive(changed);
    Q_EMIT messages_.stream->message(line(u"live"_s, at(5000)));
    messages_.holdService = false;
    ASSERT_TRUE(testing::spinUntil([&] { return held(u"old0"_s).has_value(); }));
    expectChangedLive(changed);
    const QStringList ids = windowIds();
    EXPECT_EQ(ids.size(), 10 + 6 + 46 + 1);
    EXPECT_EQ(QSet<QString>(ids.cbegin(), ids.cend()).size(), ids.size()) << "each message once";
    EXPECT_EQ(ids.last(), u"live"_s);
}

TEST_F(MessagesBlocChangesTest, AJumpKeepsWhatChangedLiveOnItsMessageWhileItsLookUpWasOut) {
    // Jumps to four older lines whose look-ups answer late; meanwhile scrolling brings those lines
    // into the window and they change live. The late answers must not bring back the old copies.
    QStringList older;
    for (int i = 0; i < 20; ++i) {
        older.append(u"old%1"_s.arg(i, 2, 10, QChar(u'0')));
        messages_.service.append(line(older.last(), at(i)));
    }
    for (int i = 0; i < 50; ++i) {
        messages_.service.append(line(u"new%1"_s.arg(i, 2, 10, QChar(u'0')), at(100 + i)));
    }
    makeBloc();
    load();
    ASSERT_FALSE(held(older.first()));
    const QStringList jumped = older.mid(2, 4);
    // Holds the look-ups but not the page fetches, so the older page requested below can land
    // while the four jumps are still waiting.
    messages_.holdLookups = true;
    for (const QString& id : jumped) {
        bloc_->add(MessagesJumpToMessageRequested{id});
    }
    ASSERT_TRUE(testing::spinUntil([&] { return messages_.lookups == jumped.size(); }));
    bloc_->add(MessagesLoadMoreRequested{});
    // All 20 older lines fit into one page, so when the oldest is there, the four that were jumped
    // to are in the window as well.
    ASSERT_TRUE(testing::spinUntil([&] { return held(older.first()).has_value(); }));
    changeLive(jumped);
    Q_EMIT messages_.stream->message(line(u"live"_s, at(5000)));
    messages_.holdLookups = false;
    // Waits until each late answer has been given; the checks would otherwise run before the old
    // copies had a chance to overwrite the changes.
    ASSERT_TRUE(testing::spinUntil([&] { return messages_.lookupsAnswered == jumped.size(); }));
    expectChangedLive(jumped);
    const QStringList ids = windowIds();
    EXPECT_EQ(ids.size(), 20 + 50 + 1);
    EXPECT_EQ(QSet<QString>(ids.cbegin(), ids.cend()).size(), ids.size()) << "each message once";
    EXPECT_EQ(ids.last(), u"live"_s);
}

TEST_F(MessagesBlocChangesTest, ACacheRefreshKeepsWhatChangedLiveWhileItsPageWasOut) {
    // 60 lines, all shown after one older page; the forced refresh's page holds the newest 50 and
    // answers late. Meanwhile a line arrives, four of the page's lines change and one older than the
    // page is edited. The new window starts at the page, so that one is not spliced in before it; a
    // refresh that fails keeps the shown window, with all the live changes.
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails);
        messages_ = {};
        QStringList ids;
        for (int i = 0; i < 60; ++i) {
            ids.append(u"m%1"_s.arg(i, 2, 10, QChar(u'0')));
            messages_.service.append(line(ids.last(), at(i)));
        }
        makeBloc();
        load();
        bloc_->add(MessagesLoadMoreRequested{});
        ASSERT_TRUE(testing::spinUntil([&] { return windowIds() == ids; }));
        messages_.holdService = true;
        messages_.failService = fails;
        const int asked = messages_.serviceAsks;
        bloc_->add(MessagesCacheRefreshRequested{chatId_});
        ASSERT_TRUE(testing::spinUntil([&] { return messages_.serviceAsks > asked; }));
        // m56 to m59, the newest four, which the page holds in their unchanged form.
        const QStringList changed = ids.mid(56);
        changeLive(changed);
        bloc_->add(MessageEdited{chatId_, ids.first(), u"older, edited live"_s, at(5000).toSecsSinceEpoch()});
        Q_EMIT messages_.stream->message(line(u"live"_s, at(5000)));
        messages_.holdService = false;
        ASSERT_TRUE(settled());
        expectChangedLive(changed);
        // After a success the window is the page, m10 to m59, with the live line behind it. After
        // a failure all 60 stay, also followed by the live line.
        const QStringList expected = (fails ? ids : ids.mid(10)) + QStringList{u"live"_s};
        EXPECT_EQ(windowIds().join(u' ').toStdString(), expected.join(u' ').toStdString());
        if (fails) {
            // Checked after a failure alone, because after a success m00 lies before the window's
            // start. A missing row gives an empty text, which fails the comparison instead of
            // dereferencing nothing.
            EXPECT_EQ(held(ids.first()).value_or(Message{}).content.toStdString(), "older, edited live");
        }
        bloc_.reset();
    }
}

TEST_F(MessagesBlocChangesTest, AChatThatIsGoneEndsTheLoad) {
    stub_.state<fake::MessagesState>().goneChats.insert(chatId_);
    SqliteMessageCacheDataSource cache(db_, prefs_.preferences);
    MessagesRepositoryImpl repository(*chats_, *socket_, cache);
    makeBloc(&repository);
    // The load ends with chatGone and not with a shown page, so the event is added directly and
    // the flag is awaited.
    bloc_->add(MessagesLoadRequested{chatId_});
    ASSERT_TRUE(testing::spinUntil([&] { return bloc_->state().chatGone; }));
    // The repository and the cache are locals and die with this test's body, while the holder
    // belongs to the fixture; it has to go first.
    bloc_.reset();
}

}  // namespace
}  // namespace zt
