#pragma once
// Whether painted cosmetics must be capped at 30 steps a second on this device. While cosmetics
// animate it judges frame timings; two slow windows in a row cap it for good and remember the
// verdict for this build ("cosmetics_30fps_build"), so the next start of the same build begins
// capped.
//
// Capped, every cosmetic clock steps from the pace's one step timer: clock scopes register their
// advance as step listeners (`addStepListener`), and decorations without a scope retain the pace's
// own shared clock (`clock()`), which runs exactly while retained. The step timer runs exactly while
// there is a listener. Listeners are called in insertion order over a copy taken when the step
// begins: one that adds or removes listeners while called changes the next step only.
// UI thread only.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "core/performance/frame_cost_judge.h"
#include "core/performance/frame_timings.h"
#include "core/utils/bool_notifier.h"

namespace zt::prefs {
class Preferences;
}
namespace zt::async {
class Clock;
}

namespace zt {

class CosmeticSteps;
class FrameSource;
class SharedCosmeticClock;

class CosmeticPace : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kBuildKey = "cosmetics_30fps_build";
    using StepListener = std::function<void(double)>;

    // `timings` and `animatingCount` default to the process-wide ones; `clock` and `frames` (the
    // step timer's) to the default clock and the windows.
    CosmeticPace(QString build, prefs::Preferences* preferences, FrameTimings* timings = nullptr,
                 std::function<int()> animatingCount = {}, QObject* parent = nullptr,
                 async::Clock* clock = nullptr, FrameSource* frames = nullptr);
    ~CosmeticPace() override;

    void watch();
    // Only ever turns on.
    const BoolNotifier& capped() const { return capped_; }
    bool watching() const { return callbackId_ != 0; }

    CosmeticSteps& steps();
    SharedCosmeticClock& clock();
    double elapsed() const { return elapsed_; }

    // `key` names the listener: adding a key already present does nothing. Adding starts the step
    // timer; removing the last one stops it.
    void addStepListener(const void* key, StepListener listener);
    void removeStepListener(const void* key);
    bool hasStepListener(const void* key) const;

private:
    struct Listener {
        const void* key;
        std::shared_ptr<StepListener> call;
    };

    void onTimings(const QList<FrameTiming>& batch);
    void stop();
    void step(double dt);
    void clockChanged();
    void advance(double dt);

    QString build_;
    prefs::Preferences* preferences_;
    FrameTimings* timings_;
    std::function<int()> animatingCount_;
    async::Clock* stepClock_;
    FrameSource* frames_;
    bool decided_ = false;
    BoolNotifier capped_;
    FrameCostJudge judge_;
    int callbackId_ = 0;
    std::unique_ptr<CosmeticSteps> steps_;
    std::vector<Listener> listeners_;
    std::unique_ptr<SharedCosmeticClock> clock_;
    double elapsed_ = 0;
};

}  // namespace zt
