#pragma once
// The stand-in's knobs for the seats of chats (GET|POST /chats/<id>/seats; the pack, the largest limit
// and the balance stay in ChatsState). One instance per service (`service.state<SeatsState>()`); test
// knobs only, starting from their defaults on every run.
//
// - `costs`: the totals of adding 1, 2, … seats; the offer then sells any number ("costs" and the
//   purchase's "seats"). Empty: the offer sells the next pack only (no "costs", no seat count).
// - `limitLags`: the read after a purchase still answers the old limit, once (the service counting a
//   purchase late).
// - `failNextPurchase`: the next purchase answers this status (402, 409, 429, …) instead; 0: none.

#include <QJsonArray>
#include <QString>
#include <map>

namespace zt::fake {

struct SeatsState {
    QJsonArray costs;
    bool limitLags = false;
    int failNextPurchase = 0;
    // Chat id → the old limit the next read answers (while `limitLags`).
    std::map<QString, int> staleLimit;
};

}  // namespace zt::fake
