#pragma once
// Family links between friends' characters: incoming family requests, requests sent for a friend's
// character, the friends' rosters, and a short highlight of the request a notification led to.
//
//     FamilyLinksService family(std::make_unique<HttpFamilyLinksApi>(http), clock);
//     co_await family.refreshIncoming();        // listeners hear `changed` only when the list differs
//     family.highlight(requestId);              // for 4 s
//
// Every failure of HttpFamilyLinksApi is a FamilyLinkException: 403 notFriends, 404 gone, 409 full,
// a lost connection offline, anything else failed. A 2xx answer with an empty body reads as none, so
// it fails a call that needs a list and is fine for one that needs nothing. Roster loads are shared
// while one runs; a failed load is tried again by the next call. UI thread only.

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include "features/character/domain/character.h"
#include "features/friends/data/friends_models.h"
#include "libs/async/shared_result.h"
#include "libs/async/single_flight.h"

namespace zt::async {
class Clock;
class Timer;
}  // namespace zt::async

namespace zt {

class HttpService;

// One incoming request: the sender's character asks to be put into the family of the recipient's.
struct FamilyRequest {
    QString requestId;
    QString fromUsername;
    QString fromCharacterName;
    std::optional<QString> fromCharacterAvatar;
    QString toCharacterName;
    std::optional<QString> toCharacterAvatar;
    std::optional<QString> label;  // the suggested relationship
    std::optional<QString> notes;
    QDateTime createdAt;

    // Throws JsonTypeError when a required text is missing or not a text.
    static FamilyRequest fromJson(const QJsonObject& json);
    // Equal by request id, label, notes and creation time.
    bool operator==(const FamilyRequest& other) const;
};

// The family routes of the character interface (CHARACTER_API_URL).
class HttpFamilyLinksApi {
public:
    // Reads CHARACTER_API_URL from the environment (empty when unset).
    explicit HttpFamilyLinksApi(HttpService& http);
    HttpFamilyLinksApi(HttpService& http, QString baseUrl);
    virtual ~HttpFamilyLinksApi();

    virtual QCoro::Task<QList<FamilyRequest>> incoming();
    virtual QCoro::Task<void> sendRequest(QString myCharacterId, QString theirCharacterId);
    virtual QCoro::Task<QList<FriendRoster>> friendRosters();
    virtual QCoro::Task<Character> accept(QString requestId, std::optional<QString> label,
                                          std::optional<QString> notes, QString sectionTitle);
    virtual QCoro::Task<void> decline(QString requestId);

private:
    // Sends and judges the status; the decoded body, none when it was empty.
    QCoro::Task<std::optional<QJsonValue>> call(QByteArray method, QString path, QJsonValue body = {});

    HttpService& http_;
    QString baseUrl_;
};

class FamilyLinksService : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kHighlightMs = 4000;

    // `clock`: the default clock when null.
    explicit FamilyLinksService(std::unique_ptr<HttpFamilyLinksApi> api, async::Clock* clock = nullptr,
                                QObject* parent = nullptr);
    ~FamilyLinksService() override;

    const QList<FamilyRequest>& incoming() const { return incoming_; }
    int incomingCount() const { return int(incoming_.size()); }
    // Fetches the incoming requests; failures reach the caller and keep the list.
    QCoro::Task<void> refreshIncoming();
    QCoro::Task<void> askToAdd(FriendCharacter friendCharacter, QString myCharacterId);
    // The recipient's character after the link; a request that is gone or between people who are no
    // longer friends leaves the list before the failure reaches the caller.
    QCoro::Task<Character> accept(FamilyRequest request, std::optional<QString> label,
                                  std::optional<QString> notes, QString sectionTitle);
    QCoro::Task<void> decline(FamilyRequest request);
    QCoro::Task<QList<FriendRoster>> loadRosters();
    std::optional<QString> friendName(const QString& userId) const;

    const std::optional<QString>& highlighted() const { return highlighted_; }
    // Highlights the request for 4 s (none clears at once).
    void highlight(std::optional<QString> requestId);
    void reset();

Q_SIGNALS:
    // The incoming list, the rosters or the highlight changed.
    void changed();

private:
    void drop(const QString& requestId);
    QCoro::Task<QList<FriendRoster>> fetchRosters();

    std::unique_ptr<HttpFamilyLinksApi> api_;
    async::Clock& clock_;
    std::unique_ptr<async::Timer> highlightTimer_;
    std::optional<QList<FriendRoster>> rosters_;
    async::SingleFlight<QList<FriendRoster>> rosterLoad_;
    quint64 generation_ = 0;
    QList<FamilyRequest> incoming_;
    std::optional<QString> highlighted_;
};

}  // namespace zt
