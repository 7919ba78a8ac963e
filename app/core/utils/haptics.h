#pragma once
// Haptic feedback: a selection click and a light or medium impact. A desktop has no vibration, so
// each call does nothing unless a recorder listens (tests record which feedback was asked for).
//
//     Haptics::mediumImpact();             // a drag started
//     Haptics::setRecorder([&](Haptics::Kind k) { felt.append(k); });
//
// UI thread only.

#include <functional>

namespace zt {

class Haptics {
public:
    enum class Kind { selectionClick, lightImpact, mediumImpact };
    Haptics() = delete;

    static void selectionClick() { tell(Kind::selectionClick); }
    static void lightImpact() { tell(Kind::lightImpact); }
    static void mediumImpact() { tell(Kind::mediumImpact); }
    static void setRecorder(std::function<void(Kind)> recorder) { recorder_() = std::move(recorder); }

private:
    static void tell(Kind kind) {
        if (recorder_()) {
            recorder_()(kind);
        }
    }
    static std::function<void(Kind)>& recorder_() {
        static std::function<void(Kind)> recorder;
        return recorder;
    }
};

}  // namespace zt
