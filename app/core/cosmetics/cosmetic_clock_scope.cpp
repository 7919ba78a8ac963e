/*
 * Drives the animation time of a widget subtree and hooks single widgets up to it. A decoration's
 * sync() picks a clock and retains it; the retain calls back into the scope's update(), which
 * starts or stops one step source, and each step goes through advance() into the shared clock.
 * From there an OnScreenClock passes the time on to the decoration, which emits ticked(). Without
 * a shared clock, a decoration requests display frames one by one and sets its own clock from
 * their stamps.
 */
#include "core/cosmetics/cosmetic_clock_scope.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QScrollBar>
#include <QWidget>
#include <cmath>

#include "core/cosmetics/cosmetic_pace.h"
#include "core/cosmetics/cosmetic_settings.h"
#include "core/cosmetics/cosmetic_steps.h"
#include "libs/async/clock.h"

namespace zt {

namespace {

bool minimised(const QWidget* widget) {
    const QWidget* top = widget->window();
    return top != nullptr && (top->windowState() & Qt::WindowMinimized);
}

QAbstractScrollArea* scrollAreaAbove(const QWidget* widget) {
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w != nullptr; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
            return area;
        }
    }
    return nullptr;
}

}  // namespace

// ---- CosmeticClockScope ----

CosmeticClockScope::CosmeticClockScope(QWidget* root, int framesPerSecond)
    : CosmeticClockScope(root, framesPerSecond, async::defaultClock()) {}

CosmeticClockScope::CosmeticClockScope(QWidget* root, int framesPerSecond, async::Clock& clock,
                                       FrameSource* frames)
    : QObject(root),
      framesPerSecond_(framesPerSecond),
      clock_(clock),
      frames_(frames),
      settle_(clock.createTimer([this] { settle(); })) {
    setObjectName(QStringLiteral("zt-cosmetic-clock-scope"));
    if (root != nullptr) {
        root->installEventFilter(this);
        if (QWidget* top = root->window(); top != nullptr && top != root) {
            top->installEventFilter(this);
        }
    }
    // Runs last because it needs the parent and the members above; its update() returns at once,
    // since no shared clock exists yet.
    dependenciesChanged();
}

CosmeticClockScope::~CosmeticClockScope() {
    // Set before settle(), whose update() then computes not running even if decorations still
    // retain the clock. settle() also gives back the process-wide scroll count if the scope goes
    // away in mid-scroll.
    dying_ = true;
    settle();
    setOnPace(false);
    if (steps_) {
        steps_->setRunning(false);
    }
    if (shared_) {
        shared_->running = false;
    }
    QObject::disconnect(motionChanged_);
}

QWidget* CosmeticClockScope::root() const {
    return qobject_cast<QWidget*>(parent());
}

CosmeticClockScope* CosmeticClockScope::of(const QWidget* widget) {
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        // Only direct children are searched, so a scope further down in a sibling branch is not
        // picked up, and an inner scope wins over an outer one.
        if (auto* scope = w->findChild<CosmeticClockScope*>(QString(), Qt::FindDirectChildrenOnly)) {
            return scope;
        }
    }
    return nullptr;
}

SharedCosmeticClock* CosmeticClockScope::maybeOf(const QWidget* widget) {
    CosmeticClockScope* scope = of(widget);
    return scope ? &scope->shared() : nullptr;
}

const BoolNotifier* CosmeticClockScope::scrollingOf(const QWidget* widget) {
    CosmeticClockScope* scope = of(widget);
    return scope ? &scope->scrolling_ : nullptr;
}

SharedCosmeticClock& CosmeticClockScope::shared() {
    if (!shared_) {
        // Created on first request. From then on a retain or release reruns update(), so the first
        // decoration starts the stepping and the last one to leave stops it.
        shared_ = std::make_unique<SharedCosmeticClock>([this] { update(); });
    }
    return *shared_;
}

std::optional<double> CosmeticClockScope::nextOf(const CosmeticClock& clock) {
    if (const std::optional<double> next = clock.next()) {
        return next;
    }
    if (onPace()) {
        return std::nullopt;
    }
    // With a display period of 16,667 µs and 2 frames per step, a clock standing at 1.0 is
    // expected to show 1.033334 next. Calling steps() here may build the step timer, but does not
    // start it.
    return clock.value() + steps().framesPerStep() * steps().periodUs() / 1'000'000.0;
}

