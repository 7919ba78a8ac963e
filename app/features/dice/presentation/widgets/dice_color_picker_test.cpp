// The colour picker (hue from the bar with its right end at 0, clamping beyond the edges, a grey
// start keeping hue 0, the ring colour rule, the starting alpha kept, the hex code), the ink dialog
// answering nothing when cancelled or dismissed, and the upload preview: the palette of a picture's
// average colour (the worked values, the fallback, the sampling step of a narrow picture) and the
// preview's in-memory picture, forgotten whenever the view lets its theme go.

#include "features/dice/presentation/widgets/dice_color_picker.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QPushButton>

#include "core/widgets/controls_test_support.h"
#include "features/dice/presentation/painting/dice_texture.h"
#include "features/dice/presentation/widgets/dice_theme_swatch.h"
#include "features/dice/presentation/widgets/dice_upload_preview.h"
#include "libs/async/detach.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// The buffer writes straight into `bytes`, which gives the tests an encoded upload without a file
// on disk.
QByteArray png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A new QImage has uninitialised pixels; fill sets them all, so the picture's average is the fill
// colour itself.
QImage filled(int width, int height, QColor colour) {
    QImage image(width, height, QImage::Format_RGBA8888);
    image.fill(colour);
    return image;
}

TEST(DiceColorPickerTest, PicksHueSaturationAndValue) {
    testing::ControlsWindow window;
    QList<QColor> reported;
    auto* picker = new DiceColorPicker(QColor(255, 0, 0), [&](const QColor& c) { reported.append(c); });
    window.add(picker);
    // At 300 wide, one pixel of the bar is 1.2 degrees of hue, which the expected values below
    // rely on. Events are processed so that the layout has settled before the first pick.
    picker->setFixedWidth(300);
    QApplication::processEvents();

    picker->pickHue(300);
    EXPECT_EQ(picker->hue(), 0) << "the right end is red again";
    picker->pickHue(150);
    EXPECT_DOUBLE_EQ(picker->hue(), 180);
    picker->pickHue(-40);
    EXPECT_EQ(picker->hue(), 0) << "clamped to the left edge";
    // 100 / 300 * 360 is hue 120, the 1/3 in the expected colour below. The next pick overshoots
    // the field at the right and the top, so saturation and value both clamp to 1.
    picker->pickHue(100);
    picker->pickSv(500, -20);
    EXPECT_EQ(picker->saturation(), 1);
    EXPECT_EQ(picker->value(), 1);
    EXPECT_EQ(picker->color().rgb(), QColor::fromHsvF(1 / 3.0f, 1, 1).rgb())
        << "the top-right corner: the pure hue";
    // y = 900 clamps to the bottom, so value is 0 and the colour is black whatever the hue and
    // saturation are.
    picker->pickSv(120, 900);
    EXPECT_EQ(picker->color().rgb(), QColor(Qt::black).rgb()) << "the bottom edge is black";
    // A press in the hue bar of the widget, then in the field.
    picker->pickAt(QPointF(0, DiceColorPicker::kAreaHeight + DiceColorPicker::kGap + 5));
    // The press was at y = 175, past the split at 165, so it counts as the bar. The hue was still
    // 120 from the earlier pick, so 0 can only come from this press.
    EXPECT_EQ(picker->hue(), 0);
    // y = 40 lies in the field: 150 / 300 is saturation 0.5, and 1 - 40 / 160 is value 0.75.
    picker->pickAt(QPointF(150, 40));
    EXPECT_DOUBLE_EQ(picker->saturation(), 0.5);
    EXPECT_DOUBLE_EQ(picker->value(), 0.75);
    // Four pickHue calls, two pickSv calls and two pickAt calls, each reporting once. Picks that
    // were clamped count as well.
    EXPECT_EQ(reported.size(), 8) << "every press is reported";
    EXPECT_EQ(reported.last(), picker->color());

    // The rows sit on and beside both limits. Saturation 0.5 and value 0.6 themselves already give
    // white, because the comparisons are strict; 0.49 with 0.61 is just inside and gives black.
    const struct {
        double saturation, value;
        QColor ring;
    } rings[] = {{0.2, 0.9, Qt::black},
                 {0.49, 0.61, Qt::black},
                 {0.5, 0.9, Qt::white},
                 {0.2, 0.6, Qt::white},
                 {0.9, 0.9, Qt::white}};
    for (const auto& r : rings) {
        EXPECT_EQ(DiceColorPicker::ringColorFor(r.saturation, r.value), r.ring)
            << r.saturation << " " << r.value;
    }
}

