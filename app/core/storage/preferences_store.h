#pragma once
// The process's one preferences store. Start-up opens it first (to tell a fresh install) and the
// composition root registers the same instance.

#include <memory>

namespace zt::prefs {
class Preferences;
}

namespace zt {

// Opens the store in its default location on first use.
std::shared_ptr<prefs::Preferences> preferencesStore();
// Replaces the process's store (tests; null goes back to the default one on next use).
void setPreferencesStore(std::shared_ptr<prefs::Preferences> store);

}  // namespace zt