CosmeticSteps& CosmeticClockScope::steps() {
    if (!steps_) {
        steps_ = std::make_unique<CosmeticSteps>([this](double dt) { advance(dt); }, framesPerSecond_,
                                                 &clock_, frames_);
        steps_->setView(root());
    }
    return *steps_;
}

void CosmeticClockScope::scrolled(double delta) {
    if (delta == 0) {
        return;
    }
    // Runs for each non-zero delta, so the settle time counts from the latest movement. The flag
    // check below raises the global count once per scroll, matching the single lowering in
    // settle().
    settle_->startSingleShot(kScrollSettleMs);
    if (!scrolling_.value()) {
        CosmeticClock::raiseScrolling();
        scrolling_.setValue(true);
        update();
    }
}

void CosmeticClockScope::settle() {
    settle_->cancel();
    if (scrolling_.value()) {
        CosmeticClock::lowerScrolling();
        scrolling_.setValue(false);
        update();
    }
}

void CosmeticClockScope::track(QAbstractScrollArea* area) {
    if (area == nullptr) {
        return;
    }
    for (QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()}) {
        // valueChanged carries only the new position, so each bar keeps its previous one here: 120
        // followed by 150 reports a delta of 30. The two connections hold separate values, so
        // vertical and horizontal positions never mix.
        auto last = std::make_shared<int>(bar->value());
        connect(bar, &QScrollBar::valueChanged, this, [this, last](int value) {
            const int delta = value - *last;
            *last = value;
            scrolled(delta);
        });
    }
}

bool CosmeticClockScope::shownNow() const {
    const QWidget* r = root();
    return r != nullptr && r->isVisible() && !minimised(r);
}

void CosmeticClockScope::update() {
    if (!shared_) {
        return;
    }
    // All four conditions must hold, so any one of them can pause the clock and none can start it
    // alone. Call this after changing any of them; a repeated call with the same result does
    // nothing.
    const bool running = !dying_ && shared_->retains() >= 1 && shownNow() && !scrolling_.value();
    if (running == shared_->running) {
        return;
    }
    shared_->running = running;
    if (pace_) {
        setOnPace(running);
    } else {
        steps().setRunning(running);
    }
}

void CosmeticClockScope::setOnPace(bool on) {
    if (on == onPace_) {
        return;
    }
    // Recorded even when the pace object has already been destroyed, in which case there is no
    // listener left to remove.
    onPace_ = on;
    if (!pace_) {
        return;
    }
    if (on) {
        pace_->addStepListener(this, [this](double dt) { advance(dt); });
    } else {
        pace_->removeStepListener(this);
    }
}

void CosmeticClockScope::advance(double dt) {
    // Adds up step lengths instead of reading a wall clock, so a pause leaves no gap: stopped at
    // 2.0 for a minute, a step of 0.033 continues at 2.033.
    elapsed_ += dt;
    shared().clock().setSeconds(elapsed_);
}

void CosmeticClockScope::dependenciesChanged() {
    if (steps_) {
        steps_->setView(root());
    }
    // Dropped before connecting again; otherwise each pass would add a connection, and a motion
    // scope that is no longer the nearest could still trigger this.
    QObject::disconnect(motionChanged_);
    CosmeticMotionScope* motion = CosmeticMotionScope::nearest(root());
    if (motion != nullptr) {
        motionChanged_ =
            connect(motion, &CosmeticMotionScope::changed, this, &CosmeticClockScope::dependenciesChanged);
    }
    CosmeticPace* pace = motion ? motion->cappedPace() : nullptr;
    if (pace != pace_.data()) {
        // Must come before pace_ is replaced, because the listener is removed through that
        // pointer. Clearing `running` and stopping the step timer then makes update() see a change
        // and start the new source, so the old and new sources do not both advance the time.
        setOnPace(false);
        pace_ = pace;
        if (shared_) {
            shared_->running = false;
        }
        if (steps_) {
            steps_->setRunning(false);
        }
    }
    update();
}

bool CosmeticClockScope::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Show:
            if (watched == root()) {
                dependenciesChanged();  // placed under another motion scope, perhaps
                break;
            }
            update();
            break;
        case QEvent::Hide:
        case QEvent::WindowStateChange:
            update();
            break;
        default:
            break;
    }
    // The filter only observes; returning false lets the root and its window handle the event as
    // usual.
    return false;
}

// ---- OnScreenClock ----

