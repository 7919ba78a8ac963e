// The stand-in's lasting state: what one service writes the next one reads, damaged files are moved
// aside, the file is owner-only and rewritten only when the state changed.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "testing/fake_service/chat_extras_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/mailbox_state.h"
#include "testing/fake_service/messages_state.h"
#include "testing/fake_service/profiles_state.h"
#include "testing/fake_service/roles_state.h"
#include "testing/fake_service/user_pool_state.h"
#include "testing/fake_service/world.h"

namespace zt::fake {
namespace {

using namespace Qt::Literals::StringLiterals;

// Returns void because ASSERT_TRUE requires it; a failure leaves only this helper, not the calling
// test. The file is closed on return, so its bytes are there for the service to read.
void writeFile(const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// Matches by pattern because the name ends in the time of the move. The names come back without
// the folder.
QStringList damagedFiles(const QString& folder) {
    return QDir(folder).entryList({u"state.json.damaged-*"_s}, QDir::Files);
}

// Fills several states by hand in one service, lets it go, and compares what a second one loads
// from the same folder.
TEST(StateStoreTest, ASecondServiceReadsWhatTheFirstWrote) {
    QTemporaryDir dir;
    QString sub;
    QString demoPassword;
    {
        // Lives in its own block so that it has written and gone before the second service opens
        // the folder. `sub` and `demoPassword` are declared outside to survive it.
        FakeService first;
        EXPECT_EQ(first.openStateFolder(dir.path()), StateStore::Opened::empty);
        PoolUser& user = first.state<UserPoolState>().addUser(u"ann@example.com"_s, u"password1"_s);
        sub = user.sub;
        user.ban = QJsonObject{{"reason"_L1, u"spam"_s}};
        first.state<UserPoolState>().refreshTokens.insert(u"refresh-1"_s, {sub, 42, false});
        first.state<MessagesState>().chats[u"chat_1"_s].append(
            QJsonObject{{"message_id"_L1, u"msg_7"_s}, {"chat_id"_L1, u"chat_1"_s}, {"content"_L1, u"hi"_s}});
        first.state<MessagesState>().byTempId.emplace(u"tmp_1"_s,
                                                      first.state<MessagesState>().chats[u"chat_1"_s][0]);
        first.state<MessagesState>().nextId = 8;
        first.state<RolesState>().chats[u"chat_1"_s].rev = 3;
        first.state<ChatExtrasState>().previews[u"https://maps.example/a"_s] =
            QJsonObject{{"url"_L1, u"https://maps.example/a"_s}, {"title"_L1, u"Roads"_s}};
        first.state<ChatExtrasState>().refused.insert(u"https://bad.example/"_s);
        sendMail(first, u"ann@example.com"_s, u"Your verification code"_s, u"123456"_s);
        demoPassword = seedDemoAccount(first).password;
        // The service writes what is left when it goes.
    }
    FakeService second;
    ASSERT_EQ(second.openStateFolder(dir.path()), StateStore::Opened::loaded);
    UserPoolState& pool = second.state<UserPoolState>();
    // Asks in another case than the address was added with, so the lookup must also ignore case
    // after loading.
    PoolUser* user = pool.find(u"ANN@example.com"_s);
    ASSERT_TRUE(user);
    EXPECT_EQ(user->sub, sub);
    EXPECT_TRUE(user->confirmed);
    EXPECT_EQ(user->ban, (QJsonObject{{"reason"_L1, u"spam"_s}}));
    EXPECT_FALSE(user->verifierHex.isEmpty());
    EXPECT_EQ(pool.refreshTokens.value(u"refresh-1"_s).sub, sub);
    const MessagesState& messages = second.state<MessagesState>();
    // ASSERT rather than EXPECT where the following lines rely on it: a wrong count ends the test
    // before an entry is looked into.
    ASSERT_EQ(messages.chats.at(u"chat_1"_s).size(), 1);
    EXPECT_EQ(messages.byTempId.at(u"tmp_1"_s).value("message_id"_L1), u"msg_7"_s);
    EXPECT_EQ(messages.nextId, 8);
    EXPECT_EQ(second.state<RolesState>().chats.at(u"chat_1"_s).rev, 3);
    // The seeded link previews last too: a world read back shows its cards.
    EXPECT_EQ(second.state<ChatExtrasState>().previews.at(u"https://maps.example/a"_s).value("title"_L1),
              u"Roads"_s);
    EXPECT_TRUE(second.state<ChatExtrasState>().refused.contains(u"https://bad.example/"_s));
    ASSERT_EQ(second.state<MailboxState>().mails.size(), 1);
    EXPECT_EQ(second.state<MailboxState>().mails[0].code, u"123456"_s);
    // The demo account is the same one, with the same password: seeding again changes nothing.
    const DemoAccount& demo = seedDemoAccount(second);
    EXPECT_EQ(demo.password, demoPassword);
    EXPECT_TRUE(second.state<ProfilesState>().find(demo.userId));
    // Ann and the demo account; a second seeding that added an account would make it 3.
    EXPECT_EQ(pool.users.size(), 2);
}

// Each text fails one of the checks in `StateStore::open`: parsing, being an object, the format
// number, the "states" object, or the shape of one registered state. The file without bytes still
// exists, so it answers damaged, not empty.
TEST(StateStoreTest, ADamagedFileIsMovedAsideAndTheWorldStartsEmpty) {
    const struct {
        const char* name;
        QByteArray text;
    } cases[] = {
        {"cut short", R"({"format":1,"states":{"user_pool":{"users":[)"},
        {"not an object", "[1,2,3]"},
        {"another format", R"({"format":99,"states":{}})"},
        {"no states", R"({"format":1})"},
        {"a state that is not an object", R"({"format":1,"states":{"user_pool":[],"demo":{}}})"},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        // Names the case in any failure message, since all of them share the same lines.
        SCOPED_TRACE(c.name);
        // Declared before the services, so it is destroyed after them and the folder is still
        // there for their last write.
        QTemporaryDir dir;
        writeFile(dir.filePath(u"state.json"_s), c.text);
        FakeService service;
        EXPECT_EQ(service.openStateFolder(dir.path()), StateStore::Opened::damaged);
        // For the case with a bad "user_pool" this also shows that no state is loaded from a file
        // that is refused.
        EXPECT_TRUE(service.state<UserPoolState>().users.isEmpty());
        ASSERT_EQ(damagedFiles(dir.path()).size(), 1);
        EXPECT_EQ(service.stateStore().movedAside(), dir.filePath(damagedFiles(dir.path()).first()));
        QFile aside(service.stateStore().movedAside());
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
        EXPECT_EQ(aside.readAll(), c.text);  // kept for a look, not lost
        EXPECT_FALSE(QFile::exists(dir.filePath(u"state.json"_s)));
        // The new world is written in its place and read back next time.
        seedDemoAccount(service);
        // Writes at once instead of waiting for the timer, so that `next` has a file to read while
        // `service` is still alive.
        ASSERT_TRUE(service.stateStore().save());
        FakeService next;
        EXPECT_EQ(next.openStateFolder(dir.path()), StateStore::Opened::loaded);
        EXPECT_TRUE(next.state<DemoAccount>().exists());
    }
}

TEST(StateStoreTest, TheFileIsOwnerOnlyAndRewrittenOnlyWhenTheStateChanged) {
    QTemporaryDir dir;
    // A subfolder that does not exist yet, because `open` sets permissions only on a folder it
    // makes itself.
    const QString folder = dir.filePath(u"world"_s);
    FakeService service;
    ASSERT_EQ(service.openStateFolder(folder), StateStore::Opened::empty);
    EXPECT_EQ(QFile::permissions(folder) & 0x0077, 0);  // no group or other bits (QFileDevice: 0x00XY)
    seedDemoAccount(service);
    ASSERT_TRUE(service.stateStore().save());
    const QString file = service.stateStore().filePath();
    // The store sets only the owner bits; Qt reports the user bits as well, as the file belongs to
    // the user running the test. Together they are 0x6600, with nothing under the mask 0x0077.
    EXPECT_EQ(QFile::permissions(file), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ReadUser | QFileDevice::WriteUser);

    // A write that finds nothing new leaves the file alone; a change writes it.
    QFile::remove(file);
    // `save` compares with the text it remembers, not with the disk, so it does not notice the
    // removed file. That makes a skipped write visible: a repeated one would bring the file back.
    ASSERT_TRUE(service.stateStore().save());
    EXPECT_FALSE(QFile::exists(file));
    // Changed directly, without `changed()`: `save` takes a new snapshot each time and finds the
    // difference itself.
    service.state<MessagesState>().nextId = 50;
    ASSERT_TRUE(service.stateStore().save());
    EXPECT_TRUE(QFile::exists(file));
    // Checked again because each write puts a new file in place of the old one, which must be
    // restricted anew.
    EXPECT_EQ(QFile::permissions(file) & 0x0077, 0);
}

TEST(StateStoreTest, WithoutAFolderNothingIsWritten) {
    QTemporaryDir dir;
    const QString before = QDir::currentPath();
    // Moves into the empty folder so that a file written under a relative path would land where
    // the last check looks.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    {
        // Destroyed inside the block, so that whatever it does on the way out is covered by the
        // check too.
        FakeService service;
        seedDemoAccount(service);
        EXPECT_FALSE(service.stateStore().isOpen());
        // True means that nothing failed, not that a file was written.
        EXPECT_TRUE(service.stateStore().save());
    }
    // Restored before `dir` is removed, and for the tests that run after this one in the same
    // process.
    QDir::setCurrent(before);
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

}  // namespace
}  // namespace zt::fake
