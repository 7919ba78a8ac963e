/*
 * Shows a row of dice as child widgets that hold only their index; faces, selection, timings and
 * atlas live in the row and are read back at paint time. New input passes through `placeDice`,
 * which matches the widgets to the faces. `load` finds an atlas or settles on the plain path, and
 * `use` then makes the dice drawable and starts a due throw. Progress is computed from the clock,
 * while one shared ticker merely asks for repaints until `moving` turns false. The accessible
 * wrapper reads the same row state and taps through the same gate as mouse and keyboard.
 */
#include "features/games/presentation/farkle_dice.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <mutex>

#include "core/theme/zt_tokens.h"
#include "features/dice/presentation/painting/dice_mesh.h"
#include "features/dice/presentation/painting/dice_renderer.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/canvas/raster_canvas.h"

namespace zt {

namespace {
// Only the pace of repaints, about 62 a second. Progress comes from the clock, so a late tick
// skips ahead instead of slowing the motion.
constexpr qint64 kFrameMs = 16;

// Cubic ease-out: half the time gives 1 - 0.125 = 0.875 of the way. The clamp lets callers pass
// any age, so a stamp from long ago yields exactly 1.
double easeOut(double t) {
    const double u = 1 - std::clamp(t, 0.0, 1.0);
    return 1 - u * u * u;
}
}  // namespace

// One die: its own small widget, so a throw repaints the dice only; a button when the row is
// tappable (enabled unless dimmed), an image otherwise.
class FarkleDie : public QWidget {
    Q_OBJECT
public:
    // The index never changes afterwards, which holds because `placeDice` adds and removes dice
    // only at the end of the row.
    FarkleDie(FarkleDice* row, int index) : QWidget(row), row_(row), index_(index) {
        // Runs before anything can ask for this widget's accessible interface, because Qt keeps
        // the first one it makes for an object.
        installDieAccessibility();
        setObjectName(QStringLiteral("farkle-die-") + QString::number(index));
        setAttribute(Qt::WA_TranslucentBackground);
    }

    // Brings the widget's properties in line with the row's input. `placeDice` calls it, so
    // `setInput` has to replace `input_` first or the old labels and states would be applied
    // again.
    void refresh() {
        const FarkleDiceInput& in = row_->input_;
        const bool tappable = bool(in.onTap);
        const bool dimmed = in.dimmed.contains(index_);
        const int face = index_ < in.faces.size() ? in.faces[index_] : 1;
        setAccessibleName(in.labelOf ? in.labelOf(face) : QString::number(face));
        // Only a dimmed die in a tappable row is disabled; in a row of pictures dimming is purely
        // visual.
        setEnabled(!tappable || !dimmed);
        setCursor(tappable && !dimmed ? Qt::PointingHandCursor : Qt::ArrowCursor);
        setFocusPolicy(tappable && !dimmed ? Qt::StrongFocus : Qt::NoFocus);
    }
    bool picked() const { return row_->input_.selected.contains(index_); }
    bool inTappableRow() const { return bool(row_->input_.onTap); }
    bool tappable() const { return bool(row_->input_.onTap) && !row_->input_.dimmed.contains(index_); }
    // Mouse, keyboard and assistive technology all end here, so this check holds back a dimmed die
    // whichever way the tap arrives.
    void tap() {
        if (tappable()) {
            row_->input_.onTap(index_);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!row_->drawable_) {
            return;  // nothing to draw until the dice can be drawn
        }
        const FarkleDiceInput& in = row_->input_;
        const double size = in.size;
        const double pick = row_->pickAt(index_);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(1.0 - 0.5 * row_->dimAt(index_));
        // The raise is spare height above the die. At size 40 a tappable die is 49 high, so the
        // second term is 0 and the top moves from 5 at rest to 0 when picked. A picture die is 44
        // high, so that term is -5 and an unpicked die sits at 0.
        const double top = FarkleDice::kRaise * (1 - pick) +
                           (height() - size - 2 * FarkleDice::kBorder - FarkleDice::kRaise);
        const QRectF frame(0, top, size + 2 * FarkleDice::kBorder, size + 2 * FarkleDice::kBorder);
        if (pick > 0) {
            QColor border = zt(this).colors.warning;
            // Scales the theme colour's own alpha, so a translucent warning colour keeps its
            // translucency once the border is fully faded in.
            border.setAlphaF(border.alphaF() * pick);
            p.setPen(QPen(border, FarkleDice::kBorder));
            p.setBrush(Qt::NoBrush);
            const double r = 0.22 * size;
            // The 2 px pen is centred on its path, so insetting by 1 keeps the whole stroke inside
            // the frame.
            p.drawRoundedRect(frame.adjusted(1, 1, -1, -1), r, r);
        }
        // Moves the origin inside the border, where `paintDie` expects its size × size square.
        p.translate(FarkleDice::kBorder, top + FarkleDice::kBorder);
        row_->paintDie(p, index_, row_->throwAt());
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            tap();
        }
    }
    // Space or Return on a die that cannot be tapped goes to the base class like any other key, so
    // a parent may still handle it.
    void keyPressEvent(QKeyEvent* event) override {
        if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return) && tappable()) {
            tap();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    static void installDieAccessibility();

    FarkleDice* row_;
    int index_;
};

