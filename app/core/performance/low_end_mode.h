#pragma once
// Whether this device is too slow for the expensive effects of moving lists. While a list with
// animated cosmetics scrolls it judges the frame timings; two slow windows in a row switch
// low-end mode on for good and remember the verdict for this build ("low_end_build"). The
// cosmetics pace capping at 30 steps a second counts as low-end too.
//
// Screens listen to `active`; widgets that may run without the composition root use `maybe()`.

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

#include "core/performance/frame_cost_judge.h"
#include "core/performance/frame_timings.h"
#include "core/utils/bool_notifier.h"

namespace zt::prefs {
class Preferences;
}

namespace zt {

class LowEndMode : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kBuildKey = "low_end_build";

    // `thirtyFps`: the pace's capped switch (may be null: never capped). `build`: version "+"
    // build number; empty disables remembering. `timings` and `scrollingCount` default to the
    // process-wide ones.
    LowEndMode(const BoolNotifier* thirtyFps, QString build, prefs::Preferences* preferences,
               FrameTimings* timings = nullptr, std::function<int()> scrollingCount = {},
               QObject* parent = nullptr);
    ~LowEndMode() override;

    // The registered instance, or null when none is registered.
    static LowEndMode* maybe();

    // Starts judging unless already watching or already detected.
    void watch();

    const BoolNotifier& active() const { return active_; }
    bool detected() const { return detected_; }
    bool watching() const { return callbackId_ != 0; }
    int strikes() const { return judge_.strikes(); }

private:
    void onTimings(const QList<FrameTiming>& batch);
    void stop();
    void update();

    QPointer<const BoolNotifier> thirtyFps_;
    QString build_;
    prefs::Preferences* preferences_;
    FrameTimings* timings_;
    std::function<int()> scrollingCount_;
    bool detected_ = false;
    BoolNotifier active_;
    FrameCostJudge judge_;
    int callbackId_ = 0;
};

}  // namespace zt
