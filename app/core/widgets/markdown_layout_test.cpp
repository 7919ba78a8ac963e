// The Markdown layout of summaries and assistant answers: blocks, spans and links as parsed, raw HTML and
// entities, heights that follow the width with one line-breaking pass per new width, link hits, text
// positions for selection, and painting (selected text gets its background).

#include "core/widgets/markdown_layout.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using Kind = MarkdownLayout::BlockKind;

// Sizes are in pixels, so line heights can be worked out by hand: the line-height factors keep
// their defaults, which gives body lines of 14 × 1.5 = 21 and level-two headings of 18 × 1.8 =
// 32.4.
MarkdownStyle style() {
    MarkdownStyle s;
    s.body.setPixelSize(14);
    s.heading.setPixelSize(18);
    s.heading.setBold(true);
    s.bullet.setPixelSize(14);
    s.code.setPixelSize(13);
    s.code.setFamilies({u"monospace"_s});
    s.ink = QColor(0x11, 0x11, 0x11);
    s.link = QColor(0x33, 0x66, 0xCC);
    s.muted = QColor(0x88, 0x88, 0x88);
    return s;
}

// Parses to eleven blocks: heading, paragraph, five list items, quote, code, rule and the closing
// paragraph. The numbered items follow a bullet list, so they open a list of their own that starts
// at 3.
const QString kSummary =
    uR"(## What happened

The party met **Bram** at the *inn* and read ~~old~~ [the map](https://example.com/map).

- one
- two
  1. nested

3. third
4. fourth

> a quote

```
let x = 1;
let y = 2;
```

---
tail)"_s;

TEST(MarkdownLayoutTest, ParsesBlocksSpansAndLinks) {
    const MarkdownLayout md(kSummary);
    const auto& b = md.blocks();
    // Asserted, not expected: the indexes up to b[10] below would read past the vector if blocks
    // were missing.
    ASSERT_EQ(b.size(), 11u);
    EXPECT_EQ(b[0].kind, Kind::heading);
    EXPECT_EQ(b[0].level, 2);
    EXPECT_EQ(b[0].text, u"What happened"_s);

    EXPECT_EQ(b[1].kind, Kind::paragraph);
    EXPECT_EQ(b[1].text, u"The party met Bram at the inn and read old the map."_s);
    ASSERT_EQ(b[1].links.size(), 1);
    EXPECT_EQ(b[1].links[0].url, u"https://example.com/map"_s);
    // Link offsets count in the block's text with the markup already stripped; here the link
    // starts at 43 and is 7 long.
    EXPECT_EQ(b[1].text.mid(b[1].links[0].start, b[1].links[0].length), u"the map"_s);
    bool bold = false;
    bool italic = false;
    bool struck = false;
    // Looks for each style by the text it covers, so neither the order of the spans nor further
    // ones, such as one for the link, matter.
    for (const QTextLayout::FormatRange& span : b[1].spans) {
        const QString covered = b[1].text.mid(span.start, span.length);
        bold |= covered == u"Bram"_s && span.format.fontWeight() == QFont::Bold;
        italic |= covered == u"inn"_s && span.format.fontItalic();
        struck |= covered == u"old"_s && span.format.fontStrikeOut();
    }
    EXPECT_TRUE(bold && italic && struck);

    EXPECT_EQ(b[2].kind, Kind::listItem);
    EXPECT_EQ(b[2].marker, u"•"_s);
    EXPECT_EQ(b[2].level, 1);
    EXPECT_EQ(b[3].text, u"two"_s);
    EXPECT_EQ(b[4].text, u"nested"_s);
    EXPECT_EQ(b[4].marker, u"1."_s);
    EXPECT_EQ(b[4].level, 2);
    EXPECT_EQ(b[5].marker, u"3."_s);  // a numbered list keeps its start
    EXPECT_EQ(b[6].marker, u"4."_s);
    EXPECT_EQ(b[7].kind, Kind::quote);
    EXPECT_EQ(b[7].quoteDepth, 1);
    EXPECT_EQ(b[8].kind, Kind::code);
    // A fenced block stays one block: its lines are joined by U+2028, which QTextLayout breaks at,
    // while the line break in plainText() separates blocks.
    EXPECT_EQ(b[8].text, u"let x = 1;\u2028let y = 2;"_s);
    EXPECT_EQ(b[9].kind, Kind::rule);
    EXPECT_EQ(b[10].text, u"tail"_s);
}

TEST(MarkdownLayoutTest, HtmlStaysTextAndEntitiesDecode) {
    // Covers a named reference, a hexadecimal one (0x41 is A), the null character, which becomes
    // U+FFFD, and an unknown name, which stays as written.
    const MarkdownLayout md(u"<b>bold?</b> &amp; &#x41; &#0; &bogus; <script>x</script>"_s);
    ASSERT_EQ(md.blocks().size(), 1u);
    EXPECT_EQ(md.blocks()[0].text, u"<b>bold?</b> & A \uFFFD &bogus; <script>x</script>"_s);
    EXPECT_TRUE(md.blocks()[0].spans.isEmpty());

    // Bare web addresses are links; nothing else is.
    const MarkdownLayout bare(u"see https://example.com/a and www.example.org"_s);
    ASSERT_EQ(bare.blocks()[0].links.size(), 2);
    EXPECT_EQ(bare.blocks()[0].links[0].url, u"https://example.com/a"_s);

    EXPECT_TRUE(MarkdownLayout(QString()).blocks().empty());
    EXPECT_TRUE(MarkdownLayout(u"   \n\n  "_s).blocks().empty());
    MarkdownLayout empty;
    empty.setStyle(style());
    EXPECT_EQ(empty.layout(300), 0.0);
}

