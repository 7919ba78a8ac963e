#pragma once
// The stand-in's AI drafts: CHARACTER_API_URL "/characters/draft" (base::character) and CHAT_API_URL
// "/chats/draft" (base::chat).
//
//   GET  …/draft    the kind's prices {"full", "field", "free_draft"}; the free full draft is offered to
//                   an account until it used it (while `freeDraftOffered`)
//   POST …/draft    {"idea", "field", "fixed", "chat"?, "avoid_names", "language"} →
//                   {"draft", "credits_charged", "free", "balance"}: a full draft ("field" null) or the
//                   one field asked for, never reusing a name of "avoid_names" or "fixed"; the price
//                   is taken from the account's balance (CosmeticsState), 402 when it is short
//
// Knobs: `status` answers every POST with that status instead (402, 429, 500, …); `withoutDraft`
// leaves "draft" out of the answer; `withoutBalance` leaves "balance" out. An answer that takes 31 s
// is a scripted step: service.script("POST", base::chat + "/chats/draft", {Step::pass().after(31'000)}).

#include <QJsonArray>
#include <QString>
#include <QStringList>
#include <map>

namespace zt::fake {

struct AiDraftsState {
    int characterFull = 8;
    int characterField = 2;
    int chatFull = 6;
    int chatField = 2;
    bool freeDraftOffered = true;
    // Accounts that used their free full draft.
    QStringList freeDraftUsed;
    // Test knobs.
    int status = 0;
    bool withoutDraft = false;
    bool withoutBalance = false;
    // The bodies of the POSTs, oldest first.
    QJsonArray requests;
};

}  // namespace zt::fake