TEST(DiceColorPickerTest, AGreyKeepsHueZeroAndTheAlphaStays) {
    testing::ControlsWindow window;
    QList<QColor> reported;
    auto* picker =
        new DiceColorPicker(QColor(128, 128, 128, 100), [&](const QColor& c) { reported.append(c); });
    window.add(picker);
    picker->setFixedWidth(200);
    QApplication::processEvents();
    EXPECT_EQ(picker->hue(), 0);
    // The top-right corner sets saturation and value to 1. With the hue at 0 this must be pure
    // red, which shows that the missing hue of a grey did not reach the colour as -1.
    picker->pickSv(200, 0);
    EXPECT_EQ(picker->hue(), 0);
    ASSERT_FALSE(reported.isEmpty());
    EXPECT_EQ(reported.last().rgb(), QColor(255, 0, 0).rgb());
    // The alpha is held as a fraction, 100 / 255, and must come back as the same whole number.
    EXPECT_EQ(reported.last().alpha(), 100) << "the starting alpha is kept";
    EXPECT_EQ(diceColorHex(reported.last()), u"#ff0000"_s) << "the code leaves the alpha out";
    EXPECT_EQ(diceColorHex(QColor(0, 0, 0)), u"#000000"_s);
    // 10 and 5 are single hex digits, so this fails if the zero fill is lost.
    EXPECT_EQ(diceColorHex(QColor(10, 171, 5)), u"#0aab05"_s);
}

TEST(DiceColorPickerTest, TheInkDialogAnswersOnlyOnSave) {
    testing::ControlsWindow window;
    for (const bool save : {false, true}) {
        // The outer optional tells whether the coroutine has finished, the inner one what it
        // answered. A plain optional could not tell a cancelled dialog from one still open.
        std::optional<std::optional<QColor>> answer;
        // The lambda captures nothing and takes its pointers as parameters: those are copied into
        // the coroutine frame, while captures would die with the temporary lambda at the first
        // suspension. `answer` stays alive because the round waits for it before ending.
        async::detach(
            [](QWidget* at, std::optional<std::optional<QColor>>* out) -> QCoro::Task<> {
                const std::optional<QColor> colour = co_await showDiceInkPicker(at, QColor(0x1a, 0x1a, 0x1a));
                *out = colour;
            }(window.home(), &answer),
            u"ink"_s);
        ASSERT_TRUE(testing::spinUntil([&] { return window.topContent() != nullptr; }));
        QWidget* dialog = window.topContent();
        auto* picker = dialog->findChild<DiceColorPicker*>();
        ASSERT_NE(picker, nullptr);
        // Half the width is hue 180, and the field's top-right corner is full saturation and
        // value, so the dark grey start becomes #00ffff. The same picks are made in the dismissed
        // round, to show that they are dropped.
        picker->pickHue(picker->width() / 2.0);
        picker->pickSv(picker->width(), 0);
        if (save) {
            dialog->findChild<QPushButton*>(u"dice-ink-save"_s)->click();
        } else {
            // Pops the route without pressing either button, so the dialog's saved flag is never
            // set.
            window.navigator()->pop();
        }
        ASSERT_TRUE(testing::spinUntil([&] { return answer.has_value(); }));
        if (save) {
            ASSERT_TRUE(answer->has_value());
            EXPECT_EQ(diceColorHex(**answer), u"#00ffff"_s);
        } else {
            EXPECT_FALSE(answer->has_value()) << "dismissed after a change: nothing";
        }
    }
}