TEST(MarkdownLayoutTest, HeightFollowsTheWidthAndIsCached) {
    MarkdownLayout md(kSummary);
    md.setStyle(style());
    const double wide = md.layout(600);
    EXPECT_GT(wide, 0.0);
    EXPECT_EQ(md.layoutPasses(), 1);
    EXPECT_EQ(md.layout(600), wide);
    EXPECT_EQ(md.layoutPasses(), 1);  // same width: no new line breaking
    const double narrow = md.layout(120);
    EXPECT_GT(narrow, wide);
    EXPECT_EQ(md.layoutPasses(), 2);

    // One paragraph line is body size × 1.5; a level-two heading line is its size × 1.8.
    MarkdownLayout line(u"short"_s);
    line.setStyle(style());
    // Exactly one line of 21: a lone block adds none of the 8 pixels of block spacing.
    EXPECT_DOUBLE_EQ(line.layout(600), 21.0);
    MarkdownLayout heading(u"## Title"_s);
    heading.setStyle(style());
    // 18 × 1.8 has no exact binary value, so this one is compared with a tolerance.
    EXPECT_NEAR(heading.layout(600), 32.4, 1e-9);

    // A new style lays out again at the same width.
    MarkdownStyle bigger = style();
    bigger.body.setPixelSize(20);
    line.setStyle(bigger);
    // 20 × 1.5 = 30; still getting 21 would mean that setStyle left the layout cached for width
    // 600 in place.
    EXPECT_DOUBLE_EQ(line.layout(600), 30.0);
}

TEST(MarkdownLayoutTest, LinksAndPositionsAreFoundWhereTheyArePainted) {
    MarkdownLayout md(u"[first](https://a.example) then plain words"_s);
    md.setStyle(style());
    md.layout(400);
    EXPECT_EQ(md.linkAt(QPointF(5, 10)), u"https://a.example"_s);
    EXPECT_FALSE(md.linkAt(QPointF(150, 10)));
    // y = 100 is far below the only line, which is 21 high, so a link must not be hit by its x
    // alone.
    EXPECT_FALSE(md.linkAt(QPointF(5, 100)));
    EXPECT_EQ(md.positionAt(QPointF(0, 10)), 0);
    EXPECT_GT(md.positionAt(QPointF(150, 10)), 5);
    EXPECT_EQ(md.textBetween(0, 5), u"first"_s);

    MarkdownLayout two(u"alpha\n\nbeta"_s);
    two.setStyle(style());
    two.layout(400);
    EXPECT_EQ(two.plainText(), u"alpha\nbeta"_s);
    // y = 25 is below the first block's 21-pixel line. Offset 6 is the five letters of alpha plus
    // the line break that joins the blocks.
    EXPECT_EQ(two.positionAt(QPointF(0, 25)), 6);  // the start of the second block
    // The ends may come in either order: 8 and 2 give the characters 2 to 7.
    EXPECT_EQ(two.textBetween(8, 2), u"pha\nbe"_s);
}

TEST(MarkdownLayoutTest, TheEndOfTheTextIsAfterItsLastLine) {
    MarkdownLayout md(u"first paragraph\n\nlast"_s);
    md.setStyle(style());
    EXPECT_FALSE(md.endOfText()) << "before a layout";
    const double height = md.layout(400);
    const std::optional<QRectF> end = md.endOfText();
    ASSERT_TRUE(end);
    // Measured with the same body font, since the last line holds just this one word; a pixel is
    // left for rounding.
    EXPECT_NEAR(end->left(), QFontMetricsF(style().body).horizontalAdvance(u"last"_s), 1.0);
    EXPECT_NEAR(end->bottom(), height, 4.0) << "on the last line";
    EXPECT_GT(end->height(), 0.0);

    // A narrower layout moves it down with the wrapped lines.
    MarkdownLayout wrapped(u"one two three four five six seven eight nine ten"_s);
    wrapped.setStyle(style());
    wrapped.layout(600);
    const double oneLine = wrapped.endOfText()->top();
    wrapped.layout(60);
    EXPECT_GT(wrapped.endOfText()->top(), oneLine);
    EXPECT_LE(wrapped.endOfText()->left(), 60.0);

    MarkdownLayout empty;
    empty.setStyle(style());
    empty.layout(400);
    EXPECT_FALSE(empty.endOfText()) << "without text";
}

TEST(MarkdownLayoutTest, PaintsTextAndSelection) {
    MarkdownLayout md(u"**Selected** words"_s);
    md.setStyle(style());
    md.layout(300);
    QImage image(300, 30, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    md.paint(painter, QPointF(0, 0), MarkdownSelection{0, 8, QColor(0, 200, 0)});
    painter.end();
    int inked = 0;
    int selected = 0;
    for (int x = 0; x < 300; ++x) {
        for (int y = 0; y < 30; ++y) {
            const QColor c = image.pixelColor(x, y);
            // Neither the white ground nor the selection's green of 200 is below 0x60 in both
            // channels, so only dark text pixels count as ink.
            inked += c.red() < 0x60 && c.green() < 0x60;
            selected += c == QColor(0, 200, 0);
        }
    }
    EXPECT_GT(inked, 20);
    EXPECT_GT(selected, 50);
}

}  // namespace
}  // namespace zt
