/*
 * Frame timings pass through a judge that can latch the cap for good, while a separate path hands
 * each timer step to a keyed list of listeners. Neither path drives the other: a verdict starts no
 * timer, and the timer can run without one. The shared clock joins the list like any other
 * listener, keyed by its own address, so its time advances on the same step as theirs.
 */
#include "core/cosmetics/cosmetic_pace.h"

#include <algorithm>

#include "core/cosmetics/cosmetic_clock.h"
#include "core/cosmetics/cosmetic_steps.h"
#include "libs/prefs/preferences.h"

namespace zt {

CosmeticPace::CosmeticPace(QString build, prefs::Preferences* preferences, FrameTimings* timings,
                           std::function<int()> animatingCount, QObject* parent, async::Clock* clock,
                           FrameSource* frames)
    : QObject(parent),
      build_(std::move(build)),
      preferences_(preferences),
      timings_(timings ? timings : &FrameTimings::instance()),
      animatingCount_(animatingCount ? std::move(animatingCount) : &CosmeticClock::animatingCount),
      stepClock_(clock),
      frames_(frames) {
    // An empty build never counts as decided, so without a build name each start has to be judged
    // afresh.
    decided_ = !build_.isEmpty() && preferences_ &&
               preferences_->getString(QString::fromLatin1(kBuildKey)) == std::optional<QString>(build_);
    capped_.setValue(decided_);
}

CosmeticPace::~CosmeticPace() {
    // The timings source may outlive this object and its callback captures this, so it is
    // unregistered first.
    stop();
    listeners_.clear();
    steps_.reset();
}

CosmeticSteps& CosmeticPace::steps() {
    if (!steps_) {
        // No view of its own: the frames of the active window.
        steps_ = std::make_unique<CosmeticSteps>([this](double dt) { step(dt); }, 30, stepClock_, frames_);
    }
    return *steps_;
}

SharedCosmeticClock& CosmeticPace::clock() {
    if (!clock_) {
        clock_ = std::make_unique<SharedCosmeticClock>([this] { clockChanged(); });
    }
    return *clock_;
}

void CosmeticPace::addStepListener(const void* key, StepListener listener) {
    if (!hasStepListener(key)) {
        listeners_.push_back(Listener{key, std::make_shared<StepListener>(std::move(listener))});
    }
    steps().setRunning(true);
}

void CosmeticPace::removeStepListener(const void* key) {
    std::erase_if(listeners_, [key](const Listener& l) { return l.key == key; });
    if (listeners_.empty()) {
        steps().setRunning(false);
    }
}

bool CosmeticPace::hasStepListener(const void* key) const {
    return std::any_of(listeners_.begin(), listeners_.end(),
                       [key](const Listener& l) { return l.key == key; });
}

void CosmeticPace::step(double dt) {
    // Copying a Listener shares its callable, so a listener that removes itself during the call
    // does not destroy the function being run.
    const std::vector<Listener> now = listeners_;
    for (const Listener& listener : now) {
        (*listener.call)(dt);
    }
}

void CosmeticPace::clockChanged() {
    SharedCosmeticClock& shared = clock();
    const bool running = shared.retains() > 0;
    // Only the crossing between zero and some retains matters: going from 1 to 2 leaves running
    // true and returns here.
    if (running == shared.running) {
        return;
    }
    shared.running = running;
    if (running) {
        addStepListener(&shared, [this](double dt) { advance(dt); });
    } else {
        removeStepListener(&shared);
    }
}

void CosmeticPace::advance(double dt) {
    // The total is never reset, so a clock retained again after a pause continues from where it
    // stood.
    elapsed_ += dt;
    clock().clock().setSeconds(elapsed_);
}

void CosmeticPace::watch() {
    if (watching() || decided_) {
        return;
    }
    callbackId_ = timings_->addTimingsCallback([this](const QList<FrameTiming>& batch) { onTimings(batch); });
}

void CosmeticPace::onTimings(const QList<FrameTiming>& batch) {
    // Batches that arrive while nothing animates are dropped, so slow frames from other work don't
    // count against cosmetics.
    if (animatingCount_() == 0) {
        return;
    }
    if (!judge_.add(batch)) {
        return;
    }
    decided_ = true;
    if (!build_.isEmpty() && preferences_) {
        preferences_->setString(QString::fromLatin1(kBuildKey), build_);
    }
    // Watching ends before the cap is announced, so whoever reacts to it already sees watching()
    // false, and a call to watch() from there does nothing.
    stop();
    capped_.setValue(true);
}

void CosmeticPace::stop() {
    if (callbackId_ != 0) {
        timings_->removeTimingsCallback(callbackId_);
        callbackId_ = 0;
    }
}

}  // namespace zt
