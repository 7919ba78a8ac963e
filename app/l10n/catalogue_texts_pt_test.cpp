#include <gtest/gtest.h>

#include <QLocale>

#include "l10n/app_localizations_pt.h"
#include "l10n/localizations.h"

namespace zt {
namespace {

// The expected texts are typed here from the Portuguese wording, not read from pt.json, so a text
// lost or changed on its way into the catalogue shows up as a difference.
class PortugueseCatalogueTexts : public ::testing::Test {
protected:
    AppLocalizationsPt pt_;
};

// Portuguese puts 0 in the "one" category, yet 0 takes the plural noun: the singular is the form for
// exactly 1, so 0 reads neither "1" nor a singular.
TEST_F(PortugueseCatalogueTexts, CountsChooseTheirFormAndZeroTakesThePlural) {
    const struct {
        qint64 n;
        const char16_t* pieces;
        const char16_t* members;
    } table[] = {
        {0, u"0 itens", u"Ninguém ainda"},
        {1, u"1 item", u"1 pessoa"},
        {2, u"2 itens", u"2 pessoas"},
        {21, u"21 itens", u"21 pessoas"},
        {101, u"101 itens", u"101 pessoas"},
        // A whole million is "many" in Portuguese, which no message supplies: "other" answers, ungrouped.
        {1000000, u"1000000 itens", u"1000000 pessoas"},
    };
    for (const auto& row : table) {
        EXPECT_EQ(pt_.shopPieceCount(row.n), QString::fromUtf16(row.pieces)) << row.n;
        EXPECT_EQ(pt_.rolesMemberCount(row.n), QString::fromUtf16(row.members)) << row.n;
    }
    const auto chats = pt_.folderChatCount();
    for (const auto& [n, text] :
         {std::pair{0, u"Vazia"}, std::pair{1, u"1 chat"}, std::pair{5, u"5 chats"}}) {
        EXPECT_EQ(pt_.folderChatCount(n), QString::fromUtf16(text)) << n;
        EXPECT_EQ(chats(n), QString::fromUtf16(text)) << n;
    }
    // No one form: 1 takes the other form with its number.
    EXPECT_EQ(pt_.addToFolderButton(0), u"Adicionar");
    EXPECT_EQ(pt_.addToFolderButton(1), u"Adicionar 1");
    // The count is the second argument; the first is only shown.
    EXPECT_EQ(pt_.channelPeopleOfChat(7, 1), u"7 de 1 pessoa deste chat");
    EXPECT_EQ(pt_.channelPeopleOfChat(7, 0), u"7 de 0 pessoas deste chat");
    EXPECT_EQ(pt_.channelPeopleOfChat(1, 7), u"1 de 7 pessoas deste chat");
    EXPECT_EQ(pt_.chatLinePeopleMore(u"Mira"_qs, u"Bo"_qs, 0), u"Mira, Bo e mais 0 pessoas");
    EXPECT_EQ(pt_.nResults(0), u"0 resultados");
    EXPECT_EQ(pt_.nResults(1), u"1 resultado");
    EXPECT_EQ(pt_.friendsCount(0), u"0 amigos");
    EXPECT_EQ(pt_.channelCost(0), u"Custa 0 créditos");
    EXPECT_EQ(pt_.channelCost(1), u"Custa 1 crédito");
    EXPECT_EQ(pt_.nResults(2), u"2 resultados");
    // Seats and credits are each counted.
    EXPECT_EQ(pt_.chatSeatsSheetConfirm(1, 1), u"Adicionar 1 vaga · 1 crédito");
    EXPECT_EQ(pt_.chatSeatsSheetConfirm(0, 40), u"Adicionar 0 vagas · 40 créditos");
    EXPECT_EQ(pt_.chatSeatsSheetConfirm(2, 0), u"Adicionar 2 vagas · 0 créditos");
    // The numberless singular is the form for exactly 1; 0 takes the other form.
    EXPECT_EQ(pt_.shopPackRestFor(1, 300, 50), u"O que falta por 300, 50 a menos que um por um");
    EXPECT_EQ(pt_.shopPackRestFor(0, 300, 50), u"Os 0 que faltam por 300, 50 a menos que um por um");
    EXPECT_EQ(pt_.deleteFolderWithChats(0), u"Excluir a pasta e os 0 chats dela");
    EXPECT_EQ(pt_.slotsChatsSheetBody(5, 5, 1, 6),
              u"Você pode criar 5 chats e já usou 5. Com mais uma vaga, passam a ser 6.");
}

TEST_F(PortugueseCatalogueTexts, NumbersIgnoreABrazilianDefaultLocale) {
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    EXPECT_EQ(pt_.chatSeatsSheetBalance(12500), u"Seu saldo: 12500 créditos");
    EXPECT_EQ(pt_.shopPieceCount(1000000), u"1000000 itens");
    QLocale::setDefault(saved);
}

TEST_F(PortugueseCatalogueTexts, SelectsAndFixedNumbers) {
    EXPECT_EQ(pt_.farkleWon(u"you"_qs, u"Mira"_qs, u"5000"_qs), u"Você venceu com 5000!");
    EXPECT_EQ(pt_.farkleWon(u"someone"_qs, u"Mira"_qs, u"5000"_qs), u"Mira venceu com 5000.");
    // "none" has no reason case of its own: the reason says "other", and the closing sentence is empty.
    EXPECT_EQ(pt_.contentNotAllowedBody(u"message"_qs, u"none"_qs, QVariant()),
              u"Esta mensagem tem algo que não é permitido.");
    EXPECT_EQ(pt_.contentNotAllowedBody(u"chatTitle"_qs, u"hate"_qs, QVariant()),
              u"O título deste chat tem conteúdo de ódio. Isso não é permitido no Zantux.");
    EXPECT_EQ(pt_.contentNotAllowedBody(u"namedCard"_qs, u"nudity"_qs, u"Elara"_qs),
              u"A ficha de Elara tem nudez. Isso não é permitido no Zantux.");
    EXPECT_EQ(pt_.worldCharacterRefusedTitle(u"several"_qs, u"Elara"_qs),
              u"Estes personagens não podem entrar neste chat");
    EXPECT_EQ(pt_.worldCharacterRefusedTitle(u"named"_qs, u"Elara"_qs), u"Elara não pode entrar neste chat");
    EXPECT_EQ(pt_.duplicateCopyName(u""_qs), u" (cópia)");
    EXPECT_EQ(pt_.duplicateCopyName()(u"Elara"_qs), u"Elara (cópia)");
    EXPECT_EQ(pt_.personalityPromptBody(u"Elara"_qs),
              u"Escreva algumas linhas sobre como Elara fala e age, e cada resposta vai soar como Elara.");
    // The limit is fixed; the text states it whatever the caller passes.
    EXPECT_EQ(pt_.aiCharactersFull(3),
              u"Este chat já tem 20 personagens IA, o máximo permitido. Remova um para adicionar outro.");
}

TEST_F(PortugueseCatalogueTexts, ExactCharacters) {
    EXPECT_EQ(pt_.and_(), u" e ");
    // The terms line is joined from pieces: each opening ends in exactly one space before the link.
    EXPECT_EQ(pt_.alreadyHaveAccount(), u"Já tem uma conta? ");
    EXPECT_EQ(pt_.byCreatingAccountAgree(), u"Ao criar uma conta, você concorda com nossos ");
    EXPECT_EQ(pt_.bySigningInAgree(), u"Ao entrar, você concorda com nossos ");
    EXPECT_EQ(pt_.worldSettingMature(), u"NSFW\u00a0(18+)");
    EXPECT_EQ(pt_.worldMatureBadge(), u"NSFW\u00a018+");
    EXPECT_TRUE(pt_.worldSettingMatureSubtitle().contains(u"NSFW (18+)"_qs));
    EXPECT_EQ(pt_.feedbackMessage().count(u"\n\n"_qs), 1);
    EXPECT_EQ(pt_.feedbackMessage().count(u'\n'), 2);
    EXPECT_EQ(pt_.unitInches(), u"pol");
    EXPECT_EQ(pt_.unitCentimeters(), u"cm");
    EXPECT_EQ(pt_.signIn(), pt_.worldJoin());
    EXPECT_NE(pt_.cameraStopRecording(), pt_.voiceStopRecording());
    EXPECT_TRUE(pt_.noEmailAppFoundEmail().endsWith(pt_.supportAddress()));
    EXPECT_EQ(pt_.localeName(), u"pt");
}

TEST(PortugueseCatalogueLookup, EveryPortugueseLocaleGetsTheBrazilianTexts) {
    for (const auto& locale :
         {QLocale(QLocale::Portuguese, QLocale::Portugal), QLocale(QLocale::Portuguese, QLocale::Brazil)}) {
        const auto catalogue = lookupAppLocalizations(locale);
        ASSERT_TRUE(catalogue) << locale.name().toStdString();
        EXPECT_EQ(catalogue->localeName(), u"pt");
        EXPECT_EQ(catalogue->chatSettings(), u"Configurações do Chat");
    }
}

}  // namespace
}  // namespace zt
