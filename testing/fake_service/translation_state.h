#pragma once
// The stand-in's translations of chat lines (the chat interface, base::chat). One instance per service
// (`service.state<TranslationState>()`); what each account has left today lasts in the state folder
// ("translations"), the knobs start from their defaults.
//
//   POST /chats/<id>/translate {"message_ids", "target", "names"}
//        → 200 {"translations": [{"message_id", "status", "text", "source"}], "quota": {"daily_free",
//          "pack_size", "pack_price", "left"}}; each line costs one of the caller's translations left
//          and comes back "translated" ("[<target>] " + its text), or "limited" once none is left. A line
//          in `outcomes` answers that status instead (any word: "same", "failed", one the client does not
//          know); without "text" unless translated. No "quota" while `sendQuota` is false.
//   POST /translations/more → 200 {"quota"}: `packSize` more for the caller, `packPrice` credits taken
//          from the caller's balance (cosmetics_state.h); 402 {"error"} when the balance is short.

#include <QString>
#include <map>

namespace zt::fake {

struct TranslationState {
    int dailyFree = 200;
    int packSize = 100;
    int packPrice = 5;
    std::map<QString, int> left;          // user id → translations left (absent: dailyFree)
    std::map<QString, QString> outcomes;  // message id → the status answered for it
    bool sendQuota = true;

    int leftFor(const QString& userId) const {
        const auto it = left.find(userId);
        return it == left.end() ? dailyFree : it->second;
    }
};

}  // namespace zt::fake
