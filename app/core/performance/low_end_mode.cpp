/*
 * Judges frame timing batches while something scrolls and publishes the outcome as one boolean.
 * The verdict latches: once detected_ is set nothing here clears it, the timings callback is
 * removed and the build string is stored, so a later instance with the same string starts
 * detected. The capped switch feeds the same boolean but can turn it off again.
 */
#include "core/performance/low_end_mode.h"

#include "core/cosmetics/cosmetic_clock.h"
#include "libs/locator/locator.h"
#include "libs/prefs/preferences.h"

namespace zt {

LowEndMode::LowEndMode(const BoolNotifier* thirtyFps, QString build, prefs::Preferences* preferences,
                       FrameTimings* timings, std::function<int()> scrollingCount, QObject* parent)
    : QObject(parent),
      thirtyFps_(thirtyFps),
      build_(std::move(build)),
      preferences_(preferences),
      timings_(timings ? timings : &FrameTimings::instance()),
      scrollingCount_(scrollingCount ? std::move(scrollingCount) : &CosmeticClock::scrollingCount) {
    // An absent preference is an empty optional and never equals build_, so a first run starts
    // undetected.
    detected_ = !build_.isEmpty() && preferences_ &&
                preferences_->getString(QString::fromLatin1(kBuildKey)) == std::optional<QString>(build_);
    if (thirtyFps_) {
        connect(thirtyFps_, &BoolNotifier::valueChanged, this, &LowEndMode::update);
    }
    update();
}

LowEndMode::~LowEndMode() {
    stop();
}

LowEndMode* LowEndMode::maybe() {
    auto& registry = locator::locator();
    return registry.isRegistered<LowEndMode>() ? &registry.get<LowEndMode>() : nullptr;
}

void LowEndMode::watch() {
    if (watching() || detected_) {
        return;
    }
    callbackId_ = timings_->addTimingsCallback([this](const QList<FrameTiming>& batch) { onTimings(batch); });
}

void LowEndMode::onTimings(const QList<FrameTiming>& batch) {
    // Only frames of a scrolling cosmetic list tell anything about the effects this guards.
    if (scrollingCount_() == 0) {
        return;
    }
    if (!judge_.add(batch)) {
        return;
    }
    detected_ = true;
    if (!build_.isEmpty() && preferences_) {
        preferences_->setString(QString::fromLatin1(kBuildKey), build_);
    }
    // Removed before update(), so listeners of active_ already see watching() as false.
    stop();
    update();
}

void LowEndMode::stop() {
    // An id of 0 means not watching, which makes the destructor's call after a verdict harmless.
    if (callbackId_ != 0) {
        timings_->removeTimingsCallback(callbackId_);
        callbackId_ = 0;
    }
}

void LowEndMode::update() {
    active_.setValue(detected_ || (thirtyFps_ && thirtyFps_->value()));
}

}  // namespace zt
