// The chat list's times and questions: row, invitation and mute-end dates on a fixed "now"; the
// leave and delete questions for every kind of chat and what they send; leaveOrDeleteChat's four
// cases (and case D for every chat with the channels and threads switches off); the mute sheet.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "core/widgets/clamped_text.h"
#include "core/widgets/controls_test_support.h"
#include "features/chat/domain/feature_switches.h"
#include "features/chat_list/presentation/chat_confirmations.h"
#include "features/chat_list/presentation/chat_list_dates.h"
#include "features/chat_list/presentation/chat_mute_sheet.h"
#include "features/chat_list/presentation/leave_or_delete_chat.h"
#include "l10n/app_localizations.h"
#include "libs/async/detach.h"
#include "testing/support/test_support.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {
namespace {

// The scope is created on the first call and the texts are looked up through its host object. Both
// are static, so the returned reference stays valid after the call and is shared by the tests.
const AppLocalizations& english() {
    static QObject host;
    static LocalizationScope* scope = new LocalizationScope(u"en", &host);
    (void)scope;
    return AppLocalizations::of(&host);
}

// Builds the time in the machine's own zone, the one the formatted texts use, so an hour given
// here is the hour to expect in the text.
QDateTime local(int day, int hour, int minute = 0) {
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute));  // 2026-03-10 is a Tuesday
}

TEST(ChatListDates, RowsAndInvitationsCountWhole24HourPeriods) {
    const QDateTime now = local(10, 23);
    struct Case {
        const char* name;
        QDateTime time;
        QString row;
        QString invitation;
    };
    // Now is Tuesday 23:00. 25 hours back is Monday 22:00, one whole period, so a row says
    // "Yesterday" where an invitation says "Monday". An hour ahead truncates to 0 periods and
    // shows its time, 00:00. Two days ahead counts as −2, which is neither 0, 1 nor above 6, and
    // so gives the weekday.
    const QList<Case> cases{
        {"23 hours ago, yesterday's calendar day", now.addSecs(-23 * 3600), u"00:00"_s, u"00:00"_s},
        {"25 hours ago", now.addSecs(-25 * 3600), u"Yesterday"_s, u"Monday"_s},
        {"yesterday evening", local(9, 20), u"Yesterday"_s, u"Monday"_s},
        {"6 whole days", now.addDays(-6), u"Wednesday"_s, u"Wednesday"_s},
        {"7 whole days", now.addDays(-7), u"Mar 3"_s, u"Mar 3"_s},
        {"an hour ahead", now.addSecs(3600), u"00:00"_s, u"00:00"_s},
        {"two days ahead", now.addDays(2), u"Thursday"_s, u"Thursday"_s},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatChatListDate(english(), c.time, now), c.row) << c.name;
        EXPECT_EQ(formatInvitationDate(english(), c.time, now), c.invitation) << c.name;
    }
}

TEST(ChatListDates, MutedUntilUsesTheCalendarDayThenTheWeekdayThenTheDate) {
    const QDateTime now = local(10, 10);
    struct Case {
        const char* name;
        QDateTime until;
        QString text;
    };
    // Now is Tuesday 10:00. 01:00 the next morning is only 15 hours off, but on another date, so
    // the weekday is added. Exactly 6 days sits on the boundary and already takes the date. The
    // endless mute has to be recognised before any formatting, or its marker time would be printed
    // as a date.
    const QList<Case> cases{
        {"later today", local(10, 18, 30), u"Muted until 18:30"_s},
        {"after midnight", local(11, 1), u"Muted until Wed 01:00"_s},
        {"in 3 days", local(13, 10), u"Muted until Fri 10:00"_s},
        {"exactly 6 days", now.addDays(6), u"Muted until Mar 16, 10:00"_s},
        {"in 10 days", now.addDays(10), u"Muted until Mar 20, 10:00"_s},
        {"always", ChatMuteService::alwaysUntil(), u"Muted until you unmute it"_s},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mutedUntilText(english(), c.until, now), c.text) << c.name;
    }
}