namespace {

// A die of a tappable row is a button (checked while picked, disabled while dimmed, pressed by the
// press action); a die of a row of pictures is a graphic with its label.
class FarkleDieAccessible : public QAccessibleWidget {
public:
    explicit FarkleDieAccessible(FarkleDie* die) : QAccessibleWidget(die, QAccessible::Button) {}

    FarkleDie* die() const { return static_cast<FarkleDie*>(widget()); }

    // Asked of the row at each query, so the role follows a later input that adds or drops
    // `onTap`, whatever role the constructor passed.
    QAccessible::Role role() const override {
        return die()->inTappableRow() ? QAccessible::Button : QAccessible::Graphic;
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        if (die()->inTappableRow()) {
            s.checkable = true;
            s.checked = die()->picked();
        }
        return s;
    }
    // The press action is offered only while a tap would have an effect, ahead of those the base
    // class lists.
    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (die()->tappable()) {
            names.prepend(pressAction());
        }
        return names;
    }
    void doAction(const QString& name) override {
        if (name == pressAction()) {
            die()->tap();
            return;
        }
        QAccessibleWidget::doAction(name);
    }
};

// Qt offers this factory objects of other classes too, and null leaves those to other factories.
// The string must equal the meta-object name, namespace included, so renaming the class means
// changing it here.
QAccessibleInterface* dieFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("zt::FarkleDie") && object && object->isWidgetType()) {
        return new FarkleDieAccessible(static_cast<FarkleDie*>(object));
    }
    return nullptr;
}

}  // namespace

// Defined down here because the factory needs the accessible class, which in turn needs the
// complete `FarkleDie`. The flag registers it once per process, however many dice are made.
void FarkleDie::installDieAccessibility() {
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(dieFactory); });
}

// `tumbles_` copies the flag from `input_`, not from the moved-from parameter, and relies on
// `input_` being declared first.
FarkleDice::FarkleDice(FarkleDiceInput input, QWidget* parent, async::Clock* clock, DiceAtlasSource atlases)
    : QWidget(parent),
      input_(std::move(input)),
      clock_(clock ? *clock : async::defaultClock()),
      atlases_(std::move(atlases)),
      tumbles_(input_.tumble) {
    setAttribute(Qt::WA_TranslucentBackground);
    ticker_ = clock_.createTimer([this] { tick(); });
    for (int i = 0; i < int(input_.faces.size()); ++i) {
        // A stamp one full duration before zero counts as finished, so dice that start out picked
        // or dimmed appear that way without animating.
        picks_.append({input_.selected.contains(i), -kPickMs});
        dims_.append({input_.dimmed.contains(i), -kPickMs});
    }
    // The widgets and the ticker must exist before `load`, since a ready atlas calls `use` at
    // once, which updates the dice and may start the ticker.
    placeDice();
    load();
}

FarkleDice::~FarkleDice() {
    *alive_ = false;
}

