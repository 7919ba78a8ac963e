#include <gtest/gtest.h>

#include <QLocale>

#include "l10n/app_localizations_es.h"

namespace zt {
namespace {

// The expected texts are typed here from the Spanish wording, not read from es.json, so a text lost
// or changed on its way into the catalogue shows up as a difference.
class SpanishCatalogueTexts : public ::testing::Test {
protected:
    AppLocalizationsEs es_;
};

TEST_F(SpanishCatalogueTexts, CountsChooseTheirFormAndStayUngrouped) {
    const auto chats = es_.folderChatCount();
    const struct {
        qint64 n;
        const char16_t* chats;
    } table[] = {
        {0, u"Vacía"}, {1, u"1 chat"}, {7, u"7 chats"}, {21, u"21 chats"}, {1000000, u"1000000 chats"},
    };
    for (const auto& row : table) {
        EXPECT_EQ(es_.folderChatCount(row.n), QString::fromUtf16(row.chats)) << row.n;
        EXPECT_EQ(chats(row.n), QString::fromUtf16(row.chats)) << row.n;
    }
    // Only the chat-folder count has a word for zero; the cast count says the number.
    EXPECT_EQ(es_.chatCharacterCount(0), u"0 personajes");
    EXPECT_EQ(es_.addToFolderButton(0), u"Añadir");
    EXPECT_EQ(es_.addToFolderButton(1), u"Añadir 1");
    // Whole millions take the "many" form in Spanish rules, but no message has one: "other" answers.
    EXPECT_EQ(es_.friendsCount(1000000), u"1000000 amigos");
    // Seats and credits are each counted.
    EXPECT_EQ(es_.chatSeatsSheetConfirm(1, 1), u"Añadir 1 plaza · 1 crédito");
    EXPECT_EQ(es_.chatSeatsSheetConfirm(1, 0), u"Añadir 1 plaza · 0 créditos");
    EXPECT_EQ(es_.chatSeatsSheetConfirm(3, 40), u"Añadir 3 plazas · 40 créditos");
}

TEST_F(SpanishCatalogueTexts, NumbersIgnoreASpanishDefaultLocale) {
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    EXPECT_EQ(es_.chatSeatsSheetBalance(12500), u"Tu saldo: 12500 créditos");
    EXPECT_EQ(es_.folderChatCount(1000000), u"1000000 chats");
    QLocale::setDefault(saved);
}

TEST_F(SpanishCatalogueTexts, SelectsAndArgumentOrder) {
    const struct {
        const char16_t* who;
        const char16_t* expected;
    } joined[] = {
        {u"you", u"Te uniste"},
        {u"Kind.you", u"Te uniste"},
        {u"x", u"Mira se unió"},
    };
    for (const auto& row : joined) {
        EXPECT_EQ(es_.chatLineJoined(QString::fromUtf16(row.who), u"Mira"_qs),
                  QString::fromUtf16(row.expected))
            << QString::fromUtf16(row.who).toStdString();
    }
    // Spanish names the person ({3}) before the role ({4}).
    EXPECT_EQ(es_.chatLineRoleTaken(u"you"_qs, u"Mira"_qs, u"Bo"_qs, u"Guardia"_qs),
              u"Quitaste a Bo el rol Guardia");
    EXPECT_EQ(es_.contentNotAllowedBody(u"somewhere"_qs, u"none"_qs, QVariant()),
              u"Esto tiene algo que no está permitido.");
    EXPECT_EQ(es_.contentNotAllowedBody(u"namedCard"_qs, u"nudity"_qs, u"Elara"_qs),
              u"La ficha de Elara tiene desnudez. Esto no está permitido en Zantux.");
    // The limit is fixed; the text states it whatever the caller passes.
    EXPECT_EQ(es_.rolesLimit(25), u"Un chat puede tener hasta 25 roles.");
    EXPECT_EQ(es_.rolesLimit(3), u"Un chat puede tener hasta 25 roles.");
    EXPECT_EQ(es_.personalityPromptBody(u"Elara"_qs),
              u"Escribe unas líneas sobre cómo habla y actúa Elara, y sus respuestas sonarán a Elara.");
}

TEST_F(SpanishCatalogueTexts, VocabularyAndExactCharacters) {
    // "Agregar" only where the glossary keeps it; adding elsewhere says "Añadir".
    EXPECT_EQ(es_.add(), u"Agregar");
    EXPECT_EQ(es_.slotsAddButton(), u"Añadir");
    EXPECT_EQ(es_.familyRequestAddBack(), u"Añadir");
    EXPECT_EQ(es_.upload(), u"Subir");
    EXPECT_EQ(es_.upload(), es_.moveUp());
    EXPECT_EQ(es_.worldSettingMature(), u"NSFW\u00a0(+18)");
    EXPECT_TRUE(es_.worldSettingMatureSubtitle().contains(u"NSFW (+18)"_qs));
    EXPECT_EQ(es_.worldMatureBadge(), u"NSFW\u00a0+18");
    EXPECT_EQ(es_.feedbackMessage().count(u"\n\n"_qs), 1);
    EXPECT_EQ(es_.feedbackMessage().count(u'\n'), 2);
    EXPECT_EQ(es_.and_(), u" y ");
    EXPECT_EQ(es_.alreadyHaveAccount(), u"¿Ya tienes una cuenta? ");
    EXPECT_TRUE(es_.noEmailAppFoundEmail().endsWith(es_.supportAddress()));
    EXPECT_EQ(es_.bestDeal(), u"MEJOR OFERTA");
    EXPECT_EQ(es_.farkleGuideScoreThreeOnes(), u"Tres unos");
    EXPECT_EQ(es_.localeName(), u"es");
}

}  // namespace
}  // namespace zt
