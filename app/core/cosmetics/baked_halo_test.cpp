// The baked name halo: one marked paragraph gets a halo under its glyphs and no cover; a second
// within reach gets a cover only where its halo lies on the first one's glyphs; unmarked content
// drops the bake; an equal key reuses the bake without a lookup, a changed one makes a new one; too
// wide a bake is not made (nor tried again); an evicted bake keeps its images while used; text under
// a step image, an inline-object mismatch and stock labels get no halo; an inline object takes its
// box in the layout (the halo of the text after it moves by that width, lines break round it); the
// shadows in list order; the lines of a paragraph are drawn one under another, with or without
// objects.

#include "core/cosmetics/baked_halo.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "core/cosmetics/step_image.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/clamped_text.h"

namespace zt {
namespace {

HaloParagraph marked(const QString& text, QPointF offset, double width = 120) {
    HaloParagraph p;
    p.text = text;
    p.font.setPixelSize(16);
    p.colour = Qt::white;
    p.shadows = HaloBake::marker();
    p.offset = offset;
    p.width = width;
    p.size = QSizeF(width, p.lineSpacing());
    p.maxLines = 1;
    return p;
}

const QList<TextShadow> kHalo{{QColor(0, 0, 255), QPointF(0, 0), 6}};

class Halos : public ::testing::Test {
protected:
    void TearDown() override { HaloBake::clearCache(); }
};

TEST_F(Halos, OneParagraphHasAHaloUnderItsGlyphsAndNoCover) {
    HaloBakeUse use;
    use.update({{marked(QStringLiteral("Ada Lovelace"), QPointF(10, 10)), {}}}, kHalo, 1);
    ASSERT_NE(use.current(), nullptr);
    const HaloBaked& bake = *use.current();
    EXPECT_TRUE(bake.cover.isNull());
    const int r = HaloBake::reach(kHalo);
    EXPECT_EQ(bake.rect.topLeft(), QPointF(10 - r, 10 - r));
    EXPECT_EQ(bake.halo.size(), QSize(120 + 2 * r, int(std::ceil(marked({}, {}).size.height())) + 2 * r));
    // Blue under the text, nothing far from it.
    const QRgb middle = bake.halo.pixel(r + 20, r + 8);
    EXPECT_GT(qAlpha(middle), 0);
    EXPECT_EQ(qRed(middle), 0);
    EXPECT_GT(qBlue(middle), 0);
    EXPECT_EQ(qAlpha(bake.halo.pixel(bake.halo.width() - 2, 1)), 0);
}

TEST_F(Halos, ASecondParagraphWithinReachCoversTheFirstsGlyphsOnly) {
    const HaloParagraph first = marked(QStringLiteral("WWWWWWWW"), QPointF(0, 0));
    const HaloParagraph near = marked(QStringLiteral("MMMMMMMM"), QPointF(0, first.size.height()));
    const QList<TextShadow> wide{{QColor(0, 0, 255), QPointF(0, 0), 12}};
    HaloBakeUse use;
    use.update({{first, {}}, {near, {}}}, wide, 1);
    ASSERT_NE(use.current(), nullptr);
    const HaloBaked& bake = *use.current();
    ASSERT_FALSE(bake.cover.isNull());
    int covered = 0;
    int outsideGlyphs = 0;
    QImage glyphs(bake.cover.size(), QImage::Format_ARGB32_Premultiplied);
    glyphs.fill(Qt::transparent);
    {
        QPainter p(&glyphs);
        p.translate(-bake.rect.topLeft());
        paintParagraph(p, first, first.offset, QColor(Qt::white));
    }
    for (int y = 0; y < bake.cover.height(); ++y) {
        for (int x = 0; x < bake.cover.width(); ++x) {
            if (qAlpha(bake.cover.pixel(x, y)) > 0) {
                ++covered;
                outsideGlyphs += qAlpha(glyphs.pixel(x, y)) == 0 ? 1 : 0;
            }
        }
    }
    EXPECT_GT(covered, 0);
    EXPECT_EQ(outsideGlyphs, 0);

    // Farther apart than the reach: no cover.
    const HaloParagraph far =
        marked(QStringLiteral("MMMMMMMM"), QPointF(0, first.size.height() + 2 * 24 + 1));
    use.update({{first, {}}, {far, {}}}, wide, 1);
    ASSERT_NE(use.current(), nullptr);
    EXPECT_TRUE(use.current()->cover.isNull());
}

TEST_F(Halos, KeysDecideWhenABakeIsMadeAgain) {
    const HaloParagraph name = marked(QStringLiteral("Grace"), QPointF(4, 4));
    HaloBakeUse use;
    use.update({{name, {}}}, kHalo, 2);
    const auto first = use.current();
    const int lookups = HaloBake::cacheLookups();
    use.update({{name, {}}}, kHalo, 2);
    EXPECT_EQ(use.current(), first);
    EXPECT_EQ(HaloBake::cacheLookups(), lookups);  // an equal key: not even a lookup

    // Another view with an equal key shares the bake.
    HaloBakeUse other;
    other.update({{name, {}}}, kHalo, 2);
    EXPECT_EQ(other.current(), first);
    EXPECT_EQ(first->users, 2);

    HaloParagraph moved = name;
    moved.offset = QPointF(5, 4);
    HaloParagraph renamed = name;
    renamed.text = QStringLiteral("Grace H");
    for (const auto& [words, halo, ratio] :
         {std::tuple{moved, kHalo, 2.0}, std::tuple{renamed, kHalo, 2.0},
          std::tuple{name, QList<TextShadow>{}, 2.0}, std::tuple{name, kHalo, 1.5}}) {
        HaloBakeUse changed;
        changed.update({{words, {}}}, halo, ratio);
        EXPECT_NE(changed.current(), first);
    }

    // Nothing marked: the bake in use is dropped.
    HaloParagraph plain = name;
    plain.shadows = nullptr;
    use.update({{plain, {}}}, kHalo, 2);
    EXPECT_EQ(use.current(), nullptr);
    EXPECT_FALSE(use.key().has_value());
    EXPECT_EQ(first->users, 1);
}

TEST_F(Halos, TooWideABakeIsNotMadeNorTriedAgain) {
    // 4096 device pixels less the reach on both sides fit; one more pixel does not.
    const int r = HaloBake::reach(kHalo);
    HaloBakeUse fits;
    fits.update({{marked(QStringLiteral("x"), {}, 4096 - 2 * r), {}}}, kHalo, 1);
    EXPECT_NE(fits.current(), nullptr);
    HaloBakeUse wide;
    wide.update({{marked(QStringLiteral("x"), {}, 4097 - 2 * r), {}}}, kHalo, 1);
    EXPECT_EQ(wide.current(), nullptr);
    EXPECT_TRUE(wide.key().has_value());
    const int lookups = HaloBake::cacheLookups();
    wide.update({{marked(QStringLiteral("x"), {}, 4097 - 2 * r), {}}}, kHalo, 1);
    EXPECT_EQ(HaloBake::cacheLookups(), lookups);
}

TEST_F(Halos, AnEvictedBakeKeepsItsImagesWhileUsed) {
    HaloBakeUse held;
    held.update({{marked(QStringLiteral("held"), {}), {}}}, kHalo, 1);
    const auto heldBake = held.current();
    std::shared_ptr<HaloBaked> idle;
    {
        HaloBakeUse brief;
        brief.update({{marked(QStringLiteral("idle"), {}), {}}}, kHalo, 1);
        idle = brief.current();
    }
    for (int i = 0; i < HaloBake::kCapacity; ++i) {
        HaloBakeUse filler;
        filler.update({{marked(QString::number(i), {}), {}}}, kHalo, 1);
    }
    EXPECT_EQ(HaloBake::cacheSize(), HaloBake::kCapacity);
    EXPECT_TRUE(heldBake->evicted);
    EXPECT_FALSE(heldBake->halo.isNull());
    EXPECT_TRUE(idle->evicted);
    EXPECT_TRUE(idle->halo.isNull());
    held.release();
    EXPECT_TRUE(heldBake->halo.isNull());
}

TEST_F(Halos, AnInlineObjectMismatchGetsNoHalo) {
    HaloParagraph withObject = marked(QStringLiteral("Ada ") + QChar::ObjectReplacementCharacter, {});
    HaloBakeUse use;
    use.update({{withObject, {}}}, kHalo, 1);
    EXPECT_EQ(use.current(), nullptr);
    use.update({{withObject, {QSizeF(16, 16)}}}, kHalo, 1);
    EXPECT_NE(use.current(), nullptr);
}

// The rightmost column of the halo image that holds any colour.
int rightmostInk(const QImage& image) {
    for (int x = image.width() - 1; x >= 0; --x) {
        for (int y = 0; y < image.height(); ++y) {
            if (qAlpha(image.pixel(x, y)) > 8) {
                return x;
            }
        }
    }
    return -1;
}

TEST_F(Halos, AnInlineObjectTakesItsBoxInTheLayout) {
    const QString text = QStringLiteral("A") + QChar::ObjectReplacementCharacter + QStringLiteral("B");
    const HaloParagraph paragraph = marked(text, {}, 200);
    HaloBakeUse narrow;
    narrow.update({{paragraph, {QSizeF(0, 16)}}}, kHalo, 1);
    HaloBakeUse wide;
    wide.update({{paragraph, {QSizeF(40, 16)}}}, kHalo, 1);
    ASSERT_NE(narrow.current(), nullptr);
    ASSERT_NE(wide.current(), nullptr);
    ASSERT_NE(narrow.current(), wide.current()) << "the boxes are part of the key";
    EXPECT_NEAR(rightmostInk(wide.current()->halo) - rightmostInk(narrow.current()->halo), 40, 2)
        << "the B after the object moved right by the object's width";

    // Lines break round an object as wide as its box; each line keeps its object.
    HaloParagraph wrapping =
        marked(QStringLiteral("ab ") + QChar::ObjectReplacementCharacter + QStringLiteral(" cd"), {}, 100);
    wrapping.maxLines = 0;
    EXPECT_EQ(wrapping.lines().size(), 1) << "no boxes: the object takes no room";
    wrapping.objects = {QSizeF(90, 16)};
    const QStringList lines = wrapping.lines();
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines.join(QString()).count(QChar::ObjectReplacementCharacter), 1);
    EXPECT_GE(wrapping.lineWidth(QString(QChar::ObjectReplacementCharacter), 0), 90);
}

TEST_F(Halos, EachLineOfAParagraphIsDrawnUnderTheOneBefore) {
    for (const bool withObject : {false, true}) {
        SCOPED_TRACE(withObject ? "with an object" : "text only");
        HaloParagraph p = marked(withObject ? QStringLiteral("wide words ") + QChar::ObjectReplacementCharacter +
                                                  QStringLiteral(" here wrap onto three lines")
                                            : QStringLiteral("wide words here wrap onto three lines"),
                                 {}, 90);
        p.maxLines = 0;
        if (withObject) {
            p.objects = {QSizeF(10, 16)};
        }
        const QStringList lines = p.lines();
        ASSERT_GE(lines.size(), 3);
        const double spacing = p.lineSpacing();
        p.size = QSizeF(90, spacing * lines.size());
        QImage image(90, int(std::ceil(p.size.height())), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            paintParagraph(painter, p, QPointF(0, 0), QColor(Qt::white));
        }
        // Ink in the band of every line.
        for (int line = 0; line < lines.size(); ++line) {
            int inked = 0;
            for (int y = int(line * spacing); y < int((line + 1) * spacing) && y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    inked += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
                }
            }
            EXPECT_GT(inked, 0) << "line " << line << " (" << lines[line].toStdString() << ")";
        }
    }
}

