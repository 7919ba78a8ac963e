// The typing footer as a row kind of the painted list, on a fake clock: 1 px without (unblocked) typists,
// the rows' pop-in from their first frame and their 240 ms fade, heights reported to the motion, how a
// person's row shifts in character (and stays plain when the character is not theirs to use), the label's
// switch to the character's name, reduced motion, and the footer inside a real list.

#include "features/chat/presentation/widgets/typing_footer.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "core/widgets/painted_list.h"
#include "core/widgets/painted_list_model.h"
#include "libs/async/fake_clock.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

ZtTokens tokens() {
    ZtTokens t;
    t.colors.surface = QColor(0xFF, 0xFF, 0xFF);
    t.colors.bubbleOoc = QColor(0xEE, 0xEE, 0xEE);
    t.colors.bubbleIc = QColor(0xE4, 0xE8, 0xFF);
    t.colors.bubbleInk = QColor(0x11, 0x11, 0x11);
    t.colors.inkMuted = QColor(0x55, 0x55, 0x55);
    t.colors.primaryContainer = QColor(0xDD, 0xE6, 0xFA);
    t.colors.onPrimaryContainer = QColor(0x10, 0x20, 0x40);
    return t;
}

class TypingFooterTest : public ::testing::Test {
protected:
    PaintedRow footerRow(const QSet<QString>& blocked = {}) const {
        return PaintedRow{TypingFooterKind::key(), 7, TypingFooterRow::of(motion_, blocked)};
    }

    std::shared_ptr<TypingFooterKind::Layout> layOut(const PaintedRow& row) {
        RowLayoutContext context;
        context.width = 600;
        context.tokens = &tokens_;
        return std::static_pointer_cast<TypingFooterKind::Layout>(kind_.layout(row, context));
    }

    double shown(const PaintedRow& row, const PaintedRowLayout& layout) {
        return kind_.shownHeight(row, layout, clock_.monotonicMs());
    }

    void typing(const QMap<QString, QString>& users, const QMap<QString, QString>& as = {}) {
        motion_.setPeopleTyping(users, as, u"me"_s);
    }

    async::FakeClock clock_;
    ChatMotion motion_{clock_};
    ZtTokens tokens_ = tokens();
    TypingFooterKind kind_{motion_};
};

TEST_F(TypingFooterTest, OnePixelWithoutTypistsOrWithOnlyBlockedOnes) {
    PaintedRow row = footerRow();
    auto layout = layOut(row);
    EXPECT_EQ(layout->height, 1.0);
    EXPECT_EQ(shown(row, *layout), 1.0);
    EXPECT_FALSE(kind_.movingAt(row, *layout, clock_.monotonicMs()));

    typing({{u"bob"_s, u"Bob"_s}});
    motion_.setAiTyping(u"sage"_s, true);
    row = footerRow({u"bob"_s});
    ASSERT_EQ(dataAs<TypingFooterRow>(row).presences.size(), 1);  // the AI always stays
    EXPECT_EQ(dataAs<TypingFooterRow>(row).presences.first().key, u"ai:sage"_s);
    motion_.setAiTyping(u"sage"_s, false);
    clock_.advance(1600 + 240);
    row = footerRow({u"bob"_s});
    EXPECT_TRUE(dataAs<TypingFooterRow>(row).presences.isEmpty());
    EXPECT_EQ(layOut(row)->height, 1.0);
}

