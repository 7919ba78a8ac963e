#pragma once
// Whether painted cosmetics must be capped at 30 steps a second on this device. While cosmetics
// animate it judges frame timings; two slow windows in a row cap it for good and remember the
// verdict for this build ("cosmetics_30fps_build"), so the next start of the same build begins
// capped.

#include <QObject>
#include <QString>
#include <functional>

#include "core/performance/frame_cost_judge.h"
#include "core/performance/frame_timings.h"
#include "core/utils/bool_notifier.h"

namespace zt::prefs {
class Preferences;
}

namespace zt {

class CosmeticPace : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kBuildKey = "cosmetics_30fps_build";

    // `timings` and `animatingCount` default to the process-wide ones.
    CosmeticPace(QString build, prefs::Preferences* preferences, FrameTimings* timings = nullptr,
                 std::function<int()> animatingCount = {}, QObject* parent = nullptr);
    ~CosmeticPace() override;

    void watch();
    // Only ever turns on.
    const BoolNotifier& capped() const { return capped_; }
    bool watching() const { return callbackId_ != 0; }

private:
    void onTimings(const QList<FrameTiming>& batch);
    void stop();

    QString build_;
    prefs::Preferences* preferences_;
    FrameTimings* timings_;
    std::function<int()> animatingCount_;
    bool decided_ = false;
    BoolNotifier capped_;
    FrameCostJudge judge_;
    int callbackId_ = 0;
};

}  // namespace zt
