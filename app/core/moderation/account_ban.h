#pragma once
// Account bans as the service reports them: a 403 answer {"error": "account_banned", "ban": {...}} of the
// profile interface, or the marker "ZANTU_ACCOUNT_BANNED:" followed by the ban as base64url JSON inside
// the text of a sign-in failure. Whoever finds one hands it to `AccountBanNotice`, which the sign-in
// screen listens to.

#include <QDateTime>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <exception>
#include <optional>

namespace zt {

enum class AccountBanReason { spam, scam, harassment, hateSpeech, sexualContent, violence, other };

// The reason for a wire value, compared exactly; every other value (and a missing one) is `other`.
AccountBanReason parseAccountBanReason(const QJsonValue& value);
// "AccountBanReason.<name>".
QString toString(AccountBanReason reason);

struct AccountBan {
    AccountBanReason reason = AccountBanReason::other;
    std::optional<QDateTime> until;  // end of a suspension, local time; none for a ban without end
    std::optional<QString> note;     // the moderators' message, trimmed, never blank

    // "AccountBan(AccountBanReason.spam, until: 2024-03-05 07:08:09.000)" ("until: null" without end).
    QString toString() const;

    // None unless `value` is a JSON object. "until" is whole seconds since 1970 (a fraction is dropped);
    // a value beyond the representable range is clamped to it, so an absurd end never throws.
    static std::optional<AccountBan> fromJson(const QJsonValue& value);
    // Only for status 403 with a JSON object body whose "error" is "account_banned".
    static std::optional<AccountBan> fromResponse(int status, const QByteArray& body);
    // The first marker in `text`; none when there is none or what follows it cannot be decoded.
    static std::optional<AccountBan> fromText(const QString& text);
    // A sign-in client failure: its message, then its underlying failure; any failure: its whole text.
    static std::optional<AccountBan> fromError(const std::exception& failure);
    static std::optional<AccountBan> fromError(const std::exception_ptr& failure);

    bool operator==(const AccountBan&) const = default;
};

// The one pending ban of the process (a later ban replaces one not yet shown).
class AccountBanNotice : public QObject {
    Q_OBJECT
public:
    static AccountBanNotice& instance();

    static AccountBan show(const AccountBan& ban) { return instance().set(ban); }
    static std::optional<AccountBan> take() { return instance().takePending(); }
    const std::optional<AccountBan>& pending() const { return pending_; }

Q_SIGNALS:
    void pendingChanged();

private:
    AccountBan set(const AccountBan& ban);
    std::optional<AccountBan> takePending();

    std::optional<AccountBan> pending_;
};

}  // namespace zt
