#include <gtest/gtest.h>

#include "l10n/app_localizations_fr.h"

namespace zt {
namespace {

// The expected texts are typed here from the French wording, not read from fr.json, so a text lost
// or changed on its way into the catalogue shows up as a difference.
class FrenchCatalogueTexts : public ::testing::Test {
protected:
    AppLocalizationsFr fr_;
};

TEST_F(FrenchCatalogueTexts, CountsChooseTheirForm) {
    const auto chats = fr_.folderChatCount();
    const struct {
        qint64 n;
        const char16_t* chats;
    } table[] = {
        {0, u"Vide"},
        {1, u"1 chat"},
        {5, u"5 chats"},
        {1000000, u"1000000 chats"},
    };
    for (const auto& row : table) {
        EXPECT_EQ(fr_.folderChatCount(row.n), QString::fromUtf16(row.chats)) << row.n;
        EXPECT_EQ(chats(row.n), QString::fromUtf16(row.chats)) << row.n;
    }
    EXPECT_EQ(fr_.chatCharacterCount(0), u"0 personnage");
    EXPECT_EQ(fr_.chatCharacterCount(1), u"1 personnage");
    EXPECT_EQ(fr_.addToFolderButton(0), u"Ajouter");
    EXPECT_EQ(fr_.addToFolderButton(1), u"Ajouter 1");
    // A noun-only plural beside the number: French counts 0 in the one form.
    EXPECT_EQ(fr_.nResults(0), u"0 résultat");
    EXPECT_EQ(fr_.nResults(2), u"2 résultats");
    // Seats and credits are each counted: one credit (and none) in the singular.
    EXPECT_EQ(fr_.chatSeatsSheetConfirm(1, 1), u"Ajouter 1 place · 1 crédit");
    EXPECT_EQ(fr_.chatSeatsSheetConfirm(2, 0), u"Ajouter 2 places · 0 crédit");
    EXPECT_EQ(fr_.chatSeatsSheetConfirm(2, 40), u"Ajouter 2 places · 40 crédits");
}

// French puts 0 in the one category: a one form inserts the count, so 0 never reads "1", and a
// singular that names no number is the form for exactly 1.
TEST_F(FrenchCatalogueTexts, ZeroNeverReadsOne) {
    const struct {
        qint64 n;
        const char16_t* days;
        const char16_t* friends;
    } table[] = {
        {0, u"Dernier message il y a 0 jour", u"0 ami"},
        {1, u"Dernier message il y a 1 jour", u"1 ami"},
        {2, u"Dernier message il y a 2 jours", u"2 amis"},
    };
    for (const auto& row : table) {
        EXPECT_EQ(fr_.activityLastMessageDays(row.n), QString::fromUtf16(row.days)) << row.n;
        EXPECT_EQ(fr_.friendsCount(row.n), QString::fromUtf16(row.friends)) << row.n;
    }
    EXPECT_EQ(fr_.messageInfoReadBy(0), u"Lu par 0 personne");
    EXPECT_EQ(fr_.channelPeopleOfChat(7, 0), u"7 sur 0 personne de ce chat");
    EXPECT_EQ(fr_.chatSeatsSheetConfirm(0, 40), u"Ajouter 0 place · 40 crédits");
    EXPECT_EQ(fr_.shopPackRestFor(1, 300, 50),
              u"Celle qui te manque pour 300, soit 50 de moins qu'à l'unité");
    EXPECT_EQ(fr_.shopPackRestFor(0, 300, 50),
              u"Les 0 qui te manquent pour 300, soit 50 de moins qu'à l'unité");
    EXPECT_EQ(fr_.deleteFolderWithChats(1), u"Supprimer le dossier et son chat");
    EXPECT_EQ(fr_.deleteFolderWithChats(0), u"Supprimer le dossier et ses 0 chats");
}

TEST_F(FrenchCatalogueTexts, SelectsChooseTheirCase) {
    // The role comes before the member, unlike English; the member is not named to the target.
    EXPECT_EQ(fr_.chatLineRoleGiven(u"you"_qs, u"Mira"_qs, u"Bo"_qs, u"Garde"_qs),
              u"Vous avez donné le rôle Garde à Bo");
    EXPECT_EQ(fr_.chatLineRoleGiven(u"other"_qs, u"Mira"_qs, u"Bo"_qs, u"Garde"_qs),
              u"Mira a donné le rôle Garde à Bo");
    EXPECT_EQ(fr_.chatLineRoleGiven(u"target"_qs, u"Mira"_qs, u"Bo"_qs, u"Garde"_qs),
              u"Mira vous a donné le rôle Garde");
    // A qualified enumeration name takes the case of its last part.
    EXPECT_EQ(fr_.chatLineJoined(u"Kind.you"_qs, u"Mira"_qs), u"Vous avez rejoint le chat");
    EXPECT_EQ(fr_.chatLineJoined(u"someone"_qs, u"Mira"_qs), u"Mira a rejoint le chat");
    // An unknown place says "ici"; the reason "none" takes the other reason and drops the closing sentence.
    EXPECT_EQ(fr_.contentNotAllowedBody(u"somewhere"_qs, u"hate"_qs, QVariant()),
              u"Il y a du contenu haineux ici. Ce n'est pas autorisé dans Zantux.");
    EXPECT_EQ(fr_.contentNotAllowedBody(u"message"_qs, u"none"_qs, QVariant()),
              u"Il y a quelque chose qui n'est pas autorisé dans ce message.");
    EXPECT_EQ(fr_.contentNotAllowedBody(u"namedCard"_qs, u"nudity"_qs, u"Mira"_qs),
              u"Il y a de la nudité dans la fiche de Mira. Ce n'est pas autorisé dans Zantux.");
    // A no-break space inside the guillemets of a chat line and a join request, ordinary ones elsewhere.
    EXPECT_EQ(fr_.chatLineTitleChanged(u"you"_qs, u"Mira"_qs, u"Taverne"_qs),
              u"Vous avez changé le titre en «\u00a0Taverne\u00a0»");
    EXPECT_EQ(fr_.notifJoinRequestBodyWithMessage(u"Mira"_qs, u"Salut"_qs),
              u"Mira souhaite rejoindre votre chat\n«\u00a0Salut\u00a0»");
    EXPECT_TRUE(fr_.adNotAvailableInCountry(u"Gagner"_qs).contains(u"« Gagner »"_qs));
}

TEST_F(FrenchCatalogueTexts, PlainTextsKeepFrenchTypography) {
    // One ordinary space before "?" and "!", never a no-break one.
    EXPECT_EQ(fr_.gotIt(), u"Compris !");
    EXPECT_EQ(fr_.forgotPassword(), u"Mot de passe oublié ?");
    EXPECT_EQ(fr_.upload(), u"Télécharger");
    EXPECT_EQ(fr_.upload(), fr_.imageDownload());
    // The no-break space stands only where English has one.
    EXPECT_EQ(fr_.worldSettingMature(), u"NSFW\u00a0(18+)");
    EXPECT_TRUE(fr_.worldSettingMatureSubtitle().contains(u"NSFW (18+)"_qs));
    EXPECT_EQ(fr_.feedbackMessage().count(u"\n\n"_qs), 1);
    EXPECT_EQ(fr_.feedbackMessage().count(u'\n'), 2);
    // The terms line is built from pieces: each keeps its blanks.
    EXPECT_EQ(fr_.and_(), u" et ");
    EXPECT_EQ(fr_.alreadyHaveAccount(), u"Vous avez déjà un compte ? ");
    EXPECT_TRUE(fr_.noEmailAppFoundEmail().endsWith(fr_.supportAddress()));
    EXPECT_EQ(fr_.worldGuidelinesBrowseBody().count(u'\u2019'), 1);
    EXPECT_EQ(fr_.localeName(), u"fr");
}

}  // namespace
}  // namespace zt
