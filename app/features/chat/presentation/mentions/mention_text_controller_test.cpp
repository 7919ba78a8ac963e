// The composer's mention model: edits around and inside a token (followEdit), picking a mention
// (insertMention), what a send carries (mentions), what is drawn highlighted (runs), and the "@"
// query before the caret (mentionQueryAt).

#include "features/chat/presentation/mentions/mention_text_controller.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace zt {
namespace {

Mention person(const QString& name, const QString& id = {}) {
    return {MentionKind::user, id.isEmpty() ? u"u-"_s + name : id, name, std::nullopt};
}

TextEditingValue at(const QString& text, int caret) {
    return {text, TextSelection::collapsed(caret), {}};
}

// "Hi @Ann " with Ann's mention at 3-7.
class MentionControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        controller.setValue(at(u"Hi @"_s, 4));
        controller.insertMention(person(u"Ann"_s), 4, 3);
    }
    MentionTextEditingController controller;
};

TEST_F(MentionControllerTest, PickingReplacesTheQueryByTheTokenAndOneSpace) {
    EXPECT_EQ(controller.text(), u"Hi @Ann "_s);
    EXPECT_EQ(controller.selection(), TextSelection::collapsed(8));
    ASSERT_EQ(controller.composerMentions().size(), 1);
    EXPECT_EQ(controller.composerMentions().at(0).start, 3);
    EXPECT_EQ(controller.composerMentions().at(0).end, 7);
    EXPECT_EQ(controller.composerMentions().at(0).toString(), u"ComposerMention(@Ann 3-7)"_s);

    // A tail that already begins with a space gets no second one.
    MentionTextEditingController other;
    other.setValue(at(u"@Bo and"_s, 3));
    other.insertMention(person(u"Bob"_s), 3, 0);
    EXPECT_EQ(other.text(), u"@Bob and"_s);
    EXPECT_EQ(other.selection(), TextSelection::collapsed(5));
}

TEST_F(MentionControllerTest, PickingOverAMentionDropsItAndMovesTheOnesAfter) {
    controller.setValue(at(u"Hi @Ann @Bo"_s, 11));
    controller.insertMention(person(u"Bob"_s), 11, 8);  // "Hi @Ann @Bob "
    controller.setValue(at(u"@Cy Hi @Ann @Bob "_s, 3));
    ASSERT_EQ(controller.composerMentions().size(), 2);
    // A pick whose range overlaps Ann's token drops Ann; Bob moves by the change of length.
    controller.insertMention(person(u"Cyd"_s), 9, 7);  // replaces "@An" of "@Ann"
    EXPECT_EQ(controller.text(), u"@Cy Hi @Cyd nn @Bob "_s);
    QStringList names;
    for (const ComposerMention& m : controller.composerMentions()) {
        names.append(m.mention.name + u'@' + QString::number(m.start));
    }
    EXPECT_EQ(names, (QStringList{u"Cyd@7"_s, u"Bob@15"_s}));
}

struct EditCase {
    const char* name;
    QString text;
    TextSelection selection;
    QString expectText;
    int expectCaret;
    int mentionsLeft;
};

TEST_F(MentionControllerTest, EditsKeepTheMentionWholeOrDropIt) {
    const QList<EditCase> cases = {
        // Backspace at the end of the token takes the whole token; the space after it stays.
        {"backspace after the token", u"Hi @An "_s, TextSelection::collapsed(6), u"Hi  "_s, 3, 0},
        // A backspace inside the token takes the whole token too.
        {"backspace inside", u"Hi @nn "_s, TextSelection::collapsed(4), u"Hi  "_s, 3, 0},
        // Deleting a selected "nn" removes the rest of the token ("@A").
        {"selection cut", u"Hi @A "_s, TextSelection::collapsed(5), u"Hi  "_s, 3, 0},
        // Typing inside keeps the letters as plain text.
        {"typing inside", u"Hi @Axnn "_s, TextSelection::collapsed(6), u"Hi @Axnn "_s, 6, 0},
        // Typing right before the "@" moves the mention; right after the last letter leaves it.
        {"typing before", u"Hi x@Ann "_s, TextSelection::collapsed(4), u"Hi x@Ann "_s, 4, 1},
        {"typing after", u"Hi @Annx "_s, TextSelection::collapsed(8), u"Hi @Annx "_s, 8, 1},
        // Deleting the whole token with a selection leaves nothing of it.
        {"whole token selected", u"Hi  "_s, TextSelection::collapsed(3), u"Hi  "_s, 3, 0},
        {"cleared", QString(), TextSelection::collapsed(0), QString(), 0, 0},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the standing mention.
        MentionTextEditingController fresh;
        fresh.setValue(at(u"Hi @"_s, 4));
        fresh.insertMention(person(u"Ann"_s), 4, 3);
        fresh.setValue({c.text, c.selection, {}});
        EXPECT_EQ(fresh.text(), c.expectText);
        EXPECT_EQ(fresh.selection(), TextSelection::collapsed(c.expectCaret));
        EXPECT_EQ(fresh.composerMentions().size(), c.mentionsLeft);
        EXPECT_EQ(fresh.mentions().size(), c.mentionsLeft);
    }
}

TEST(FollowEdit, MovesMentionsAfterTheEditAndKeepsThoseBefore) {
    const QList<ComposerMention> mentions = {{person(u"Ann"_s), 0, 4}, {person(u"Bob"_s), 9, 13}};
    // "@Ann and @Bob" → "@Ann, and @Bob": a comma typed between them.
    const FollowedEdit followed = followEdit(at(u"@Ann and @Bob"_s, 4), at(u"@Ann, and @Bob"_s, 5), mentions);
    ASSERT_EQ(followed.mentions.size(), 2);
    EXPECT_EQ(followed.mentions.at(0).start, 0);
    EXPECT_EQ(followed.mentions.at(1).start, 10);
    EXPECT_EQ(followed.mentions.at(1).end, 14);
    EXPECT_EQ(followed.value.text, u"@Ann, and @Bob"_s);
}