OnScreenClock::OnScreenClock(CosmeticClock& source, QWidget* owner)
    : CosmeticClock(source.value()), source_(&source), owner_(owner) {
    connect(&source, &CosmeticClock::changed, this, &OnScreenClock::step);
}

OnScreenClock::~OnScreenClock() {
    watch(nullptr);
}

bool OnScreenClock::onScreen() const {
    if (!owner_) {
        return false;
    }
    QAbstractScrollArea* area = scrollAreaAbove(owner_);
    // With no scroll area above there is nothing to be scrolled out of. An empty owner or viewport
    // below also counts as on screen, as it has no extent to compare.
    if (area == nullptr) {
        return true;
    }
    QWidget* viewport = area->viewport();
    if (owner_->size().isEmpty() || viewport->size().isEmpty()) {
        return true;
    }
    const QPoint origin = owner_->mapTo(area, QPoint(0, 0));
    const QRectF box(origin, owner_->size());
    // Both rectangles are in the scroll area's coordinates. With a viewport from y 0 to 600 the
    // reach is -48 to 648: an owner whose top is at 640 still animates, one at 648 does not,
    // because touching edges do not count.
    const QRectF reach = QRectF(viewport->geometry()).adjusted(-kReachPx, -kReachPx, kReachPx, kReachPx);
    return box.right() > reach.left() && reach.right() > box.left() && box.bottom() > reach.top() &&
           reach.bottom() > box.top();
}

void OnScreenClock::step() {
    if (!source_) {
        return;
    }
    if (onScreen()) {
        setSeconds(source_->value());
    } else if (!parked_) {
        // Parking happens on the first tick that finds the owner out of reach. Later ticks out
        // there change nothing, so the painters get no repaints.
        parked_ = true;
        watch(owner_ ? scrollAreaAbove(owner_) : nullptr);
    }
}

void OnScreenClock::moved() {
    if (!parked_ || !onScreen()) {
        return;
    }
    parked_ = false;
    watch(nullptr);
    if (source_) {
        // Takes over the source's time right away. The source may itself be stopped while the list
        // scrolls, so waiting for its next tick would leave a stale frame in view.
        setSeconds(source_->value());
    }
}

void OnScreenClock::watch(QAbstractScrollArea* area) {
    // watched_ turns null by itself when the area is destroyed, so a null request returns early
    // only if no connection handles are left to clear.
    if (area == watched_.data() && (area != nullptr || watching_.isEmpty())) {
        return;
    }
    for (const QMetaObject::Connection& c : watching_) {
        QObject::disconnect(c);
    }
    watching_.clear();
    watched_ = area;
    if (area != nullptr) {
        for (QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()}) {
            watching_.append(connect(bar, &QScrollBar::valueChanged, this, &OnScreenClock::moved));
        }
    }
}

// ---- CosmeticTicking ----

CosmeticTicking::CosmeticTicking(QWidget* owner, bool usesClockScope, FrameSource* frames)
    : QObject(owner),
      owner_(owner),
      usesClockScope_(usesClockScope),
      frames_(frames ? *frames : FrameSource::windows()) {
    if (owner != nullptr) {
        owner->installEventFilter(this);
    }
    connect(&own_, &CosmeticClock::changed, this, &CosmeticTicking::ticked);
}

CosmeticTicking::~CosmeticTicking() {
    setRetained(false);
    setCounted(false);
    onScreen_.reset();
    stopOwnTicker();
    QObject::disconnect(motionChanged_);
}

bool CosmeticTicking::tickingEnabled() const {
    return owner_ && owner_->isVisible() && !minimised(owner_);
}

