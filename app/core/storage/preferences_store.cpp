/*
 * Holds one shared preferences instance behind a getter that opens it on demand and a setter that
 * swaps it.
 */
#include "core/storage/preferences_store.h"

#include "libs/prefs/preferences.h"

namespace zt {

namespace {
std::shared_ptr<prefs::Preferences>& store() {
    // Built on the first call, so it is ready even during static initialisation.
    static std::shared_ptr<prefs::Preferences> instance;
    return instance;
}
}  // namespace

std::shared_ptr<prefs::Preferences> preferencesStore() {
    if (!store()) {
        store() = prefs::Preferences::openDefault();
    }
    return store();
}

void setPreferencesStore(std::shared_ptr<prefs::Preferences> replacement) {
    store() = std::move(replacement);
}

}  // namespace zt
