// The group card's backdrop: the header theme's steps towards the art's ink, the stills cache (keys
// without decimals, 24 kept, least recently used out; a painted plate's still drawn on the bake
// worker, the header showing its veil until it arrives and its painter asked to repaint then), what
// the body paints (nothing before the header reported its height), and the art kept for the same
// drawable.

#include "features/chat/presentation/widgets/group_backdrop.h"

#include <gtest/gtest.h>

#include <QEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <vector>

#include "core/cosmetics/bake_queue.h"
#include "core/cosmetics/nameplate_art.h"
#include "core/cosmetics/nameplate_decoration.h"
#include "core/theme/theme_scope.h"
#include "libs/canvas/canvas.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// A plate of given colours that draws a flat fill.
class FlatArt : public NameplateArt {
public:
    FlatArt(quint32 calm, quint32 ink, quint32 muted) : calm_(calm), ink_(ink), muted_(muted) {}
    void paintStill(canvas::Canvas&, const PlateShape&) override {}
    bool layered() const override { return false; }
    void paintMoving(canvas::Canvas&, const PlateShape&, double) override {}
    canvas::Color calm() const override { return canvas::Color(calm_); }
    bool isDark() const override { return false; }
    canvas::Color ink() const override { return canvas::Color(ink_); }
    canvas::Color inkMuted() const override { return canvas::Color(muted_); }
    QString cacheKey() const override { return u"flat"_s; }

private:
    quint32 calm_, ink_, muted_;
};

TEST(GroupHeaderTheme, PrimaryMovesTowardsTheInkOnlyAsFarAsItMust) {
    QWidget host;
    const ToolkitTheme base = *ThemeScope::of(&host);
    struct Case {
        const char* name;
        quint32 calm, ink, muted;
        bool keepsInked;
        bool isInk;
    };
    const QList<Case> cases = {
        // A dark muted ink on white asks for little; a light primary must move, a dark one need not.
        {"already contrasting", 0xFFFFFFFFu, 0xFF000000u, 0xFF999999u, true, false},
        {"moved part of the way", 0xFFFFFFFFu, 0xFF000000u, 0xFF222222u, false, false},
        // A muted ink stronger than the ink itself is never reached: the ink is taken.
        {"never reached", 0xFFFFFFFFu, 0xFF777777u, 0xFF000000u, false, true},
    };
    for (const Case& c : cases) {
        const FlatArt art(c.calm, c.ink, c.muted);
        const ToolkitTheme inked = NameplateDecoration::inkedTheme(base, art, false);
        const ToolkitTheme out = groupHeaderTheme(base, art, false);
        if (out.tokens) {
            EXPECT_EQ(out.tokens->colors.primary, out.scheme.primary)
                << c.name << ": painted content reads it";
        }
        if (c.keepsInked)
            EXPECT_EQ(out.scheme.primary, inked.scheme.primary) << c.name;
        else if (c.isInk)
            EXPECT_EQ(out.scheme.primary, QColor::fromRgba(c.ink)) << c.name;
        else {
            EXPECT_NE(out.scheme.primary, inked.scheme.primary) << c.name;
            EXPECT_NE(out.scheme.primary, QColor::fromRgba(c.ink)) << c.name;
        }
    }
}

TEST(GroupStills, KeysDropDecimalsAndTheLeastRecentlyUsedGoes) {
    EXPECT_EQ(GroupStills::keyFor(u"p"_s, QSizeF(100.2, 40)), GroupStills::keyFor(u"p"_s, QSizeF(99.8, 40)));
    GroupStills& stills = GroupStills::instance();
    stills.clear();
    FlatArt art(0xFFFFFFFFu, 0xFF000000u, 0xFF444444u);
    for (int i = 0; i < GroupStills::kCapacity; ++i)
        stills.of(u"p"_s, art, QSizeF(10 + i, 10));
    stills.of(u"p"_s, art, QSizeF(10, 10));   // the first becomes the most recent
    stills.of(u"p"_s, art, QSizeF(200, 10));  // the 25th
    EXPECT_EQ(stills.size(), GroupStills::kCapacity);
    EXPECT_TRUE(stills.contains(GroupStills::keyFor(u"p"_s, QSizeF(10, 10))));
    EXPECT_FALSE(stills.contains(GroupStills::keyFor(u"p"_s, QSizeF(11, 10))));
    // A half-resolution still.
    EXPECT_EQ(stills.of(u"p"_s, art, QSizeF(200, 10)).size(), QSize(100, 5));
    stills.clear();
}

