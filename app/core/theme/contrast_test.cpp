#include "core/theme/contrast.h"

#include <gtest/gtest.h>

#include "core/theme/theme_test_support.h"

namespace zt {
namespace {

QColor argb(quint32 value) {
    return QColor::fromRgba(value);
}

TEST(ContrastTest, LuminanceAndRatioFollowWcag) {
    EXPECT_DOUBLE_EQ(relativeLuminance(argb(0xFFFFFFFF)), 1.0);
    EXPECT_DOUBLE_EQ(relativeLuminance(argb(0xFF000000)), 0.0);
    EXPECT_DOUBLE_EQ(relativeLuminance(argb(0x00FFFFFF)), 1.0);  // alpha is ignored
    EXPECT_NEAR(relativeLuminance(argb(0xFF808080)), 0.2159, 1e-4);
    EXPECT_DOUBLE_EQ(contrastRatio(argb(0xFFFFFFFF), argb(0xFF000000)), 21.0);
    EXPECT_DOUBLE_EQ(contrastRatio(argb(0xFF123456), argb(0xFFABCDEF)),
                     contrastRatio(argb(0xFFABCDEF), argb(0xFF123456)));
    EXPECT_DOUBLE_EQ(contrastRatio(argb(0xFF777777), argb(0xFF777777)), 1.0);
}

TEST(ContrastTest, EnsureContrastTakesTheFirstLightnessStepThatReads) {
    const QColor white = argb(0xFFFFFFFF);
    // 0x777777 on white is about 4.48:1; one step of lightness darker reads.
    EXPECT_LT(contrastRatio(argb(0xFF777777), white), 4.5);
    const QColor raised = ensureContrast(argb(0xFF777777), white);
    EXPECT_EQ(raised.rgba(), 0xFF747474u);
    EXPECT_NEAR(contrastRatio(raised, white), 4.67, 0.01);

    // Already readable: unchanged.
    EXPECT_EQ(ensureContrast(argb(0xFF111111), white).rgba(), 0xFF111111u);

    // Dark backgrounds lighten; hue and saturation are kept.
    const QColor onDark = ensureContrast(argb(0xFF3355AA), argb(0xFF101018));
    EXPECT_GE(contrastRatio(onDark, argb(0xFF101018)), 4.5);
    EXPECT_GT(Hsl::fromColor(onDark).lightness, Hsl::fromColor(argb(0xFF3355AA)).lightness);
    EXPECT_NEAR(Hsl::fromColor(onDark).hue, Hsl::fromColor(argb(0xFF3355AA)).hue, 1.0);
}

TEST(ContrastTest, TheDirectionTurnsAboveLuminancePointEighteen) {
    // Greys 117 and 118 straddle luminance 0.18.
    const QColor below = argb(0xFF757575);
    const QColor above = argb(0xFF767676);
    ASSERT_LE(relativeLuminance(below), 0.18);
    ASSERT_GT(relativeLuminance(above), 0.18);
    const QColor mid = argb(0xFF6A6A6A);
    EXPECT_GT(Hsl::fromColor(ensureContrast(mid, below)).lightness, Hsl::fromColor(mid).lightness);
    EXPECT_LT(Hsl::fromColor(ensureContrast(mid, above)).lightness, Hsl::fromColor(mid).lightness);
}

TEST(ContrastTest, TargetsAtTheEndOfTheLightnessRangeKeepTheForegroundAlpha) {
    // On grey 115 (luminance 0.171) black fails and only the near-white end of the lightness range
    // reaches 4.5:1: from black that takes nearly all of the hundred steps.
    const QColor lowGrey = argb(0xFF737373);
    ASSERT_LT(contrastRatio(argb(0xFF000000), lowGrey), 4.5);
    const QColor fromBlack = ensureContrast(argb(0x80000000), lowGrey);
    EXPECT_GE(contrastRatio(fromBlack, lowGrey), 4.5);
    EXPECT_GE(Hsl::fromColor(fromBlack).lightness, 0.97);
    EXPECT_EQ(fromBlack.alpha(), 0x80);  // a lightness step keeps alpha
    // On grey 120 (luminance 0.188) white fails and only the near-black end reaches it.
    const QColor highGrey = argb(0xFF787878);
    ASSERT_LT(contrastRatio(argb(0xFFFFFFFF), highGrey), 4.5);
    const QColor fromWhite = ensureContrast(argb(0x80FFFFFF), highGrey);
    EXPECT_GE(contrastRatio(fromWhite, highGrey), 4.5);
    EXPECT_LE(Hsl::fromColor(fromWhite).lightness, 0.04);
    EXPECT_EQ(fromWhite.alpha(), 0x80);
}

TEST(ContrastTest, HslRoundTripsEightBitColours) {
    for (quint32 value : {0xFF000000u, 0xFFFFFFFFu, 0xFF3355AAu, 0x80FF4FA3u, 0xFF00FF00u, 0xFF777777u}) {
        EXPECT_EQ(Hsl::fromColor(argb(value)).toColor().rgba(), value);
    }
}

TEST(ContrastTest, FixContrastRaisesTheSevenTextColoursInChains) {
    QJsonObject colors = testing::lightColorsJson();
    colors["ink"] = "#777777";  // about 4.48:1 on the white bg, surface and surfaceMuted
    colors["surfaceMuted"] = "#FFFFFF";
    colors["inkMuted"] = "#999999";
    colors["onPrimary"] = "#AACCFF";  // too light on #3366CC
    colors["bubbleInk"] = "#111111";
    colors["notice"] = "#EEEEEE";  // notice colours are never adjusted
    colors["onNotice"] = "#FFFFFF";
    QJsonObject json = testing::themeJson("fix");
    json["colors"] = colors;
    const ThemeSpec spec = ThemeSpec::fromJson(json);
    const ThemeSpec fixed = fixContrast(spec);
    const ThemeColors& c = fixed.colors;
    EXPECT_EQ(c.ink.rgba(), 0xFF747474u);  // one lightness step darker
    EXPECT_GE(contrastRatio(c.inkMuted, spec.colors.surface), 4.5);
    EXPECT_GE(contrastRatio(c.onPrimary, spec.colors.primary), 4.5);
    EXPECT_EQ(c.bubbleInk, spec.colors.bubbleInk);  // already readable
    EXPECT_EQ(c.notice, spec.colors.notice);
    EXPECT_EQ(c.onNotice, spec.colors.onNotice);
    EXPECT_EQ(c.bg, spec.colors.bg);
    EXPECT_EQ(c.primary, spec.colors.primary);
    EXPECT_EQ(fixed.id, spec.id);
    EXPECT_EQ(fixContrast(fixed), fixed);

    // Later links of a chain see the earlier result: on a grey surfaceMuted ink darkens further.
    colors["surfaceMuted"] = "#E0E0E0";
    json["colors"] = colors;
    const ThemeColors chained = fixContrast(ThemeSpec::fromJson(json)).colors;
    EXPECT_LT(Hsl::fromColor(chained.ink).lightness, Hsl::fromColor(argb(0xFF747474)).lightness);
    EXPECT_GE(contrastRatio(chained.ink, argb(0xFFE0E0E0)), 4.5);
}

}  // namespace
}  // namespace zt
