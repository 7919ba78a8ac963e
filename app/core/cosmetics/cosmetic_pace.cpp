#include "core/cosmetics/cosmetic_pace.h"

#include "core/cosmetics/cosmetic_clock.h"
#include "libs/prefs/preferences.h"

namespace zt {

CosmeticPace::CosmeticPace(QString build, prefs::Preferences* preferences, FrameTimings* timings,
                           std::function<int()> animatingCount, QObject* parent)
    : QObject(parent),
      build_(std::move(build)),
      preferences_(preferences),
      timings_(timings ? timings : &FrameTimings::instance()),
      animatingCount_(animatingCount ? std::move(animatingCount) : &CosmeticClock::animatingCount) {
    decided_ = !build_.isEmpty() && preferences_ &&
               preferences_->getString(QString::fromLatin1(kBuildKey)) == std::optional<QString>(build_);
    capped_.setValue(decided_);
}

CosmeticPace::~CosmeticPace() {
    stop();
}

void CosmeticPace::watch() {
    if (watching() || decided_) {
        return;
    }
    callbackId_ = timings_->addTimingsCallback([this](const QList<FrameTiming>& batch) { onTimings(batch); });
}

void CosmeticPace::onTimings(const QList<FrameTiming>& batch) {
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
