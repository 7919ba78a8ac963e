/*
 * Paints the gallery's sheets of decorations and scenes, and supplies a probe hat and a probe
 * scene to use beside the registered ones. The decoration sheet renders real widgets, while the
 * two scene sheets paint on a raster canvas through paintSceneFrame. A first paint only starts the
 * sprites it needs, so the decoration and scene sheets paint twice with drainSprites between, and
 * the study sheet runs settleScene for each cell before the frame that counts.
 */
#include "tools/cosmetics_gallery/decoration_review.h"

#include <QApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <cmath>

#include "core/cosmetics/avatar_art.h"
#include "core/cosmetics/avatar_decoration.h"
#include "core/cosmetics/avatar_effect_registry.h"
#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/cosmetic_clock.h"
#include "core/cosmetics/cosmetic_settings.h"
#include "core/cosmetics/dandelion.h"
#include "core/cosmetics/decoration_pass.h"
#include "core/cosmetics/head_room.h"
#include "core/cosmetics/profile_effect_layer.h"
#include "core/cosmetics/profile_effect_registry.h"
#include "core/cosmetics/scene_art.h"
#include "core/cosmetics/soft_disc.h"
#include "core/cosmetics/sparkle_batch.h"
#include "core/cosmetics/sunbeams.h"
#include "libs/canvas/raster_canvas.h"
#include "libs/prefs/preferences.h"

namespace zt::cosmetics::review {

using canvas::Canvas;
using canvas::Color;
using canvas::Paint;

namespace {

// Fills a triangle behind the avatar and draws a small disc near its tip in front. The head room
// is the same triangle at rest, so a border's cut follows the hat except for the sway of the tip.
class ProbeHat final : public AvatarArt {
public:
    bool hasHeadRoom() const override { return true; }
    std::shared_ptr<HeadRoom> headRoom(double r) override {
        // The shape depends on the radius alone and one room is kept: asking for 24, 24, 54 builds
        // two, and 24 again builds a third. A new object replaces the old one, so a caller still
        // holding the old pointer keeps its room unchanged.
        if (!room_ || room_->radius() != r) {
            room_ = std::make_shared<HeadRoom>(std::vector<HeadRoom::Polygon>{outline(r)}, r);
        }
        return room_;
    }
    void paintBack(Canvas& c, QPointF centre, double r, double t) override {
        canvas::Path path;
        const auto points = outline(r);
        // Only the tip moves, on a three second loop: at r 24 and t 0.75 the sine is 1 and the tip
        // shifts by 1.2. The base corners stay put inside the rim, about 0.78 r from the centre.
        const QPointF sway(0.05 * r * std::sin(2 * M_PI * t / 3), 0);
        path.moveTo(centre + points[0]);
        path.lineTo(centre + points[1] + sway);
        path.lineTo(centre + points[2]);
        path.close();
        Paint paint = fillPaint();
        paint.color = 0xD07A4FD6;
        c.drawPath(path, paint);
    }
    void paintFront(Canvas& c, QPointF centre, double r, double) override {
        Paint band = fillPaint();
        band.color = 0xFFFFD25A;
        c.drawCircle(centre + QPointF(0, -1.55 * r), std::max(1.5, 0.1 * r), band);
    }
    double stillTime() const override { return 0.5; }

