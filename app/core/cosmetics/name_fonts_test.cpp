// Name fonts and frames: the registries, styling and reading back per font style (block with holes,
// small capitals, table, mark, reversed), detection and its ties, plain readings, look-alike
// readings, frames and their nesting, and a name editor's styling (keeps the other style, lists
// what to own).

#include <gtest/gtest.h>

#include "core/cosmetics/name_frames.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

QString cp(std::initializer_list<char32_t> points) {
    QString text;
    for (char32_t c : points) {
        text.append(QString::fromUcs4(&c, 1));
    }
    return text;
}

const NameFont& font(const char* id) {
    const NameFont* found = NameFonts::byId(QString::fromLatin1(id));
    EXPECT_NE(found, nullptr) << id;
    return *found;
}

TEST(NameFontsTest, RegistriesHoldEveryStyleInOrder) {
    ASSERT_EQ(NameFonts::all().size(), 38);
    ASSERT_EQ(NameFrames::all().size(), 17);
    EXPECT_EQ(NameFonts::all().first().id, u"font.boldscript");
    EXPECT_EQ(NameFonts::all().last().id, u"font.currency");
    EXPECT_EQ(NameFrames::all().at(16).id, u"frame.stardust");
    EXPECT_EQ(NameFonts::byId(u"font.nope"_s), nullptr);
    EXPECT_EQ(font("font.bold").toString(), u"NameFont(font.bold)");
    EXPECT_EQ(NameFrames::byId(u"frame.wings"_s)->prefix.size(), 3);  // a surrogate pair and a space
}

TEST(NameFontsTest, StylingAndReadingBack) {
    const struct {
        const char* font;
        QString plainText;
        QString styled;
        QString readBack;  // through `plain` (look-alikes: `unapply`)
    } cases[] = {
        {"font.script", u"Be"_s, cp({0x212C, 0x212F}), u"Be"_s},
        {"font.bold", u"A1"_s, cp({0x1D400, 0x1D7CF}), u"A1"_s},
        {"font.smallcaps", u"qxA1b"_s, cp({'q', 'x', 'A', '1', 0x0299}), u"qxA1b"_s},
        {"font.tiny", u"Aaq"_s, cp({0x1D43, 0x1D43, 'q'}), u"aaq"_s},
        {"font.squared", u"ab1"_s, cp({0x1F130, 0x1F131, '1'}), u"AB1"_s},
        {"font.blackcircled", u"z"_s, cp({0x1F169}), u"Z"_s},
        {"font.circled", u"019"_s, cp({0x24EA, 0x2460, 0x2468}), u"019"_s},
        {"font.parens", u"Ab"_s, cp({0x249C, 0x249D}), u"ab"_s},
        {"font.currency", u"dD"_s, cp({0x0110, 0x0110}), u"DD"_s},
        {"font.upsidedown", u"Mb6"_s, cp({'9', 'q', 'W'}), u"Mb6"_s},
    };
    for (const auto& c : cases) {
        const NameFont& f = font(c.font);
        EXPECT_EQ(f.apply(c.plainText), c.styled) << c.font;
        const QString back = f.lookalike ? f.unapply(c.styled) : NameFonts::plain(c.styled);
        EXPECT_EQ(back, c.readBack) << c.font;
    }
}

TEST(NameFontsTest, OnlyLatinLettersAndDigitsChange) {
    const QString mixed = u"Zoë Ж 😀 !"_s;
    for (const NameFont& f : NameFonts::all()) {
        if (f.isMark()) {
            continue;
        }
        const QString styled = f.apply(mixed);
        EXPECT_TRUE(styled.contains(u"Ж"_s)) << f.id.toStdString();
        EXPECT_TRUE(styled.contains(u"😀"_s)) << f.id.toStdString();
        EXPECT_TRUE(styled.contains(u"ë"_s) || styled.contains(u"\u0308"_s)) << f.id.toStdString();
    }
    // A letter already styled by another font passes unchanged.
    const QString bold = font("font.bold").apply(u"A"_s);
    EXPECT_EQ(font("font.italic").apply(bold), bold);
}

TEST(NameFontsTest, MarksFollowLatinClustersAndDigitsOnly) {
    const NameFont& strike = font("font.strike");
    const QString mark = cp({0x0336});
    EXPECT_EQ(strike.apply(u"é1 Ж!😀"_s), u"é"_s + mark + u"1"_s + mark + u" Ж!😀"_s);
    EXPECT_EQ(strike.unapply(strike.apply(u"ab"_s)), u"ab"_s);
    // `plain` removes the marks of every mark font.
    QString all = u"a"_s;
    for (const NameFont& f : NameFonts::all()) {
        if (f.isMark()) {
            all = f.apply(all);
        }
    }
    EXPECT_EQ(all.size(), 14);
    EXPECT_EQ(NameFonts::plain(all), u"a"_s);
}

