#pragma once
// The stand-in's rewards program on the credits interface (base::credits): the account's invite code
// and the friends who joined with it, whether it may still claim (or keep) a friend's invite, and one
// post state per social platform. One program for every caller (`service.state<RewardsProgramState>()`);
// the defaults are the demo world's.
//
//   GET  /rewards                      {"invite": {"code", "link", "credits", "max_friends", "friends"},
//                                      "claim": {"can_claim", "claimed"?, "kept_code"?},
//                                      "social": {"credits", "platforms": [{"id", "status", "reason"?}]}};
//                                      while `scriptedAnswers` holds answers, each GET takes the next one
//   GET  /rewards/invite/<code>        {"status": "open" | "used_up" | "unknown", "inviter_name", "credits"}
//   POST /rewards/invite/keep          {"code"} → {"credits"}; 409 {"reason": "already_claimed" |
//                                      "account_too_old"} when the account can no longer claim,
//                                      404 {"reason": "invalid_code"} for a code no one has
//   POST /rewards/invite/claim         400 {"reason": "not_new_device"} (no phone claims here)
//   POST /rewards/social/upload-url    {"content_type", "size"} → {"upload_url": the storage route
//                                      "/storage/<key>", "headers": {…, "Host", "Content-Length"},
//                                      "proof_key"}
//   POST /rewards/social               {"platform", "url"?, "proof_key"?} → the platform's new state
//                                      (pending); 409 "month_used" while pending or approved, 409
//                                      "duplicate_post" for a link sent before, 400 "bad_link" for a
//                                      link that is not on the platform, `refuseNext` once
//
// The PUT of a screenshot goes to the upload store (upload_store.h); scripts give it other answers.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <deque>
#include <map>

namespace zt::fake {

class FakeService;

struct RewardsProgramState {
    QString code = QStringLiteral("ZT4K9Q");
    QString link = QStringLiteral("https://zantux.app/invite/ZT4K9Q");
    int inviteCredits = 150;
    int maxFriends = 3;
    // {"name", "joined_at"} (epoch seconds).
    QJsonArray friends{QJsonObject{{"name", "Mira Sol"}, {"joined_at", 1766800000}},
                       QJsonObject{{"name", ""}, {"joined_at", 1766900000}}};
    bool canClaim = true;
    bool claimed = false;
    QString inviterName;
    QString keptCode;
    int socialCredits = 100;
    // {"id", "status", "reason"?}, in the order shown.
    QJsonArray platforms{QJsonObject{{"id", "tiktok"}, {"status", "available"}},
                         QJsonObject{{"id", "instagram"}, {"status", "pending"}},
                         QJsonObject{{"id", "youtube"}, {"status", "approved"}},
                         QJsonObject{{"id", "x"}, {"status", "rejected"}, {"reason", "not_public"}},
                         QJsonObject{{"id", "reddit"}, {"status", "available"}},
                         QJsonObject{{"id", "bluesky"}, {"status", "available"}}};
    // Invite codes of other accounts: code → {"status", "inviter_name", "credits"}.
    std::map<QString, QJsonObject> invites{
        {QStringLiteral("FRND23"),
         QJsonObject{{"status", "open"}, {"inviter_name", "Ayla"}, {"credits", 150}}},
        {QStringLiteral("MAXD23"),
         QJsonObject{{"status", "used_up"}, {"inviter_name", "Noor"}, {"credits", 150}}}};
    // Links of posts already sent.
    QStringList sentLinks;
    // Proof keys handed out for uploads.
    int nextProofKey = 1;

    // Test knobs: whole answers of the next GET /rewards, in turn; a refusal code the next POST
    // /rewards/social answers (409) instead of its own.
    std::deque<QJsonObject> scriptedAnswers;
    QString refuseNext;

    QJsonObject answer() const;
};

}  // namespace zt::fake
