// Prepared texts draw the same pixels as QPainter::drawText in every alignment, placement, direction
// and transform a painted row uses, lay a text out once however often it is drawn, and keep no more
// texts than they were made for.

#include "core/widgets/prepared_text.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace zt {
namespace {

// Sizes are in pixels, so these fonts do not depend on the image's resolution; the "point size"
// case covers fonts that do.
QFont pixelFont(int px, QFont::Weight weight = QFont::Normal, bool italic = false) {
    QFont f;
    f.setPixelSize(px);
    f.setWeight(weight);
    f.setItalic(italic);
    return f;
}

// One text to paint and the painter state to paint it under. Direction and transform come last
// with defaults, so a row that needs neither leaves them out.
struct Case {
    const char* name;
    QString text;
    QFont font;
    QRectF box;
    int flags;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    QTransform transform = QTransform();
};

// Draws a case onto a fresh image, either through drawText or through `texts`.
QImage drawn(const Case& c, PreparedTexts* texts) {
    QImage image(160, 60, QImage::Format_ARGB32_Premultiplied);
    // The same size, format and fill as the blank image in the pixel test; they must stay equal,
    // or the check that a case painted something would always pass.
    image.fill(0xFF203040);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setTransform(c.transform);
    painter.setLayoutDirection(c.direction);
    painter.setFont(c.font);
    painter.setPen(QColor(0xF0, 0xE0, 0x90));
    if (texts) {
        texts->draw(painter, c.box, c.flags, c.text);
    } else {
        painter.drawText(c.box, c.flags, c.text);
    }
    // Painting has to be finished before the image is handed back and compared.
    painter.end();
    return image;
}

// A reaction of the hold menu's bar: the colour emoji faces first, at the bar's size.
QFont colourEmojiFont() {
    QFont f = pixelFont(22);
    f.setFamilies({QStringLiteral("Noto Color Emoji"), QStringLiteral("Segoe UI Emoji"),
                   QStringLiteral("Apple Color Emoji")});
    return f;
}

// Each case is painted three times: by drawText for reference, by an empty cache that must lay the
// text out, and by the same cache again. Images must match exactly, with no tolerance.
TEST(PreparedTexts, DrawTheSamePixelsAsDrawText) {
    const int left = Qt::AlignLeft | Qt::AlignVCenter;
    QFont points;
    points.setPointSizeF(10.5);
    // The scale is applied to a point before the translation, so the box corner (12, 8) lands at
    // (12 * 0.83 + 30.25, 8 * 0.83 + 6.5) = (40.21, 13.14), off the pixel grid.
    QTransform springing = QTransform::fromTranslate(30.25, 6.5);
    springing.scale(0.83, 0.83);
    // Some rows aim at one branch of draw. The 12 pixel high box is too small for its long 15
    // pixel title, which forces the clip. In a right-to-left painter plain left becomes visual
    // right, while AlignAbsolute keeps it left. The right-to-left text with a trailing space
    // therefore counts as right aligned and goes to drawText.
    const Case cases[] = {
        {"title", QStringLiteral("Listed chat 12"), pixelFont(15, QFont::DemiBold), QRectF(8, 6, 140, 20), left},
        {"fractional place", QStringLiteral("By lyra"), pixelFont(12), QRectF(10.37, 20.6, 90.2, 18), left},
        {"italic", QStringLiteral("Cadets wanted for the night shift."), pixelFont(13, QFont::Normal, true),
         QRectF(4, 4, 150, 17.5), left},
        {"centred button", QStringLiteral("Join"), pixelFont(13, QFont::DemiBold), QRectF(40.5, 10, 64, 32),
         int(Qt::AlignCenter)},
        {"right and bottom", QStringLiteral("5/12 · English"), pixelFont(12), QRectF(0, 0, 150, 50),
         Qt::AlignRight | Qt::AlignBottom},
        {"top, no horizontal flag", QStringLiteral("Top"), pixelFont(12), QRectF(20, 3, 60, 30), int(Qt::AlignTop)},
        {"reaches past its box", QStringLiteral("A title much wider than its box"), pixelFont(15),
         QRectF(10, 10, 70, 12), left},
        {"point size", QStringLiteral("Points"), points, QRectF(5, 5, 100, 24), left},
        {"scaled painter", QStringLiteral("Scaled"), pixelFont(12), QRectF(3.25, 4, 80, 18), left,
         Qt::LeftToRight, QTransform::fromScale(1.5, 1.5)},
        {"moved half a pixel", QStringLiteral("Moved"), pixelFont(12), QRectF(3, 4, 80, 18), left,
         Qt::LeftToRight, QTransform::fromTranslate(0.5, 0.25)},
        {"right to left painter", QStringLiteral("שלום עולם"), pixelFont(14), QRectF(5, 5, 140, 24), left,
         Qt::RightToLeft},
        {"absolute left in a right to left painter", QStringLiteral("Left"), pixelFont(14),
         QRectF(5, 5, 140, 24), Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter, Qt::RightToLeft},
        {"trailing space, right to left", QStringLiteral("مرحبا "), pixelFont(14), QRectF(5, 5, 140, 24),
         left, Qt::RightToLeft},
        {"colour emoji", QStringLiteral("\u2764\uFE0F"), colourEmojiFont(), QRectF(20.5, 10, 28, 28),
         int(Qt::AlignCenter)},
        {"colour emoji on a springing bar", QStringLiteral("\U0001F602"), colourEmojiFont(),
         QRectF(12, 8, 28, 28), int(Qt::AlignCenter), Qt::LeftToRight, springing},
        // Kept with drawText: mnemonics, line breaks, tabs and flags beside the alignment.
        {"ampersand", QStringLiteral("Salt && pepper"), pixelFont(12), QRectF(5, 5, 140, 24), left},
        {"line break", QStringLiteral("two\nlines"), pixelFont(12), QRectF(5, 5, 140, 40), left},
        {"tab", QStringLiteral("a\tb"), pixelFont(12), QRectF(5, 5, 140, 24), left},
        {"word wrap", QStringLiteral("wraps onto more than one line here"), pixelFont(12),
         QRectF(5, 5, 80, 50), Qt::AlignLeft | Qt::TextWordWrap},
    };
    QImage blank(160, 60, QImage::Format_ARGB32_Premultiplied);
    blank.fill(0xFF203040);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new cache per case, so the first draw cannot find a line kept by an earlier row.
        PreparedTexts texts;
        const QImage expected = drawn(c, nullptr);
        // Two empty images would be equal as well, so a case that paints nothing has to fail here
        // before the comparisons mean anything.
        ASSERT_NE(expected, blank);
        EXPECT_EQ(drawn(c, &texts), expected);
        // Drawn again from the kept line.
        EXPECT_EQ(drawn(c, &texts), expected);
    }
}