// A window with a home page, the switches as a test sets them, and a record of what the flows send.
class ChatListFlowsTest : public ::testing::Test {
protected:
    // The switches are reached through static accessors and not through the fixture, so a value
    // set by one test would carry over to the next; both are off before and after each test.
    void SetUp() override {
        ThreadsSwitch::on().setValue(false);
        ChannelsSwitch::on().setValue(false);
        // These functions read the members when they are called, so a test may change userId_ or
        // listed_ after this point. With listed and sendToChats set, env_.chats can stay null.
        env_.userId = [this] { return userId_; };
        env_.listed = [this] { return listed_; };
        // Only leave and delete requests are recorded. An empty sent_ therefore shows that nothing
        // was left or deleted, not that no event of another kind was sent.
        env_.sendToChats = [this](ChatsEvent event) {
            if (const auto* leave = std::get_if<ChatLeaveRequested>(&event)) {
                sent_.append(u"leave:"_s + leave->chatId);
            } else if (const auto* remove = std::get_if<ChatDeleteRequested>(&event)) {
                sent_.append(u"delete:"_s + remove->chatId);
            }
        };
    }
    void TearDown() override {
        ThreadsSwitch::on().setValue(false);
        ChannelsSwitch::on().setValue(false);
    }

    // The default owner differs from userId_, so the user is a plain member unless a test passes
    // "me".
    static Chat chat(const QString& id, const QString& owner = u"other"_s) {
        Chat c;
        c.id = id;
        c.title = u"Title "_s + id;
        c.createdBy = owner;
        return c;
    }
    // The members are the user and Ann whoever owns the thread, which is why both the leave and
    // the delete question are expected to say "the thread with Ann".
    static Chat thread(const QString& id, const QString& from, const QString& owner) {
        Chat c = chat(id, owner);
        c.startedFrom = StartedFrom{
            from, u"Source"_s, owner, {{u"me"_s, u"Me"_s, {}}, {u"p1"_s, u"Ann"_s, {}}}, 1, u"Plans"_s};
        return c;
    }
    // The channel's name differs from its chat title ("lore" against "Title ch"), so a question
    // that used the wrong one would fail the text check.
    static Chat channel(const QString& id, const QString& parent, const QString& owner = u"other"_s) {
        Chat c = chat(id, owner);
        ChannelInfo info;
        info.parentId = parent;
        info.name = u"lore"_s;
        c.channel = info;
        return c;
    }
    // Adds only the reference held by the main chat; the channel's own chat need not be listed.
    // The delete question is expected to mention channels on the strength of this reference alone.
    static Chat withChannels(Chat c) {
        c.channels = {ChannelRef{u"ch"_s, u"lore"_s}};
        return c;
    }

    // Null while no dialog or sheet is open; the waits below rely on that to notice one appearing.
    QWidget* top() const { return window_.topContent(); }
    // Gathers plain labels and clamped texts, since a question may use either widget. Pieces are
    // joined by line breaks, so an expected text must lie within a single widget; titles and
    // bodies are therefore checked separately. With nothing open the result is empty and a text
    // check fails.
    QString topText() const {
        QStringList texts;
        if (QWidget* content = top()) {
            for (auto* w : content->findChildren<QWidget*>()) {
                if (auto* label = qobject_cast<QLabel*>(w)) {
                    texts.append(label->text());
                } else if (auto* clamped = qobject_cast<ClampedText*>(w)) {
                    texts.append(clamped->text());
                }
            }
        }
        return texts.join(u"\n"_s);
    }
    // Tests use the number of labels to tell a plain question (2 buttons) from one that also
    // offers the threads (3).
    QStringList buttons() const {
        QStringList labels;
        if (QWidget* content = top()) {
            for (QPushButton* b : content->findChildren<QPushButton*>()) {
                labels.append(b->text());
            }
        }
        return labels;
    }
    // Presses the button of the top dialog with this text (or object name).
    void press(const QString& label) {
        // A failed assertion returns from this helper only; the calling test goes on and normally
        // fails at its next wait.
        ASSERT_NE(top(), nullptr);
        for (QPushButton* b : top()->findChildren<QPushButton*>()) {
            if (b->text() == label || b->objectName() == label) {
                // Returns straight after the click: it may close the dialog, and the remaining
                // pointers in the list must not be touched then.
                QTest::mouseClick(b, Qt::LeftButton);
                return;
            }
        }
        FAIL() << "no button " << label.toStdString();
    }
    // Closes the top page without pressing a button, which the questions must treat as a no.
    void dismiss() { window_.navigator()->pop(); }

