/*
 * Pins the Italian texts that AppLocalizationsIt returns: plural forms, undecorated digits, chosen
 * cases, argument order and exact characters. Expected strings are compared with direct calls on a
 * catalogue that GoogleTest builds anew for each test. One test swaps the process-wide default
 * QLocale and restores it before it ends, so the others do not depend on the order they run in.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include "l10n/app_localizations_it.h"

namespace zt {
namespace {

// The expected texts are typed here from the Italian wording, not read from it.json, so a text lost
// or changed on its way into the catalogue shows up as a difference.
class ItalianCatalogueTexts : public ::testing::Test {
protected:
    AppLocalizationsIt it_;
};

TEST_F(ItalianCatalogueTexts, CountsChooseTheirForm) {
    EXPECT_EQ(it_.activityLastMessageDays(1), u"Ultimo messaggio 1 giorno fa");
    // Italian "one" holds only 1: zero takes the other form with its number.
    EXPECT_EQ(it_.activityLastMessageDays(0), u"Ultimo messaggio 0 giorni fa");
    // This callable must give the same text as the direct call for every row below.
    const auto chats = it_.folderChatCount();
    const struct {
        qint64 n;
        const char16_t* chats;
    } table[] = {
        {0, u"Vuota"},
        {1, u"1 chat"},
        {5, u"5 chat"},
        {1000000, u"1000000 chat"},
    };
    // "chat" does not change in the plural, so rows 1 and 5 differ only in their digits; "giorno"
    // and "giorni" above and "posto" and "posti" below show the form being chosen.
    for (const auto& row : table) {
        EXPECT_EQ(it_.folderChatCount(row.n), QString::fromUtf16(row.chats)) << row.n;
        EXPECT_EQ(chats(row.n), QString::fromUtf16(row.chats)) << row.n;
    }
    EXPECT_EQ(it_.addToFolderButton(0), u"Aggiungi");
    EXPECT_EQ(it_.addToFolderButton(1), u"Aggiungi 1");
    EXPECT_EQ(it_.chatCharacterCount(0), u"0 personaggi");
    // Seats and credits are each counted.
    EXPECT_EQ(it_.chatSeatsSheetConfirm(1, 1), u"Aggiungi 1 posto · 1 credito");
    EXPECT_EQ(it_.chatSeatsSheetConfirm(2, 40), u"Aggiungi 2 posti · 40 crediti");
}

TEST_F(ItalianCatalogueTexts, NumbersIgnoreAnItalianDefaultLocale) {
    // Copies the current default before it is replaced; the last line puts it back for later tests
    // in the same process.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    // Italian grouping would write 12.500, so plain digits show that the default locale is not
    // consulted.
    EXPECT_EQ(it_.chatSeatsSheetBalance(12500), u"Il tuo saldo: 12500 crediti");
    EXPECT_EQ(it_.folderChatCount(1000000), u"1000000 chat");
    QLocale::setDefault(saved);
}

TEST_F(ItalianCatalogueTexts, SelectsAndArgumentOrder) {
    EXPECT_EQ(it_.chatLineJoined(u"Kind.you"_qs, u"Mira"_qs), u"Ti sei unito alla chat");
    // Italian names the person ({3}) before the role ({4}).
    EXPECT_EQ(it_.chatLineRoleTaken(u"you"_qs, u"Mira"_qs, u"Bo"_qs, u"Guardia"_qs),
              u"Hai tolto a Bo il ruolo Guardia");
    // An unmatched kind names the member, while "you" above leaves Mira out.
    EXPECT_EQ(it_.chatLineRoleTaken(u"x"_qs, u"Mira"_qs, u"Bo"_qs, u"Guardia"_qs),
              u"Mira ha tolto a Bo il ruolo Guardia");
    EXPECT_EQ(
        it_.personalityPromptBody(u"Elara"_qs),
        u"Scrivi qualche riga su come Elara parla e si comporta, e le risposte avranno la voce di Elara.");
    // An unknown place with the reason "none" gives one general sentence, and the empty QVariant
    // leaves no trace in it.
    EXPECT_EQ(it_.contentNotAllowedBody(u"somewhere"_qs, u"none"_qs, QVariant()),
              u"Questo contiene qualcosa che non è consentito.");
}

TEST_F(ItalianCatalogueTexts, ExactCharacters) {
    // The outer spaces belong to these texts, so trimming them in the catalogue would fail here.
    EXPECT_EQ(it_.and_(), u" e ");
    EXPECT_EQ(it_.byCreatingAccountAgree(), u"Creando un account, accetti i nostri ");
    EXPECT_EQ(it_.bySigningInAgree(), u"Accedendo, accetti i nostri ");
    EXPECT_EQ(it_.alreadyHaveAccount(), u"Hai già un account? ");
    EXPECT_EQ(it_.worldMatureBadge(), u"NSFW\u00a018+");
    EXPECT_EQ(it_.worldSettingMature(), u"NSFW\u00a0(18+)");
    EXPECT_TRUE(it_.worldSettingMatureSubtitle().contains(u"NSFW (18+)"_qs));
    EXPECT_EQ(it_.refresh(), it_.updateNow());
    // Two separate entries must keep the same wording, so a change to one has to be made in both.
    EXPECT_EQ(it_.deleteThread(), it_.deleteThreads());
    // The space and asterisk are part of the label itself.
    EXPECT_TRUE(it_.name().endsWith(u" *"_qs));
    EXPECT_TRUE(it_.chatTitle().endsWith(u" *"_qs));
    // Both newlines must be adjacent: two in total, forming one pair.
    EXPECT_EQ(it_.feedbackMessage().count(u"\n\n"_qs), 1);
    EXPECT_EQ(it_.feedbackMessage().count(u'\n'), 2);
    EXPECT_EQ(it_.localeName(), u"it");
}

}  // namespace
}  // namespace zt
