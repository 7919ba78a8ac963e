#pragma once
// A small square that shows a dice theme as one painted die: resting in a fixed three-quarter pose,
// or turning once every 12 s. It draws with the painter and the face atlases of a roll, so a swatch
// looks like the dice that a roll in its theme shows.
//
//     auto* swatch = new DiceThemeSwatch(theme, 20, 46, /*spinning=*/false, parent);
//     swatch->setSettings(otherTheme, 20, 46, true);   // blank again until its atlas is at hand
//
// The atlas is looked up once per setting, never per frame: when the cache has it the die shows in
// the first frame; otherwise the square stays blank until it is baked and then fades in over 200 ms.
// An answer for settings that changed meanwhile is dropped. An atlas that cannot be made leaves the
// square blank. A still swatch never ticks. UI thread only.

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "features/dice/domain/entities/dice_theme_spec.h"
#include "features/dice/presentation/painting/dice_face_atlas.h"
#include "features/dice/presentation/widgets/dice_roll_view.h"

namespace zt::async {
class Timer;
}

namespace zt {

class DiceThemeSwatch : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kTurnMs = 12'000;
    static constexpr qint64 kFadeMs = 200;

    DiceThemeSwatch(DiceThemeSpec theme, int sides, double size, bool spinning, QWidget* parent = nullptr,
                    DiceAtlasSource atlases = DiceAtlasSource::cache());
    ~DiceThemeSwatch() override;

    // New settings: a changed theme, side count or size forgets the atlas and takes it again; a change
    // of `spinning` stops the die where it stands or turns it on from there.
    void setSettings(DiceThemeSpec theme, int sides, double size, bool spinning);

    const DiceThemeSpec& theme() const { return theme_; }
    int sides() const { return sides_; }
    double swatchSize() const { return size_; }
    bool spinning() const { return spinning_; }
    // The atlas the swatch asks for with its current settings.
    DiceFaceAtlasKey atlasKey() const;
    bool hasAtlas() const { return atlas_ != nullptr; }
    // The atlas was in the cache when asked for: no fade.
    bool instant() const { return instant_; }
    // The spin clock's value (0 … 1) and the content's opacity at `nowMs` (monotonic).
    double spinAt(qint64 nowMs) const;
    double opacityAt(qint64 nowMs) const;
    bool ticking() const;

    // The die's orientation at spin value t: the fixed tilt, then the turn (none at t = 0, where a
    // swatch that never spun stays).
    static Quat orientationAt(double t);
    DicePainter painterAt(double t) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void take();
    static QCoro::Task<> load(
        QPointer<DiceThemeSwatch> self, DiceFaceAtlasKey key, DiceThemeSpec theme,
        std::function<QCoro::Task<std::shared_ptr<const DiceFaceAtlas>>(DiceFaceAtlasKey, DiceThemeSpec)>
            atlasFor);
    void syncTicker();

    DiceThemeSpec theme_;
    int sides_;
    double size_;
    bool spinning_;
    DiceAtlasSource atlases_;
    std::shared_ptr<const DiceFaceAtlas> atlas_;
    bool instant_ = false;
    std::optional<qint64> shownSince_;
    // The spin clock: its value when it last stopped or started, and since when it runs.
    double spinBase_ = 0;
    std::optional<qint64> spinSince_;
    std::unique_ptr<async::Timer> ticker_;
};

}  // namespace zt
