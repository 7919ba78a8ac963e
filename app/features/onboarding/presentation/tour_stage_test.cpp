// The tour's preview kit: the stage's scale and fit, the decode widths of the sample pictures, the
// story text's actions, initials, the filters preview's language chips, and every preview painted in
// both themes, once per size.

#include "features/onboarding/presentation/tour_stage.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>

#include "core/theme/theme_spec.h"
#include "features/chat/presentation/widgets/conversation_cards.h"
#include "features/onboarding/presentation/tour_previews.h"
#include "l10n/app_localizations.h"
#include "l10n/localizations.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

TEST(TourStageTest, ScaleOfTheInnerBox) {
    // 100 would give 0.3125 and 1000 would give 3.125, so these two check the limits; 160 sits
    // exactly on the lower one.
    const std::pair<double, double> cases[] = {{160, 0.5}, {100, 0.5}, {320, 1.0}, {480, 1.5}, {1000, 2.0}};
    for (const auto& [width, scale] : cases) {
        EXPECT_DOUBLE_EQ(TourScale::forInnerWidth(width), scale) << width;
    }
}

TEST(TourStageTest, ThePreviewFitsBothWaysCentred) {
    const QRectF inner(14, 14, 640, 300);
    const QRectF tall = TourStage::previewBox(inner, 600);  // height decides: half size
    EXPECT_DOUBLE_EQ(tall.width(), 160);
    EXPECT_DOUBLE_EQ(tall.height(), 300);
    EXPECT_DOUBLE_EQ(tall.center().x(), inner.center().x());
    // min(320 / 320, 900 / 300) is 1, so the preview keeps its 300 height and (900 - 300) / 2
    // leaves 300 above it.
    const QRectF wide = TourStage::previewBox(QRectF(0, 0, 320, 900), 300);  // width decides
    EXPECT_DOUBLE_EQ(wide.width(), 320);
    EXPECT_DOUBLE_EQ(wide.top(), 300);
}

TEST(TourPictureTest, DecodeWidthsGrowInStepsOf32WithinBounds) {
    struct Case {
        double width, scale, ratio;
        int expected;
    };
    // 480 is exactly 15 steps and has to stay as it is, which guards against a rounding that adds
    // a step to exact multiples.
    const Case cases[] = {
        {34, 1, 1.5, 64},                      // ceil(51 / 32) × 32
        {34, 1, 1, 64},                        // 34 → 64
        {32, 1, 1, 32},     {10, 0.5, 1, 32},  // never below 32
        {320, 2, 2, 1024},                     // 1280 is held at 1024
        {320, 1.5, 1, 480},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TourPicture::decodeWidth(c.width, c.scale, c.ratio), c.expected)
            << c.width << " at " << c.scale << " × " << c.ratio;
    }
}

TEST(TourPictureTest, PicturesArePackaged) {
    for (const QString& asset : {tour_assets::lanternInn, tour_assets::hollowKeep, tour_assets::elara,
                                 tour_assets::corin, tour_assets::bram}) {
        const QImage image = TourPicture::decoded(asset, 64);
        // Stops at the first missing picture, since the width of a null image would say nothing.
        ASSERT_FALSE(image.isNull()) << asset.toStdString();
        EXPECT_EQ(image.width(), 64) << asset.toStdString();
    }
}

// The tour's messages are the conversation's sample messages; their text is split the same way.
TEST(StoryTextTest, AsterisksMarkActions) {
    using Runs = QList<std::pair<QString, bool>>;
    struct Case {
        QString text;
        Runs runs;
    };
    // Each asterisk switches between words and action, and empty runs are dropped, so two
    // asterisks alone give no run at all.
    const Case cases[] = {
        {u"*sets down two mugs* This storm won't pass before morning."_s,
         {{u"sets down two mugs"_s, true}, {u" This storm won't pass before morning."_s, false}}},
        {u"plain words"_s, {{u"plain words"_s, false}}},
        {u"*all action*"_s, {{u"all action"_s, true}}},
        {u"a*b*c*d"_s, {{u"a"_s, false}, {u"b"_s, true}, {u"c"_s, false}, {u"d"_s, true}}},  // unpaired last
        {u"**"_s, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TourMessage::storyPieces(c.text), c.runs) << c.text.toStdString();
    }
}

