/*
 * Pins the German texts that AppLocalizationsDe returns, from count forms and case selection to
 * argument order and single characters. The tests call the catalogue's methods directly and
 * compare whole strings, or a telling part of a longer text. They share no catalogue state, since
 * GoogleTest builds a new fixture for each one, but the default QLocale belongs to the whole
 * process, so the test that changes it puts it back.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include "l10n/app_localizations_de.h"

namespace zt {
namespace {

// The expected texts are typed here from the German wording, not read from de.json, so a text lost
// or changed on its way into the catalogue shows up as a difference.
class GermanCatalogueTexts : public ::testing::Test {
protected:
    AppLocalizationsDe de_;
};

TEST_F(GermanCatalogueTexts, CountsChooseTheirFormAndStayUngrouped) {
    // Without an argument the method returns a callable; the loop runs both routes on the same
    // rows so that they cannot drift apart.
    const auto chats = de_.folderChatCount();
    const struct {
        qint64 n;
        const char16_t* chats;
    } table[] = {
        {0, u"Leer"}, {1, u"1 Chat"}, {7, u"7 Chats"}, {21, u"21 Chats"}, {1000000, u"1000000 Chats"},
    };
    // Only exactly 1 takes the singular: 21 gives "21 Chats". The million row would fail if digits
    // were grouped.
    for (const auto& row : table) {
        EXPECT_EQ(de_.folderChatCount(row.n), QString::fromUtf16(row.chats)) << row.n;
        EXPECT_EQ(chats(row.n), QString::fromUtf16(row.chats)) << row.n;
    }
    // Only the chat-folder count has a word for zero; the cast count says the number.
    EXPECT_EQ(de_.chatCharacterCount(0), u"0 Charaktere");
    EXPECT_EQ(de_.addToFolderButton(0), u"Hinzufügen");
    EXPECT_EQ(de_.addToFolderButton(1), u"1 hinzufügen");
    // Each count picks its own form: 1 and 40 give "Platz" with "Credits", 3 and 1 give "Plätze"
    // with "Credit".
    EXPECT_EQ(de_.chatSeatsSheetConfirm(1, 40), u"1 Platz hinzufügen · 40 Credits");
    EXPECT_EQ(de_.chatSeatsSheetConfirm(3, 1), u"3 Plätze hinzufügen · 1 Credit");
}

TEST_F(GermanCatalogueTexts, NumbersIgnoreAGermanDefaultLocale) {
    // A default-constructed QLocale takes the current default, so this must run before setDefault.
    // EXPECT_EQ carries on after a mismatch, so the restore below still runs.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // German grouping would write 12.500 here.
    EXPECT_EQ(de_.chatSeatsSheetBalance(12500), u"Dein Guthaben: 12500 Credits");
    EXPECT_EQ(de_.folderChatCount(1000000), u"1000000 Chats");
    QLocale::setDefault(saved);
}

TEST_F(GermanCatalogueTexts, SelectsAndArgumentOrder) {
    const struct {
        const char16_t* who;
        const char16_t* expected;
    } joined[] = {
        {u"you", u"Du bist beigetreten"},
        {u"Kind.you", u"Du bist beigetreten"},
        {u"x", u"Mira ist beigetreten"},
    };
    // A dotted kind matches by its last part, and the unmatched "x" falls back to the sentence
    // with the name.
    for (const auto& row : joined) {
        EXPECT_EQ(de_.chatLineJoined(QString::fromUtf16(row.who), u"Mira"_qs),
                  QString::fromUtf16(row.expected))
            << QString::fromUtf16(row.who).toStdString();
    }
    // German names the person ({3}) before the role ({4}).
    EXPECT_EQ(de_.chatLineRoleTaken(u"you"_qs, u"Mira"_qs, u"Bo"_qs, u"Wache"_qs),
              u"Du hast Bo die Rolle Wache weggenommen");
    EXPECT_EQ(de_.contentNotAllowedBody(u"somewhere"_qs, u"none"_qs, QVariant()),
              u"Das enthält etwas, das nicht erlaubt ist.");
    EXPECT_EQ(de_.contentNotAllowedBody(u"namedCard"_qs, u"nudity"_qs, u"Elara"_qs),
              u"Der Steckbrief von Elara enthält Nacktheit. Das ist in Zantux nicht erlaubt.");
    // The limit is fixed; the text states it whatever the caller passes.
    EXPECT_EQ(de_.rolesLimit(25), u"Ein Chat kann bis zu 25 Rollen haben.");
    EXPECT_EQ(de_.rolesLimit(3), u"Ein Chat kann bis zu 25 Rollen haben.");
    EXPECT_EQ(de_.personalityPromptBody(u"Elara"_qs),
              u"Schreib ein paar Zeilen dazu, wie Elara spricht und handelt, dann klingen die Antworten nach "
              u"Elara.");
    // The second argument, the place, comes first in the German sentence.
    EXPECT_EQ(de_.tourFiltersStep1(u"Filter"_qs, u"Welt"_qs), u"Tippe oben in Welt auf den Knopf Filter.");
}

TEST_F(GermanCatalogueTexts, ExactCharacters) {
    // The title holds a no-break space and the subtitle an ordinary one; they look alike on
    // screen, so the escape keeps them apart.
    EXPECT_EQ(de_.worldSettingMature(), u"NSFW\u00a0(18+)");
    EXPECT_TRUE(de_.worldSettingMatureSubtitle().contains(u"NSFW (18+)"_qs));
    // One pair and two newlines in total mean a single blank line and no other break.
    EXPECT_EQ(de_.feedbackMessage().count(u"\n\n"_qs), 1);
    EXPECT_EQ(de_.feedbackMessage().count(u'\n'), 2);
    EXPECT_EQ(de_.and_(), u" und ");
    EXPECT_EQ(de_.alreadyHaveAccount(), u"Hast du bereits ein Konto? ");
    EXPECT_EQ(de_.noEmailAppFoundEmail(),
              u"Keine E-Mail-App gefunden. Schreibt uns an " + de_.supportAddress());
    for (const QChar umlaut : QStringView(u"äöüÄÖÜß")) {
        EXPECT_FALSE(de_.emojiNameHintLowercase().contains(umlaut))
            << de_.emojiNameHintLowercase().toStdString();
    }
    EXPECT_EQ(de_.refresh(), u"Aktualisieren");
    EXPECT_EQ(de_.refresh(), de_.updateNow());
    EXPECT_EQ(de_.managePrivacyChoices(), u"Datenschutzeinstellungen verwalten");
    // The hint must quote the menu label exactly, so renaming the label means changing this text
    // too.
    EXPECT_TRUE(de_.adPrivacyChoiceNeeded().contains(u"Über → "_qs + de_.managePrivacyChoices()));
    EXPECT_EQ(de_.localeName(), u"de");
}

}  // namespace
}  // namespace zt