// Counts layouts while one part of the cache key changes at a time: three equal draws give 1, a
// bold font 2, a right-to-left painter 3.
TEST(PreparedTexts, LayATextOutOnceAndAgainOnlyForAnotherFontOrDirection) {
    PreparedTexts texts;
    Case c{"", QStringLiteral("Listed chat"), pixelFont(15), QRectF(5, 5, 140, 24), Qt::AlignLeft | Qt::AlignVCenter};
    for (int i = 0; i < 3; ++i) {
        drawn(c, &texts);
    }
    EXPECT_EQ(texts.layouts(), 1);
    c.font = pixelFont(15, QFont::Bold);
    // The reference image is painted without the cache, so this line adds a single layout.
    EXPECT_EQ(drawn(c, &texts), drawn(c, nullptr));
    EXPECT_EQ(texts.layouts(), 2);
    // The font stays bold, so only the direction differs from the previous key.
    c.direction = Qt::RightToLeft;
    EXPECT_EQ(drawn(c, &texts), drawn(c, nullptr));
    EXPECT_EQ(texts.layouts(), 3);
    // Texts drawText keeps are never laid out here; empty texts and an empty pen draw nothing.
    c.text = QStringLiteral("a&b");
    // The ampersand is rejected before the cache is searched, so neither the layout count nor the
    // size changes.
    drawn(c, &texts);
    c.text.clear();
    drawn(c, &texts);
    EXPECT_EQ(texts.layouts(), 3);
    // All three entries remain, since the default capacity of 512 is far from reached.
    EXPECT_EQ(texts.size(), 3);
}

// With room for two, "one" and "two" are laid out, the second "one" only moves to the front, and
// "three" drops the entry at the back. That makes four draws, three layouts and two kept texts.
TEST(PreparedTexts, KeepAtMostTheirCapacityDroppingTheLeastRecentlyDrawn) {
    PreparedTexts texts(2);
    Case c{"", QString(), pixelFont(12), QRectF(5, 5, 140, 24), Qt::AlignLeft | Qt::AlignVCenter};
    for (const char* text : {"one", "two", "one", "three"}) {
        c.text = QString::fromLatin1(text);
        drawn(c, &texts);
    }
    EXPECT_EQ(texts.size(), 2);
    EXPECT_EQ(texts.layouts(), 3);
    // "one" was drawn after "two", so "two" made room for "three".
    c.text = QStringLiteral("one");
    drawn(c, &texts);
    // An unchanged count shows that "one" was still kept; had it been dropped, this draw would
    // have made it 4.
    EXPECT_EQ(texts.layouts(), 3);
    c.text = QStringLiteral("two");
    // A text that was dropped is laid out afresh and must still match drawText; its return pushes
    // out "three", by now the least recently drawn.
    EXPECT_EQ(drawn(c, &texts), drawn(c, nullptr));
    EXPECT_EQ(texts.layouts(), 4);
}

}  // namespace
}  // namespace zt
