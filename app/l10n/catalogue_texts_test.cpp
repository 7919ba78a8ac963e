/*
 * Pins the English catalogue's wording to literals typed here, then checks a structural rule
 * across the supported languages. The fixture tests call one English catalogue directly, so
 * language lookup plays no part in them. The last test instead gets each catalogue through
 * `lookupAppLocalizations` and reads its argument-free texts through the member pointers in
 * `l10n::plainKeys()`. The default `QLocale` is shared by the whole process, so the test that
 * changes it has to put it back.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include "l10n/app_localizations_en.h"
#include "l10n/app_localizations_index.h"
#include "l10n/locale_codes.h"
#include "l10n/localizations.h"

namespace zt {
namespace {

class CatalogueTexts : public ::testing::Test {
protected:
    AppLocalizationsEn en_;
};

// Zero has wording of its own here: the folder reads "Empty" and the button drops its number.
// English takes the singular for exactly 1, so 21 is plural.
TEST_F(CatalogueTexts, PluralTable) {
    const struct {
        qint64 n;
        const char16_t* chats;
        const char16_t* addButton;
    } table[] = {
        {0, u"Empty", u"Add"},
        {1, u"1 chat", u"Add 1"},
        {7, u"7 chats", u"Add 7"},
        {21, u"21 chats", u"Add 21"},
    };
    for (const auto& row : table) {
        EXPECT_EQ(en_.folderChatCount(row.n), QString::fromUtf16(row.chats)) << row.n;
        EXPECT_EQ(en_.addToFolderButton(row.n), QString::fromUtf16(row.addButton)) << row.n;
    }
    EXPECT_EQ(en_.folderCharacterCount(1), u"1 character");
    EXPECT_EQ(en_.nCharactersSelected(1), u"1 character selected");
    EXPECT_EQ(en_.nCharactersSelected(3), u"3 characters selected");
    // The count is of the people beyond the two named, so 1 gives the singular "other" though
    // three people are meant.
    EXPECT_EQ(en_.chatLinePeopleMore(u"Ana"_qs, u"Bo"_qs, 1), u"Ana, Bo and 1 other");
    EXPECT_EQ(en_.chatLinePeopleMore(u"Ana"_qs, u"Bo"_qs, 4), u"Ana, Bo and 4 others");
}

TEST_F(CatalogueTexts, SelectTable) {
    // A case matches on the bare word or on the part after a dot, so "Kind.you" acts as "you".
    // Matching is case-sensitive: "You" falls to the other form, as an empty string does.
    const struct {
        const char16_t* who;
        const char16_t* expected;
    } table[] = {
        {u"you", u"You turned off AI characters"},    {u"Kind.you", u"You turned off AI characters"},
        {u"", u"Mira turned off AI characters"},      {u"You", u"Mira turned off AI characters"},
        {u"other", u"Mira turned off AI characters"},
    };
    for (const auto& row : table) {
        EXPECT_EQ(en_.chatLineAiOff(QString::fromUtf16(row.who), u"Mira"_qs),
                  QString::fromUtf16(row.expected));
    }
    EXPECT_EQ(en_.chatLineRemoved(u"target"_qs, u"Mira"_qs, u"Bo"_qs), u"Mira removed you");
    EXPECT_EQ(en_.chatLineRemoved(u"you"_qs, u"Mira"_qs, u"Bo"_qs), u"You removed Bo");
    // Three choices in a row, the closing one dropping its sentence for "none".
    EXPECT_EQ(en_.contentNotAllowedBody(u"namedCard"_qs, u"nudity"_qs, u"Elara"_qs),
              u"Elara's card has nudity. This isn't allowed in Zantux.");
    // An unlisted place reads "This", and with no name to insert a null `QVariant` is enough.
    EXPECT_EQ(en_.contentNotAllowedBody(u"somewhere"_qs, u"none"_qs, QVariant()),
              u"This has something that isn't allowed.");
}

TEST_F(CatalogueTexts, NumbersAreNeverGroupedWhateverTheDefaultLocale) {
    // A default-constructed `QLocale` copies the current default, so it must be taken before
    // `setDefault`. German would group 12500 as 12.500.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(en_.chatSeatsSheetBalance(12500), u"Your balance: 12500 credits");
    EXPECT_EQ(en_.messagesLoaded(1234567), u"1234567 messages loaded");
    EXPECT_EQ(en_.threadNumber(-5), u"Thread -5");
    // Reached even after a mismatch, because `EXPECT_EQ` carries on where `ASSERT_EQ` would return
    // and leave German set for later tests.
    QLocale::setDefault(saved);
}

TEST_F(CatalogueTexts, InsertedValuesAreNotRewritten) {
    EXPECT_EQ(en_.userBlocked(u"%1 {2} %2"_qs), u"%1 {2} %2 has been blocked");
    // Chained `QString::arg` calls would fail here: "%1 and %2" becomes "%2 and %2" after the
    // first value, then "%1 and %1" after the second.
    EXPECT_EQ(en_.chatLineCharactersTwo(u"%2"_qs, u"%1"_qs), u"%2 and %1");
    EXPECT_EQ(en_.deleteThreadConfirmation(u"{1}"_qs, u"%1"_qs),
              u"Delete the thread with {1}? This can't be undone. “%1” itself stays as it is.");
    EXPECT_EQ(en_.addToFolderTitle(QString()), u"Add to ");
}

TEST_F(CatalogueTexts, ExactCharacters) {
    EXPECT_EQ(en_.chatLineModerationNsfw(), u"This chat was marked NSFW\u00a0(18+)");
    // The switch's subtitle runs "NSFW (18+)" into its sentence with an ordinary space.
    EXPECT_EQ(en_.worldSettingMatureSubtitle(),
              u"World shows it only to people who turn on NSFW (18+) chats");
    EXPECT_EQ(en_.deleteEmojiConfirmation(u"x"_qs),
              u"Are you sure you want to delete \"x\"?\n\nThis action cannot be undone.");
    EXPECT_EQ(en_.alreadyHaveAccount(), u"Already have an account? ");
    EXPECT_EQ(en_.and_(), u" and ");
    EXPECT_EQ(en_.shareChatMessage(u"Inn"_qs, u"https://x"_qs), u"Join \"Inn\" on Zantux!\nhttps://x");
    EXPECT_EQ(en_.leaveChatConfirmation(u"Inn"_qs),
              u"Are you sure you want to leave \"Inn\"? It will be removed from your chat list.");
    EXPECT_EQ(en_.shareInTooMany(10), u"Only the first 10 pictures were added.");
    EXPECT_TRUE(en_.accountBanMistake().endsWith(en_.supportAddress() + u'.'));
    EXPECT_TRUE(en_.noEmailAppFoundEmail().endsWith(en_.supportAddress()));
    // Every string ends with an empty one, so an empty address would let the `endsWith` check
    // above pass without proving anything.
    EXPECT_FALSE(en_.supportAddress().isEmpty());
}

TEST_F(CatalogueTexts, FunctionValuesAnswerLikeTheirMethods) {
    const auto copyName = en_.duplicateCopyName();
    const auto chats = en_.folderChatCount();
    const auto characters = en_.folderCharacterCount();
    EXPECT_EQ(copyName(u"Inn"_qs), en_.duplicateCopyName(u"Inn"_qs));
    // The literal keeps the function value and the method from agreeing on the same wrong text.
    EXPECT_EQ(copyName(u"Inn"_qs), u"Inn (copy)");
    EXPECT_EQ(chats(3), en_.folderChatCount(3));
    EXPECT_EQ(characters(3), en_.folderCharacterCount(3));
}

TEST(CatalogueLanguages, EveryLanguageAnswersEveryPlainKeyAndAliasesAnswerLikeTheirTarget) {
    const auto& keys = l10n::plainKeys();
    // A floor on the list's size: an empty or badly shortened list would let the loops below pass
    // with little checked.
    ASSERT_GT(keys.size(), 1700u);
    // Filled completely before any alias is followed, so an alias may stand ahead of its target in
    // the list.
    std::map<std::string, QString (AppLocalizations::*)() const> byName;
    for (const auto& k : keys) {
        byName[k.name] = k.get;
    }
    for (const QString& language : l10n::supportedLanguages()) {
        SCOPED_TRACE(language.toStdString());
        const auto catalogue = lookupAppLocalizations(language);
        // Catches a supported language that the lookup answers with another language's catalogue.
        EXPECT_EQ(catalogue->localeName(), language);
        int aliases = 0;
        for (const auto& k : keys) {
            const QString text = (catalogue.get()->*k.get)();
            EXPECT_FALSE(text.isEmpty()) << k.name;
            if (k.aliasOf != nullptr) {
                ++aliases;
                // Must stop the test here: `byName[...]` on a missing name would insert a null
                // member pointer, and the next line would call through it.
                ASSERT_TRUE(byName.count(k.aliasOf)) << k.aliasOf;
                EXPECT_EQ(text, (catalogue.get()->*byName[k.aliasOf])()) << k.name;
            }
        }
        // Counted afresh for each language. An alias that loses its `aliasOf` mark would skip the
        // comparison unnoticed, but it changes this total.
        EXPECT_EQ(aliases, 39);  // the two aliases with arguments are checked below
        EXPECT_EQ(catalogue->tourBrowseWorld(u"World"_qs), catalogue->chatsEmptyBrowseWorld(u"World"_qs));
        EXPECT_EQ(catalogue->duplicateChatTitle(u"Inn"_qs), catalogue->duplicateCharacterTitle(u"Inn"_qs));
    }
}

}  // namespace
}  // namespace zt