    // Runs a question to its answer.
    template <typename Start>
    std::optional<bool> answer(Start start, const std::function<void()>& act) {
        // Shared with the coroutine, so that if a wait below gives up and this function returns, a
        // late answer still has somewhere valid to be written.
        auto result = std::make_shared<std::optional<bool>>();
        // The task and the result are passed as parameters, not captured: parameters are kept in
        // the coroutine's frame, while captures would die with this temporary lambda as soon as
        // the coroutine first suspends.
        async::detach(
            [](QCoro::Task<bool> task, std::shared_ptr<std::optional<bool>> out) -> QCoro::Task<> {
                *out = co_await std::move(task);
            }(start(), result),
            u"test"_s);
        // Stops at either a dialog or an answer, because a question may be settled without asking;
        // act is then skipped.
        EXPECT_TRUE(testing::spinUntil([&] { return top() != nullptr || result->has_value(); }));
        if (top()) {
            act();
        }
        // The press or pop only triggers the answer; the coroutine may need further turns of the
        // event loop to deliver it.
        EXPECT_TRUE(testing::spinUntil([&] { return result->has_value(); }));
        // Still empty after a timeout. An empty optional equals neither true nor false, so the
        // caller's comparison fails instead of passing as a no.
        return *result;
    }
    // Runs the whole flow, question and request, to its end. Unlike answer(), it insists on a
    // dialog, as each chat given to it has to be asked about. It returns void because the fatal
    // assertions need that.
    void leaveOrDelete(const Chat& c, const std::function<void()>& act) {
        auto done = std::make_shared<bool>(false);
        async::detach(
            [](QCoro::Task<> task, std::shared_ptr<bool> out) -> QCoro::Task<> {
                co_await std::move(task);
                *out = true;
            }(leaveOrDeleteChat(window_.home(), c, env_), done),
            u"test"_s);
        ASSERT_TRUE(testing::spinUntil([&] { return top() != nullptr; }));
        act();
        ASSERT_TRUE(testing::spinUntil([&] { return *done; }));
    }

    testing::ControlsWindow window_;
    ChatListContext env_;
    QString userId_ = u"me"_s;
    QList<Chat> listed_;
    // Requests in the order they were sent, as "leave:t1" or "delete:t1".
    QStringList sent_;
};