TEST_F(TypingFooterTest, ARowPopsInFromItsFirstFrameAndReportsItsHeight) {
    typing({{u"bob"_s, u"Bob"_s}});
    clock_.advance(500);  // not on screen yet: the pop has not started
    const PaintedRow row = footerRow();
    auto layout = layOut(row);
    EXPECT_GT(layout->rowHeight, 60.0);
    EXPECT_EQ(layout->height, layout->rowHeight);
    EXPECT_EQ(motion_.presence(u"user:bob"_s)->height, layout->rowHeight);

    EXPECT_EQ(shown(row, *layout), 1.0);  // the first frame: armed now, nothing grown yet
    EXPECT_TRUE(motion_.presence(u"user:bob"_s)->armed);
    EXPECT_EQ(motion_.presence(u"user:bob"_s)->startedAt, MotionTime{500'000});
    clock_.advance(200);
    const double growing = shown(row, *layout);
    EXPECT_GT(growing, 1.0);
    EXPECT_LT(growing, layout->rowHeight * 1.2);
    clock_.advance(400);  // past the typing spring's 558.763 ms
    EXPECT_EQ(shown(row, *layout), layout->rowHeight);
    EXPECT_TRUE(kind_.movingAt(row, *layout, clock_.monotonicMs()));  // the dots still bounce
    EXPECT_FALSE(typingRowMovingAt(*motion_.presence(u"user:bob"_s), motion_.now()));
}

TEST_F(TypingFooterTest, ALeavingRowFadesOverTwoHundredFortyMilliseconds) {
    typing({{u"bob"_s, u"Bob"_s}});
    motion_.armTyping(u"user:bob"_s);
    clock_.advance(1000);
    typing({});
    clock_.advance(1600);
    TypingPresence p = *motion_.presence(u"user:bob"_s);
    ASSERT_TRUE(p.leftAt);
    struct Case {
        qint64 afterMs;
        double grow;
        double scale;
        double opacity;
    } cases[] = {
        {0, 1, 1, 1},
        {120, 0.75, 0.875, 0.75},  // ease-in-quad of one half is one quarter
        {240, 0, 0.5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.afterMs);
        const TypingRowLook look = TypingRowLook::at(p, *p.leftAt + MotionTime{c.afterMs * 1000}, false);
        EXPECT_DOUBLE_EQ(look.grow, c.grow);
        EXPECT_DOUBLE_EQ(look.scale, c.scale);
        EXPECT_DOUBLE_EQ(look.opacity, c.opacity);
    }
    EXPECT_TRUE(typingRowMovingAt(p, *p.leftAt + MotionTime{239'000}));
    EXPECT_FALSE(typingRowMovingAt(p, *p.leftAt + MotionTime{240'000}));

    // With reduced motion a row is there or gone, nothing in between; an unarmed row is never tiny.
    EXPECT_EQ(TypingRowLook::at(p, *p.leftAt, true).opacity, 0.0);
    p.leftAt.reset();
    EXPECT_EQ(TypingRowLook::at(p, MotionTime{0}, true).grow, 1.0);
    p.armed = false;
    EXPECT_EQ(TypingRowLook::at(p, MotionTime{0}, false).scale, 0.5);
}

TEST_F(TypingFooterTest, InCharacterLooks) {
    const AvatarPainter face = [](QPainter&, const QRectF&) {};
    Typist plain{face, {}, std::nullopt, u"Bob"_s};
    Typist asKnight{face, face, u"Sir Ash"_s, u"Bob"_s};

    motion_.setAiTyping(u"sage"_s, true);
    EXPECT_EQ(TypingContentLook::at(*motion_.presence(u"ai:sage"_s), plain, motion_.now()).icMix, 1.0);

    typing({{u"bob"_s, u"Bob"_s}});
    typing({{u"bob"_s, u"Bob"_s}}, {{u"bob"_s, u"knight"_s}});  // steps back toward the character
    clock_.advance(150);
    TypingPresence p = *motion_.presence(u"user:bob"_s);
    const TypingContentLook moving = TypingContentLook::at(p, asKnight, motion_.now());
    EXPECT_TRUE(moving.withCharacter);
    EXPECT_GT(moving.icMix, 0.0);
    EXPECT_EQ(moving.icMix, moving.asCharacter);
    // Not theirs to use: no character avatar resolved, so only the person, plainly.
    const TypingContentLook notAllowed = TypingContentLook::at(p, plain, motion_.now());
    EXPECT_FALSE(notAllowed.withCharacter);
    EXPECT_EQ(notAllowed.icMix, 0.0);
    EXPECT_EQ(notAllowed.label, u"Bob"_s);

    // The label turns to the character's name once its pop passes half way.
    const MotionTime popStart = p.popTrack.startedAt;
    EXPECT_EQ(TypingContentLook::at(p, asKnight, popStart).label, u"Bob"_s);
    clock_.advance(1000);
    EXPECT_EQ(TypingContentLook::at(*motion_.presence(u"user:bob"_s), asKnight, motion_.now()).label,
              u"Sir Ash"_s);

    // An empty name keeps the pill's height with a single space.
    Typist nameless{face, {}, std::nullopt, QString()};
    EXPECT_EQ(TypingContentLook::at(p, nameless, motion_.now()).label, u" "_s);

    // The footer writes the look back for a replacing message to read.
    const PaintedRow row = footerRow();
    TypingFooterKind withKnight(motion_, [&](const TypingPresence& presence, const ZtTokens&) {
        return presence.isAi() ? plain : asKnight;
    });
    RowLayoutContext context;
    context.width = 600;
    context.tokens = &tokens_;
    const auto layout = withKnight.layout(row, context);
    withKnight.shownHeight(row, *layout, clock_.monotonicMs());
    EXPECT_EQ(motion_.presence(u"user:bob"_s)->icMix, 1.0);
    EXPECT_EQ(motion_.presence(u"user:bob"_s)->asCharacter, 1.0);
}

TEST(TypistTest, ChatTypistResolvesPeopleCharactersAndAi) {
    const ZtTokens t = tokens();
    TypistSources sources;
    sources.participant = [](const QString& id) -> std::optional<ChatParticipant> {
        if (id != u"bob"_s) {
            return std::nullopt;
        }
        ChatParticipant p;
        p.userId = id;
        p.username = u"bob_the_bard"_s;
        return p;
    };
    ChatCharacter mine{u"knight"_s, u"bob"_s, false, {}, false, std::nullopt};
    ChatCharacter theirs{u"queen"_s, u"amy"_s, false, {}, false, std::nullopt};
    ChatCharacter open{u"sage"_s, u"amy"_s, true, {}, true, std::nullopt};
    sources.characters = {mine, theirs, open};
    sources.character = [](const QString& id) -> std::optional<TypistCharacter> {
        if (id == u"loading"_s) {
            return std::nullopt;
        }
        return TypistCharacter{u"Name of "_s + id, QImage()};
    };
    EXPECT_TRUE(mayTypeAs(sources.characters, u"knight"_s, u"bob"_s));
    EXPECT_FALSE(mayTypeAs(sources.characters, u"queen"_s, u"bob"_s));
    EXPECT_TRUE(mayTypeAs(sources.characters, u"sage"_s, u"bob"_s));
    EXPECT_FALSE(mayTypeAs(sources.characters, u"ghost"_s, u"bob"_s));

    TypingPresence person;
    person.key = u"user:bob"_s;
    person.userId = u"bob"_s;
    person.displayName = u"Bob"_s;
    person.shownCharacterId = u"knight"_s;
    Typist typist = chatTypist(person, sources, t);
    EXPECT_EQ(typist.label, u"Bob"_s);
    EXPECT_EQ(typist.characterName, u"Name of knight"_s);
    EXPECT_TRUE(typist.characterAvatar);

    person.shownCharacterId = u"queen"_s;  // neither public nor theirs
    typist = chatTypist(person, sources, t);
    EXPECT_FALSE(typist.characterAvatar);
    EXPECT_FALSE(typist.characterName);

    TypingPresence ai;
    ai.key = u"ai:sage"_s;
    ai.characterId = u"sage"_s;
    EXPECT_EQ(chatTypist(ai, sources, t).label, u"Name of sage"_s);
    ai.characterId = u"loading"_s;  // not loaded yet: shown like a person with no name
    EXPECT_EQ(chatTypist(ai, sources, t).label, QString());
}

TEST_F(TypingFooterTest, TheFooterIsARowOfThePaintedList) {
    PaintedListModel model;
    PaintedList list(clock_);
    auto kind = std::make_shared<TypingFooterKind>(motion_);
    list.setDelegate(7, kind);
    list.setModel(&model);
    list.setReversed(true);
    list.resize(600, 400);
    model.update({footerRow()});
    list.layoutNow();
    EXPECT_EQ(list.heightOf(0), 1.0);

    typing({{u"bob"_s, u"Bob"_s}});
    model.update({footerRow()});
    list.layoutNow();
    clock_.advance(700);
    list.layoutNow();
    const auto* layout = static_cast<const TypingFooterKind::Layout*>(list.layoutOf(0));
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(list.heightOf(0), layout->rowHeight);

    const QImage shot = list.grab().toImage();
    int inked = 0;
    for (int x = 0; x < shot.width(); ++x) {
        for (int y = shot.height() - 100; y < shot.height(); ++y) {
            inked += shot.pixelColor(x, y).lightness() < 100;
        }
    }
    EXPECT_GT(inked, 10);  // dots, initials and the name were drawn at the bottom
}

}  // namespace
}  // namespace zt
