/*
 * Copies five yes/no answers into the preferences store and reads them back. Channels, threads and
 * sessions are pushed into their switch objects by restore, while games and rich push are returned
 * to the caller.
 */
#include "features/chat/domain/remembered_switches.h"

#include <QString>

#include "features/chat/domain/feature_switches.h"
#include "libs/prefs/preferences.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {

namespace {

const QString kChannels = u"chat_switch_channels"_s;
const QString kThreads = u"chat_switch_threads"_s;
const QString kSessions = u"chat_switch_sessions"_s;
const QString kGames = u"chat_switch_games"_s;
const QString kRichPush = u"chat_switch_rich_push"_s;

// An empty optional is unequal to false as well as to true, so a first false is written too and
// can later be told from no answer.
void keep(prefs::Preferences& prefs, const QString& key, bool value) {
    if (prefs.getBool(key) != value) {
        prefs.setBool(key, value);
    }
}

}  // namespace

// The flags are all plain bools, so two swapped arguments still compile; their order differs from
// the order of the writes below.
void RememberedSwitches::remember(prefs::Preferences& prefs, bool channels, bool games, bool richPush,
                                  bool sessions, bool threads) {
    keep(prefs, kChannels, channels);
    keep(prefs, kThreads, threads);
    keep(prefs, kSessions, sessions);
    keep(prefs, kGames, games);
    keep(prefs, kRichPush, richPush);
}

void RememberedSwitches::restore(const prefs::Preferences& prefs) {
    // Tests whether a value is stored, not whether it is true: a stored false is applied as well.
    if (auto v = prefs.getBool(kChannels)) {
        ChannelsSwitch::on().setValue(*v);
    }
    if (auto v = prefs.getBool(kThreads)) {
        ThreadsSwitch::on().setValue(*v);
    }
    if (auto v = prefs.getBool(kSessions)) {
        SessionsSwitch::on().setValue(*v);
    }
}

bool RememberedSwitches::games(const prefs::Preferences& prefs) {
    return prefs.getBool(kGames).value_or(true);
}

bool RememberedSwitches::richPush(const prefs::Preferences& prefs) {
    return prefs.getBool(kRichPush).value_or(false);
}

}  // namespace zt
