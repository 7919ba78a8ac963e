#pragma once
// The one failure family of the user-pool client. Callers sort failures by `kind()` and, for answers of
// the user pool, by `serviceType()` (the pool's own error name such as "NotAuthorizedException"); the
// text form keeps every name a caller may search for.
//
// Text form: "<typeName>: <message>", then " [<serviceType>]" when the pool's name differs from the
// client's, then " (caused by: <underlying>)" when there is an underlying failure. The client's type
// names follow the pool's names, except that the pool's "NotAuthorizedException" is reported as
// "NotAuthorizedServiceException" (the pool's name still stands in the brackets).

#include <QByteArray>
#include <QString>
#include <exception>

namespace zt::cognito {

class CognitoException : public std::exception {
public:
    enum class Kind {
        service,           // the user pool answered with an error
        network,           // no answer: no route, refused, name lookup, TLS, timeout
        sessionExpired,    // the refresh token ran out or was revoked: the user must sign in again
        signedOut,         // nobody is signed in
        invalidState,      // the client is not configured (or not any more) for the call
        invalidParameter,  // the call or an answer carried values the client refuses to use
        configuration,     // the configuration cannot be used
        unknown,           // an answer that could not be read
    };

    CognitoException(Kind kind, QString typeName, QString message, QString recoverySuggestion = {},
                     QString underlying = {}, QString serviceType = {}, int httpStatus = 0);

    // An error answer of the user pool: `serviceType` is its "__type" without any namespace prefix.
    static CognitoException fromService(int httpStatus, const QString& serviceType, const QString& message);
    static CognitoException network(const QString& message, const QString& underlying = {});
    static CognitoException signedOut(const QString& message = QStringLiteral("No user is signed in."));
    static CognitoException sessionExpired(const QString& message, const QString& underlying = {});
    static CognitoException invalidState(const QString& message);
    static CognitoException invalidParameter(const QString& message);
    static CognitoException configuration(const QString& message);

    Kind kind() const { return kind_; }
    const QString& typeName() const { return typeName_; }
    const QString& serviceType() const { return serviceType_; }
    const QString& message() const { return message_; }
    const QString& recoverySuggestion() const { return recoverySuggestion_; }
    // The text form of the underlying failure; empty when there is none.
    const QString& underlying() const { return underlying_; }
    int httpStatus() const { return httpStatus_; }

    QString toString() const;
    const char* what() const noexcept override { return what_.constData(); }

private:
    Kind kind_;
    QString typeName_;
    QString message_;
    QString recoverySuggestion_;
    QString underlying_;
    QString serviceType_;
    int httpStatus_;
    QByteArray what_;
};

// The client's type name for a pool error name ("NotAuthorizedException" → "NotAuthorizedServiceException").
QString clientTypeName(const QString& serviceType);

}  // namespace zt::cognito