void FarkleDice::setInput(FarkleDiceInput input) {
    // Compared before `input_` is overwritten below; afterwards the themes would always match and
    // no new atlas would be asked for.
    const bool newTheme = !(input.theme == input_.theme);
    const qint64 now = clock_.monotonicMs();
    QList<std::pair<bool, qint64>> picks;
    for (int i = 0; i < int(input.faces.size()); ++i) {
        const bool picked = input.selected.contains(i);
        const std::pair<bool, qint64> was =
            i < picks_.size() ? picks_[i] : std::pair<bool, qint64>{false, -kPickMs};
        // An unchanged state keeps its old stamp, so a fade under way is not restarted by
        // unrelated input. A die added already picked counts as previously unpicked and rises,
        // whereas the dims below let an added die appear already dimmed.
        picks.append(was.first == picked ? was : std::pair<bool, qint64>{picked, now});
    }
    picks_ = picks;
    QList<std::pair<bool, qint64>> dims;
    for (int i = 0; i < int(input.faces.size()); ++i) {
        const bool dimmed = input.dimmed.contains(i);
        const std::pair<bool, qint64> was =
            i < dims_.size() ? dims_[i] : std::pair<bool, qint64>{dimmed, -kPickMs};
        dims.append(was.first == dimmed ? was : std::pair<bool, qint64>{dimmed, now});
    }
    dims_ = dims;
    input_ = std::move(input);
    placeDice();
    if (newTheme) {
        load();
    }
    if (moving() && !ticker_->isActive()) {
        ticker_->startRepeating(kFrameMs);
    }
    for (FarkleDie* die : dice_) {
        die->update();
    }
}

void FarkleDice::placeDice() {
    const int n = int(input_.faces.size());
    while (dice_.size() > n) {
        delete dice_.takeLast();
    }
    // Dice added after the row is on screen would stay hidden without the explicit `show`, as Qt
    // shows children automatically only together with their parent.
    while (dice_.size() < n) {
        auto* die = new FarkleDie(this, int(dice_.size()));
        dice_.append(die);
        die->show();
    }
    const double cell = input_.size + 2 * kBorder;
    const double h = cell + (input_.onTap ? kRaise : 0);
    // With size 40 and gap 6 the cells are 44 wide and start at 0, 50, 100 and so on.
    for (int i = 0; i < n; ++i) {
        dice_[i]->setGeometry(QRectF(i * (cell + input_.gap), 0, cell, h).toAlignedRect());
        dice_[i]->refresh();
    }
    updateGeometry();
}

// Six picture dice of size 28 with gap 4 ask for 6 × 32 + 5 × 4 = 212 by 32. An empty row has no
// width but keeps its height.
QSize FarkleDice::sizeHint() const {
    const int n = int(input_.faces.size());
    const double cell = input_.size + 2 * kBorder;
    const double w = n > 0 ? n * cell + (n - 1) * input_.gap : 0;
    return QSizeF(w, cell + (input_.onTap ? kRaise : 0)).toSize();
}

void FarkleDice::load() {
    DiceFaceAtlasKey key;
    key.themeKey = DiceFaceAtlasKey::themeKeyOf(input_.theme);
    key.sides = 6;
    key.tile = DiceRollView::atlasTileFor(6);
    // Remembers the latest request, so an answer for an earlier theme is recognised and dropped
    // below.
    key_ = key;
    if (atlases_.peek) {
        if (std::shared_ptr<const DiceFaceAtlas> ready = atlases_.peek(key)) {
            use(std::move(ready), false);
            return;
        }
    }
    if (!atlases_.atlasFor) {
        use(nullptr, true);
        return;
    }
    const std::shared_ptr<bool> alive = alive_;
    // The coroutine takes everything as parameters, which are copied into its frame; captures
    // would die with the temporary lambda at the first suspension.
    async::detach(
        [](FarkleDice* self, std::shared_ptr<bool> alive, DiceAtlasSource atlases, DiceFaceAtlasKey key,
           DiceThemeSpec theme) -> QCoro::Task<> {
            QCoro::Task<std::shared_ptr<const DiceFaceAtlas>> asking = atlases.atlasFor(key, theme);
            std::shared_ptr<const DiceFaceAtlas> atlas = co_await std::move(asking);
            // The shared flag is tested first, because `self` may be gone by the time the atlas
            // arrives.
            if (!*alive || !self->key_ || !(*self->key_ == key)) {
                co_return;
            }
            // None: it cannot be made, so the plain path draws the faces rather than nothing.
            self->use(atlas, atlas == nullptr);
        }(this, alive, atlases_, key, input_.theme),
        QStringLiteral("FarkleDice"));
}

