/*
 * Builds the user-pool client's failures and their text form. Each named factory fixes a kind and
 * hands its parts to the one constructor, which stores them and renders the text once. Only
 * fromService passes a service type and HTTP status; the other factories leave them empty and 0.
 */
#include "libs/cognito/cognito_exception.h"

namespace zt::cognito {

CognitoException::CognitoException(Kind kind, QString typeName, QString message, QString recoverySuggestion,
                                   QString underlying, QString serviceType, int httpStatus)
    : kind_(kind),
      typeName_(std::move(typeName)),
      message_(std::move(message)),
      recoverySuggestion_(std::move(recoverySuggestion)),
      underlying_(std::move(underlying)),
      serviceType_(std::move(serviceType)),
      httpStatus_(httpStatus) {
    // Must run after the members above are set, since toString() reads them. what() hands out a
    // pointer into this buffer, so it has nothing to convert or allocate in a noexcept call.
    what_ = toString().toUtf8();
}

QString clientTypeName(const QString& serviceType) {
    if (serviceType == QLatin1String("NotAuthorizedException")) {
        return QStringLiteral("NotAuthorizedServiceException");
    }
    // An error answer without a type still gets a name, so the text form does not start with a
    // bare colon.
    if (serviceType.isEmpty()) {
        return QStringLiteral("UnknownServiceException");
    }
    return serviceType;
}

CognitoException CognitoException::fromService(int httpStatus, const QString& serviceType,
                                               const QString& message) {
    // The unmapped serviceType is kept beside the mapped name, so callers can still match the
    // pool's own name.
    return CognitoException(Kind::service, clientTypeName(serviceType), message, {}, {}, serviceType,
                            httpStatus);
}

CognitoException CognitoException::network(const QString& message, const QString& underlying) {
    return CognitoException(Kind::network, QStringLiteral("NetworkException"), message,
                            QStringLiteral("Check the connection and try again."), underlying);
}

CognitoException CognitoException::signedOut(const QString& message) {
    return CognitoException(Kind::signedOut, QStringLiteral("SignedOutException"), message,
                            QStringLiteral("Sign in and try again."));
}

CognitoException CognitoException::sessionExpired(const QString& message, const QString& underlying) {
    return CognitoException(Kind::sessionExpired, QStringLiteral("SessionExpiredException"), message,
                            QStringLiteral("Sign in again."), underlying);
}

CognitoException CognitoException::invalidState(const QString& message) {
    return CognitoException(Kind::invalidState, QStringLiteral("InvalidStateException"), message);
}

CognitoException CognitoException::invalidParameter(const QString& message) {
    return CognitoException(Kind::invalidParameter, QStringLiteral("InvalidParameterException"), message);
}

CognitoException CognitoException::configuration(const QString& message) {
    return CognitoException(Kind::configuration, QStringLiteral("ConfigurationException"), message);
}

QString CognitoException::toString() const {
    QString text = typeName_ + QStringLiteral(": ") + message_;
    // "NotAuthorizedException" with message "Denied" gives "NotAuthorizedServiceException: Denied
    // [NotAuthorizedException]"; a type that maps to itself, or an empty one, adds no brackets.
    if (!serviceType_.isEmpty() && serviceType_ != typeName_) {
        text += QStringLiteral(" [") + serviceType_ + QLatin1Char(']');
    }
    if (!underlying_.isEmpty()) {
        text += QStringLiteral(" (caused by: ") + underlying_ + QLatin1Char(')');
    }
    return text;
}

}  // namespace zt::cognito