TEST(FollowEdit, TheCaretPlacesAnAmbiguousDeletion) {
    // "@Ann nn" → "@Ann n": the texts alone would put the deletion at the end; the caret says the
    // user deleted right after the token, which leaves the token whole.
    const QList<ComposerMention> mentions = {{person(u"Ann"_s), 0, 4}};
    const FollowedEdit followed = followEdit(at(u"@Ann nn"_s, 6), at(u"@Ann n"_s, 5), mentions);
    EXPECT_EQ(followed.mentions.size(), 1);
    EXPECT_EQ(followed.value.text, u"@Ann n"_s);
}

TEST(FollowEdit, OneDeletionAcrossTwoTokensCutsBothRemainders) {
    const QList<ComposerMention> mentions = {{person(u"Ann"_s), 0, 4}, {person(u"Bob"_s), 5, 9}};
    // "@Ann @Bob" with "nn @B" deleted leaves "@A" and "ob"; both go.
    const FollowedEdit followed = followEdit(at(u"@Ann @Bob"_s, 9), at(u"@Aob"_s, 2), mentions);
    EXPECT_EQ(followed.value.text, QString());
    EXPECT_EQ(followed.value.selection, TextSelection::collapsed(0));
    EXPECT_TRUE(followed.mentions.isEmpty());
}

TEST(MentionsToSend, StandingOnlyFirstOfEachAtMostTwenty) {
    MentionTextEditingController controller;
    for (int i = 0; i < 21; ++i) {
        const int end = int(controller.text().size()) + 1;
        controller.setValue(at(controller.text() + u'@', end));
        controller.insertMention(person(u"P%1"_s.arg(i, 2, 10, QChar(u'0'))), end, end - 1);
    }
    const QList<Mention> sent = controller.mentions();
    ASSERT_EQ(sent.size(), 20);
    EXPECT_EQ(sent.first().name, u"P00"_s);
    EXPECT_EQ(sent.last().name, u"P19"_s);

    MentionTextEditingController twice;
    twice.setValue(at(u"@"_s, 1));
    twice.insertMention(person(u"Ann"_s), 1, 0);
    twice.setValue(at(twice.text() + u'@', int(twice.text().size()) + 1));
    twice.insertMention(person(u"Ann"_s), int(twice.text().size()), int(twice.text().size()) - 1);
    EXPECT_EQ(twice.composerMentions().size(), 2);
    EXPECT_EQ(twice.mentions().size(), 1);
}

TEST(MentionRuns, HighlightsStandingTokensButNotWhileComposing) {
    MentionTextEditingController controller;
    controller.setValue(at(u"Hi @"_s, 4));
    controller.insertMention(person(u"Ann"_s), 4, 3);
    EXPECT_EQ(controller.runs(), (QList<MentionRun>{{0, 3, false}, {3, 4, true}, {7, 1, false}}));
    TextEditingValue composing = controller.value();
    composing.text += u"ka"_s;
    composing.selection = TextSelection::collapsed(10);
    composing.composing = {8, 10};
    controller.setValue(composing);
    EXPECT_EQ(controller.runs(), (QList<MentionRun>{{0, 10, false}}));
    EXPECT_EQ(controller.runs(false).size(), 3);
}

struct QueryCase {
    const char* name;
    QString text;
    int caret;
    std::optional<MentionQuery> expected;
};

TEST(MentionQueryAt, Table) {
    const QString far = u"@"_s + QString(119, u'x');  // "@" 120 units before the end
    const QString tooFar = u"@"_s + QString(120, u'x');
    const QList<QueryCase> cases = {
        {"empty query at a line start", u"hi\n@"_s, 4, MentionQuery{QString(), 3}},
        {"a word character before the @", u"a@b"_s, 3, std::nullopt},
        {"a query with a space", u"@Ann Lee"_s, 8, MentionQuery{u"Ann Lee"_s, 0}},
        {"a space right after the @", u"@ Ann"_s, 5, std::nullopt},
        {"an @ on an earlier line", u"@Ann\nLee"_s, 8, std::nullopt},
        {"a carriage return", u"@Ann\rLee"_s, 8, std::nullopt},
        {"120 back", far, int(far.size()), MentionQuery{QString(119, u'x'), 0}},
        {"121 back", tooFar, int(tooFar.size()), std::nullopt},
        {"an emoji pair before the @", u"\U0001F600@Ann"_s, 6, MentionQuery{u"Ann"_s, 2}},
        {"a letter pair before the @", u"\U0001D400@Ann"_s, 6, std::nullopt},
        {"caret at 0", u"@"_s, 0, std::nullopt},
        {"caret past the end", u"@"_s, 2, std::nullopt},
        {"the nearest @ decides", u"@Ann a@b"_s, 8, std::nullopt},
    };
    for (const QueryCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mentionQueryAt(c.text, c.caret, {}), c.expected);
    }
}

TEST(MentionQueryAt, AStandingMentionIsNoQuery) {
    const QList<ComposerMention> mentions = {{person(u"Ann"_s), 3, 7}};
    EXPECT_EQ(mentionQueryAt(u"Hi @Ann"_s, 7, mentions), std::nullopt);
    EXPECT_EQ(mentionQueryAt(u"Hi @Ann @B"_s, 10, mentions), (MentionQuery{u"B"_s, 8}));
}

}  // namespace
}  // namespace zt