TEST_F(ChatListFlowsTest, LeaveQuestionsByKindOfChat) {
    ChannelsSwitch::on().setValue(true);
    ThreadsSwitch::on().setValue(true);
    const Chat plain = chat(u"c"_s);
    const Chat main = withChannels(chat(u"m"_s));
    const Chat lore = channel(u"ch"_s, u"m"_s);
    const Chat source = chat(u"s"_s);
    // Both threads start from "s", one owned by the user and one by Ann. That alone sets source
    // apart from plain, which is otherwise built the same way.
    listed_ = {plain, main, lore, source, thread(u"t1"_s, u"s"_s, u"me"_s), thread(u"t2"_s, u"s"_s, u"p1"_s)};
    struct Case {
        const char* name;
        Chat chat;
        QString title;
        QString body;
        int buttons;
    };
    // The count in the source chat's text is 2, so threads count whoever owns them, and they bring
    // the third button. The last listed chat is t2, owned by someone else, hence "Leave Thread"
    // and not a delete question.
    const QList<Case> cases{
        {"a channel", lore, u"Leave channel"_s, u"Leave \"lore\"? You stay in the rest of the chat."_s, 2},
        {"a main chat with channels", main, u"Leave Chat"_s,
         u"Are you sure you want to leave \"Title m\"? It will be removed from your chat list."_s, 2},
        {"a chat with threads", source, u"Leave Chat"_s,
         u"Are you sure you want to leave \"Title s\"? It will be removed from your chat list.\n\nYou're "
         u"also "
         "in 2 of its threads."_s,
         3},
        {"a thread of someone else", listed_.last(), u"Leave Thread"_s,
         u"Leave the thread with Ann? It will be removed from your chat list."_s, 2},
        {"a plain chat", plain, u"Leave Chat"_s,
         u"Are you sure you want to leave \"Title c\"? It will be removed from your chat list."_s, 2},
    };
    for (const Case& c : cases) {
        const std::optional<bool> yes =
            answer([&] { return confirmLeaveChat(window_.home(), c.chat, env_); },
                   [&] {
                       EXPECT_TRUE(topText().contains(c.title)) << c.name;
                       EXPECT_TRUE(topText().contains(c.body)) << c.name << "\n" << topText().toStdString();
                       EXPECT_EQ(buttons().size(), c.buttons) << c.name;
                       dismiss();
                   });
        EXPECT_EQ(yes, false) << c.name << ": dismissed is no";
    }
    // The question reports an answer and sends no request for the chat itself; that is left to its
    // caller.
    EXPECT_TRUE(sent_.isEmpty());
}

TEST_F(ChatListFlowsTest, DeleteQuestionsNameThreadsAndChannels) {
    ChannelsSwitch::on().setValue(true);
    ThreadsSwitch::on().setValue(true);
    // Owned by the user but started from "s", so the text names both the other member and the
    // source chat, which is not deleted with it.
    const Chat owned = thread(u"t"_s, u"s"_s, u"me"_s);
    const Chat main = withChannels(chat(u"m"_s, u"me"_s));
    // No channel chat is listed here, yet the channels line is expected for main.
    listed_ = {owned, main};
    const std::optional<bool> threadAnswer =
        answer([&] { return confirmDeleteChat(window_.home(), owned, env_); },
               [&] {
                   EXPECT_TRUE(topText().contains(u"Delete Thread"_s));
                   EXPECT_TRUE(
                       topText().contains(u"Delete the thread with Ann? This can't be undone. "
                                          "“Source” itself stays as it is."_s));
                   press(u"Delete"_s);
               });
    EXPECT_EQ(threadAnswer, true);
    const std::optional<bool> channels = answer(
        [&] { return confirmDeleteChat(window_.home(), main, env_); },
        [&] {
            EXPECT_TRUE(topText().contains(
                u"Are you sure you want to delete \"Title m\"? This action cannot be undone.\n\nIts channels "
                "will be deleted too."_s));
            press(u"Cancel"_s);
        });
    EXPECT_EQ(channels, false);
    // A thread started from another chat never gets the with-threads question, even with threads of
    // its own listed.
    listed_.append(thread(u"t2"_s, u"t"_s, u"me"_s));
    answer([&] { return confirmDeleteChat(window_.home(), owned, env_); },
           [&] {
               EXPECT_EQ(buttons().size(), 2);
               dismiss();
           });
    EXPECT_TRUE(sent_.isEmpty());
}

