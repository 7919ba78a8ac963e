#include <gtest/gtest.h>

#include <QLocale>

#include "l10n/app_localizations_ja.h"

namespace zt {
namespace {

// The expected texts are typed here from the Japanese wording, not read from ja.json, so a text lost
// or changed on its way into the catalogue shows up as a difference.
class JapaneseCatalogueTexts : public ::testing::Test {
protected:
    AppLocalizationsJa ja_;
};

// Japanese counts every number as other: a one form answers exactly 1 and an =0 form exactly 0; the
// counter word follows the digits.
TEST_F(JapaneseCatalogueTexts, CountsTakeTheirCounter) {
    EXPECT_EQ(ja_.addToFolderButton(0), u"追加");
    EXPECT_EQ(ja_.addToFolderButton(1), u"1件を追加");
    EXPECT_EQ(ja_.addToFolderButton(5), u"5件を追加");
    for (const auto& [n, text] : {std::pair{0, u"0人"}, std::pair{1, u"1人"}, std::pair{21, u"21人"}}) {
        EXPECT_EQ(ja_.channelPeopleCount(n), QString::fromUtf16(text)) << n;
    }
    for (const auto& [n, text] : {std::pair{1, u"1分"}, std::pair{2, u"2分"}, std::pair{11, u"11分"},
                                  std::pair{21, u"21分"}, std::pair{101, u"101分"}}) {
        EXPECT_EQ(ja_.farkleMinutes(n), QString::fromUtf16(text)) << n;
    }
    // The one form names no slot count; any other count stands before its counter.
    EXPECT_EQ(ja_.slotsChatsSheetBody(10, 4, 1, 11),
              u"チャットは10件まで作成でき、4件使用中です。枠を追加すると11件になります。");
    EXPECT_EQ(ja_.slotsChatsSheetBody(10, 4, 2, 12),
              u"チャットは10件まで作成でき、4件使用中です。2枠追加すると12件になります。");
    // The count stands outside the plural, whose two forms are the same word.
    EXPECT_EQ(ja_.nCharactersSelected(1), u"1体のキャラクターを選択中");
    EXPECT_EQ(ja_.nCharactersSelected(5), u"5体のキャラクターを選択中");
    // The whole of the chat comes first, the part after it.
    EXPECT_EQ(ja_.channelPeopleOfChat(3, 10), u"このチャットの10人中3人");
    EXPECT_EQ(ja_.tourPageOf(2, 5), u"5ページ中2ページ目");
}

TEST_F(JapaneseCatalogueTexts, EmptyFoldersReadTheSameThroughTheirFunctionValues) {
    const auto chats = ja_.folderChatCount();
    const auto characters = ja_.folderCharacterCount();
    const struct {
        qint64 n;
        const char16_t* chats;
        const char16_t* characters;
    } table[] = {
        {0, u"空", u"空"},
        {1, u"1件のチャット", u"1人のキャラクター"},
        {1000, u"1000件のチャット", u"1000人のキャラクター"},
    };
    for (const auto& row : table) {
        EXPECT_EQ(ja_.folderChatCount(row.n), QString::fromUtf16(row.chats)) << row.n;
        EXPECT_EQ(chats(row.n), QString::fromUtf16(row.chats)) << row.n;
        EXPECT_EQ(ja_.folderCharacterCount(row.n), QString::fromUtf16(row.characters)) << row.n;
        EXPECT_EQ(characters(row.n), QString::fromUtf16(row.characters)) << row.n;
    }
    EXPECT_EQ(ja_.duplicateCopyName()(u"ミラ"_qs), u"ミラ（コピー）");
}

TEST_F(JapaneseCatalogueTexts, NumbersIgnoreAJapaneseDefaultLocale) {
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    EXPECT_EQ(ja_.chatSeatsSheetBalance(12500), u"残高: 12500クレジット");
    EXPECT_EQ(ja_.notifMutedChatsCount(1000), u"1000件のチャット");
    QLocale::setDefault(saved);
}

TEST_F(JapaneseCatalogueTexts, SelectsChooseTheirCase) {
    // No case matches an empty kind; a dotted kind is matched by its last part.
    EXPECT_EQ(ja_.chatLineJoined(u""_qs, u"ミラ"_qs), u"ミラが参加しました");
    EXPECT_EQ(ja_.chatLineJoined(u"Kind.you"_qs, u"ミラ"_qs), u"あなたが参加しました");
    EXPECT_EQ(ja_.chatLineRoleGiven(u"target"_qs, u"ミラ"_qs, u"ボー"_qs, u"番人"_qs),
              u"ミラがあなたに「番人」ロールを付けました");
    EXPECT_EQ(ja_.chatLineRoleGiven(u"you"_qs, u"ミラ"_qs, u"ボー"_qs, u"番人"_qs),
              u"あなたがボーに「番人」ロールを付けました");
    // The person comes before the role in Japanese.
    EXPECT_EQ(ja_.chatLineRoleTaken(u"other"_qs, u"ミラ"_qs, u"ボー"_qs, u"番人"_qs),
              u"ミラがボーの「番人」ロールを外しました");
    // "none" is no reason of its own: the reason reads as the other one, and no closing sentence follows.
    EXPECT_EQ(ja_.contentNotAllowedBody(u"message"_qs, u"none"_qs, QVariant()),
              u"このメッセージに許可されていない内容が含まれています。");
    EXPECT_EQ(ja_.contentNotAllowedBody(u"namedCard"_qs, u"nudity"_qs, u"エララ"_qs),
              u"エララのプロフィールにヌードが含まれています。これはZantuxでは許可されていません。");
    EXPECT_EQ(ja_.chatLineNsfwOn(u"you"_qs, u"ミラ"_qs), u"あなたがNSFW\u00a0(18禁)をオンにしました");
    EXPECT_EQ(ja_.farkleHintFarkledNothing(u"other"_qs, u"ミラ"_qs), u"Farkle！ミラは得点なしです。");
}

TEST_F(JapaneseCatalogueTexts, ArgumentsStandWhereJapaneseNeedsThem) {
    EXPECT_EQ(ja_.accountBanReason(u""_qs), u"理由：");
    EXPECT_EQ(ja_.personalityPromptBody(u"エララ"_qs),
              u"エララの話し方やふるまいを数行書くと、返信がエララらしくなります。");
    EXPECT_EQ(ja_.familyRequestBody(u"ミラ"_qs, u"ボー"_qs, u"エララ"_qs),
              u"ミラさんから、エララの家族にボーを加えてほしいとリクエストが届いています");
    EXPECT_EQ(ja_.unlockCosmetic(u"星の枠"_qs, 300), u"300クレジットで星の枠を解放");
    EXPECT_EQ(ja_.diceErrorUnsupportedSides(u"7"_qs), u"d7 は用意されていません。");
    EXPECT_EQ(ja_.actionCostsCredits(5, 40), u"この操作には5クレジットが必要です。\n残高: 40クレジット");
    EXPECT_EQ(ja_.chatLineCharactersTwo(u"ミラ"_qs, u"ボー"_qs),
              ja_.chatLinePeopleTwo(u"ミラ"_qs, u"ボー"_qs));
}

TEST_F(JapaneseCatalogueTexts, PlainTextsKeepTheirCharacters) {
    const QString feedback = ja_.feedbackMessage();
    EXPECT_EQ(feedback.count(u"\n\n"_qs), 1);
    EXPECT_EQ(feedback.count(u'\n'), 2);
    EXPECT_FALSE(feedback.endsWith(u'\n'));
    EXPECT_EQ(ja_.alreadyHaveAccount(), u"既にアカウントをお持ちですか？ ");
    EXPECT_EQ(ja_.and_(), u"と");
    // The terms line ends with the documents' titles: the opening carries the verb.
    EXPECT_EQ(ja_.bySigningInAgree(), u"サインインすると、次の内容に同意したことになります：");
    EXPECT_EQ(ja_.byCreatingAccountAgree(), u"アカウントを作成すると、次の内容に同意したことになります：");
    EXPECT_EQ(ja_.loading(), u"読み込み中...");
    EXPECT_EQ(ja_.translating(), u"翻訳中…");
    EXPECT_EQ(ja_.deleteThread(), u"スレッドを削除");
    EXPECT_EQ(ja_.deleteThreads(), ja_.deleteThread());
    EXPECT_EQ(ja_.nameplate(), ja_.background());
    EXPECT_EQ(ja_.worldMatureBadge(), u"NSFW\u00a018禁");
    EXPECT_EQ(ja_.worldSettingMatureSubtitle().contains(u"NSFW (18禁)"_qs), true);
    EXPECT_EQ(ja_.welcomeToZantu(), u"Zantuxへようこそ！");
    EXPECT_EQ(ja_.tourWelcomeTitle(), u"Zantux へようこそ");
    EXPECT_EQ(ja_.gotIt(), u"了解");
    EXPECT_NE(ja_.farkleJoin(), ja_.channelJoin());
    EXPECT_TRUE(
        ja_.adPrivacyChoiceNeeded().contains(u"「このアプリについて」→「プライバシー設定を管理」"_qs));
    EXPECT_TRUE(ja_.noEmailAppFoundEmail().contains(ja_.supportAddress()));
    EXPECT_EQ(ja_.localeName(), u"ja");
}

}  // namespace
}  // namespace zt
