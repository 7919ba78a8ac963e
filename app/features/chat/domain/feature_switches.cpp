/*
 * Holds one process-wide switch per feature in function-local statics built on first use, and
 * stores a new value before signalling it, so slots read the current state.
 */
#include "features/chat/domain/feature_switches.h"

namespace zt {

void FeatureSwitch::setValue(bool value) {
    if (value_ == value) {
        return;
    }
    value_ = value;
    Q_EMIT valueChanged(value);
}

FeatureSwitch& ThreadsSwitch::on() {
    static FeatureSwitch s;
    return s;
}

FeatureSwitch& ChannelsSwitch::on() {
    static FeatureSwitch s;
    return s;
}

FeatureSwitch& SessionsSwitch::on() {
    static FeatureSwitch s;
    return s;
}

FeatureSwitch& RolesSwitch::on() {
    static FeatureSwitch s;
    return s;
}

}  // namespace zt
