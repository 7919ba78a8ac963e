/*
 * Checks how a backdrop record is parsed, and which ids a backdrop agrees to draw with and without
 * a cosmetics catalogue. A flat magenta plate takes the place of real nameplate art, so a grabbed
 * pixel tells whether the plate was painted there. The drawing test changes the locator, the art
 * items and the table of painters, which outlive it, and clears its entries from them at the end.
 */
#include "core/widgets/backdrop.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QLabel>
#include <QPainter>

#include "core/cosmetics/art_items.h"
#include "core/cosmetics/cosmetics_catalog.h"
#include "core/cosmetics/nameplate_art.h"
#include "core/cosmetics/nameplate_decoration.h"
#include "core/errors/format_exception.h"
#include "libs/locator/locator.h"

namespace zt {
namespace {

// Fills the whole plate with one opaque colour and leaves the moving part empty, so a grabbed
// pixel does not depend on the animation's time.
class Plate : public NameplateArt {
public:
    void paintStill(canvas::Canvas& canvas, const PlateShape& shape) override {
        canvas.drawRect(shape.rect(), canvas::Paint::fill(0xFFFF00FFu));
    }
    bool layered() const override { return false; }
    void paintMoving(canvas::Canvas&, const PlateShape&, double) override {}
    canvas::Color calm() const override { return 0xFFFF00FFu; }
    double calmStrength() const override { return 0; }
    bool isDark() const override { return false; }
    QString cacheKey() const override { return QStringLiteral("BackdropTestPlate"); }
};

// Returns the message of the format failure, or a marker text when the record parses. An exception
// of another type passes through and fails the test.
QString parseFailure(const QJsonObject& json) {
    try {
        BackdropFit::parse(json);
    } catch (const FormatException& failure) {
        return failure.message();
    }
    return QStringLiteral("<parsed>");
}

TEST(BackdropFitTest, ParsesTheBackdropRecord) {
    // One focus number is an integer and the colour mixes upper and lower case: both are accepted,
    // and #1A2b3C becomes 0xFF1A2B3C with full alpha.
    const QJsonObject good{{"focus", QJsonArray{0.25, 1}}, {"calm", "#1A2b3C"}, {"dark", true}};
    const BackdropFit fit = BackdropFit::parse(good);
    EXPECT_EQ(fit.focusX, 0.25);
    EXPECT_EQ(fit.focusY, 1.0);
    EXPECT_EQ(fit.calm.rgba(), 0xFF1A2B3Cu);
    EXPECT_TRUE(fit.dark);
    // The record names no strength, so this is the default.
    EXPECT_EQ(fit.calmStrength, 0.7);
    QJsonObject zero = good;
    // A zero that is given must stay zero and not be taken for a missing value, which would yield
    // 0.7.
    zero["calm_strength"] = 0;
    EXPECT_EQ(BackdropFit::parse(zero).calmStrength, 0.0);

    struct Case {
        const char* name;
        QJsonObject json;
        const char* message;  // null: any failure
    };
    // Each case is the good record with one key replaced, so a failure can only come from that
    // key.
    auto with = [&good](const char* key, QJsonValue value) {
        QJsonObject json = good;
        json[QString::fromUtf8(key)] = value;
        return json;
    };
    const Case cases[] = {
        {"focus out of range", with("focus", QJsonArray{0.5, 1.5}), "1.5 is outside 0.0..1.0"},
        {"negative focus", with("focus", QJsonArray{-2, 0.5}), "-2 is outside 0.0..1.0"},
        {"short calm", with("calm", "#abc"), "calm #abc"},
        {"calm without #", with("calm", "ABCDEF"), "calm ABCDEF"},
        {"strength out of range", with("calm_strength", 1.25), "1.25 is outside 0.0..1.0"},
        {"focus not an array", with("focus", 0.5), nullptr},
        {"one focus number", with("focus", QJsonArray{0.5}), nullptr},
        {"focus of texts", with("focus", QJsonArray{"a", "b"}), nullptr},
        {"calm not a string", with("calm", 5), nullptr},
        {"dark not a boolean", with("dark", "yes"), nullptr},
        {"strength not a number", with("calm_strength", "0.5"), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString failure = parseFailure(c.json);
        // For the cases without an expected message this is the only check that parsing failed at
        // all.
        EXPECT_NE(failure, u"<parsed>");
        if (c.message != nullptr) {
            EXPECT_EQ(failure, QString::fromUtf8(c.message));
        }
    }
}

TEST(BackdropTest, DrawsOnlyWhatCanBeDrawnAsANameplate) {
    debugNameplateArts().insert(QStringLiteral("nameplate.aurora"), [] { return std::make_unique<Plate>(); });
    auto& registry = locator::locator();
    // A catalogue left registered would answer in place of the painter table, and the next three
    // checks would not reach the fallback.
    registry.unregister<CosmeticsCatalog>();

    // Without the catalogue: any id with a painter.
    EXPECT_EQ(Backdrop::drawable(QStringLiteral("nameplate.aurora")), u"nameplate.aurora");
    EXPECT_EQ(Backdrop::drawable(QStringLiteral("nameplate.unknown")), std::nullopt);
    EXPECT_EQ(Backdrop::drawable(std::nullopt), std::nullopt);

    // With it: only ids it knows as nameplates (a border id draws nothing).
    ArtItem picturePlate;
    // The catalogue made below lists only the gold border, so it can know this id only through the
    // art item.
    picturePlate.id = QStringLiteral("nameplate.aurora");
    picturePlate.kind = CosmeticKind::nameplate;
    picturePlate.backdrop = BackdropFit{};
    ArtItems::use({picturePlate});
    registry.registerSingleton<CosmeticsCatalog>(std::make_shared<CosmeticsCatalog>(QList<CosmeticItem>{
        {QStringLiteral("border.gold"), CosmeticKind::border, QStringLiteral("Gold"), 100}}));
    EXPECT_EQ(Backdrop::drawable(QStringLiteral("border.gold")), std::nullopt);
    EXPECT_EQ(Backdrop::drawable(QStringLiteral("nameplate.aurora")), u"nameplate.aurora");

    Backdrop card(QStringLiteral("nameplate.aurora"), new QWidget(), QMarginsF(0, 2, 0, 2), 12, true);
    card.resize(120, 40);
    card.show();
    EXPECT_NE(card.decoration()->art(), nullptr);
    // The 40 px card less 2 above and 2 below leaves a plate 36 high that begins at y 2; the sides
    // have no padding.
    EXPECT_EQ(card.decoration()->plateRect(), QRectF(0, 2, 120, 36));
    EXPECT_EQ(card.decoration()->plateRadius(), 12);
    const QImage drawn = card.grab().toImage();
    EXPECT_EQ(drawn.pixelColor(60, 1), card.palette().color(QPalette::Window));  // the padding
    // At y 20 the left edge is straight: the corners of radius 12 end at y 14 and begin again at y
    // 26, so the clip does not cut this point.
    EXPECT_EQ(drawn.pixelColor(2, 20), QColor(Qt::magenta));

    // The id is dropped before the decoration is made, so the decoration holds neither art nor an
    // id and only the child is left.
    Backdrop border(QStringLiteral("border.gold"), new QLabel(QStringLiteral("Card")));
    EXPECT_EQ(border.decoration()->art(), nullptr);
    EXPECT_EQ(border.decoration()->nameplateId(), std::nullopt);

    // Later tests in the same process would otherwise find this catalogue, art item and painter.
    registry.unregister<CosmeticsCatalog>();
    ArtItems::use({});
    debugNameplateArts().remove(QStringLiteral("nameplate.aurora"));
}

}  // namespace
}  // namespace zt
