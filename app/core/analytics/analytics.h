#pragma once
// Product events. The desktop build has no analytics backend: events go to a sink that discards them
// unless one is installed (tests install one to see what was reported). Reporting never fails.

#include <QJsonObject>
#include <QString>
#include <exception>
#include <functional>

#include "core/navigation/app_tab.h"

namespace zt {

// What credits were spent on; carried by the spend event as its wire name.
enum class CreditItem {
    aiDraft,
    appTheme,
    boost,
    characterSlot,
    chatSlot,
    cosmetic,
    cosmeticPack,
    diceSet,
    diceTheme,
    emojiSlot,
    imageSlot,
    seats,
    session,
    translations
};

// "ai_draft", "app_theme", … in snake case.
QString creditItemWireName(CreditItem item);

class Analytics {
public:
    using Sink = std::function<void(const QString& event, const QJsonObject& parameters)>;

    Analytics() = delete;

    // "dice_rolled" with "notation".
    static void diceRolled(const QString& notation);
    // "coin_flipped" with "via" ("command" or "menu").
    static void coinFlipped(const QString& via);
    // "spend_virtual_currency" with "virtual_currency_name" "credits", "value" and "item_name".
    static void creditsSpent(CreditItem item, qint64 credits);
    // "mention_sent" with the counts "people" and "characters".
    static void mentionSent(int characters, int people);

    // "create_form_copied" with "kind" ("character" or "chat"): a creation form was filled from an
    // existing item.
    static void createFormCopied(const QString& kind);
    // A screen view: "screen" with "screen", the screen's name.
    static void screen(AppScreen screen);

    // Sign-in and account events. `method` is the wire name of the sign-in method ("email", "apple",
    // "google", "huawei"); `reason` a short reason text such as authFailureReason() gives.
    static void login(const QString& method);                               // "login" {method}
    static void loginFailed(const QString& method, const QString& reason);  // "login_failed"
    static void signUp(const QString& method);                              // "sign_up" {method}
    static void signUpSubmitted();                                          // "sign_up_submitted"
    static void signUpFailed(const QString& reason);                        // "sign_up_failed"
    static void verificationResent();                                       // "verification_resent"
    static void verificationFailed(const QString& reason);                  // "verification_failed"
    static void verifiedByLink();                                           // "verified_by_link"
    static void socialSignInStarted(const QString& method);                 // "social_sign_in_started"
    static void socialSignInCancelled(const QString& method);               // "social_sign_in_cancelled"
    static void aiFeaturesChosen(bool enabled, const QString& via);         // "ai_features_chosen"
    static void signedOut();                                                // "sign_out"
    static void accountDeleted();                                           // "account_deleted"

    // The reason text of a sign-in failure, by the failure's text (first match wins): "account_banned",
    // "exists", "invalid_password", "wrong_password", "no_account", "invalid_input",
    // "too_many_attempts", "network", else "other".
    static QString authFailureReason(const QString& failureText);
    static QString authFailureReason(const std::exception_ptr& failure);

    // Chat events. "chat_created" with "discoverable" ("yes" or "no") and "genre" when not empty.
    static void chatCreated(bool discoverable, const QString& genre);
    // "spend_virtual_currency" with "virtual_currency_name" "credits", "value" and "item_name", the
    // wire name of what the credits bought ("chat_slot", "seats", …).
    static void creditsSpent(const QString& item, int credits);
    static void invitesSent(int count);  // "invites_sent" {count}
    static void inviteAccepted();        // "invite_accepted"
    static void joinRequestApproved();   // "join_request_approved"
    // "thread_joined" with "new_thread" "yes" or "no".
    static void threadJoined(bool isNew);
    static void threadMemberAdded();  // "thread_member_added"

    // Replaces the sink; an empty one discards again.
    static void setSink(Sink sink);
};

}  // namespace zt
