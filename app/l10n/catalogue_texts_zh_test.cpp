#include <gtest/gtest.h>
#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>

#include "l10n/app_localizations_index.h"
#include "l10n/app_localizations_zh.h"
#include "l10n/localizations.h"

namespace zt {
namespace {

// The expected texts are typed here from the Chinese wording, not read from zh.json, so a text lost
// or changed on its way into the catalogue shows up as a difference.
class ChineseCatalogueTexts : public ::testing::Test {
protected:
    AppLocalizationsZh zh_;
};

// Chinese counts every number as other: an =0 form answers exactly 0, a one form exactly 1, and the
// count is inserted as plain digits before its counter word.
TEST_F(ChineseCatalogueTexts, CountsStandBeforeTheirCounter) {
    for (const auto& [n, text] : {std::pair{0, u"0 人"}, std::pair{1, u"1 人"}, std::pair{21, u"21 人"},
                                  std::pair{101, u"101 人"}, std::pair{1000000, u"1000000 人"}}) {
        EXPECT_EQ(zh_.channelPeopleCount(n), QString::fromUtf16(text)) << n;
    }
    EXPECT_EQ(zh_.rolesMemberCount(0), u"还没有人");
    EXPECT_EQ(zh_.rolesMemberCount(1), u"1 人");
    EXPECT_EQ(zh_.addToFolderButton(0), u"添加");
    EXPECT_EQ(zh_.addToFolderButton(1), u"添加 1 个");
    EXPECT_EQ(zh_.addToFolderButton(2), u"添加 2 个");
    // The one form says "它" for the single thread; 0 takes the other form with its digit.
    EXPECT_EQ(zh_.deleteChatThreadsNote(1), u"它有 1 个子区。如果不一起删除，它会作为独立的聊天保留。");
    EXPECT_EQ(zh_.deleteChatThreadsNote(2), u"它有 2 个子区。如果不一起删除，它们会作为独立的聊天保留。");
    EXPECT_EQ(zh_.deleteChatThreadsNote(0), u"它有 0 个子区。如果不一起删除，它们会作为独立的聊天保留。");
    // Only the part after the chats counted so far follows the slots added.
    EXPECT_EQ(zh_.slotsChatsSheetBody(10, 4, 1, 11),
              u"你最多可创建 10 个聊天，已使用 4 个。增加一个位额后为 11 个。");
    EXPECT_EQ(zh_.slotsChatsSheetBody(10, 4, 0, 10),
              u"你最多可创建 10 个聊天，已使用 4 个。增加 0 个位额后为 10 个。");
    EXPECT_EQ(zh_.slotsChatsSheetBody(10, 4, 2, 12),
              u"你最多可创建 10 个聊天，已使用 4 个。增加 2 个位额后为 12 个。");
    // Two plurals in English, one wording here.
    EXPECT_EQ(zh_.chatSeatsSheetConfirm(0, 0), u"增加 0 个席位 · 0 积分");
    EXPECT_EQ(zh_.chatSeatsSheetConfirm(1, 1), u"增加 1 个席位 · 1 积分");
}

TEST_F(ChineseCatalogueTexts, EmptyFoldersReadTheSameThroughTheirFunctionValues) {
    const auto chats = zh_.folderChatCount();
    const struct {
        qint64 n;
        const char16_t* text;
    } table[] = {{0, u"空"}, {1, u"1 个聊天"}, {1000, u"1000 个聊天"}};
    for (const auto& row : table) {
        EXPECT_EQ(zh_.folderChatCount(row.n), QString::fromUtf16(row.text)) << row.n;
        EXPECT_EQ(chats(row.n), QString::fromUtf16(row.text)) << row.n;
    }
    EXPECT_EQ(zh_.duplicateCopyName(u""_qs), u"（副本）");
    EXPECT_EQ(zh_.duplicateCopyName()(u"米拉"_qs), u"米拉（副本）");
}

TEST_F(ChineseCatalogueTexts, ArgumentsStandWhereChineseNeedsThem) {
    // The total comes first, the part after it.
    EXPECT_EQ(zh_.channelPeopleOfChat(3, 1), u"此聊天 1 人中的 3 人");
    // The price (third) comes before the number of further translations (second).
    EXPECT_EQ(zh_.translateLimitBody(20, 10, 30), u"每天可以免费翻译20条消息。今天再用30个积分翻译10条吗？");
    EXPECT_EQ(zh_.accountBanReason(u""_qs), u"原因：");
    // A fixed limit is stated whatever count is passed.
    EXPECT_EQ(zh_.bioTooLong(50), u"个人简介最多 190 个字。");
    EXPECT_EQ(zh_.chatLineCharactersTwo(u"米拉"_qs, u"博"_qs), zh_.chatLinePeopleTwo(u"米拉"_qs, u"博"_qs));
}

TEST_F(ChineseCatalogueTexts, SelectsChooseTheirCase) {
    EXPECT_EQ(zh_.chatLineRoleGiven(u"target"_qs, u"米拉"_qs, u"博"_qs, u"守卫"_qs),
              u"米拉 给了你“守卫”身份组");
    EXPECT_EQ(zh_.chatLineRoleGiven(u"you"_qs, u"米拉"_qs, u"博"_qs, u"守卫"_qs), u"你给了 博“守卫”身份组");
    EXPECT_EQ(zh_.chatLineRoleGiven(u"someone"_qs, u"米拉"_qs, u"博"_qs, u"守卫"_qs),
              u"米拉 给了 博“守卫”身份组");
    // "none" is no reason of its own: the reason reads as the other one, and no closing sentence follows.
    EXPECT_EQ(zh_.contentNotAllowedBody(u"message"_qs, u"none"_qs, QVariant()), u"此消息包含不允许的内容。");
    EXPECT_EQ(zh_.contentNotAllowedBody(u"message"_qs, u"hate"_qs, QVariant()),
              u"此消息包含仇恨内容。Zantux 不允许此类内容。");
    EXPECT_EQ(zh_.chatLineNsfwOn(u"you"_qs, u"米拉"_qs), u"你开启了 NSFW\u00a0(18+)");
}

TEST_F(ChineseCatalogueTexts, PlainTextsKeepTheirMarksAndSpaces) {
    const QString feedback = zh_.feedbackMessage();
    EXPECT_EQ(feedback.count(u"\n\n"_qs), 1);
    EXPECT_EQ(feedback.count(u'\n'), 2);
    EXPECT_EQ(zh_.alreadyHaveAccount(), u"已有账户？ ");
    EXPECT_EQ(zh_.and_(), u"和");
    EXPECT_EQ(zh_.bySigningInAgree(), u"登录即表示你同意我们的");
    EXPECT_EQ(zh_.byCreatingAccountAgree(), u"创建账户即表示您同意我们的 ");
    EXPECT_EQ(zh_.welcomeToZantu(), u"欢迎来到Zantux！");
    EXPECT_EQ(zh_.tourWelcomeTitle(), u"欢迎来到 Zantux");
    EXPECT_EQ(zh_.loading(), u"加载中...");
    EXPECT_EQ(zh_.translating(), u"正在翻译…");
    EXPECT_EQ(zh_.deleteThreads(), zh_.deleteThread());
    EXPECT_EQ(zh_.nameplate(), zh_.background());
    EXPECT_EQ(zh_.worldMatureBadge(), u"NSFW\u00a018+");
    EXPECT_TRUE(zh_.worldSettingMatureSubtitle().contains(u"NSFW (18+)"_qs));
    // The menu path cites the entry's own label.
    EXPECT_TRUE(zh_.adPrivacyChoiceNeeded().contains(zh_.managePrivacyChoices()));
    EXPECT_TRUE(zh_.adPrivacyChoiceNeeded().contains(u"“关于”→“管理隐私选择”"_qs));
    EXPECT_EQ(zh_.localeName(), u"zh");
}

TEST_F(ChineseCatalogueTexts, ATraditionalLocaleGetsTheSimplifiedTexts) {
    for (const char16_t* tag : {u"zh_TW", u"zh-Hant-TW", u"zh-HK", u"zh_CN"}) {
        const auto catalogue = lookupAppLocalizations(QStringView(tag));
        EXPECT_EQ(catalogue->localeName(), u"zh");
        EXPECT_EQ(catalogue->settings(), zh_.settings());
    }
}

// Every text is written in simplified characters: turning traditional forms into simplified ones
// changes none of them.
TEST_F(ChineseCatalogueTexts, NoTextHoldsATraditionalForm) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> simplify(
        icu::Transliterator::createInstance("Hant-Hans", UTRANS_FORWARD, status));
    ASSERT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    const auto unchanged = [&](const QString& text) {
        icu::UnicodeString u(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
        const icu::UnicodeString original = u;
        simplify->transliterate(u);
        return u == original;
    };
    for (const auto& k : l10n::plainKeys()) {
        EXPECT_TRUE(unchanged((zh_.*k.get)())) << k.name;
    }
    for (const QString& text :
         {zh_.slotsChatsSheetBody(10, 4, 2, 12), zh_.channelPeopleOfChat(3, 1),
          zh_.contentNotAllowedBody(u"characterBackground"_qs, u"selfHarm"_qs, QVariant()),
          zh_.worldListingNotAllowedBody(u"channelName"_qs, u"illegal"_qs, u""_qs),
          zh_.chatLineRoleTaken(u"you"_qs, u"米拉"_qs, u"博"_qs, u"守卫"_qs), zh_.deleteFolderOwnedDetail(3),
          zh_.accountSuspendedBody(u"明天"_qs)}) {
        EXPECT_TRUE(unchanged(text)) << text.toStdString();
    }
}

}  // namespace
}  // namespace zt