TEST(UploadPaletteTest, TheAverageColourAndItsShades) {
    // In the grey and white rows the second and third colours are about 0.45 and 0.6 of the first:
    // 128 gives 58 (0x3A) and 77 (0x4D), 255 gives 115 (0x73) and 153 (0x99). The fourth is light
    // for the grey and dark for the white.
    const struct {
        const char* what;
        QImage picture;
        UploadPalette palette;
    } cases[] = {
        {"mid grey",
         filled(64, 64, QColor(0x80, 0x80, 0x80)),
         {0xFF808080, 0xFF3A3A3A, 0xFF4D4D4D, 0xFFF4F4F4}},
        {"white", filled(512, 512, Qt::white), {0xFFFFFFFF, 0xFF737373, 0xFF999999, 0xFF1A1A1A}},
        {"unreadable", QImage(), kFallbackUploadPalette},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(paletteOf(c.picture), c.palette) << c.what;
    }

    // 30 pixels across: every column is sampled (the step is 1), so the average of alternating
    // black and white columns is their mean; at 96 across the step is 2 and only black is seen.
    for (const auto& [width, expected] : {std::pair{30, 127}, std::pair{96, 0}}) {
        QImage stripes(width, 4, QImage::Format_RGBA8888);
        for (int x = 0; x < width; ++x) {
            for (int y = 0; y < 4; ++y) {
                // Black goes on the even columns, so sampling from column 0 in steps of 2 never
                // meets a white one.
                stripes.setPixelColor(x, y, x % 2 ? Qt::white : Qt::black);
            }
        }
        // Equal numbers of 0 and 255 average 127.5; the expected 127 means that the fraction is
        // dropped.
        EXPECT_EQ(qRed(paletteOf(stripes).body), expected) << width;
    }
    // Two different empty cases: a size without bytes leaves the sums at zero and gives opaque
    // black, while a size of zero gives the fallback palette.
    EXPECT_EQ(paletteFromRgba(QByteArray(), 10, 10).body, 0xFF000000u) << "no samples count as one";
    EXPECT_EQ(paletteFromRgba(QByteArray(), 0, 0), kFallbackUploadPalette);

    const DiceThemeSpec theme =
        uploadPreviewTheme(kFallbackUploadPalette, u"memory://dice-upload-preview/x"_s);
    EXPECT_EQ(theme.id, u"preview:upload"_s);
    EXPECT_TRUE(theme.isDecal());
    EXPECT_EQ(theme.pip, kFallbackUploadPalette.ink);
    EXPECT_EQ(theme.finish, DiceFinish::gloss);
}

