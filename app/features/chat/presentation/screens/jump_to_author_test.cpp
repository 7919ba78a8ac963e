// The jump to an author's last message: found among the loaded messages without asking the service,
// asked for when not loaded, "hasn't written here yet" when the service knows none, the failure
// notice without a service; and the sheet's filter (people and characters apart, same ids kept
// apart, a blank query keeps everyone, nobody matched says so).

#include "features/chat/presentation/screens/jump_to_author.h"

#include <gtest/gtest.h>

#include "l10n/app_localizations.h"
#include "l10n/localizations.h"
#include "libs/async/detach.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {
namespace {

// The defaults make a live out-of-character line by a person, so a test spells out only what
// differs.
Message line(const QString& id, const QString& user, std::optional<QString> character = std::nullopt,
             bool deleted = false, MessageType type = MessageType::ooc) {
    Message m;
    m.messageId = id;
    m.userId = user;
    m.characterId = std::move(character);
    m.deleted = deleted;
    m.messageType = type;
    return m;
}

TEST(LatestLoadedBy, NewestMatchingLineNeitherDeletedNorSystem) {
    // The two newest lines must both be skipped, m3 as deleted and m4 as a system line, which
    // leaves m2 as the newest that counts.
    const QList<Message> messages{line(u"m1"_s, u"ann"_s), line(u"m2"_s, u"ann"_s, u"k1"_s),
                                  line(u"m3"_s, u"ann"_s, std::nullopt, true),
                                  line(u"m4"_s, u"ann"_s, std::nullopt, false, MessageType::system)};
    // m2 was written as character k1 and still counts for ann, because a person is matched by user
    // id alone. The next check reaches the same line through its character id.
    EXPECT_EQ(latestLoadedBy(messages, ChatAuthor{u"ann"_s, u"Ann"_s, false})->messageId, u"m2"_s);
    EXPECT_EQ(latestLoadedBy(messages, ChatAuthor{u"k1"_s, u"Hook"_s, true})->messageId, u"m2"_s);
    // The id ann exists only as a user id, so asking for a character of that id finds nothing.
    EXPECT_FALSE(latestLoadedBy(messages, ChatAuthor{u"ann"_s, u"Ann"_s, true}).has_value());
    // Equality looks at the id and the person-or-character flag and ignores the name.
    EXPECT_EQ((ChatAuthor{u"a"_s, u"One"_s, false}), (ChatAuthor{u"a"_s, u"Other"_s, false}));
    EXPECT_NE((ChatAuthor{u"a"_s, u"One"_s, false}), (ChatAuthor{u"a"_s, u"One"_s, true}));
}

class JumpToAuthorTest : public ::testing::Test {
protected:
    // The scope goes on the host before the test body runs, since the tests read their expected
    // texts through the same widget.
    void SetUp() override { new LocalizationScope(u"en", &host_); }

    // Runs the jump choosing `author`; the service answers `answer` (throws when `fails`).
    void jump(ChatAuthor author, std::optional<QString> answer, bool withService = true) {
        JumpToAuthorSeams seams;
        // Neither this fake nor the service fake suspends, and the tests rely on it: they check
        // the results right after `jump` returns, without running an event loop.
        seams.choose = [author](QWidget*, QList<JumpAuthorEntry>) -> QCoro::Task<std::optional<ChatAuthor>> {
            co_return author;
        };
        // Without the service the member stays empty, which leads to the failure notice instead of
        // a question.
        if (withService) {
            seams.lastMessageId = [this, answer](QString, ChatAuthor) -> QCoro::Task<std::optional<QString>> {
                ++asked_;
                co_return answer;
            };
        }
        seams.notice = [this](QWidget*, const QString& text) { notices_.append(text); };
        async::detach(jumpToLastMessageOf(
                          &host_, u"c1"_s, {}, [this](const QString& id) { found_.append(id); },
                          [this] { return loaded_; }, seams),
                      u"test"_s);
    }

    QWidget host_;
    // Only ann has a loaded line, so a jump to ann is answered locally and bo and cy have to be
    // asked for.
    QList<Message> loaded_{line(u"m1"_s, u"ann"_s)};
    QStringList found_;
    QStringList notices_;
    int asked_ = 0;
};

TEST_F(JumpToAuthorTest, LoadedAskedAndNeverWrote) {
    const AppLocalizations& texts = AppLocalizations::of(&host_);
    // The service would answer m-far, so finding m1 with a count of 0 shows that the loaded line
    // wins and nothing is asked.
    jump(ChatAuthor{u"ann"_s, u"Ann"_s, false}, u"m-far"_s);
    EXPECT_EQ(found_, QStringList{u"m1"_s});
    EXPECT_EQ(asked_, 0);

    // The lists and the counter add up over the jumps of this test, so m1 from the first jump is
    // still in front.
    jump(ChatAuthor{u"bo"_s, u"Bo"_s, false}, u"m-far"_s);
    EXPECT_EQ(found_, (QStringList{u"m1"_s, u"m-far"_s}));
    EXPECT_EQ(asked_, 1);

    jump(ChatAuthor{u"cy"_s, u"Cy"_s, false}, std::nullopt);
    EXPECT_EQ(notices_, QStringList{texts.jumpToLastMessageNever(u"Cy"_s)});

    jump(ChatAuthor{u"cy"_s, u"Cy"_s, false}, std::nullopt, false);
    EXPECT_EQ(notices_.last(), texts.somethingWentWrong());
    // Still the two ids from ann and bo: neither jump to cy called back with a message.
    EXPECT_EQ(found_.size(), 2);
}

TEST_F(JumpToAuthorTest, TheSheetFiltersPeopleAndCharactersApart) {
    const AppLocalizations& texts = AppLocalizations::of(&host_);
    // Ann and Hook share the id x on purpose, so a sheet that told its entries apart by id alone
    // would lose one of them.
    JumpToAuthorSheet sheet({JumpAuthorEntry{ChatAuthor{u"x"_s, u"Ann"_s, false}, {}, {}},
                             JumpAuthorEntry{ChatAuthor{u"x"_s, u"Hook"_s, true}, {}, {}},
                             JumpAuthorEntry{ChatAuthor{u"k2"_s, texts.loading(), true}, {}, {}}},
                            &host_);
    // Five rows: two headers and three names, people before characters.
    EXPECT_EQ(sheet.shownRows(), (QStringList{texts.participants(), u"Ann"_s, texts.mentionTabCharacters(),
                                              u"Hook"_s, texts.loading()}));
    sheet.setQuery(u"   "_s);
    EXPECT_EQ(sheet.shownRows().size(), 5);
    // The lower-case query finds "Hook", and the people's header goes away along with its last
    // match.
    sheet.setQuery(u"hook"_s);
    EXPECT_EQ(sheet.shownRows(), (QStringList{texts.mentionTabCharacters(), u"Hook"_s}));
    sheet.setQuery(u"load"_s);
    EXPECT_EQ(sheet.shownRows(), (QStringList{texts.mentionTabCharacters(), texts.loading()}));
    sheet.setQuery(u"nobody"_s);
    EXPECT_TRUE(sheet.shownRows().isEmpty());
}

}  // namespace
}  // namespace zt