TEST_F(ChatListFlowsTest, TheThreeAnswersOfAChatWithThreads) {
    ThreadsSwitch::on().setValue(true);
    const Chat source = chat(u"s"_s);
    listed_ = {source, thread(u"t2"_s, u"s"_s, u"p1"_s), thread(u"t1"_s, u"s"_s, u"p1"_s)};
    // Index 2 is t1, listed after t2. Position 0 puts it first, so the order expected below, t1
    // then t2, cannot come from the list order.
    listed_[2].startedFrom->position = 0;
    // Buttons are pressed by object name here, so the test doesn't depend on their wording.
    EXPECT_EQ(answer([&] { return confirmLeaveChat(window_.home(), source, env_); },
                     [&] { press(u"leave-chat-only"_s); }),
              true);
    EXPECT_TRUE(sent_.isEmpty()) << "leaving the chat only touches no thread";
    EXPECT_EQ(answer([&] { return confirmLeaveChat(window_.home(), source, env_); },
                     [&] { press(u"leave-chat-and-threads"_s); }),
              true);
    // "leave:s" is absent although the answer is true: the question sends the requests for the
    // threads, and the caller sends the one for the chat. A caller that ignored the answer would
    // leave the user in the chat but out of its threads.
    EXPECT_EQ(sent_, (QStringList{u"leave:t1"_s, u"leave:t2"_s})) << "in thread order";
    sent_.clear();
    EXPECT_EQ(answer([&] { return confirmDeleteChat(window_.home(), source, env_); },
                     [&] { press(u"delete-chat-and-threads"_s); }),
              true);
    EXPECT_EQ(sent_, (QStringList{u"delete:t1"_s, u"delete:t2"_s}));
    sent_.clear();
    // Cancel has to stop everything, the threads included, so nothing may be sent before the
    // answer is known.
    EXPECT_EQ(
        answer([&] { return confirmLeaveChat(window_.home(), source, env_); }, [&] { press(u"Cancel"_s); }),
        false);
    EXPECT_TRUE(sent_.isEmpty());
}

TEST_F(ChatListFlowsTest, EndingOneThreadUsesTheSingularText) {
    ThreadsSwitch::on().setValue(true);
    // The thread is handed over directly while listed_ stays empty: this question works on the
    // threads it is given and doesn't look them up.
    const QList<Chat> one{thread(u"t"_s, u"s"_s, u"me"_s)};
    EXPECT_EQ(answer([&] { return confirmEndThreads(window_.home(), true, one, env_); },
                     [&] {
                         EXPECT_TRUE(
                             topText().contains(u"Delete your thread of “Source”? This can't be undone."_s));
                         press(u"end-threads"_s);
                     }),
              true);
    // With true as the second argument the thread is deleted, not left, and the question sends
    // that request itself.
    EXPECT_EQ(sent_, (QStringList{u"delete:t"_s}));
}

TEST_F(ChatListFlowsTest, LeaveOrDeleteTakesTheCaseOfTheChat) {
    ChannelsSwitch::on().setValue(true);
    ThreadsSwitch::on().setValue(true);
    const Chat main = withChannels(chat(u"m"_s));
    const Chat ownChannel = channel(u"ch"_s, u"m"_s, u"me"_s);
    const Chat source = chat(u"s"_s);
    // Same id as source but owned by the user, while the listed copy still names the other owner.
    // The delete question is expected, so ownership is read from the chat passed in.
    const Chat ownSource = chat(u"s"_s, u"me"_s);
    listed_ = {main, ownChannel, source, thread(u"t"_s, u"s"_s, u"p1"_s)};
    struct Case {
        const char* name;
        Chat chat;
        QString title;
        QString yes;
        QString sent;
    };
    // In case C the text is singular because just one listed thread starts from "s", and the
    // answer for the chat alone must send nothing for "t". The last thread, t9, isn't in listed_
    // at all and is still deleted, so the flow doesn't need the chat to be listed.
    const QList<Case> cases{
        {"A: an owned channel", ownChannel, u"Delete channel"_s, u"Delete"_s, u"delete:ch"_s},
        {"B: a member of a main chat with channels", main, u"Leave Chat"_s, u"Leave"_s, u"leave:m"_s},
        {"C: a member of a chat with threads", source, u"You're also in one of its threads."_s,
         u"leave-chat-only"_s, u"leave:s"_s},
        {"D: the owner of that chat", ownSource, u"Delete Chat"_s, u"Delete"_s, u"delete:s"_s},
        {"D: an owned thread", thread(u"t9"_s, u"s"_s, u"me"_s), u"Delete Thread"_s, u"Delete"_s,
         u"delete:t9"_s},
    };
    for (const Case& c : cases) {
        sent_.clear();
        leaveOrDelete(c.chat, [&] {
            EXPECT_TRUE(topText().contains(c.title)) << c.name << "\n" << topText().toStdString();
            press(c.yes);
        });
        // Compares the whole record, so a second request, such as one for a thread or channel,
        // fails the case too.
        EXPECT_EQ(sent_, QStringList{c.sent}) << c.name;
    }
    // A dismissed question sends nothing.
    sent_.clear();
    leaveOrDelete(main, [&] { dismiss(); });
    EXPECT_TRUE(sent_.isEmpty());
}

