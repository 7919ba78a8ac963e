#pragma once
// A small square that shows a dice theme as one painted die: resting in a fixed three-quarter pose,
// or turning once every 12 s. It draws with the painter and the face atlases of a roll, so a swatch
// looks like the dice that a roll in its theme shows.
//
//     auto* swatch = new DiceThemeSwatch(theme, 20, 46, /*spinning=*/false, parent);
//     swatch->setSettings(otherTheme, 20, 46, true);   // blank again until its atlas is at hand
//
// `DiceSwatchPaint` is the paint form, drawn inside a row of the painted list on the list's clock (no
// widget per tile); `DiceThemeSwatch` is its widget form. The atlas is looked up once per setting,
// never per frame: when the cache has it the die shows in the first frame; otherwise the square stays
// blank until it is baked and then fades in over 200 ms. An answer for settings that changed meanwhile
// is dropped. An atlas that cannot be made leaves the square blank. A still swatch never moves.
// UI thread only.

#include <qcoro/qcorotask.h>

#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "features/dice/domain/entities/dice_theme_spec.h"
#include "features/dice/presentation/painting/dice_face_atlas.h"
#include "features/dice/presentation/widgets/dice_roll_view.h"

class QPainter;

namespace zt::async {
class Clock;
class Timer;
}  // namespace zt::async

namespace zt {

class DiceSwatchPaint : public std::enable_shared_from_this<DiceSwatchPaint> {
public:
    static constexpr qint64 kTurnMs = 12'000;
    static constexpr qint64 kFadeMs = 200;

    // `onChanged` runs when a baked atlas arrives (the square has something new to show). Times are
    // the monotonic milliseconds of `clock`.
    static std::shared_ptr<DiceSwatchPaint> create(DiceThemeSpec theme, int sides, double size, bool spinning,
                                                   DiceAtlasSource atlases, async::Clock& clock,
                                                   std::function<void()> onChanged = {});

    // New settings: a changed theme, side count or size forgets the atlas and takes it again; a change
    // of `spinning` stops the die where it stands or turns it on from there.
    void setSettings(DiceThemeSpec theme, int sides, double size, bool spinning);
    void setOnChanged(std::function<void()> onChanged) { onChanged_ = std::move(onChanged); }

    const DiceThemeSpec& theme() const { return theme_; }
    int sides() const { return sides_; }
    double size() const { return size_; }
    bool spinning() const { return spinning_; }
    DiceFaceAtlasKey atlasKey() const;
    bool hasAtlas() const { return atlas_ != nullptr; }
    bool instant() const { return instant_; }
    // The spin clock's value (0 … 1) and the content's opacity at `nowMs`.
    double spinAt(qint64 nowMs) const;
    double opacityAt(qint64 nowMs) const;
    // Fading in or turning at `nowMs`: the next frame differs.
    bool moving(qint64 nowMs) const;

    static Quat orientationAt(double t);
    DicePainter painterAt(double t) const;
    // The die in the `size` × `size` square at `topLeft`.
    void paint(QPainter& painter, QPointF topLeft, qint64 nowMs) const;
    // Where the die and its shadow can reach in the square's own coordinates (a little past it).
    QRectF reach() const;

private:
    DiceSwatchPaint(DiceThemeSpec theme, int sides, double size, bool spinning, DiceAtlasSource atlases,
                    async::Clock& clock, std::function<void()> onChanged);
    void take();
    void paintThroughScratch(QPainter& painter, QPaintDevice& device, const DicePainter& die) const;
    static QCoro::Task<> load(
        std::weak_ptr<DiceSwatchPaint> self, DiceFaceAtlasKey key, DiceThemeSpec theme,
        std::function<QCoro::Task<std::shared_ptr<const DiceFaceAtlas>>(DiceFaceAtlasKey, DiceThemeSpec)>
            atlasFor);

    DiceThemeSpec theme_;
    int sides_;
    double size_;
    bool spinning_;
    DiceAtlasSource atlases_;
    async::Clock& clock_;
    std::function<void()> onChanged_;
    std::shared_ptr<const DiceFaceAtlas> atlas_;
    bool instant_ = false;
    std::optional<qint64> shownSince_;
    // The spin clock: its value when it last stopped or started, and since when it runs.
    double spinBase_ = 0;
    std::optional<qint64> spinSince_;
};

class DiceThemeSwatch : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kTurnMs = DiceSwatchPaint::kTurnMs;
    static constexpr qint64 kFadeMs = DiceSwatchPaint::kFadeMs;

    DiceThemeSwatch(DiceThemeSpec theme, int sides, double size, bool spinning, QWidget* parent = nullptr,
                    DiceAtlasSource atlases = DiceAtlasSource::cache());
    ~DiceThemeSwatch() override;

    void setSettings(DiceThemeSpec theme, int sides, double size, bool spinning);

    const DiceThemeSpec& theme() const { return paint_->theme(); }
    int sides() const { return paint_->sides(); }
    double swatchSize() const { return paint_->size(); }
    bool spinning() const { return paint_->spinning(); }
    // The atlas the swatch asks for with its current settings.
    DiceFaceAtlasKey atlasKey() const { return paint_->atlasKey(); }
    bool hasAtlas() const { return paint_->hasAtlas(); }
    // The atlas was in the cache when asked for: no fade.
    bool instant() const { return paint_->instant(); }
    double spinAt(qint64 nowMs) const { return paint_->spinAt(nowMs); }
    double opacityAt(qint64 nowMs) const { return paint_->opacityAt(nowMs); }
    bool ticking() const;

    // The die's orientation at spin value t: the fixed tilt, then the turn (none at t = 0, where a
    // swatch that never spun stays).
    static Quat orientationAt(double t) { return DiceSwatchPaint::orientationAt(t); }
    DicePainter painterAt(double t) const { return paint_->painterAt(t); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void syncTicker();

    std::shared_ptr<DiceSwatchPaint> paint_;
    std::unique_ptr<async::Timer> ticker_;
};

}  // namespace zt