    // Points relative to the avatar's centre, with the tip 0.6 r above the rim. Both paintBack and
    // headRoom take their points from here, so a change of shape keeps the two in step.
    static HeadRoom::Polygon outline(double r) {
        return {QPointF(-0.55 * r, -0.55 * r), QPointF(0, -1.6 * r), QPointF(0.55 * r, -0.55 * r)};
    }

private:
    std::shared_ptr<HeadRoom> room_;
};

class ProbeScene final : public SceneArt {
public:
    // Four numbers for each of 24 discs, from a fixed seed so that runs agree. The 24 and the 4
    // must match the loop and the stride in paint, which indexes without a check.
    ProbeScene() : seeds_(seeds(24, 4, 9001)) {}
    double stillTime() const override { return 2; }
    void paint(Canvas& c, QSizeF size, double t) override {
        const bool dark = onDark();
        c.drawRect(QRectF(QPointF(0, 0), size), Paint::fill(dark ? 0x40304A80 : 0x30A0C0E0));
        const QRectF card = cardArea(size);
        const double k = scaleFor(size);
        Paint paint = fillPaint();
        for (int i = 0; i < 24; ++i) {
            const double* p = &seeds_[size_t(i) * 4];
            // The height wraps, so a disc that leaves the bottom returns at the top. With p[1]
            // 0.75 and p[2] 0.5 a fall takes 9 s; at t 4.5 the sum is 1.25, a quarter of the way
            // down.
            const QPointF at(card.left() + p[0] * card.width(),
                             card.top() + frac(p[1] + t / (6 + 6 * p[2])) * card.height());
            const Color colour = dark ? Color(0xFFB4E6FF) : Color(0xFF3A7BD5);
            SoftDisc::draw(c, paint, at, colour.withOpacity(0.25 + 0.5 * p[3]), (3 + 7 * p[2]) * k, 2 * k);
            sparkles_.add(at, t * (0.5 + p[3]), (2 + 3 * p[3]) * k,
                          dark ? Color(0xFFFFFFFF) : Color(0xFF1F3F8F), 0.5);
        }
        // The loop only gathers the sparkles; drawing them here puts them above every disc, later
        // ones included.
        sparkles_.flush(c);
    }

private:
    std::vector<double> seeds_;
    SparkleBatch sparkles_;
};

// A neutral avatar picture as a widget.
class PlaceholderPicture final : public QWidget {
public:
    explicit PlaceholderPicture(double radius) : radius_(radius) {
        setFixedSize(int(std::ceil(2 * radius)), int(std::ceil(2 * radius)));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        canvas::RasterCanvas c(painter);
        // QRectF gives the true middle, 16 for a width of 32, where the integer centre of QRect
        // would be 15.
        paintPlaceholderAvatar(c, QRectF(rect()).center(), radius_);
        c.end();
    }

private:
    double radius_;
};

}  // namespace

ReviewedArt probeHat() {
    return {QStringLiteral("probe"), QStringLiteral("probe.hat"),
            [] { return std::make_shared<ProbeHat>(); }};
}

std::vector<ReviewedScene> sceneArts() {
    std::vector<ReviewedScene> scenes;
    for (const ProfileEffectEntry& entry : profileEffectEntries()) {
        // An entry without a factory is left out, so callers can call make without testing it.
        if (entry.make) {
            scenes.push_back({entry.id, entry.make});
        }
    }
    return scenes;
}

ReviewedScene probeScene() {
    return {QStringLiteral("probe.scene"), [] { return std::make_unique<ProbeScene>(); }};
}

void paintSceneFrame(Canvas& canvas, SceneArt& scene, QSizeF size, std::optional<Color> surface,
                     double edgeFade, std::optional<double> t) {
    // The painter holds plain pointers to the scene and this local clock, so it must not outlive
    // the call. Without t the clock stands at 0, but animating is false, which asks for the still
    // frame; a t of 0 asks for the moving frame at 0.
    CosmeticClock clock(t.value_or(0));
    ScenePainter painter;
    painter.scene = &scene;
    painter.clock = &clock;
    painter.animating = t.has_value();
    painter.edgeFade = edgeFade;
    painter.cornerRadius = 24;
    painter.surface = surface;
    painter.pixelRatio = canvas.deviceScale();
    painter.paint(canvas, size);
}

void settleScene(const std::function<void()>& paintFrame) {
    // The counters are read before the paint and compared after the drain, so work finished while
    // draining counts as a change. If stamps go from 5 to 7 on the first frame and stay at 7 on
    // the second, two frames are enough. The first frame never ends the loop, because sprites it
    // started are first used by the second. Running out of frames returns silently, like success.
    for (int n = 0; n < 24; ++n) {
        const int stamps = SeedStamps::made();
        const int clouds = SunbeamsScene::cloudSetsPainted();
        paintFrame();
        drainSprites();
        if (n > 0 && stamps == SeedStamps::made() && clouds == SunbeamsScene::cloudSetsPainted()) {
            return;
        }
    }
}

QImage decorationSheet(double scale, bool dark) {
    const double radii[] = {16, 24, 54};
    constexpr int kRow = 200;
    constexpr int kLabel = 190;
    const QStringList rows = {QStringLiteral("border alone"), QStringLiteral("glitch"),
                              QStringLiteral("border with headwear"), QStringLiteral("effects hidden")};
    const QString border = QStringLiteral("probe.kit");
    const QString hat = QStringLiteral("probe.hat");
    const QString glitch = QStringLiteral("avatar.glitch");
    for (double r : radii) {
        // The probe ids are in no registry, so their painters are handed over before any view asks
        // for them by id. Each pairing needs an entry for each radius, so a new radius or probe
        // pairing must be added here too.
        SharedAvatarArts::use(border, std::nullopt, r, {probeArt().make(), nullptr});
        SharedAvatarArts::use(border, hat, r, {probeArt().make(), probeHat().make()});
        SharedAvatarArts::use(border, glitch, r, {probeArt().make(), avatarEffectArtFor(glitch)});
    }

    // The setting goes to a file in a temporary directory, away from the user's own. These objects
    // are declared before the sheet widget and so destroyed after it, which keeps `hidden` alive
    // for the scope that points to it.
    QTemporaryDir dir;
    prefs::Preferences preferences(dir.filePath(QStringLiteral("prefs.json")));
    CosmeticEffects hidden(preferences);
    hidden.set(true);

    QWidget sheet;
    sheet.resize(kLabel + 3 * 170, int(rows.size()) * kRow + 10);
    QPalette palette = sheet.palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(dark ? 0xFF14161F : 0xFFF4F1EA));
    sheet.setPalette(palette);
    sheet.setAutoFillBackground(true);
    // Matched by index with the labels in `rows`, so both lists must change together. An empty
    // border id becomes nullopt below, meaning no border.
    std::vector<std::pair<QString, std::optional<QString>>> wear = {
        {border, std::nullopt}, {QString(), glitch}, {border, hat}, {border, glitch}};
    for (int row = 0; row < int(rows.size()); ++row) {
        auto* strip = new QWidget(&sheet);
        strip->setGeometry(0, 10 + row * kRow, sheet.width(), kRow);
        if (row == 3) {
            new CosmeticEffectsScope(strip, false, &hidden);
        }
        for (int k = 0; k < 3; ++k) {
            const double r = radii[k];
            const std::optional<QString> borderId = wear[size_t(row)].first.isEmpty()
                                                        ? std::nullopt
                                                        : std::optional<QString>(wear[size_t(row)].first);
            auto* view = new AvatarDecoration(new PlaceholderPicture(r), r, borderId,
                                              wear[size_t(row)].second, false, true, strip);
            // Centres the view in a column 170 wide: for k 1 and r 24 the left edge is 190 + 170 +
            // 85 - 24 = 421, so the middle is at 445.
            view->setGeometry(int(kLabel + 170 * k + 85 - r), int(kRow / 2 - r), int(std::ceil(2 * r)),
                              int(std::ceil(2 * r)));
        }
    }
    sheet.show();
    QImage image;
    for (int pass = 0; pass < 2; ++pass) {  // sprites start on the first paint
        QApplication::processEvents();
        image = QImage(int(std::ceil(sheet.width() * scale)), int(std::ceil(sheet.height() * scale)),
                       QImage::Format_ARGB32_Premultiplied);
        // With the ratio set, the render and the labels work in logical units: the 700 × 810 sheet
        // at scale 2 fills 1400 × 1620 pixels.
        image.setDevicePixelRatio(scale);
        image.fill(0);
        QPainter painter(&image);
        sheet.render(&painter);
        painter.setPen(QColor::fromRgba(dark ? 0xFFE8E8EE : 0xFF202020));
        for (int row = 0; row < int(rows.size()); ++row) {
            painter.drawText(QPointF(10, 10 + row * kRow + kRow / 2), rows[row]);
        }
        painter.end();
        drainSprites();
        // Drops the stills kept from the first pass, which had no sprites yet, so that the second
        // pass paints them anew.
        StillDecorations::clear();
    }
    image.setDevicePixelRatio(1);
    return image;
}

