#pragma once
// Why an account deletion failed, and the failure `deleteAccount` raises.

#include <QByteArray>
#include <QString>
#include <exception>

namespace zt {

enum class AccountDeletionFailure { appleCancelled, appleAccountMismatch, appleCodeInvalid, other };

// The kind's name ("appleCancelled", …).
QString toString(AccountDeletionFailure kind);

class AccountDeletionException : public std::exception {
public:
    AccountDeletionException(AccountDeletionFailure kind, QString detail);

    AccountDeletionFailure kind() const { return kind_; }
    const QString& detail() const { return detail_; }
    // "AccountDeletionException(<kind>: <detail>)".
    QString toString() const;
    const char* what() const noexcept override { return what_.constData(); }

private:
    AccountDeletionFailure kind_;
    QString detail_;
    QByteArray what_;
};

}  // namespace zt
