// Thread labels: who sees a chat as a thread (its creator; others only with the parent or a second
// thread of it listed; nobody while threads are off or without a user), its name, title and people.

#include "features/chat/presentation/badges/thread_labels.h"

#include <gtest/gtest.h>

#include "features/chat/domain/feature_switches.h"
#include "l10n/app_localizations.h"
#include "l10n/localizations.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {
namespace {

// A chat started from parent, with creator as both its maker and its starting player. The parent
// is only an id here; no such chat has to exist.
Chat thread(const QString& id, const QString& parent, const QString& creator = u"bo"_s) {
    Chat chat;
    chat.id = id;
    chat.title = u"Lantern Inn"_s;
    chat.createdBy = creator;
    StartedFrom from;
    from.chatId = parent;
    from.playerId = creator;
    chat.startedFrom = from;
    return chat;
}

// startedFrom stays unset, so this can serve as a parent or an ordinary chat but never counts as a
// thread.
Chat plain(const QString& id) {
    Chat chat;
    chat.id = id;
    return chat;
}

// The switch is shared state outside the fixture, so every test turns it on and TearDown turns it
// off again, also after a failed expectation.
class ThreadLabelsTest : public ::testing::Test {
protected:
    void SetUp() override { ThreadsSwitch::on().setValue(true); }
    void TearDown() override { ThreadsSwitch::on().setValue(false); }
    // Must stay declared before texts_, which is bound to this scope's catalogue: members are
    // built in order of declaration and destroyed in reverse.
    LocalizationScope scope_{u"en"};
    const AppLocalizations& texts_ = scope_.localizations();
};

// The thread t was started from p by bo. In the sibling row t1 and t2 both point at p, which makes
// 2 threads and passes; t3 points at q, so its row counts 1 and is refused.
TEST_F(ThreadLabelsTest, WhoSeesAThread) {
    const Chat t = thread(u"t1"_s, u"p"_s);
    struct Case {
        const char* what;
        std::optional<QString> user;
        QList<Chat> listed;
        bool seen;
    };
    // Both rows without a user list the parent, which is enough for ann, so only the user check
    // can refuse them.
    const Case cases[] = {
        {"its creator, nothing listed", u"bo"_s, {}, true},
        {"another user, parent listed", u"ann"_s, {plain(u"x"_s), plain(u"p"_s)}, true},
        {"another user, only this thread listed", u"ann"_s, {t}, false},
        {"another user, a sibling listed", u"ann"_s, {t, thread(u"t2"_s, u"p"_s)}, true},
        {"another user, a thread of another chat", u"ann"_s, {t, thread(u"t3"_s, u"q"_s)}, false},
        {"nobody signed in", QString(), {plain(u"p"_s)}, false},
        {"no user at all", std::nullopt, {plain(u"p"_s)}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(seenAsThread(t, c.user, c.listed), c.seen) << c.what;
    }
    EXPECT_FALSE(seenAsThread(plain(u"p"_s), u"bo"_s, {}));
    EXPECT_TRUE(ownsThread(t, u"bo"_s));
    EXPECT_FALSE(ownsThread(t, u"ann"_s));

    // bo created t and sees it with nothing listed, so the switch alone accounts for the refusals
    // that follow.
    ThreadsSwitch::on().setValue(false);
    EXPECT_FALSE(seenAsThread(t, u"bo"_s, {}));
    EXPECT_FALSE(threadTitleFor(t, u"bo"_s, {}, texts_).has_value());
    EXPECT_FALSE(threadSubtitle(t, u"bo"_s, {}, texts_).has_value());
}

// One chat is changed step by step, so each expectation depends on the fields set before it.
TEST_F(ThreadLabelsTest, NamesTitlesAndPeople) {
    Chat t = thread(u"t1"_s, u"p"_s);
    EXPECT_EQ(threadName(t, texts_), u"Thread 1"_s);
    EXPECT_EQ(threadTitleFor(t, u"bo"_s, {}, texts_), u"Lantern Inn · Thread 1"_s);
    EXPECT_EQ(threadPeople(t, u"bo"_s, texts_), u"No one else yet"_s);
    t.startedFrom->position = 4;
    // Blank but present: trimming leaves nothing, so the position 4 set above has to show.
    t.startedFrom->name = u"  "_s;
    EXPECT_EQ(threadName(t, texts_), u"Thread 4"_s);
    t.startedFrom->name = u" The cellar "_s;
    EXPECT_EQ(threadTitle(t, texts_), u"Lantern Inn · The cellar"_s);
    // Stored as Ann, Bo, Cy with bo as the starting player: cy reads "Bo, Ann" and bo reads "Ann,
    // Cy".
    t.startedFrom->members = {ChatMember{u"ann"_s, u"Ann"_s, {}}, ChatMember{u"bo"_s, u"Bo"_s, {}},
                              ChatMember{u"cy"_s, u"Cy"_s, {}}};
    // The starting player first, without the reader.
    EXPECT_EQ(threadPeople(t, u"cy"_s, texts_), u"Bo, Ann"_s);
    EXPECT_EQ(threadSubtitle(t, u"bo"_s, {}, texts_), u"Ann, Cy"_s);
    EXPECT_EQ(threadPeople(plain(u"p"_s), u"bo"_s, texts_), u"No one else yet"_s);
}

}  // namespace
}  // namespace zt
