// The composer's pure rules: what Enter does, which texts are roll commands and what their
// arguments and errors are, and the custom-emoji rewrite of a sent text.

#include <gtest/gtest.h>

#include "features/chat/presentation/mentions/mention_text_controller.h"
#include "features/chat/presentation/widgets/composer_keys.h"
#include "features/chat/presentation/widgets/custom_emoji_codes.h"
#include "features/chat/presentation/widgets/dice_compose_seam.h"
#include "features/coin/domain/flip_command.h"
#include "features/dice/domain/entities/dice_notation.h"
#include "l10n/localizations.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {
namespace {

// Checks composerEnter() with one row per rule. Sending needs a fresh press of Return or the
// numpad's Enter, without Shift and without text being composed. A plain repeat is swallowed, not
// passed, since passing is what gives Shift+Enter its line break.
TEST(ComposerEnterRule, Table) {
    const TextEditingValue plain{u"hi"_s, TextSelection::collapsed(2), {}};
    // The range {2, 4} marks "ka" as still being composed; {2, 2} below has equal ends and holds
    // no text, so Enter must treat it like plain.
    const TextEditingValue composing{u"hika"_s, TextSelection::collapsed(4), {2, 4}};
    const TextEditingValue emptyComposing{u"hi"_s, TextSelection::collapsed(2), {2, 2}};
    struct Case {
        const char* name;
        ComposerKey key;
        TextEditingValue value;
        bool shift;
        ComposerEnter expected;
    };
    const QList<Case> cases = {
        {"Enter sends", {Qt::Key_Return, KeyPhase::down}, plain, false, ComposerEnter::send},
        {"numpad Enter sends", {Qt::Key_Enter, KeyPhase::down}, plain, false, ComposerEnter::send},
        {"Shift+Enter is a line break", {Qt::Key_Return, KeyPhase::down}, plain, true, ComposerEnter::pass},
        {"release passes", {Qt::Key_Return, KeyPhase::up}, plain, false, ComposerEnter::pass},
        {"a held Enter sends once", {Qt::Key_Return, KeyPhase::repeat}, plain, false, ComposerEnter::swallow},
        {"composing passes", {Qt::Key_Return, KeyPhase::down}, composing, false, ComposerEnter::pass},
        {"a repeat while composing passes",
         {Qt::Key_Enter, KeyPhase::repeat},
         composing,
         false,
         ComposerEnter::pass},
        {"an empty composing range is none",
         {Qt::Key_Return, KeyPhase::down},
         emptyComposing,
         false,
         ComposerEnter::send},
        {"other keys pass", {Qt::Key_A, KeyPhase::down}, plain, false, ComposerEnter::pass},
        {"an empty text still sends (the send path decides)",
         {Qt::Key_Return, KeyPhase::down},
         {},
         false,
         ComposerEnter::send},
    };
    // SCOPED_TRACE puts the row's name in a failure message, and EXPECT_EQ lets the later rows run
    // after one fails.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(composerEnter(c.key, c.value, c.shift), c.expected);
    }
}

// Recognition ignores letter case and leading blanks, but the name must be a whole word:
// "/rolling" is no command.
TEST(RollCommand, WhichTextsAreCommandsAndTheirArguments) {
    struct Case {
        QString text;
        bool roll;
        bool flip;
        QString args;
    };
    const QList<Case> cases = {
        {u"/roll"_s, true, false, QString()},
        {u"/R 2d6+1 sneak attack"_s, true, false, u"2d6+1 sneak attack"_s},
        {u"  /dice\t1d20  "_s, true, false, u"1d20"_s},
        {u"/rolling"_s, false, false, QString()},
        {u"roll 2d6"_s, false, false, QString()},
        {u"/flip heads"_s, false, true, u"heads"_s},
        {u"/Coin"_s, false, true, QString()},
        {u"/"_s, false, false, QString()},
    };
    // The arguments are checked on every row, not just for rolls: "/flip heads" yields "heads",
    // while "roll 2d6", with no slash, yields nothing. QString() compares equal to an empty
    // string, so these rows do not tell null from empty.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(isRollCommand(c.text), c.roll);
        EXPECT_EQ(isFlipCommand(c.text), c.flip);
        EXPECT_EQ(rollCommandArgs(c.text), c.args);
    }
}

TEST(RollCommand, ValidationTexts) {
    const auto l10n = lookupAppLocalizations(u"en");
    struct Case {
        QString args;
        std::optional<QString> error;
    };
    // Some rows sit just past a limit: 13 dice against 12, a modifier of 1000 against 999, five
    // kinds against 4. That last roll has only five dice in all, so the total cannot be what
    // rejects it. Trailing words are accepted, yet words alone count as no dice, as does 0d6.
    const QList<Case> cases = {
        {QString(), u"Pick at least one die."_s},
        {u"sneak attack"_s, u"Pick at least one die."_s},
        {u"2d6+1 sneak attack"_s, std::nullopt},
        {u"2d7"_s, u"d7 is not a die we have. Pick d4, d6, d8, d10, d12, d20 or d100."_s},
        {u"13d6"_s, u"Too many dice — 12 at most."_s},
        {u"1d4+1d6+1d8+1d10+1d12"_s, u"Too many different dice — 4 at most."_s},
        {u"1d6+1000"_s, u"Keep the modifier within 999."_s},
        {u"0d6"_s, u"Pick at least one die."_s},
        {u"d6d6"_s, u"That roll cannot be read."_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.toStdString());
        EXPECT_EQ(validateRollInput(c.args, *l10n), c.error);
    }
}

TEST(CustomEmojiRewrite, OnePassKeepsCodesWhole) {
    const QString cat = u"11111111-2222-3333-4444-555555555555"_s;
    const QString e = u"aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee"_s;
    // Not registered at first: it plays a code already present in a text, which rewrite() must
    // leave alone.
    const QString old = u"ABCDEF00-0000-0000-0000-000000000000"_s;
    CustomEmojiCodes codes;
    codes.put(u"cat"_s, u"e"_s, cat);
    codes.put(u"e"_s, u"e"_s, e);
    struct Case {
        QString text;
        QString expected;
    };
    // A known name such as :cat: turns into :e:, its code and a closing colon. Replacing name
    // after name could hit the :e: just written, since "e" is registered too. Stray colons, as in
    // 12:30, unknown names and the differently cased :E: stay as they are.
    const QList<Case> cases = {
        {u"hi :cat:"_s, u"hi :e:"_s + cat + u':'},
        // An emoji named "e" touches neither the code written for cat nor one already in the text.
        {u":cat: :e: :e:"_s + old + u':', u":e:"_s + cat + u": :e:"_s + e + u": :e:"_s + old + u':'},
        {u":cat::cat:"_s, u":e:"_s + cat + u":"_s + u":e:"_s + cat + u':'},
        {u"12:30 :cat:"_s, u"12:30 :e:"_s + cat + u':'},
        {u":dog: :: cat:"_s, u":dog: :: cat:"_s},
        {u":e:"_s + old.toLower() + u": :E:"_s, u":e:"_s + old.toLower() + u": :E:"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(codes.rewrite(c.text), c.expected);
    }
    // A name chosen again keeps its place and takes the new code.
    codes.put(u"cat"_s, u"e"_s, old);
    // Two names were put before, so a size of 2 shows that this put() replaced cat's code instead
    // of adding an entry.
    EXPECT_EQ(codes.size(), 2);
    EXPECT_EQ(codes.rewrite(u":cat:"_s), u":e:"_s + old + u':');
}

}  // namespace
}  // namespace zt
