#pragma once
// The links that open the application (the operating system's hand-off, system shortcuts and
// attribution short links): one stream of links to act on, one link held while nobody can act on it
// until the user is signed in, and the grammar of every link form the application understands.
//
// Origins: the custom scheme "zantu" with the host "open.app"; "https" or "http" with the web host or
// "www." and the web host; and, for chat and invitation links only, an optional extra web host. The
// scheme "zantupush" belongs to push notifications and is ignored. Links on the attribution host carry
// their target in "deep_link_value".
//
// Forms (path segments, empty ones dropped):
//   chats/<id>/join        parseChatId        any origin
//   invite/<code>          parseInviteCode    any origin; the code normalised by the rewards code rule
//   chats | messages | messages/new | chats/<id> | characters/<id>
//                          parseShortcut      custom origin; "via" kept when it matches ^[a-z_]{1,20}$
//   halloween/<any>        parseThemeShop     custom or web origin
//   christmas/<any>        parseShopPack      custom or web origin
//   share-in               isShareIn          custom origin, exactly one raw segment
// Ids must match ^[A-Za-z0-9_-]{1,64}$ wherever they appear, and a segment is decoded on its own, so an
// encoded "/" or "?" can never make an id reach another path. No parser throws.
//
// UI thread only; "now" comes from the injected clock.

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

namespace zt::async {
class Clock;
}

namespace zt {

// Where links come from on this platform (the window bridge: the links the program was started with
// and those a later start handed over).
class AppLinkSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void linkArrived(const QUrl& link);
};

struct ShortcutLink {
    enum class Kind { openChats, openMessages, newMessage, openChat, openCharacter };
    Kind kind = Kind::openChats;
    QString via;  // where the link came from; "link" when it did not say
    QString id;   // the chat or character id of openChat and openCharacter

    // "chats", "messages", "new_message", "chat", "character".
    QString target() const;

    bool operator==(const ShortcutLink&) const = default;
};

class DeepLinkService : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kHoldLimitMs = 30 * 60 * 1000;
    static constexpr qint64 kAttributionRepeatMs = 30 * 1000;

    struct Hosts {
        QString web;                      // the service's web host, without "www."
        QString attribution;              // the attribution short-link host
        std::optional<QString> extraWeb;  // one more host for chat and invitation links
    };

    DeepLinkService(Hosts hosts, async::Clock& clock, QObject* parent = nullptr);
    ~DeepLinkService() override;

    // Listens to the platform's links.
    void initialize(AppLinkSource* source);
    // Stops listening; no link is published after it.
    void dispose();

    // Publishes the link on `link` (nothing after dispose).
    void open(const QUrl& uri);
    // Opens (or, with nobody listening yet, holds) the link an attribution value makes; the same link
    // again within 30 s is ignored.
    void openOneLink(const std::optional<QString>& value);
    std::optional<QUrl> linkFromOneLinkValue(const std::optional<QString>& value) const;

    void holdUntilSignedIn(const QUrl& uri, std::optional<QDateTime> now = std::nullopt);
    // The held link when it was held at most 30 minutes ago; clears it either way.
    std::optional<QUrl> takePending();
    void landPending(const std::function<void(const QUrl&)>& handler);
    const std::optional<QUrl>& pending() const { return pending_; }

    std::optional<QString> parseChatId(const QUrl& uri) const;
    std::optional<QString> parseInviteCode(const QUrl& uri) const;
    std::optional<ShortcutLink> parseShortcut(const QUrl& uri) const;
    std::optional<QString> parseThemeShop(const QUrl& uri) const;
    std::optional<QString> parseShopPack(const QUrl& uri) const;
    bool isShareIn(const QUrl& uri) const;

    // The id rule of every link form.
    static bool isValidId(const QString& id);

Q_SIGNALS:
    // Every link to act on.
    void link(const QUrl& uri);

private:
    enum class Origin { none, custom, web, extra };
    Origin originOf(const QUrl& uri) const;
    void incoming(const QUrl& uri);
    bool hasListeners() const;

    Hosts hosts_;
    async::Clock& clock_;
    QMetaObject::Connection source_;
    bool closed_ = false;
    std::optional<QUrl> pending_;
    std::optional<QDateTime> heldAt_;
    std::optional<QUrl> lastAttribution_;
    std::optional<qint64> lastAttributionAt_;
};

}  // namespace zt
