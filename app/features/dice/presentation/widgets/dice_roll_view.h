#pragma once
// One dice roll of a chat message: the roll's label, its dice as three-dimensional dice in a grid and a
// result line (notation, every die's value, a "Critical" or "Fumble" tag, the service's total). A live
// roll tumbles for 1,500 ms onto the faces the service rolled, thrown from the roll's seed, so every
// client shows the same throw; the client never rolls.
//
//     auto view = DiceRollView::create(roll, /*animate=*/true, [&] { tracker.thrown(rowKey); });
//     view->paint(painter, topLeft, width, nowMs, tokens);   // each frame, on the list's clock
//
// The view is a paint form: it draws inside its message row of the one list (no widget per row); the
// row kind keeps one view per row key, made from the first roll it sees. Before the dice show, every die's
// face atlas is taken from the atlas cache: when all are ready the view shows at once; otherwise it waits for
// them, one die after another, and fades in over 200 ms together with the start of the tumble. An atlas that
// cannot be made still reveals the roll, its dice drawn on the painter's plain path. UI thread only.

#include <qcoro/qcorotask.h>

#include <QPointF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "features/dice/domain/entities/dice_roll.h"
#include "features/dice/domain/entities/dice_theme_spec.h"
#include "features/dice/presentation/painting/dice_caches.h"
#include "features/dice/presentation/painting/dice_renderer.h"

class QPainter;

namespace zt::async {
class Timer;
}

namespace zt {

struct ZtTokens;

// The grid of the dice area, in logical pixels.
struct DiceLayout {
    static constexpr double kGap = 9;
    int columns = 1;
    double radius = 30;  // half a die's cell
    double gap = kGap;
    double width = 0;
    double height = 0;

    // At most five dice a row, 14 … 30 px radius by the width (280 when unbounded, at most 360), smaller
    // (down to 5) when the height cannot hold the rows. The label and the result line take their room
    // out of `availableHeight` first.
    static DiceLayout forRoll(int count, double availableHeight, double availableWidth,
                              bool hasLabel = false);
    QPointF centerOf(int index) const;
};

// Where a roll view takes its face atlases: the face atlas cache unless a test gives its own.
struct DiceAtlasSource {
    std::function<std::shared_ptr<const DiceFaceAtlas>(const DiceFaceAtlasKey&)> peek;
    std::function<QCoro::Task<std::shared_ptr<const DiceFaceAtlas>>(DiceFaceAtlasKey, DiceThemeSpec)>
        atlasFor;
    static DiceAtlasSource cache();
};

class DiceRollView : public std::enable_shared_from_this<DiceRollView> {
public:
    static constexpr qint64 kTumbleMs = 1500;
    static constexpr qint64 kFadeMs = 200;
    static constexpr double kMaxWidth = 360;
    static constexpr double kLabelLine = 20;   // + 4 below
    static constexpr double kResultLine = 28;  // + 8 above
    enum class Tag { none, critical, fumble };

    // `onDone` is called once when an animated tumble has run to its end (never without `animate`, nor
    // for a view dropped before the end).
    static std::shared_ptr<DiceRollView> create(DiceRoll roll, bool animate,
                                                std::function<void()> onDone = {},
                                                DiceAtlasSource atlases = DiceAtlasSource::cache());

    // The face-atlas tile of a die with `sides` at the grid's largest radius on the sharpest screen.
    static int atlasTileFor(int sides);
    DiceFaceAtlasKey atlasKeyFor(int die) const;

    const DiceRoll& roll() const { return roll_; }
    const DiceThemeSpec& theme() const { return theme_; }
    bool animates() const { return animate_; }
    // Every die has its atlas, or the view gave up waiting and draws them plain.
    bool ready() const { return ready_; }
    bool plainPath() const { return plain_; }
    // The reveal fades (the atlases were not all at hand at creation).
    bool fades() const { return fades_; }

    // The clocks at `nowMs` (the first frame after the reveal starts them); reading the tumble past its
    // end reports `onDone` once.
    double opacityAt(qint64 nowMs);
    double tumbleAt(qint64 nowMs);
    // Anything still to show at `nowMs`: preparing, fading in or tumbling.
    bool moving(qint64 nowMs) const;

    static QSizeF sizeFor(const DiceRoll& roll, double width,
                          double height = std::numeric_limits<double>::infinity());
    void paint(QPainter& painter, QPointF topLeft, double width, qint64 nowMs, const ZtTokens& tokens);
    // The dice of one frame at tumble value t, for a dice area laid out by `layout`.
    DicePainter painterAt(double t, const DiceLayout& layout) const;

    // "4 + 5 (−2)": the dice values joined by " + ", a non-zero modifier in brackets with its sign.
    static QString breakdown(const DiceRoll& roll);
    static Tag tagOf(const DiceRoll& roll);

private:
    DiceRollView(DiceRoll roll, bool animate, std::function<void()> onDone, DiceAtlasSource atlases);
    void takeReadyAssets();
    static QCoro::Task<> prepare(std::weak_ptr<DiceRollView> self);
    void reveal(bool plain);

    DiceRoll roll_;
    bool animate_;
    std::function<void()> onDone_;
    DiceAtlasSource atlases_;
    DiceThemeSpec theme_;
    std::vector<DiceTumble> throws_;
    std::map<QString, std::shared_ptr<const DiceFaceAtlas>> atlasMap_;  // by key id
    bool ready_ = false;
    bool plain_ = false;
    bool fades_ = false;
    bool pendingStart_ = false;
    std::optional<qint64> fadeSince_;
    std::optional<qint64> tumbleSince_;
    bool done_ = false;
};

}  // namespace zt
