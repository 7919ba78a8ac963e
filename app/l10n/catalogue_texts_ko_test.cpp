#include <gtest/gtest.h>

#include <QLocale>

#include "l10n/app_localizations_ko.h"

namespace zt {
namespace {

// The expected texts are typed here from the Korean wording, not read from ko.json, so a text lost
// or changed on its way into the catalogue shows up as a difference.
class KoreanCatalogueTexts : public ::testing::Test {
protected:
    AppLocalizationsKo ko_;
};

// Korean counts every number as other: a one form answers exactly 1 and an =0 form exactly 0; the
// counter is joined to the digits.
TEST_F(KoreanCatalogueTexts, CountsTakeTheirCounter) {
    EXPECT_EQ(ko_.addToFolderButton(0), u"추가");
    EXPECT_EQ(ko_.addToFolderButton(1), u"1개 추가");
    EXPECT_EQ(ko_.addToFolderButton(5), u"5개 추가");
    for (const auto& [n, text] : {std::pair{0, u"0명"}, std::pair{1, u"1명"}, std::pair{21, u"21명"}}) {
        EXPECT_EQ(ko_.channelPeopleCount(n), QString::fromUtf16(text)) << n;
    }
    for (const auto& [n, text] : {std::pair{1, u"1분"}, std::pair{2, u"2분"}, std::pair{11, u"11분"},
                                  std::pair{21, u"21분"}, std::pair{101, u"101분"}}) {
        EXPECT_EQ(ko_.farkleMinutes(n), QString::fromUtf16(text)) << n;
    }
    // The one form names no slot count; any other count stands before its counter.
    EXPECT_EQ(ko_.slotsChatsSheetBody(10, 4, 1, 11),
              u"채팅을 10개까지 만들 수 있고 4개를 사용했습니다. 슬롯을 추가하면 11개가 됩니다.");
    EXPECT_EQ(ko_.slotsChatsSheetBody(10, 4, 2, 12),
              u"채팅을 10개까지 만들 수 있고 4개를 사용했습니다. 슬롯 2개를 추가하면 12개가 됩니다.");
    // The count stands outside the plural, whose two forms are the same word.
    EXPECT_EQ(ko_.nCharactersSelected(1), u"1명의 캐릭터 선택됨");
    EXPECT_EQ(ko_.nCharactersSelected(5), u"5명의 캐릭터 선택됨");
    // The whole comes first, the part after it.
    EXPECT_EQ(ko_.channelPeopleOfChat(3, 10), u"이 채팅의 10명 중 3명");
    EXPECT_EQ(ko_.tourPageOf(2, 5), u"5쪽 중 2쪽");
}

TEST_F(KoreanCatalogueTexts, EmptyFoldersReadTheSameThroughTheirFunctionValues) {
    const auto chats = ko_.folderChatCount();
    const auto characters = ko_.folderCharacterCount();
    const struct {
        qint64 n;
        const char16_t* chats;
        const char16_t* characters;
    } table[] = {
        {0, u"비어 있음", u"비어 있음"},
        {1, u"채팅 1개", u"캐릭터 1명"},
        {1000, u"채팅 1000개", u"캐릭터 1000명"},
    };
    for (const auto& row : table) {
        EXPECT_EQ(ko_.folderChatCount(row.n), QString::fromUtf16(row.chats)) << row.n;
        EXPECT_EQ(chats(row.n), QString::fromUtf16(row.chats)) << row.n;
        EXPECT_EQ(ko_.folderCharacterCount(row.n), QString::fromUtf16(row.characters)) << row.n;
        EXPECT_EQ(characters(row.n), QString::fromUtf16(row.characters)) << row.n;
    }
    EXPECT_EQ(ko_.duplicateCopyName()(u"미라"_qs), u"미라 (사본)");
}

TEST_F(KoreanCatalogueTexts, NumbersIgnoreAKoreanDefaultLocale) {
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Korean, QLocale::SouthKorea));
    EXPECT_EQ(ko_.chatSeatsSheetBalance(12500), u"내 잔액: 12500 크레딧");
    EXPECT_EQ(ko_.notifMutedChatsCount(1000), u"채팅 1000개");
    QLocale::setDefault(saved);
}