TEST(TourInitialTest, FirstUserPerceivedCharacter) {
    EXPECT_EQ(tour_paint::firstGrapheme(u"Mira"_s), u"M"_s);
    // The sequence takes eight QChars, so cutting after one would leave half a surrogate pair. The
    // added name shows that the cut also ends where the sequence does.
    const QString family = u"👩‍👩‍👧"_s;  // one emoji sequence of five code points
    EXPECT_EQ(tour_paint::firstGrapheme(family + u"Ann"_s), family);
}

// English is paired with Spanish, because the second chip must differ from the page's own
// language; the other codes are paired with English.
TEST(TourPreviewsTest, LanguageChipsOfTheFiltersPreview) {
    EXPECT_EQ(tourLanguageChips(u"en"_s), std::make_pair(u"en"_s, u"es"_s));
    for (const QString& code : {u"de"_s, u"es"_s, u"ja"_s, u"zh"_s}) {
        EXPECT_EQ(tourLanguageChips(code), std::make_pair(code, u"en"_s)) << code.toStdString();
    }
}

TEST(TourPreviewsTest, EveryPreviewPaintsInBothThemesAndLanguages) {
    // A kind added to the tour is covered only once it is listed here.
    const TourPreviewKind kinds[] = {TourPreviewKind::welcome,     TourPreviewKind::character,
                                     TourPreviewKind::chat,        TourPreviewKind::addCharacter,
                                     TourPreviewKind::ai,          TourPreviewKind::world,
                                     TourPreviewKind::worldFilters};
    for (const char* language : {"en", "de"}) {
        const std::unique_ptr<AppLocalizations> texts = lookupAppLocalizations(QString::fromLatin1(language));
        for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
            // Just the brightness, surface and primary are set; the other tokens keep their
            // defaults.
            ZtTokens tokens;
            tokens.brightness = brightness;
            tokens.colors.surface = brightness == Brightness::dark ? QColor(30, 30, 34) : QColor(Qt::white);
            tokens.colors.primary = QColor(90, 80, 200);
            for (const TourPreviewKind kind : kinds) {
                const auto preview = tourPreview(kind, {true, u"web.test"_s});
                const double height = preview->height(tokens, *texts, QString::fromLatin1(language), QFont());
                // The wide bounds catch a preview that answers no height or counts some part of it
                // twice.
                EXPECT_GT(height, 100) << int(kind);
                EXPECT_LT(height, 900) << int(kind);
                QImage image(320, int(height), QImage::Format_ARGB32_Premultiplied);
                image.fill(Qt::transparent);
                QPainter painter(&image);
                TourCanvas canvas{painter, tokens, *texts, QString::fromLatin1(language), 1, 1, QFont()};
                // Painting on an image must answer the same height as the recording did, because
                // the stage sizes its pixmap from the recorded one.
                EXPECT_DOUBLE_EQ(preview->paint(canvas), height) << int(kind);
            }
        }
    }
}

TEST(TourStageTest, PaintsThePreviewOncePerSize) {
    QWidget root;
    new LocalizationScope(u"en", &root);
    // The root owns the stage, so the reference stays valid until the end of the test.
    auto& stage = *new TourStage(tourPreview(TourPreviewKind::welcome), &root);
    stage.resize(400, 500);
    root.show();
    QImage frame(stage.size(), QImage::Format_ARGB32_Premultiplied);
    stage.render(&frame);
    // The second render has the same key, so it draws the stored pixmap. Extra paint events after
    // show() leave the count at 1 for the same reason.
    stage.render(&frame);
    EXPECT_EQ(stage.paints(), 1);
    // The inner width grows from 372 to 572. That changes the preview box only when the width
    // decides the fit at 400, so the welcome preview has to be lower than about 406 units (472 /
    // 1.1625) for a second paint to happen.
    stage.resize(600, 500);
    stage.render(&frame);
    EXPECT_EQ(stage.paints(), 2);
    // 28 is the padding of 14 on both sides, so the expected scale is 572 / 320 = 1.7875.
    EXPECT_DOUBLE_EQ(stage.tourScale(), TourScale::forInnerWidth(600 - 28));
}

}  // namespace
}  // namespace zt