TEST(NameFontsTest, DetectionPlainAndReadings) {
    // Bold digits are written by several fonts: the earliest wins.
    EXPECT_EQ(NameFonts::fontOf(cp({0x1D7CE, 0x1D7CF}))->id, u"font.boldscript");
    EXPECT_EQ(NameFonts::fontOf(font("font.gothic").apply(u"Hello"_s))->id, u"font.gothic");
    EXPECT_EQ(NameFonts::fontOf(u"Plain"_s), nullptr);
    EXPECT_EQ(NameFonts::fontOf(font("font.fauxgreek").apply(u"ok"_s)), nullptr);  // look-alikes are skipped
    EXPECT_EQ(NameFonts::plain(u"Plain name"_s), u"Plain name"_s);
    EXPECT_EQ(NameFonts::plain(cp({0x1F170, 0x1F189})), u"AZ"_s);

    const QString upside = font("font.upsidedown").apply(u"dune"_s);
    EXPECT_EQ(NameFonts::plain(upside), upside);  // not undone
    EXPECT_EQ(NameFonts::readings(upside), QStringList{u"dune"_s});
    // Only ASCII results: nothing of the font is used, so no reading.
    EXPECT_TRUE(NameFonts::readings(font("font.upsidedown").apply(u"MW"_s)).isEmpty());
    EXPECT_TRUE(NameFonts::readings(u"ordinary"_s).isEmpty());
    EXPECT_TRUE(NameFonts::uses(font("font.brush").apply(u"AB"_s), font("font.brush")));
}

TEST(NameFontsTest, Frames) {
    const NameFrame& stars = *NameFrames::byId(u"frame.stars"_s);
    EXPECT_FALSE(stars.wraps(stars.prefix + stars.suffix));
    EXPECT_EQ(stars.unwrap(stars.prefix + stars.suffix), stars.prefix + stars.suffix);
    EXPECT_EQ(stars.unwrap(stars.wrap(u"Kim"_s)), u"Kim"_s);
    const NameFrame& corners = *NameFrames::byId(u"frame.corners"_s);
    EXPECT_EQ(NameFrames::frameOf(stars.wrap(corners.wrap(u"Kim"_s))), &stars);  // the outer frame
    EXPECT_EQ(NameFrames::frameOf(u"Kim"_s), nullptr);
    EXPECT_EQ(NameFonts::compose(u"Kim"_s, &font("font.bold"), &stars),
              stars.wrap(font("font.bold").apply(u"Kim"_s)));
}

TEST(NameFontsTest, AnEditorsStylingKeepsTheOtherStyleAndListsWhatToOwn) {
    NameStyling styling;
    const NameFont* bold = &font("font.bold");
    const NameFrame* stars = NameFrames::byId(u"frame.stars"_s);
    QString name = styling.apply(u"Kim"_s, NameChoice::ofFont(bold));
    name = styling.apply(name, NameChoice::ofFrame(stars));
    EXPECT_EQ(name, stars->wrap(bold->apply(u"Kim"_s)));
    EXPECT_EQ(styling.toOwn(name), (QStringList{u"font.bold"_s, u"frame.stars"_s}));

    // Another font starts again from the plain base and keeps the frame.
    name = styling.apply(name, NameChoice::ofFont(&font("font.script")));
    EXPECT_EQ(name, stars->wrap(font("font.script").apply(u"Kim"_s)));
    // No frame keeps the font.
    name = styling.apply(name, NameChoice::ofFrame(nullptr));
    EXPECT_EQ(name, font("font.script").apply(u"Kim"_s));
    EXPECT_EQ(styling.toOwn(name), QStringList{u"font.script"_s});
    // The user typed the plain name again: nothing to own.
    EXPECT_TRUE(styling.toOwn(u"Kim"_s).isEmpty());

    // A look-alike font chosen here is read back through that font.
    NameStyling greek;
    const QString styled = greek.apply(u"Kate"_s, NameChoice::ofFont(&font("font.fauxgreek")));
    const NameParts parts = NameStyling().partsOf(styled);
    EXPECT_EQ(greek.partsOf(styled + u" "_s).base, u"Kate "_s);
    EXPECT_NE(parts.base, u"Kate"_s);  // a fresh editor cannot tell
    // Styles the name wore before the editor opened are not listed.
    EXPECT_TRUE(NameStyling().toOwn(styled).isEmpty());
}

}  // namespace
}  // namespace zt