void CosmeticTicking::sync(bool animate) {
    // Kept so that show, hide and motion changes can repeat the sync with the widget's last wish.
    wish_ = animate;
    QObject::disconnect(motionChanged_);
    CosmeticMotionScope* motion = CosmeticMotionScope::nearest(owner_);
    if (motion != nullptr) {
        motionChanged_ = connect(motion, &CosmeticMotionScope::changed, this, [this] { sync(wish_); });
    }
    const bool animating = animate && (motion == nullptr || motion->animates());
    CosmeticPace* pace = motion ? motion->cappedPace() : nullptr;
    SharedCosmeticClock* shared = nullptr;
    QObject* sharedOwner = nullptr;
    // Order of choice: the scope's clock, then the capped pace's, and with neither `shared` stays
    // null and the widget's own ticker is used.
    if (usesClockScope_) {
        if (CosmeticClockScope* scope = CosmeticClockScope::of(owner_)) {
            shared = &scope->shared();
            sharedOwner = scope;
        }
    }
    if (shared == nullptr && pace != nullptr) {
        shared = &pace->clock();
        sharedOwner = pace;
    }
    // The second condition covers an owner that has died: a new clock could sit at the same
    // address, so comparing pointers alone is not enough. The old clock is released first, while
    // shared_ still points at it.
    if (shared != shared_ || (shared_ != nullptr && !sharedOwner_)) {
        setRetained(false);
        shared_ = shared;
        sharedOwner_ = sharedOwner;
        onScreen_.reset();
        QObject::disconnect(clockChanged_);
    }
    animating_ = animating;
    const bool enabled = tickingEnabled();
    setRetained(animating && shared_ != nullptr && enabled);
    setCounted(animating && enabled);
    if (animating && shared_ == nullptr && enabled) {
        startOwnTicker();
    } else {
        stopOwnTicker();
    }
}

CosmeticClock& CosmeticTicking::clock() {
    if (shared_ == nullptr || !sharedOwner_) {
        return own_;
    }
    // Built on demand, and the link to ticked() is made here too. After a sync that switched
    // clocks, shared ticks reach the widget only once clock() has been called again, and a
    // reference obtained earlier must not be kept.
    if (!onScreen_ || onScreen_->source() != &shared_->clock()) {
        QObject::disconnect(clockChanged_);
        onScreen_ = std::make_unique<OnScreenClock>(shared_->clock(), owner_);
        clockChanged_ = connect(onScreen_.get(), &CosmeticClock::changed, this, &CosmeticTicking::ticked);
    }
    return *onScreen_;
}

void CosmeticTicking::setRetained(bool retained) {
    if (retained == retained_) {
        return;
    }
    retained_ = retained;
    // The flag limits a widget to one retain at a time. If the owner is gone its clock went with
    // it, so only the flag changes.
    if (shared_ != nullptr && sharedOwner_) {
        retained ? shared_->retain() : shared_->release();
    }
}

void CosmeticTicking::setCounted(bool counted) {
    if (counted == counted_) {
        return;
    }
    counted_ = counted;
    counted ? CosmeticClock::raiseAnimating() : CosmeticClock::lowerAnimating();
}

void CosmeticTicking::startOwnTicker() {
    if (ownTicking_) {
        return;
    }
    ownTicking_ = true;
    ownStartUs_.reset();
    ownFrame_ = frames_.requestFrame(owner_, [this](qint64 stampUs) { ownFrame(stampUs); });
}

void CosmeticTicking::stopOwnTicker() {
    // Cleared first so that ownFrame() requests no further frame; the pending request is cancelled
    // because its callback holds a pointer to this object.
    ownTicking_ = false;
    if (ownFrame_) {
        frames_.cancelFrame(*ownFrame_);
        ownFrame_.reset();
    }
}

void CosmeticTicking::ownFrame(qint64 stampUs) {
    // This request has been delivered, so its id must not be cancelled later.
    ownFrame_.reset();
    if (!ownTicking_) {
        return;
    }
    if (!ownStartUs_) {
        ownStartUs_ = stampUs;  // a restarted ticker starts again at 0
    }
    // The time of the display frame the stamp stands for: on the refresh grid, so that the step after
    // this one is known exactly and a frame drawn ahead for it is the one shown (a stamp's jitter of
    // a few microseconds made every frame drawn ahead miss, and drawn twice).
    const double period = CosmeticSteps::periodForRate(frames_.refreshRate(owner_));
    const double elapsedUs = double(stampUs - *ownStartUs_);
    // With a period of 16,667 µs, a stamp 33,340 µs after the start rounds to 2 periods and gives
    // 0.033334 s.
    own_.setSeconds(std::round(elapsedUs / period) * period / 1'000'000.0);
    // Checked again because setSeconds() emits ticked(), and a handler may have called sync(false)
    // and stopped the ticker.
    if (ownTicking_) {
        ownFrame_ = frames_.requestFrame(owner_, [this](qint64 next) { ownFrame(next); });
    }
}

bool CosmeticTicking::eventFilter(QObject* watched, QEvent* event) {
    if (watched == owner_ && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        sync(wish_);
    }
    return false;
}

}  // namespace zt
