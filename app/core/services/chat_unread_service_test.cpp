// Unread marks of group chats: the rule that joins a server list with the socket's messages and the
// user's own reading, untracked chats, the chat on screen, and the saved set at start.

#include "core/services/chat_unread_service.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/storage/account_prefs.h"
#include "libs/async/fake_clock.h"
#include "libs/prefs/preferences.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// Small offsets from one fixed moment, so the cases can write 9, 10 and 11 for before, at and
// after.
QDateTime at(qint64 s) {
    return QDateTime::fromSecsSinceEpoch(1'700'000'000 + s);
}

// Leaves kind at its default, which the tests need to be other than direct for the chat to be
// tracked. Without lastSecond the chat has no last-message time.
Chat group(const QString& id, bool unread, std::optional<qint64> lastSecond) {
    Chat c;
    c.id = id;
    c.unread = unread;
    if (lastSecond) {
        c.lastMessageAt = at(*lastSecond);
    }
    return c;
}

class ChatUnreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        prefs_ = std::make_unique<prefs::Preferences>(dir_.filePath(u"prefs.json"_s));
        // Has to be stored before make, because the service's constructor looks up the signed-in
        // user to restore the marks and to save later ones.
        prefs_->setString(QString::fromLatin1(AccountPrefs::kSignedInKey), u"me"_s);
        make();
    }
    // Called again, it acts as a restart: the time tables and tracked chats are gone, while the
    // saved set is read back from the same preferences.
    void make() {
        unread_ = std::make_unique<ChatUnreadService>(*prefs_, &clock_,
                                                      [this](const QString& id) { return id == onScreen_; });
    }
    bool isUnread(const QString& id) const { return unread_->isUnread(id); }

    QTemporaryDir dir_;
    async::FakeClock clock_;
    std::unique_ptr<prefs::Preferences> prefs_;
    std::unique_ptr<ChatUnreadService> unread_;
    QString onScreen_;
};

