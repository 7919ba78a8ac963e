#pragma once
// The composition root: builds the application's long-lived services and registers them in the
// process-wide service locator, in one fixed order, before the first frame.
//
// Two kinds of entry only: eager (built here and registered at once) and lazy (built at the first
// lookup, then kept). Work a service needs before it is used is awaited before its registration:
// the build version, the feature-discovery marks, the theme and cosmetics catalogues, the local
// cache, the account initialisation, the content filter, the custom-emoji cache and the first
// connectivity reading. A failure of any of them fails the whole start; nothing is caught here.
//
// Settings read here (the environment file is loaded before):
// - APP_CONFIG_URL: the remote app configuration; absent or empty gives the build's default
//   (the ZT_APP_CONFIG_URL build setting).
// - CONTENT_BASE_URL: the base of published content; absent or empty gives the build's default
//   (the ZT_CONTENT_BASE_URL build setting).
// - MESSAGES_API_URL, trimmed: the outbox's HTTP route; empty means the outbox has no HTTP route.
// - STICKER_API_URL, else MEDIA_API_URL, else "": the custom-emoji interface.
// - CHAT_API_URL, else "": direct messages, mutes and chat places.

#include <qcoro/qcorotask.h>

#include <QString>
#include <functional>
#include <memory>

namespace zt::locator {
class Locator;
}
namespace zt::prefs {
class Preferences;
}
namespace zt::secure_storage {
class SecureStorage;
}
namespace zt::async {
class Clock;
}

namespace zt {

class ReachabilitySource;

// What the composition root takes from the machine. Every member may stay empty: the process's
// preferences store, the system keyring, the default clock, the operating system's network
// information and the fresh-install flag of the start are used then. Tests give their own.
struct PlatformServices {
    std::shared_ptr<prefs::Preferences> preferences;
    std::shared_ptr<secure_storage::SecureStorage> secrets;
    async::Clock* clock = nullptr;
    std::function<std::unique_ptr<ReachabilitySource>()> reachability;
    std::function<bool()> isFreshInstall;
    // The local cache's folder; "" for the application support folder.
    QString databaseDirectory;
    // The folder the published content's folder goes under; "" for the application support folder.
    QString contentDirectory;
    // The folder the code-push folder goes under; "" for the application support folder.
    QString codePushDirectory;
};

// Replaces what the next setupServiceLocator() takes from the machine (tests of the whole start).
void setPlatformServices(PlatformServices services);

// Runs once per process on the process-wide locator with the platform services set above.
QCoro::Task<void> setupServiceLocator();
// The same on a given locator (tests build a fresh one).
QCoro::Task<void> setupServiceLocator(locator::Locator& registry, PlatformServices platform);

// The two service-offer switches (rich push, games), lazily: their remembered values are read at
// their first lookup.
void registerServerOffers(locator::Locator& registry);

// The environment's addresses as the root reads them (see the file comment).
QString appConfigUrl();
// The base of published content (see above).
QString contentBaseUrl();
// The folder the code-push updater keeps its patches under (the platform services' choice).
QString codePushDirectory();
QString messagesApiUrl();
QString stickerApiUrl();
QString chatApiUrl();

// The width of the application's screen in logical pixels; 400 when there is no screen.
double logicalScreenWidth();

}  // namespace zt
