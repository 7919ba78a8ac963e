#pragma once
// The service's feature switches kept in the preferences store, so that the next start begins with
// the last answer. The roles switch is not kept.

namespace zt::prefs {
class Preferences;
}

namespace zt {

class RememberedSwitches {
public:
    RememberedSwitches() = delete;

    // Writes each value only when the stored one differs (a missing one differs); the store writes
    // the file later on its own.
    static void remember(prefs::Preferences& prefs, bool channels, bool games, bool richPush, bool sessions,
                         bool threads);
    // Seeds the channels, threads and sessions switches with their stored values; a switch without a
    // stored value keeps its value.
    static void restore(const prefs::Preferences& prefs);
    // The stored games switch, on when nothing is stored.
    static bool games(const prefs::Preferences& prefs);
    // The stored rich-push switch, off when nothing is stored.
    static bool richPush(const prefs::Preferences& prefs);
};

}  // namespace zt