// A widget that paints through a step image.
class Held : public QWidget {
public:
    Held() { new cosmetics::StepImage(this); }
};

TEST_F(Halos, TheViewCollectsMarkedTextBelowItButNotUnderAStepImageOrInStockLabels) {
    QWidget window;
    auto theme = std::make_shared<ToolkitTheme>();
    theme->textShadows = HaloBake::marker();
    auto* content = new QWidget();
    auto* layout = new QVBoxLayout(content);
    auto* name = new ClampedText(QStringLiteral("Ada"), 1);
    auto* hidden = new ClampedText(QStringLiteral("Hidden"), 1);
    auto* held = new Held();
    auto* heldText = new ClampedText(QStringLiteral("Held"), 1, 14, QFont::Normal, std::nullopt, held);
    (void)heldText;
    layout->addWidget(name);
    layout->addWidget(hidden);
    layout->addWidget(held);
    layout->addWidget(new QLabel(QStringLiteral("Stock")));
    hidden->hide();
    auto* bake = new HaloBake(kHalo, 1, content, &window);
    ThemeScope::install(bake, theme);
    window.resize(200, 120);
    bake->resize(200, 120);
    window.show();

    const std::vector<HaloWords> words = bake->collect();
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(words[0].paragraph.text, u"Ada");
    EXPECT_EQ(words[0].paragraph.offset, QPointF(name->mapTo(bake, QPoint(0, 0))));
    bake->grab();
    ASSERT_NE(bake->bake().current(), nullptr);

    // Without the marker the bake goes.
    ThemeScope::install(bake, nullptr);
    bake->grab();
    EXPECT_EQ(bake->bake().current(), nullptr);
}