void FarkleDice::use(std::shared_ptr<const DiceFaceAtlas> atlas, bool plain) {
    atlas_ = std::move(atlas);
    plain_ = plain;
    drawable_ = true;
    startThrowIfDue();
    for (FarkleDie* die : dice_) {
        die->update();
    }
}

void FarkleDice::startThrowIfDue() {
    // The start is recorded once, so an atlas for a later theme redraws the dice without throwing
    // them again.
    if (tumbles_ && !throwSince_) {
        throwSince_ = clock_.monotonicMs();
        ticker_->startRepeating(kFrameMs);
    }
}

double FarkleDice::throwAt() const {
    if (!tumbles_) {
        return 1;
    }
    // Holds the dice at the thrown pose until they can be drawn. After that, 600 ms gives 0.5.
    if (!throwSince_) {
        return 0;
    }
    return std::clamp(double(clock_.monotonicMs() - *throwSince_) / kThrowMs, 0.0, 1.0);
}

double FarkleDice::pickAt(int index) const {
    if (index < 0 || index >= picks_.size()) {
        return 0;
    }
    // 30 ms after a pick, t is 0.25 and the result about 0.58; 30 ms after an unpick it is about
    // 0.42.
    const auto [picked, since] = picks_[index];
    const double t = easeOut(double(clock_.monotonicMs() - since) / kPickMs);
    return picked ? t : 1 - t;
}

double FarkleDice::dimAt(int index) const {
    if (index < 0 || index >= dims_.size()) {
        return 0;
    }
    const auto [dimmed, since] = dims_[index];
    const double t = easeOut(double(clock_.monotonicMs() - since) / kPickMs);
    return dimmed ? t : 1 - t;
}

bool FarkleDice::moving() const {
    // A throw still waiting for its atlas does not count, or the ticker would run with nothing to
    // draw.
    if (throwSince_ && throwAt() < 1) {
        return true;
    }
    const qint64 now = clock_.monotonicMs();
    const auto recent = [now](const std::pair<bool, qint64>& p) { return now - p.second < kPickMs; };
    return std::any_of(picks_.begin(), picks_.end(), recent) ||
           std::any_of(dims_.begin(), dims_.end(), recent);
}

// Repaints before testing for the end, so the tick that stops the timer still schedules the frame
// showing the final pose.
void FarkleDice::tick() {
    for (FarkleDie* die : dice_) {
        die->update();
    }
    if (!moving()) {
        ticker_->cancel();
    }
}

void FarkleDice::paintDie(QPainter& painter, int index, double t) const {
    if (index < 0 || index >= input_.faces.size()) {
        return;
    }
    const double size = input_.size;
    const double h = size / 2;
    const int value = std::clamp(input_.faces[index], 1, 6);
    const DiceMesh& mesh = DiceMesh::forSides(6);
    const DiceTumble tumble = DiceTumble::forDie(index, mesh, input_.seed, value);
    const QPointF offset = tumble.offsetAt(t, 0.6 * h);
    const double swing = tumble.swingAt(t);
    DieRender die;
    die.mesh = &mesh;
    // The swing turns the tumbling die about the z axis, and the extra rotation is skipped when
    // there is none.
    die.orientation = swing == 0 ? tumble.at(t) : Quat::axisAngle(Vec3{0, 0, 1}, swing) * tumble.at(t);
    die.value = value;
    die.centre = QPointF(h, h) + offset;
    die.size = h * tumble.scaleAt(t);
    // Screen y grows downwards, so an upward offset becomes a positive lift.
    die.lift = -offset.y();
    if (!plain_) {
        die.faceAtlas = atlas_;
    }
    DicePainter dice;
    dice.dice = DicePainter::list({die});
    dice.theme = input_.theme;
    // Equals the seconds elapsed in the 1,200 ms throw: t = 0.5 gives 0.6. It has to change along
    // with `kThrowMs`.
    dice.time = t * 1.2;
    dice.pixelRatio = DiceFaceAtlasCache::screenPixelRatio();
    canvas::RasterCanvas canvas(painter);
    dice.paint(canvas, QSizeF(size, size));
    canvas.end();
}

}  // namespace zt

#include "farkle_dice.moc"
