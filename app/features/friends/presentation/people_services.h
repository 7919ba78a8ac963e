#pragma once
// What the friends screens, the profile modal and the direct-message views read of the application,
// set once by the composition root (the feature's entry points look it up; everything below gets it
// through its constructor). A service left null turns its features off.

#include <qcoro/qcorotask.h>

#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace zt::async {
class Clock;
}

namespace zt {

class AppearanceService;
class CharacterRepository;
class CosmeticsCatalog;
class DirectMessagesService;
class FamilyLinksService;
class FriendsService;
class ModerationService;
class PushNotificationService;
class WebSocketService;

namespace prefs {
class Preferences;
}

struct PeopleServices {
    FriendsService* friends = nullptr;
    DirectMessagesService* direct = nullptr;
    FamilyLinksService* family = nullptr;
    PushNotificationService* push = nullptr;
    WebSocketService* socket = nullptr;
    AppearanceService* appearance = nullptr;
    CosmeticsCatalog* catalog = nullptr;
    ModerationService* moderation = nullptr;
    CharacterRepository* characters = nullptr;
    prefs::Preferences* preferences = nullptr;  // the safety notice's closings
    async::Clock* clock = nullptr;              // the default clock when null
    // The signed-in user's id; empty when nobody is signed in.
    std::function<QString()> userId;
    // Warms a person's pictures (completes when they are in the image cache).
    std::function<QCoro::Task<void>(QString userId, double pixelRatio, std::optional<QString> picture)> warm;
    // Preloads the profiles and pictures of the first people of the list.
    std::function<void(const QStringList& userIds, double pixelRatio)> warmPeople;
    // Opens the customize screen of the user's own look; completes when it closes.
    std::function<QCoro::Task<void>(QWidget* context)> customize;
    // Asks the characters state holder to reload the user's characters.
    std::function<void()> refreshCharacters;
    // Takes back the system notifications of a family request once its row is shown (default: the
    // notifications channel's, which does nothing on the desktop).
    std::function<void(const QString& requestId)> clearRequestNotifications;

    static PeopleServices& current();
    QString me() const { return userId ? userId() : QString(); }
    async::Clock& clockOrDefault() const;
};

}  // namespace zt
