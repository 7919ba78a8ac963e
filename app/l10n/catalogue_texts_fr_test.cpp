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