TEST_F(Halos, ShadowsAreDrawnInListOrder) {
    const QList<TextShadow> redOverBlue{{QColor(0, 0, 255), {}, 0}, {QColor(255, 0, 0), {}, 0}};
    const QList<TextShadow> blueOverRed{{QColor(255, 0, 0), {}, 0}, {QColor(0, 0, 255), {}, 0}};
    const HaloParagraph text = marked(QStringLiteral("IIII"), {});
    HaloBakeUse a;
    a.update({{text, {}}}, redOverBlue, 1);
    HaloBakeUse b;
    b.update({{text, {}}}, blueOverRed, 1);
    ASSERT_NE(a.current(), nullptr);
    ASSERT_NE(b.current(), nullptr);
    // Somewhere inside a glyph the last shadow wins.
    bool found = false;
    for (int y = 0; y < a.current()->halo.height() && !found; ++y) {
        for (int x = 0; x < a.current()->halo.width() && !found; ++x) {
            const QRgb p = a.current()->halo.pixel(x, y);
            if (qAlpha(p) == 255) {
                found = true;
                EXPECT_EQ(qRed(p), 255);
                EXPECT_EQ(qRed(b.current()->halo.pixel(x, y)), 0);
            }
        }
    }
    EXPECT_TRUE(found);
}

}  // namespace
}  // namespace zt