TEST_F(ChatListFlowsTest, WithBothSwitchesOffEveryChatTakesThePlainQuestion) {
    // One chat of each kind. With the switches on, the channel and the thread would get titles of
    // their own and "s" a third button, as the thread in this list starts from it; here each must
    // look like a plain chat. Only "own" belongs to the user and takes the delete route.
    const QList<Chat> chats{withChannels(chat(u"m"_s)), channel(u"ch"_s, u"m"_s),
                            thread(u"t"_s, u"s"_s, u"p1"_s), chat(u"s"_s), chat(u"own"_s, u"me"_s)};
    listed_ = chats;
    for (const Chat& c : chats) {
        sent_.clear();
        const bool owner = c.createdBy == userId_;
        leaveOrDelete(c, [&] {
            EXPECT_TRUE(topText().contains(owner ? u"Delete Chat"_s : u"Leave Chat"_s)) << c.id.toStdString();
            EXPECT_EQ(buttons().size(), 2);
            press(owner ? u"Delete"_s : u"Leave"_s);
        });
        EXPECT_EQ(sent_, QStringList{(owner ? u"delete:"_s : u"leave:"_s) + c.id});
    }
}

TEST_F(ChatListFlowsTest, WithoutAUserNobodyOwnsAChatWithoutCreator) {
    // The user id and the creator are now both empty and would compare equal. Ownership by
    // comparison alone would offer "Delete Chat" to someone who is not signed in, so an empty id
    // must count as no owner.
    userId_.clear();
    Chat orphan = chat(u"o"_s, QString());
    leaveOrDelete(orphan, [&] {
        EXPECT_TRUE(topText().contains(u"Leave Chat"_s));
        press(u"Leave"_s);
    });
    EXPECT_EQ(sent_, QStringList{u"leave:o"_s});
}

TEST_F(ChatListFlowsTest, TheMuteSheetOffersTheMentionsLineOnlyForGroups) {
    for (const bool group : {true, false}) {
        auto chosen = std::make_shared<std::optional<MuteDuration>>();
        // A separate flag is needed because an empty choice is itself a possible result of the
        // sheet; the optional alone couldn't tell "closed without choosing" from "still open".
        auto done = std::make_shared<bool>(false);
        async::detach(
            [](QCoro::Task<std::optional<MuteDuration>> task,
               std::shared_ptr<std::optional<MuteDuration>> out,
               std::shared_ptr<bool> finished) -> QCoro::Task<> {
                *out = co_await std::move(task);
                *finished = true;
            }(showMuteDurationSheet(window_.home(), group), chosen, done),
            u"test"_s);
        ASSERT_TRUE(testing::spinUntil([&] { return top() != nullptr; }));
        // The line must be there for a group and missing otherwise, so its presence is compared
        // with the loop value; the duration buttons are expected both times.
        EXPECT_EQ(top()->findChild<QWidget*>(u"mute-mentions-line"_s) != nullptr, group);
        EXPECT_NE(top()->findChild<QPushButton*>(u"mute-for-8h"_s), nullptr);
        EXPECT_NE(top()->findChild<QPushButton*>(u"mute-for-always"_s), nullptr);
        press(u"mute-for-1w"_s);
        // Waits for the sheet's task to finish before reading the choice, which is written just
        // before the flag.
        ASSERT_TRUE(testing::spinUntil([&] { return *done; }));
        EXPECT_EQ(*chosen, MuteDuration::week);
    }
}

}  // namespace
}  // namespace zt