// One chat through: optional local reading, optional socket message from somebody else, then a list.
TEST_F(ChatUnreadTest, TheListRuleWithLocalReadingAndHeardMessages) {
    struct Case {
        const char* name;
        bool serverUnread;
        std::optional<qint64> last;     // the list's last-message time
        std::optional<qint64> readAt;   // a message the user saw (moves the read time)
        std::optional<qint64> heardAt;  // a message from somebody else
        bool expected;
    };
    // The last-message, reading and heard times are offsets in seconds. In "heard before the
    // reading", 11 is later than the last message at 10 but not than the reading at 12, so the
    // chat stays read; only the second half of the rule decides there.
    const Case cases[] = {
        {"server unread, never read here", true, 10, {}, {}, true},
        {"server unread, read here at its last message", true, 10, 10, {}, false},
        {"server unread, read here before its last message", true, 10, 9, {}, true},
        {"server unread without last message, never read", true, {}, {}, {}, true},
        {"server unread without last message, read here", true, {}, 3, {}, false},
        {"server read, nothing heard", false, 10, {}, {}, false},
        {"server read, heard after its last message and the reading", false, 10, 8, 11, true},
        {"server read, heard before its last message", false, 10, {}, 9, false},
        {"server read, heard at its last message", false, 10, {}, 10, false},
        {"server read, heard before the reading", false, 10, 12, 11, false},
        {"server read without last message, heard", false, {}, {}, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives each case empty time tables. A mark saved by the case before is restored, but the
        // list at the end replaces the whole set.
        make();
        // Makes the chat tracked; otherwise both messages below would be dropped.
        unread_->knowGroups({group(u"g"_s, false, {})});
        if (c.readAt) {
            // Sent by the signed-in user with seen false, so the sender alone moves the reading.
            unread_->onNewMessage(u"g"_s, at(*c.readAt), u"me"_s, false);
        }
        if (c.heardAt) {
            // Marks the chat at once; the list that follows has to confirm or remove the mark.
            unread_->onNewMessage(u"g"_s, at(*c.heardAt), u"other"_s, false);
        }
        unread_->applyServer({group(u"g"_s, c.serverUnread, c.last)});
        EXPECT_EQ(isUnread(u"g"_s), c.expected) << c.name;
        EXPECT_TRUE(unread_->listCurrent());
    }
}

TEST_F(ChatUnreadTest, UntrackedChatsAndDirectChatsAreIgnored) {
    // No list has come yet, so nothing is tracked and the message is dropped.
    unread_->onNewMessage(u"g"_s, at(1), u"other"_s, false);
    EXPECT_FALSE(isUnread(u"g"_s));
    Chat direct = group(u"d"_s, true, 5);
    direct.kind = ChatKind::direct;
    unread_->applyServer({direct});
    // The list left the direct chat out of the tracked ones, so its message is dropped as well.
    unread_->onNewMessage(u"d"_s, at(6), u"other"_s, false);
    EXPECT_TRUE(unread_->unreadIds().isEmpty());
}

TEST_F(ChatUnreadTest, TheChatOnScreenNeverTurnsUnread) {
    onScreen_ = u"g"_s;
    // Besides leaving out the mark, this notes a reading at 10.
    unread_->applyServer({group(u"g"_s, true, 10)});
    EXPECT_FALSE(isUnread(u"g"_s));
    // A message heard while looking moves the reading, so the next list does not mark it either.
    unread_->onNewMessage(u"g"_s, at(20), u"other"_s, true);
    onScreen_.clear();
    // The service still says unread, but the reading at 20 covers the last message at 20.
    unread_->applyServer({group(u"g"_s, true, 20)});
    EXPECT_FALSE(isUnread(u"g"_s));
}

TEST_F(ChatUnreadTest, MarkReadAndKnowGroupsDropMarks) {
    unread_->applyServer({group(u"a"_s, true, 10), group(u"b"_s, true, 10)});
    EXPECT_EQ(unread_->unreadIds(), (QSet<QString>{u"a"_s, u"b"_s}));
    // The list put the chat's activity at 10, so the reading is noted at 10 and not at the clock's
    // time.
    unread_->markRead(u"a"_s);
    EXPECT_FALSE(isUnread(u"a"_s));
    unread_->applyServer({group(u"a"_s, true, 10), group(u"b"_s, true, 10)});
    EXPECT_FALSE(isUnread(u"a"_s));  // read up to its last activity
    // The chat b is no longer listed and loses its mark; a had none left.
    unread_->knowGroups({group(u"a"_s, false, {})});
    EXPECT_TRUE(unread_->unreadIds().isEmpty());
}

TEST_F(ChatUnreadTest, TheSavedSetShowsAtStartUntilAListArrives) {
    unread_->applyServer({group(u"a"_s, true, 10)});
    // The restarted service knows the mark only from the preferences, where applyServer saved it.
    make();
    EXPECT_EQ(unread_->unreadIds(), QSet<QString>{u"a"_s});
    EXPECT_FALSE(unread_->listCurrent());
    // The new service has heard no message, so nothing speaks against the list calling the chat
    // read.
    unread_->applyServer({group(u"a"_s, false, 10)});
    EXPECT_TRUE(unread_->listCurrent());
    EXPECT_TRUE(unread_->unreadIds().isEmpty());
    unread_->expectList();
    EXPECT_FALSE(unread_->listCurrent());

    unread_->reset();
    EXPECT_TRUE(unread_->listCurrent());
    // A single text where a list is expected, so restoring has to give an empty set.
    prefs_->setString(ChatUnreadService::storageKey(u"me"_s), u"not a list"_s);
    // The same user as before, yet not a repeated sign-in: reset forgot the user, so the saved set
    // is read again and a list is awaited.
    unread_->signedIn(u"me"_s);
    EXPECT_TRUE(unread_->unreadIds().isEmpty());
    EXPECT_FALSE(unread_->listCurrent());
}

}  // namespace
}  // namespace zt
