#include "core/analytics/analytics.h"

#include <initializer_list>

#include "core/errors/app_exception.h"

namespace zt {
namespace {

Analytics::Sink& sink() {
    static Analytics::Sink current;
    return current;
}

void report(const QString& event, const QJsonObject& parameters) {
    if (const auto& deliver = sink()) {
        try {
            deliver(event, parameters);
        } catch (...) {
            // Reporting must never fail the feature that reports.
        }
    }
}

}  // namespace

QString creditItemWireName(CreditItem item) {
    static const char* names[] = {"ai_draft",   "app_theme",     "boost",    "character_slot", "chat_slot",
                                  "cosmetic",   "cosmetic_pack", "dice_set", "dice_theme",     "emoji_slot",
                                  "image_slot", "seats",         "session",  "translations"};
    return QString::fromLatin1(names[int(item)]);
}

void Analytics::creditsSpent(CreditItem item, qint64 credits) {
    report(QStringLiteral("spend_virtual_currency"),
           {{QStringLiteral("virtual_currency_name"), QStringLiteral("credits")},
            {QStringLiteral("value"), credits},
            {QStringLiteral("item_name"), creditItemWireName(item)}});
}

void Analytics::diceRolled(const QString& notation) {
    report(QStringLiteral("dice_rolled"), {{QStringLiteral("notation"), notation}});
}

void Analytics::coinFlipped(const QString& via) {
    report(QStringLiteral("coin_flipped"), {{QStringLiteral("via"), via}});
}

void Analytics::createFormCopied(const QString& kind) {
    report(QStringLiteral("create_form_copied"), {{QStringLiteral("kind"), kind}});
}

void Analytics::screen(AppScreen screen) {
    report(QStringLiteral("screen"), {{QStringLiteral("screen"), screenName(screen)}});
}

void Analytics::aiFeaturesChosen(bool enabled, const QString& via) {
    report(QStringLiteral("ai_features_chosen"),
           {{QStringLiteral("enabled"), enabled}, {QStringLiteral("via"), via}});
}

void Analytics::login(const QString& method) {
    report(QStringLiteral("login"), {{QStringLiteral("method"), method}});
}

void Analytics::loginFailed(const QString& method, const QString& reason) {
    report(QStringLiteral("login_failed"),
           {{QStringLiteral("method"), method}, {QStringLiteral("reason"), reason}});
}

void Analytics::signUp(const QString& method) {
    report(QStringLiteral("sign_up"), {{QStringLiteral("method"), method}});
}

void Analytics::signUpSubmitted() {
    report(QStringLiteral("sign_up_submitted"), {});
}

void Analytics::signUpFailed(const QString& reason) {
    report(QStringLiteral("sign_up_failed"), {{QStringLiteral("reason"), reason}});
}

void Analytics::verificationResent() {
    report(QStringLiteral("verification_resent"), {});
}

void Analytics::verificationFailed(const QString& reason) {
    report(QStringLiteral("verification_failed"), {{QStringLiteral("reason"), reason}});
}

void Analytics::verifiedByLink() {
    report(QStringLiteral("verified_by_link"), {});
}

void Analytics::socialSignInStarted(const QString& method) {
    report(QStringLiteral("social_sign_in_started"), {{QStringLiteral("method"), method}});
}

void Analytics::socialSignInCancelled(const QString& method) {
    report(QStringLiteral("social_sign_in_cancelled"), {{QStringLiteral("method"), method}});
}

void Analytics::signedOut() {
    report(QStringLiteral("sign_out"), {});
}

void Analytics::accountDeleted() {
    report(QStringLiteral("account_deleted"), {});
}

QString Analytics::authFailureReason(const QString& text) {
    const auto has = [&text](std::initializer_list<const char*> markers) {
        for (const char* marker : markers) {
            if (text.contains(QLatin1String(marker))) {
                return true;
            }
        }
        return false;
    };
    if (has({"ZANTU_ACCOUNT_BANNED:"})) {
        return QStringLiteral("account_banned");
    }
    if (has({"UsernameExistsException", "AliasExistsException"})) {
        return QStringLiteral("exists");
    }
    if (has({"InvalidPasswordException"})) {
        return QStringLiteral("invalid_password");
    }
    if (has({"NotAuthorizedException"})) {
        return QStringLiteral("wrong_password");
    }
    if (has({"UserNotFoundException"})) {
        return QStringLiteral("no_account");
    }
    if (has({"InvalidParameterException"})) {
        return QStringLiteral("invalid_input");
    }
    if (has({"LimitExceededException", "TooManyRequestsException", "TooManyFailedAttemptsException"})) {
        return QStringLiteral("too_many_attempts");
    }
    if (has({"NetworkException", "SocketException", "TimeoutException"})) {
        return QStringLiteral("network");
    }
    return QStringLiteral("other");
}

QString Analytics::authFailureReason(const std::exception_ptr& failure) {
    return authFailureReason(failureText(failure));
}

void Analytics::mentionSent(int characters, int people) {
    report(QStringLiteral("mention_sent"),
           {{QStringLiteral("people"), people}, {QStringLiteral("characters"), characters}});
}

void Analytics::chatCreated(bool discoverable, const QString& genre) {
    QJsonObject parameters{
        {QStringLiteral("discoverable"), discoverable ? QStringLiteral("yes") : QStringLiteral("no")}};
    if (!genre.isEmpty()) {
        parameters.insert(QStringLiteral("genre"), genre);
    }
    report(QStringLiteral("chat_created"), parameters);
}

void Analytics::creditsSpent(const QString& item, int credits) {
    report(QStringLiteral("spend_virtual_currency"),
           {{QStringLiteral("virtual_currency_name"), QStringLiteral("credits")},
            {QStringLiteral("value"), credits},
            {QStringLiteral("item_name"), item}});
}

void Analytics::invitesSent(int count) {
    report(QStringLiteral("invites_sent"), {{QStringLiteral("count"), count}});
}

void Analytics::inviteAccepted() {
    report(QStringLiteral("invite_accepted"), {});
}

void Analytics::joinRequestApproved() {
    report(QStringLiteral("join_request_approved"), {});
}

void Analytics::threadJoined(bool isNew) {
    report(QStringLiteral("thread_joined"),
           {{QStringLiteral("new_thread"), isNew ? QStringLiteral("yes") : QStringLiteral("no")}});
}

void Analytics::threadMemberAdded() {
    report(QStringLiteral("thread_member_added"), {});
}

void Analytics::setSink(Sink replacement) {
    sink() = std::move(replacement);
}

}  // namespace zt
