#pragma once
// A row of six-sided dice for the Farkle views: the rolled and kept dice of a card and the example
// dice of the guide. Each die is the three-dimensional die of the dice renderer with the theme's face
// atlas; a row can tumble through the seeded throw every client computes, and each die can be picked
// (raised 5 px with a warning-coloured border), dimmed (half opacity, not tappable) and tapped. In a
// tappable row each die is a button for assistive technology (checked while picked, disabled while
// dimmed); otherwise a picture with its label.
//
//     FarkleDiceInput in{.faces = game.dice, .theme = theme, .seed = game.seed, .tumble = claimed,
//                        .size = 40, .gap = 6, .onTap = [](int i) { ... }, .labelOf = dieLabel};
//     auto* dice = new FarkleDice(in, parent);
//
// The face atlas is asked once per theme: ready at once, the row draws and its throw starts; else it
// waits for the atlas (keeping the previous one, if any) and starts the throw only once the dice can
// be drawn, so the whole 1,200 ms throw is seen. An atlas that cannot be made draws the dice on the
// painter's plain path. Only the first input's `tumble` counts; new faces or seeds restart nothing
// (the card keys every roll's row anew). Timers come from the injectable clock. UI thread only.

#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "features/dice/domain/entities/dice_theme_spec.h"
#include "features/dice/presentation/painting/dice_caches.h"
#include "features/dice/presentation/widgets/dice_roll_view.h"

namespace zt {

namespace async {
class Clock;
class Timer;
}  // namespace async

struct DiceFaceAtlas;

struct FarkleDiceInput {
    QList<int> faces;
    DiceThemeSpec theme = resolveDiceTheme(QString());
    qint64 seed = 0;
    bool tumble = false;
    double size = 28;
    double gap = 4;
    QSet<int> selected;
    QSet<int> dimmed;
    std::function<void(int)> onTap;  // none: the dice are pictures
    std::function<QString(int)> labelOf;
};

class FarkleDie;

class FarkleDice : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kThrowMs = 1200;
    static constexpr qint64 kPickMs = 120;
    static constexpr double kBorder = 2;
    static constexpr double kRaise = 5;

    explicit FarkleDice(FarkleDiceInput input, QWidget* parent = nullptr, async::Clock* clock = nullptr,
                        DiceAtlasSource atlases = DiceAtlasSource::cache());
    ~FarkleDice() override;

    // A new theme (by value) asks for its atlas; the rest is shown as given.
    void setInput(FarkleDiceInput input);
    const FarkleDiceInput& input() const { return input_; }

    // The dice can be drawn (an atlas is in use, or the plain path was chosen).
    bool drawable() const { return drawable_; }
    bool plainPath() const { return plain_; }
    const std::shared_ptr<const DiceFaceAtlas>& atlas() const { return atlas_; }
    // The throw: 0 thrown … 1 at rest; started once drawable when tumbling.
    double throwAt() const;
    bool throwStarted() const { return throwSince_.has_value(); }
    // A picked die's raise and border, 0 … 1 on their 120 ms ease-out.
    double pickAt(int index) const;
    // A dimmed die's fade to half opacity, 0 … 1 on the same 120 ms ease-out.
    double dimAt(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // One die's frame at throw value t, painted in a size × size square at the origin.
    void paintDie(QPainter& painter, int index, double t) const;

private:
    friend class FarkleDie;
    void load();
    void use(std::shared_ptr<const DiceFaceAtlas> atlas, bool plain);
    void startThrowIfDue();
    void placeDice();
    void tick();
    bool moving() const;

    FarkleDiceInput input_;
    async::Clock& clock_;
    DiceAtlasSource atlases_;
    bool tumbles_;
    std::optional<DiceFaceAtlasKey> key_;
    std::shared_ptr<const DiceFaceAtlas> atlas_;
    bool drawable_ = false;
    bool plain_ = false;
    std::optional<qint64> throwSince_;
    QList<std::pair<bool, qint64>> picks_;  // per die: picked, since (monotonic ms)
    QList<std::pair<bool, qint64>> dims_;   // per die: dimmed, since (monotonic ms)
    QList<FarkleDie*> dice_;
    std::unique_ptr<async::Timer> ticker_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zt