TEST_F(KoreanCatalogueTexts, SelectsChooseTheirCase) {
    // No case matches an empty kind; a dotted kind is matched by its last part.
    EXPECT_EQ(ko_.chatLineJoined(u""_qs, u"미라"_qs), u"미라님이 들어왔어요");
    EXPECT_EQ(ko_.chatLineJoined(u"Kind.you"_qs, u"미라"_qs), u"채팅에 들어왔어요");
    EXPECT_EQ(ko_.chatLineRoleGiven(u"target"_qs, u"미라"_qs, u"보"_qs, u"파수꾼"_qs),
              u"미라님이 나에게 파수꾼 역할을 줬어요");
    EXPECT_EQ(ko_.chatLineRoleGiven(u"you"_qs, u"미라"_qs, u"보"_qs, u"파수꾼"_qs),
              u"보에게 파수꾼 역할을 줬어요");
    // The person comes before the role in Korean.
    EXPECT_EQ(ko_.chatLineRoleTaken(u"other"_qs, u"미라"_qs, u"보"_qs, u"파수꾼"_qs),
              u"미라님이 보에게서 파수꾼 역할을 뺐어요");
    // "none" is no reason of its own: the reason reads as the other one, and no closing sentence follows.
    EXPECT_EQ(ko_.contentNotAllowedBody(u"message"_qs, u"none"_qs, QVariant()),
              u"이 메시지에 허용되지 않는 콘텐츠가 포함되어 있어요.");
    EXPECT_EQ(
        ko_.contentNotAllowedBody(u"namedCard"_qs, u"nudity"_qs, u"엘라라"_qs),
        u"엘라라 캐릭터의 프로필에 신체 노출이 포함되어 있어요. 이런 내용은 Zantux에서 허용되지 않아요.");
    EXPECT_EQ(ko_.chatLineNsfwOn(u"you"_qs, u"미라"_qs), u"NSFW\u00a0(19금)을 켰어요");
    EXPECT_EQ(ko_.farkleHintFarkledNothing(u"other"_qs, u"미라"_qs), u"Farkle! 미라님은 점수가 없어요.");
}

TEST_F(KoreanCatalogueTexts, ArgumentsAndParticlesStandAsWritten) {
    EXPECT_EQ(ko_.accountBanReason(u""_qs), u"사유: ");
    // The bracketed particle is literal: it does not follow the argument's last sound.
    EXPECT_TRUE(ko_.cosmeticUnlocked(u"별 테두리"_qs).endsWith(u"을(를) 얻었어요"_qs));
    EXPECT_EQ(ko_.cosmeticUnlocked(u"왕관"_qs), u"왕관을(를) 얻었어요");
    EXPECT_EQ(ko_.personalityPromptBody(u"엘라라"_qs),
              u"엘라라의 말투와 행동을 몇 줄 적어 주면 답장이 엘라라답게 들려요.");
    EXPECT_EQ(ko_.familyRequestBody(u"미라"_qs, u"보"_qs, u"엘라라"_qs),
              u"미라님이 엘라라의 가족으로 보을(를) 추가해 달라고 해요");
    EXPECT_EQ(ko_.unlockCosmetic(u"별 테두리"_qs, 300), u"300 크레딧으로 별 테두리 잠금 해제");
    EXPECT_EQ(ko_.diceErrorUnsupportedSides(u"7"_qs), u"d7은(는) 없는 주사위입니다.");
    EXPECT_EQ(ko_.actionCostsCredits(5, 40), u"이 작업은 5 크레딧이 필요합니다.\n보유 크레딧: 40 크레딧");
    EXPECT_EQ(ko_.chatLinePeopleTwo(u"미라"_qs, u"보"_qs), u"미라님과 보님");
    EXPECT_EQ(ko_.chatLineCharactersTwo(u"미라"_qs, u"보"_qs), u"미라, 보");
}

TEST_F(KoreanCatalogueTexts, PlainTextsKeepTheirCharacters) {
    const QString feedback = ko_.feedbackMessage();
    EXPECT_EQ(feedback.count(u"\n\n"_qs), 1);
    EXPECT_EQ(feedback.count(u'\n'), 2);
    EXPECT_FALSE(feedback.endsWith(u'\n'));
    EXPECT_EQ(ko_.alreadyHaveAccount(), u"이미 계정이 있나요? ");
    EXPECT_EQ(ko_.and_(), u" 및 ");
    EXPECT_EQ(ko_.loading(), u"로딩 중...");
    EXPECT_EQ(ko_.translating(), u"번역 중…");
    EXPECT_EQ(ko_.gotIt(), ko_.confirm());
    EXPECT_EQ(ko_.tryAgain(), ko_.retry());
    EXPECT_EQ(ko_.deleteThreads(), ko_.deleteThread());
    EXPECT_EQ(ko_.worldSettingMature(), u"NSFW\u00a0(19금)");
    EXPECT_TRUE(ko_.worldSettingMatureSubtitle().contains(u"NSFW (19금)"_qs));
    EXPECT_EQ(ko_.welcomeToZantu(), u"Zantux에 오신 것을 환영합니다!");
    EXPECT_EQ(ko_.tourWelcomeTitle(), u"Zantux에 오신 걸 환영해요");
    // The privacy hint cites the menu entry by its own label, as the ad consent text does.
    EXPECT_TRUE(ko_.adPrivacyChoiceNeeded().contains(u"정보 → "_qs + ko_.managePrivacyChoices()));
    EXPECT_TRUE(ko_.petalConsentBody().contains(u"정보 → "_qs + ko_.managePrivacyChoices()));
    EXPECT_EQ(ko_.localeName(), u"ko");
}

}  // namespace
}  // namespace zt
