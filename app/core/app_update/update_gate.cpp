#include "core/app_update/update_gate.h"

namespace zt {

UpdateGate::UpdateGate(QUrl configAddress, prefs::Preferences& preferences, VersionProvider versionProvider,
                       QObject* parent)
    : QObject(parent),
      address_(std::move(configAddress)),
      preferences_(preferences),
      versionProvider_(std::move(versionProvider)) {}

UpdateRequirement UpdateGate::requirement() const {
    return forced_ ? UpdateRequirement::required : UpdateRequirement::none;
}

void UpdateGate::requireUpdate() {
    if (forced_) {
        return;
    }
    forced_ = true;
    Q_EMIT changed();
}

}  // namespace zt
