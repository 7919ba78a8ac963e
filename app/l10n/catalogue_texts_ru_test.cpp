#include <gtest/gtest.h>

#include <QLocale>

#include "l10n/app_localizations_ru.h"

namespace zt {
namespace {

// The expected texts are typed here from the Russian wording, not read from ru.json, so a text lost
// or changed on its way into the catalogue shows up as a difference.
class RussianCatalogueTexts : public ::testing::Test {
protected:
    AppLocalizationsRu ru_;
};

// Russian counts one for 1, 21, 101 (not 11 or 111), few for 2-4 (not 12-14), many for the rest and 0.
TEST_F(RussianCatalogueTexts, CountsTakeOneFewOrMany) {
    const auto chats = ru_.folderChatCount();
    const struct {
        qint64 n;
        const char16_t* chats;
    } table[] = {
        {0, u"Пусто"},   {1, u"1 чат"},    {2, u"2 чата"},    {5, u"5 чатов"},     {11, u"11 чатов"},
        {21, u"21 чат"}, {22, u"22 чата"}, {101, u"101 чат"}, {111, u"111 чатов"},
    };
    for (const auto& row : table) {
        EXPECT_EQ(ru_.folderChatCount(row.n), QString::fromUtf16(row.chats)) << row.n;
        EXPECT_EQ(chats(row.n), QString::fromUtf16(row.chats)) << row.n;
    }
    // Without an exact-zero form, 0 is many.
    EXPECT_EQ(ru_.channelPeopleCount(0), u"0 человек");
    EXPECT_EQ(ru_.addToFolderButton(0), u"Добавить");
    EXPECT_EQ(ru_.addToFolderButton(3), u"Добавить (3)");
    // No many form: many falls back to the other form, written as the genitive plural.
    for (const auto& [n, text] :
         {std::pair{2, u"Ответ персонажа ИИ (2 кредита)"}, std::pair{5, u"Ответ персонажа ИИ (5 кредитов)"},
          std::pair{0, u"Ответ персонажа ИИ (0 кредитов)"},
          std::pair{21, u"Ответ персонажа ИИ (21 кредит)"}}) {
        EXPECT_EQ(ru_.aiNextCredits(n), QString::fromUtf16(text)) << n;
    }
    for (const auto& [n, text] : {std::pair{1, u"1 активен сегодня"}, std::pair{21, u"21 активен сегодня"},
                                  std::pair{2, u"2 активны сегодня"}, std::pair{5, u"5 активны сегодня"},
                                  std::pair{0, u"0 активны сегодня"}}) {
        EXPECT_EQ(ru_.folderActiveToday(n), QString::fromUtf16(text)) << n;
    }
    // Both parts choose by their own count: few seats, many credits.
    EXPECT_EQ(ru_.chatSeatsSheetConfirm(4, 25), u"Добавить 4 места · 25 кредитов");
    EXPECT_EQ(ru_.chatSeatsSheetConfirm(21, 1), u"Добавить 21 место · 1 кредит");
    // The count stands after a colon, so no form agrees with it.
    for (const auto& [n, text] :
         {std::pair{1, u"Прочитали: 1"}, std::pair{2, u"Прочитали: 2"}, std::pair{5, u"Прочитали: 5"}}) {
        EXPECT_EQ(ru_.messageInfoReadBy(n), QString::fromUtf16(text)) << n;
    }
    EXPECT_EQ(ru_.nResults(21), u"21 результат");
    EXPECT_EQ(ru_.chatSeatsSheetBalance(12500), u"Ваш баланс: 12500 кредитов");
}

// 21 is one in Russian: a one form inserts its count (2 to 4 take the few form), and a singular that names no
// number answers exactly 1 only.
TEST_F(RussianCatalogueTexts, TwentyOneNeverReadsAsOne) {
    EXPECT_EQ(ru_.slotsAddHint(1, 40), u"Добавить 1 слот за 40 кредитов.");
    EXPECT_EQ(ru_.slotsAddHint(21, 40), u"Добавить 21 слот за 40 кредитов.");
    EXPECT_EQ(ru_.slotsAddHint(3, 40), u"Добавить 3 слота за 40 кредитов.");
    EXPECT_EQ(ru_.slotsAddHint(5, 40), u"Добавить 5 слотов за 40 кредитов.");
    EXPECT_EQ(ru_.slotsSheetConfirm(21, 900), u"Добавить 21 слот · 900 кредитов");
    EXPECT_EQ(ru_.shopPackRestFor(1, 300, 50), u"Недостающий за 300, на 50 дешевле, чем по одному");
    EXPECT_EQ(ru_.shopPackRestFor(21, 300, 50), u"Недостающие 21 за 300, на 50 дешевле, чем по одному");
    EXPECT_EQ(ru_.shopRestOneByOne(21), u"Недостающие 21, по одному");
    EXPECT_TRUE(ru_.unlockNameToSaveBody(21).contains(u": 21."_qs));
}

// A price or balance declines "кредит" by its count wherever it stands, after "по" in the dative
// singular; a counted word after "до" stands in the genitive.
TEST_F(RussianCatalogueTexts, PricesAndBalancesDeclineTheCreditWord) {
    const struct {
        QString got;
        const char16_t* want;
    } table[] = {
        {ru_.chatSeatsSheetBalance(1), u"Ваш баланс: 1 кредит"},
        {ru_.chatSeatsSheetBalance(22), u"Ваш баланс: 22 кредита"},
        {ru_.chatSeatsSheetBalance(0), u"Ваш баланс: 0 кредитов"},
        {ru_.diceSetBuy(21), u"Купить за 21 кредит"},
        {ru_.slotsAddHint(5, 21), u"Добавить 5 слотов за 21 кредит."},
        {ru_.slotsSheetConfirm(2, 3), u"Добавить 2 слота · 3 кредита"},
        {ru_.chatSeatsAddHint(5, 101), u"Добавить мест: 5 за 101 кредит."},
        {ru_.actionCostsCredits(2, 1), u"Это действие стоит 2 кредита.\nВаш баланс: 1 кредит."},
        {ru_.earnClaimSuccess(1, u"Мира"_qs), u"Вы и Мира получили по 1 кредиту!"},
        {ru_.earnClaimSuccess(50, u"Мира"_qs), u"Вы и Мира получили по 50 кредитов!"},
        {ru_.inviteSignUpBodyElsewhere(21).right(35), u"получите по 21 бесплатному кредиту."},
        {ru_.includesBonusCredits(3), u"Включает 3 бонусных кредита! 🎉"},
        {ru_.plusCredits(31), u"+31 кредит"},
        {ru_.translateLimitBody(21, 5, 2),
         u"Бесплатно можно переводить 21 сообщение в день. Перевести сегодня ещё 5 за 2 кредита?"},
        {ru_.slotsChatsAdded(21), u"Готово! Теперь можно создать до 21 чата."},
        {ru_.imagesReadyToUpload(3), u"3 изображения готовы к загрузке"},
    };
    for (const auto& row : table) {
        EXPECT_EQ(row.got, QString::fromUtf16(row.want));
    }
}

TEST_F(RussianCatalogueTexts, SelectsChooseTheirCase) {
    EXPECT_EQ(ru_.chatLineJoined(u"you"_qs, u"Мира"_qs), u"Вы присоединились к чату");
    EXPECT_EQ(ru_.chatLineJoined(u"other"_qs, u"Мира"_qs), u"Мира присоединился(-ась) к чату");
    EXPECT_EQ(ru_.chatLineJoined(u"somebody"_qs, u"Мира"_qs), u"Мира присоединился(-ась) к чату");
    // The person comes before the role; the target case names no person, the "you" case no actor.
    EXPECT_EQ(ru_.chatLineRoleTaken(u"target"_qs, u"Мира"_qs, u"Бо"_qs, u"Страж"_qs),
              u"Мира забрал(а) у вас роль «Страж»");
    EXPECT_EQ(ru_.chatLineRoleTaken(u"you"_qs, u"Мира"_qs, u"Бо"_qs, u"Страж"_qs),
              u"Вы забрали у Бо роль «Страж»");
    EXPECT_EQ(ru_.chatLineRoleTaken(u"other"_qs, u"Мира"_qs, u"Бо"_qs, u"Страж"_qs),
              u"Мира забрал(а) у Бо роль «Страж»");
    EXPECT_EQ(ru_.contentNotAllowedBody(u"message"_qs, u"none"_qs, QVariant()),
              u"В этом сообщении есть что-то недопустимое.");
    EXPECT_EQ(ru_.contentNotAllowedBody(u"chatTitle"_qs, u"hate"_qs, QVariant()),
              u"В названии чата есть контент, разжигающий ненависть. Такое не разрешено в Zantux.");
    EXPECT_EQ(ru_.contentNotAllowedBody(u"namedCard"_qs, u"nudity"_qs, u"Элара"_qs),
              u"В анкете персонажа Элара есть нагота. Такое не разрешено в Zantux.");
    // An empty name leaves every piece in place.
    EXPECT_EQ(ru_.chatLineCharactersTwo(u""_qs, u"Бо"_qs), u" и Бо");
    EXPECT_EQ(ru_.chatLineCharactersTwo(u"Мира"_qs, u"Бо"_qs), ru_.chatLinePeopleTwo(u"Мира"_qs, u"Бо"_qs));
}

TEST_F(RussianCatalogueTexts, NumbersIgnoreARussianDefaultLocale) {
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    EXPECT_EQ(ru_.chatSeatsSheetBalance(12500), u"Ваш баланс: 12500 кредитов");
    EXPECT_EQ(ru_.folderChatCount(1000000), u"1000000 чатов");
    QLocale::setDefault(saved);
}

TEST_F(RussianCatalogueTexts, PlainTextsKeepTheirCharacters) {
    EXPECT_EQ(ru_.worldSettingMature(), u"NSFW\u00a0(18+)");
    EXPECT_TRUE(ru_.worldSettingMatureSubtitle().contains(u"NSFW (18+)"_qs));
    EXPECT_EQ(ru_.and_(), u" и ");
    EXPECT_EQ(ru_.alreadyHaveAccount(), u"Уже есть аккаунт? ");
    // The terms line joins the opening to the documents' titles, which stay in the nominative.
    EXPECT_EQ(ru_.bySigningInAgree() + ru_.termsOfService() + ru_.and_() + ru_.privacyPolicy(),
              u"Входя в систему, вы соглашаетесь с нашими документами: Условия использования и Политика "
              u"конфиденциальности");
    EXPECT_EQ(ru_.byCreatingAccountAgree(), u"Создавая аккаунт, вы соглашаетесь с нашими документами: ");
    EXPECT_EQ(ru_.feedbackMessage().count(u"\n\n"_qs), 1);
    EXPECT_EQ(ru_.feedbackMessage().count(u'\n'), 2);
    EXPECT_FALSE(ru_.feedbackMessage().endsWith(u'\n'));
    EXPECT_EQ(ru_.unitInches(), u"дюйм");
    EXPECT_EQ(ru_.saveChanges(), u"Сохранить");
    EXPECT_EQ(ru_.unblock(), ru_.appLockUnlock());
    EXPECT_NE(ru_.worldJoin(), ru_.channelJoin());
    EXPECT_TRUE(ru_.noEmailAppFoundEmail().endsWith(ru_.supportAddress()));
    EXPECT_EQ(ru_.localeName(), u"ru");
}

}  // namespace
}  // namespace zt