QImage sceneSheet(double scale) {
    std::vector<ReviewedScene> scenes = sceneArts();
    scenes.push_back(probeScene());
    const QSizeF card(340, 480);
    constexpr int kGap = 20;
    const int cellW = int(card.width()) + kGap;
    const int cellH = int(card.height()) + kGap + 16;
    QImage sheet(int(std::ceil(4 * cellW * scale)), int(std::ceil(int(scenes.size()) * cellH * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    // The second pass wipes the first and paints with the sprites ready. Each cell makes a new
    // scene in each pass, so only what is kept outside the scene object carries over.
    for (int pass = 0; pass < 2; ++pass) {
        sheet.fill(0xFF808080);
        canvas::RasterCanvas c(sheet);
        c.scale(scale);
        for (size_t i = 0; i < scenes.size(); ++i) {
            int column = 0;
            for (Color surface : {kLightSurface, kDarkSurface}) {
                for (double fade : {0.0, 24.0}) {
                    auto scene = scenes[i].make();
                    c.save();
                    // The second scene's third column starts at x 2 × 360 + 10 = 730 and y 516 +
                    // 16 = 532; the 16 above the card holds its label.
                    c.translate(column * cellW + kGap / 2.0, double(i) * cellH + 16);
                    c.drawRRect(canvas::RRect::fromRectXY(QRectF(QPointF(0, 0), card), 24, 24),
                                Paint::fill(surface));
                    paintSceneFrame(c, *scene, card, surface, fade, std::nullopt);
                    canvas::TextStyle style;
                    style.fontSize = 11;
                    style.color = 0xFFFFFFFF;
                    c.drawParagraph(
                        canvas::Paragraph(scenes[i].id + QStringLiteral(" fade %1").arg(fade), style),
                        QPointF(0, -15));
                    c.restore();
                    ++column;
                }
            }
        }
        c.end();
        drainSprites();
    }
    return sheet;
}

QImage sceneStudySheet(const QStringList& ids, double scale) {
    const QSizeF card(340, 480);
    const QSizeF thumb(72, 60);
    const std::vector<double> strip = {0.0, 1.5, 3.0, 6.0, 12.0};
    constexpr int kGap = 20;
    constexpr int kLabel = 16;
    const int cellW = int(card.width()) + kGap;
    const int cellH = int(card.height()) + kGap + kLabel;
    const int thumbW = int(thumb.width()) + kGap;
    const int columns = 2 + int(strip.size());
    const int width = columns * cellW + thumbW;
    const int rows = 2 * int(ids.size());
    QImage sheet(int(std::ceil(width * scale)), int(std::ceil(rows * cellH * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    sheet.fill(0xFF808080);
    canvas::RasterCanvas c(sheet);
    c.scale(scale);
    canvas::TextStyle style;
    style.fontSize = 11;
    style.color = 0xFFFFFFFF;
    // Draws one labelled picture with its own scene object, which also paints the settling frames,
    // so whatever it caches is there for the final one.
    auto cell = [&](const QString& id, QPointF at, QSizeF size, Color surface, double fade,
                    std::optional<double> t, const QString& label) {
        std::unique_ptr<SceneArt> scene = profileEffectArtFor(id);
        // An id without a scene leaves its cells grey, though its two rows still count in the
        // sheet's height.
        if (!scene) {
            return;
        }
        c.save();
        c.translate(at.x(), at.y());
        const double corner = size.width() > 100 ? 24 : 0;
        c.drawRRect(canvas::RRect::fromRectXY(QRectF(QPointF(0, 0), size), corner, corner),
                    Paint::fill(surface));
        // The stamps and clouds a first frame starts are ready for the frame drawn on the sheet.
        settleScene([&] {
            // The scratch has the cell's logical size and scale, so the settling frames ask for
            // the same work as the real one. They are thrown away, which keeps translucent paint
            // from piling up on the sheet.
            QImage scratch(int(std::ceil(size.width() * scale)), int(std::ceil(size.height() * scale)),
                           QImage::Format_ARGB32_Premultiplied);
            scratch.setDevicePixelRatio(scale);
            scratch.fill(0);
            canvas::RasterCanvas s(scratch);
            paintSceneFrame(s, *scene, size, surface, fade, t);
        });
        paintSceneFrame(c, *scene, size, surface, fade, t);
        c.drawParagraph(canvas::Paragraph(label, style), QPointF(0, -15));
        c.restore();
    };
    for (int i = 0; i < int(ids.size()); ++i) {
        for (int dark = 0; dark < 2; ++dark) {
            const Color surface = dark ? kDarkSurface : kLightSurface;
            const double top = (2 * i + dark) * cellH + kLabel;
            const QString id = ids[i];
            cell(id, {kGap / 2.0, top}, card, surface, 0, std::nullopt,
                 id + QStringLiteral(" still, fade 0"));
            cell(id, {cellW + kGap / 2.0, top}, card, surface, 24, std::nullopt, QStringLiteral("fade 24"));
            cell(id, {2 * cellW + kGap / 2.0, top}, thumb, surface, 0, std::nullopt,
                 QStringLiteral("72 × 60"));
            cell(id, {2 * cellW + kGap / 2.0, top + thumb.height() + kGap + kLabel}, thumb, surface, 24,
                 std::nullopt, QStringLiteral("fade 24"));
            for (size_t k = 0; k < strip.size(); ++k) {
                // The strip starts after two cards and the thumbnail column, at 720 + 92 + 10 =
                // 822; its last card ends at 2602, inside the width of 2612.
                cell(id, {2 * cellW + thumbW + double(k) * cellW + kGap / 2.0, top}, card, surface, 0,
                     strip[k], QStringLiteral("t %1").arg(strip[k]));
            }
        }
    }
    c.end();
    return sheet;
}

}  // namespace zt::cosmetics::review
