// The stand-in's rewards program on the credits interface (rewards_state.h).

#include <QUrl>

#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/rewards_state.h"
#include "testing/fake_service/routes.h"
#include "testing/fake_service/service_bases.h"
#include "testing/fake_service/upload_store.h"

namespace zt::fake {

using namespace Qt::Literals::StringLiterals;

// Renders the state as the body of the rewards GET, in three parts: the user's own invite, the
// claim of someone else's, and the social posts. Optional claim fields are left out rather than
// sent empty.
QJsonObject RewardsProgramState::answer() const {
    QJsonObject claim{{"can_claim"_L1, canClaim}};
    // The presence of "claimed" is the signal, so it is sent as an empty object when the inviter's
    // name is not known.
    if (claimed) {
        QJsonObject by;
        if (!inviterName.isEmpty()) {
            by.insert("inviter_name"_L1, inviterName);
        }
        claim.insert("claimed"_L1, by);
    }
    if (!keptCode.isEmpty()) {
        claim.insert("kept_code"_L1, keptCode);
    }
    return {{"invite"_L1, QJsonObject{{"code"_L1, code},
                                      {"link"_L1, link},
                                      {"credits"_L1, inviteCredits},
                                      {"max_friends"_L1, maxFriends},
                                      {"friends"_L1, friends}}},
            {"claim"_L1, claim},
            {"social"_L1, QJsonObject{{"credits"_L1, socialCredits}, {"platforms"_L1, platforms}}}};
}

namespace {

// Rewards refusals carry just a "reason" word beside the HTTP status, for example 409 with
// "month_used".
Reply refusal(int status, const QString& reason) {
    return Reply::json(QJsonObject{{"reason"_L1, reason}}, status);
}

// Whether `link` points at the platform's site ("x" also answers to twitter.com).
bool linkOnPlatform(const QString& platform, const QString& link) {
    // A link without a scheme, such as "x.com/a", parses as a bare path with no host and is
    // therefore not on any platform.
    const QString host = QUrl(link).host().toLower();
    if (host.isEmpty()) {
        return false;
    }
    if (platform == "x"_L1) {
        return host == "x.com"_L1 || host.endsWith(".x.com"_L1) || host.endsWith("twitter.com"_L1);
    }
    // Needs its own case because the id "bluesky" does not occur in the host name. The fallback
    // below looks for the platform's id in the host, which has been lowered, so such ids must be
    // lower case.
    if (platform == "bluesky"_L1) {
        return host.endsWith("bsky.app"_L1);
    }
    return host.contains(platform);
}

// Takes a post as a link, an uploaded proof or both, and marks its platform's row as pending. The
// checks run from general to specific and the first failure answers. Links and rows change after
// the last check, so a refused post leaves them as they were.
Reply submitPost(FakeService& service, const Request& request) {
    RewardsProgramState& state = service.state<RewardsProgramState>();
    const QJsonObject body = request.jsonObject().value_or(QJsonObject());
    const QString platform = body.value("platform"_L1).toString();
    const QString link = body.value("url"_L1).toString().trimmed();
    const QString proof = body.value("proof_key"_L1).toString();
    if (!state.refuseNext.isEmpty()) {
        // The scripted reason is taken and cleared in one step, so it refuses a single post and
        // the next is judged normally.
        return refusal(409, std::exchange(state.refuseNext, QString()));
    }
    // A body that is not a JSON object also ends here, since it reads as empty.
    if (link.isEmpty() && proof.isEmpty()) {
        return refusal(400, u"bad_link"_s);
    }
    for (qsizetype i = 0; i < state.platforms.size(); ++i) {
        QJsonObject row = state.platforms.at(i).toObject();
        if (row.value("id"_L1).toString() != platform) {
            continue;
        }
        const QString status = row.value("status"_L1).toString();
        // Any other status, or none, lets the platform be used again.
        if (status == "pending"_L1 || status == "approved"_L1) {
            return refusal(409, u"month_used"_s);
        }
        // The list of sent links is shared by the platforms, so a link used on one is a duplicate
        // on another. This comes before the host check, which decides which reason such a post
        // gets. A proof without a link skips both.
        if (!link.isEmpty() && state.sentLinks.contains(link)) {
            return refusal(409, u"duplicate_post"_s);
        }
        if (!link.isEmpty() && !linkOnPlatform(platform, link)) {
            return refusal(400, u"bad_link"_s);
        }
        if (!link.isEmpty()) {
            state.sentLinks.append(link);
        }
        row = QJsonObject{{"id"_L1, platform}, {"status"_L1, u"pending"_s}};
        // The array hands out copies of its rows, so the new one must be written back. It holds
        // just the id and status; other fields of the old row are dropped.
        state.platforms.replace(i, row);
        return Reply::json(row);
    }
    return refusal(400, u"unknown_platform"_s);
}

}  // namespace

// Registers the rewards routes under the credits base and the part of their state that is saved.
void addRewardsRoutes(FakeService& service) {
    const QString rewards = base::credits + "/rewards"_L1;
    // Adapts handlers that take the service and a request to the one-argument form that route()
    // wants. The handler is captured by value because it outlives this function; the service is
    // held by reference and must outlive its routes.
    auto on = [&service](const QString& method, const QString& pattern, auto handler) {
        service.route(method, pattern, [&service, handler](const Request& r) { return handler(service, r); });
    };
    on(u"GET"_s, rewards, [](FakeService& s, const Request&) {
        RewardsProgramState& state = s.state<RewardsProgramState>();
        // Scripted answers are served first, one per request and in order. Once they run out, the
        // answer is built from the state.
        if (!state.scriptedAnswers.empty()) {
            const QJsonObject next = state.scriptedAnswers.front();
            state.scriptedAnswers.pop_front();
            return Reply::json(next);
        }
        return Reply::json(state.answer());
    });
    on(u"GET"_s, rewards + "/invite/<code>"_L1, [](FakeService& s, const Request& r) {
        const RewardsProgramState& state = s.state<RewardsProgramState>();
        const auto it = state.invites.find(r.param(u"code"_s));
        // An unknown code is not an HTTP error: it gets a normal answer whose status says
        // "unknown".
        if (it == state.invites.end()) {
            return Reply::json(QJsonObject{{"status"_L1, u"unknown"_s}, {"credits"_L1, 150}});
        }
        return Reply::json(it->second);
    });
    on(u"POST"_s, rewards + "/invite/keep"_L1, [](FakeService& s, const Request& r) {
        RewardsProgramState& state = s.state<RewardsProgramState>();
        const QString code = r.jsonObject().value_or(QJsonObject()).value("code"_L1).toString();
        // An account that cannot claim is refused before the code is looked at, and `claimed`
        // decides between the two reasons.
        if (!state.canClaim) {
            return refusal(409, state.claimed ? u"already_claimed"_s : u"account_too_old"_s);
        }
        if (code == state.code) {
            return refusal(409, u"own_code"_s);
        }
        if (!state.invites.contains(code)) {
            return refusal(404, u"invalid_code"_s);
        }
        // Keeping only records the code; `claimed` and `canClaim` stay as they are, so a later
        // keep can replace it. The reply falls back to 150 credits when the invite names no
        // number.
        state.keptCode = code;
        return Reply::json(QJsonObject{{"credits"_L1, state.invites[code].value("credits"_L1).toInt(150)}});
    });
    on(u"POST"_s, rewards + "/invite/claim"_L1,
       [](FakeService&, const Request&) { return refusal(400, u"not_new_device"_s); });
    on(u"POST"_s, rewards + "/social/upload-url"_L1, [](FakeService& s, const Request& r) {
        RewardsProgramState& state = s.state<RewardsProgramState>();
        const QJsonObject body = r.jsonObject().value_or(QJsonObject());
        // Each request uses up a number whether or not an upload follows: at 3 this is
        // "proof-3.jpg" and the next "proof-4.jpg".
        const QString key = u"proof-%1.jpg"_s.arg(state.nextProofKey++);
        const QString address =
            s.url(QString::fromLatin1(kUploadPath) + u'/' + QString::fromLatin1(QUrl::toPercentEncoding(key)))
                .toString();
        // The storage's signed headers come with Host and Content-Length, which the client must drop.
        const QJsonObject headers{{"x-amz-meta-kind"_L1, u"post-proof"_s},
                                  {"x-amz-acl"_L1, u"private"_s},
                                  {"Host"_L1, s.url().host()},
                                  {"Content-Length"_L1, body.value("size"_L1).toInt()}};
        return Reply::json(
            QJsonObject{{"upload_url"_L1, address}, {"headers"_L1, headers}, {"proof_key"_L1, key}});
    });
    on(u"POST"_s, rewards + "/social"_L1, submitPost);
    service.persist<RewardsProgramState>(
        u"rewards"_s,
        [](const RewardsProgramState& s) {
            // These four fields are what a restart keeps; the rest of the rewards state is not
            // saved here.
            return QJsonObject{{"platforms"_L1, s.platforms},
                               {"kept_code"_L1, s.keptCode},
                               {"sent_links"_L1, QJsonArray::fromStringList(s.sentLinks)},
                               {"next_proof_key"_L1, s.nextProofKey}};
        },
        [](RewardsProgramState& s, const QJsonObject& json) {
            if (json.value("platforms"_L1).isArray()) {
                s.platforms = json.value("platforms"_L1).toArray();
            }
            // A missing code leaves the current one in place, while a saved empty string clears
            // it.
            s.keptCode = json.value("kept_code"_L1).toString(s.keptCode);
            for (const QJsonValue& v : json.value("sent_links"_L1).toArray()) {
                s.sentLinks.append(v.toString());
            }
            // The counter can only rise on loading. A missing value reads as 0 and changes
            // nothing, and a saved 7 over a current 1 gives 7, so proof keys already handed out
            // are not repeated.
            s.nextProofKey = std::max(s.nextProofKey, json.value("next_proof_key"_L1).toInt());
        });
}

}  // namespace zt::fake