TEST(UploadPaletteTest, ThePreviewForgetsItsPictureWhenItLetsItsThemeGo) {
    testing::ControlsWindow window;
    DiceAtlasSource none{
        [](const DiceFaceAtlasKey&) { return std::shared_ptr<const DiceFaceAtlas>(); },
        [](DiceFaceAtlasKey, DiceThemeSpec) -> QCoro::Task<std::shared_ptr<const DiceFaceAtlas>> {
            // Building a die always fails here, so the test depends on the picture and theme
            // alone. The co_return after the throw is never reached, but it makes the lambda a
            // coroutine: the exception is then kept in the task instead of escaping from the call.
            throw std::runtime_error("none");
            co_return std::shared_ptr<const DiceFaceAtlas>();
        }};
    auto* preview = new DiceUploadPreview(png(filled(40, 40, Qt::red)), 160, nullptr, none);
    window.add(preview);
    ASSERT_TRUE(testing::spinUntil([&] { return preview->theme().has_value(); }));
    // A copy of the address, because setBytes below replaces the theme it is read from.
    const QString first = *preview->theme()->textureUrl;
    EXPECT_TRUE(first.startsWith(kUploadPreviewPrefix));
    EXPECT_TRUE(DiceTextureCache::instance().provides(first));

    preview->setBytes(png(filled(40, 40, Qt::blue)));
    // Checked with no event processing in between, so the release has to happen inside setBytes
    // itself.
    EXPECT_FALSE(DiceTextureCache::instance().provides(first)) << "released before the rebuild";
    ASSERT_TRUE(testing::spinUntil([&] { return preview->theme().has_value(); }));
    const QString second = *preview->theme()->textureUrl;
    EXPECT_NE(second, first);
    EXPECT_EQ(qRed(preview->theme()->body), 0);
    EXPECT_EQ(qBlue(preview->theme()->body), 255);

    // Deleting the view directly runs its clean-up at once, so the cache can be checked on the
    // next line.
    delete preview;
    EXPECT_FALSE(DiceTextureCache::instance().provides(second)) << "removing the view forgets its picture";

    auto* unreadable = new DiceUploadPreview(QByteArray("not a picture"), 160, nullptr, none);
    window.add(unreadable);
    QApplication::processEvents();
    EXPECT_FALSE(unreadable->theme().has_value());
}

// A large upload is decoded once, at the preview's 512 pixels and off the UI thread: the view comes
// back at once with nothing decoded, then shows the picture while its die is still being built (here
// it never is), with the same decoded picture as the die's art.
TEST(UploadPaletteTest, TheUploadIsDecodedOnceOffTheUiThreadAndShownWhileTheDieIsBuilt) {
    testing::ControlsWindow window;
    DiceAtlasSource never{
        [](const DiceFaceAtlasKey&) { return std::shared_ptr<const DiceFaceAtlas>(); },
        [](DiceFaceAtlasKey, DiceThemeSpec) -> QCoro::Task<std::shared_ptr<const DiceFaceAtlas>> {
            // The atlas never arrives, which holds the view in its building state for the checks
            // on the swatch and the grabbed picture.
            throw std::runtime_error("not yet");
            co_return std::shared_ptr<const DiceFaceAtlas>();
        }};
    auto* preview = new DiceUploadPreview(png(filled(1600, 1200, Qt::red)), 160, nullptr, never);
    window.add(preview);
    // No events have run since construction, so both checks see the view before any decoded result
    // could be delivered to it.
    EXPECT_FALSE(preview->theme().has_value()) << "nothing built inside the constructor";
    EXPECT_TRUE(preview->picture().isNull()) << "nothing decoded on the UI thread";

    ASSERT_TRUE(testing::spinUntil([&] { return preview->theme().has_value(); }));
    // The longer side sets the scale: 512 / 1600 is 0.32, and 1200 * 0.32 is 384.
    EXPECT_EQ(preview->picture().size(), QSize(512, 384));
    EXPECT_EQ(qRed(preview->theme()->body), 255);
    ASSERT_NE(preview->swatch(), nullptr);
    EXPECT_FALSE(preview->swatch()->hasAtlas());
    QApplication::processEvents();
    // grab() renders the widget into a pixmap, so the check covers what is painted and not just
    // the stored picture. The centre is sampled to stay away from edges and margins.
    const QImage shown = preview->grab().toImage();
    EXPECT_EQ(shown.pixelColor(shown.rect().center()), QColor(Qt::red)) << "the picture while building";

    // Called directly, the decoder returns its result at once, so nothing has to be awaited. Bytes
    // that cannot be read come back as a null picture, not as an exception.
    const DecodedUpload decoded = decodeUploadNow(png(filled(300, 200, Qt::blue)));
    EXPECT_EQ(decoded.picture.size(), QSize(300, 200)) << "a smaller picture keeps its size";
    EXPECT_EQ(qBlue(decoded.palette.body), 255);
    EXPECT_TRUE(decodeUploadNow(QByteArray("not a picture")).picture.isNull());
    delete preview;
}

}  // namespace
}  // namespace zt