TEST(GroupStills, APaintedPlatesStillIsDrawnOnTheWorkerAndTheHeaderRepaintsWhenItArrives) {
    struct Held {
        cosmetics::BakeQueue<QImage>::Work work;
        cosmetics::BakeQueue<QImage>::Deliver deliver;
    };
    std::vector<Held> held;
    cosmetics::BakeQueue<QImage>::setExecutor(
        [&](cosmetics::BakeQueue<QImage>::Work work, cosmetics::BakeQueue<QImage>::Deliver deliver) {
            held.push_back({std::move(work), std::move(deliver)});
        });
    const struct Restore {
        ~Restore() {
            cosmetics::BakeQueue<QImage>::setExecutor(nullptr);
            GroupStills::instance().clear();
        }
    } restore;
    GroupStills& stills = GroupStills::instance();
    stills.clear();
    GroupBackdrop card(u"nameplate.glacier"_s);
    ASSERT_NE(card.scene(), nullptr);
    const auto header = [&] {
        QImage band(200, 60, QImage::Format_ARGB32_Premultiplied);
        band.fill(Qt::transparent);
        QPainter painter(&band);
        GroupBackdropHeader::paint(painter, card.scene(), Qt::white, 12, QRectF(0, 0, 200, 60));
        return band;
    };
    const QImage veiled = header();
    header();
    ASSERT_EQ(held.size(), 1u) << "one still on the worker, however often the header paints";
    EXPECT_EQ(stills.baking(), 1);

    QObject painter;
    int repaints = 0;
    GroupBackdrop::onRepaintNeeded(&painter, [&] { ++repaints; });
    QSignalSpy ready(&stills, &GroupStills::ready);
    held[0].deliver(held[0].work());
    EXPECT_EQ(ready.count(), 1);
    EXPECT_EQ(stills.baking(), 0);
    EXPECT_EQ(repaints, 1) << "whoever paints the header is asked to repaint";
    const QImage shown = header();
    EXPECT_NE(shown, veiled);
    EXPECT_EQ(held.size(), 1u);

    // Drawn here, as before, it is the same picture.
    cosmetics::BakeQueue<QImage>::setExecutor(nullptr);
    stills.clear();
    const auto glacier = nameplateArtFor(u"nameplate.glacier"_s);
    const QImage here = paintBlurredScene(*glacier, QSizeF(200, 60), 0.5);
    EXPECT_EQ(stills.of(u"nameplate.glacier"_s, *glacier, QSizeF(200, 60)).isNull(), true)
        << "sent to the worker again";
    ASSERT_TRUE(QTest::qWaitFor([&] { return stills.baking() == 0; }, 5000));
    EXPECT_EQ(stills.of(u"nameplate.glacier"_s, *glacier, QSizeF(200, 60)), here);
}

TEST(GroupBackdrop, WhatTheBodyPaintsAndTheArtKeptForTheSameDrawable) {
    EXPECT_FALSE(GroupBackdropBody::paints(QSizeF(300, 40.5), 40)) << "no taller than the header plus 0.5";
    EXPECT_TRUE(GroupBackdropBody::paints(QSizeF(300, 40.6), 40));
    EXPECT_FALSE(GroupBackdropBody::paints(QSizeF(300, 200), 0));
    EXPECT_FALSE(GroupBackdropBody::paints(QSizeF(0, 200), 40));

    GroupBackdrop plain(std::nullopt);
    EXPECT_EQ(plain.scene(), nullptr);
    GroupBackdrop card(u"nameplate.glacier"_s);
    ASSERT_NE(card.scene(), nullptr);
    GroupScene* first = card.scene();
    QSignalSpy changed(&card, &GroupBackdrop::sceneChanged);
    card.setBackdrop(u"nameplate.glacier"_s);
    EXPECT_EQ(card.scene(), first);
    EXPECT_EQ(changed.count(), 0);

    // The body paints nothing until the header band has been painted once and reported its height.
    const auto body = [&] {
        QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        GroupBackdropBody::paint(painter, card.scene(), QRectF(0, 0, 200, 200));
        return image;
    };
    QImage empty(200, 200, QImage::Format_ARGB32_Premultiplied);
    empty.fill(Qt::transparent);
    EXPECT_EQ(body(), empty);
    {
        QImage band(200, 50, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&band);
        GroupBackdropHeader::paint(painter, card.scene(), Qt::white, 12, QRectF(0, 0, 200, 50));
    }
    EXPECT_EQ(card.scene()->headerHeight(), 50);
    EXPECT_NE(body(), empty);

    card.setBackdrop(std::nullopt);
    EXPECT_EQ(card.scene(), nullptr);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(toString(GroupBackdropLook::still), u"GroupBackdropLook.still"_s);
}

}  // namespace
}  // namespace zt
