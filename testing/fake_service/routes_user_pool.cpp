// The user pool's JSON interface on the stand-in: POST kUserPoolPath with
// "X-Amz-Target: AWSCognitoIdentityProviderService.<operation>". Errors take the pool's shape: status 400
// (500 for our own faults), "x-amzn-ErrorType" and {"__type", "message"}, with the pool's own wording where
// clients search it.

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <functional>
#include <map>

#include "libs/cognito/jwt.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/mailbox_state.h"
#include "testing/fake_service/routes.h"
#include "testing/fake_service/service_clock.h"
#include "testing/fake_service/user_pool_state.h"

namespace zt::fake {

namespace {

namespace srp = cognito::srp;

struct PoolError {
    QString type;
    QString message;
};

// Successful answers carry the AWS JSON 1.1 content type; poolError does not set it.
Reply poolAnswer(const QJsonObject& object) {
    return Reply::json(object).withHeader("Content-Type", "application/x-amz-json-1.1");
}

// The type goes out twice: plain in "__type", and with a trailing colon in the header, as in
// "NotAuthorizedException:". A client reading the header has to cut it at the colon.
Reply poolError(const PoolError& error, int status = 400) {
    Reply reply = Reply::json(
        QJsonObject{{QStringLiteral("__type"), error.type}, {QStringLiteral("message"), error.message}},
        status);
    return reply.withHeader("x-amzn-ErrorType", error.type.toLatin1() + ':');
}

// A missing field and one that isn't a string both read as empty, so handlers can't tell them from
// an empty value and must test for empty where it matters.
QString text(const QJsonObject& object, const char* key) {
    return object.value(QLatin1String(key)).toString();
}

// Takes the part of the pool id after the underscore, so "us-east-1_Abc" gives "Abc". The claim
// signature is made over this short name, so the client must cut the id the same way.
QString poolName() {
    return QString(kUserPoolId).mid(QString(kUserPoolId).indexOf(QLatin1Char('_')) + 1);
}

QString maskedEmail(const QString& email) {
    const qsizetype at = email.indexOf(QLatin1Char('@'));
    if (at <= 0) {
        return QStringLiteral("***");
    }
    return email.left(1) + QStringLiteral("***@") + email.mid(at + 1, 1) + QStringLiteral("***");
}

QJsonObject delivery(const PoolUser& user) {
    return {{QStringLiteral("Destination"), maskedEmail(user.email)},
            {QStringLiteral("DeliveryMedium"), QStringLiteral("EMAIL")},
            {QStringLiteral("AttributeName"), QStringLiteral("email")}};
}

// Draws 0 to 999999 and pads to six digits, so 42 becomes "000042". Codes are kept and compared as
// text, so the leading zeros count.
QString newCode() {
    return QStringLiteral("%1").arg(QRandomGenerator::global()->bounded(1000000), 6, 10, QLatin1Char('0'));
}

// Used for a wrong proof, a wrong user name and a timestamp too far off, so these answers look
// alike to the client.
const PoolError kWrongPassword{QStringLiteral("NotAuthorizedException"),
                               QStringLiteral("Incorrect username or password.")};
const PoolError kNoUser{QStringLiteral("UserNotFoundException"), QStringLiteral("User does not exist.")};
const PoolError kNoSuchUsername{QStringLiteral("UserNotFoundException"),
                                QStringLiteral("Username/client id combination not found.")};
const PoolError kCodeMismatch{QStringLiteral("CodeMismatchException"),
                              QStringLiteral("Invalid verification code provided, please try again.")};
const PoolError kCodeExpired{QStringLiteral("ExpiredCodeException"),
                             QStringLiteral("Invalid code provided, please request a code again.")};

// Length is the sole rule: 7 characters fail, 8 pass. Both callers ask before they store the
// password.
std::optional<PoolError> passwordProblem(const QString& password) {
    if (password.size() < 8) {
        return PoolError{QStringLiteral("InvalidPasswordException"),
                         QStringLiteral("Password did not conform with policy: Password not long enough")};
    }
    return std::nullopt;
}

// "Tue Mar 5 07:08:09 UTC 2024": the day without a leading zero, the weekday matching the date.
std::optional<QDateTime> parseTimestamp(const QString& stamp) {
    // Built once and reused. Being anchored at both ends it refuses any extra text, and a day
    // written "05" fails too.
    static const QRegularExpression pattern(
        QStringLiteral("^(Mon|Tue|Wed|Thu|Fri|Sat|Sun) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
                       "([1-9]|[12][0-9]|3[01]) "
                       "([01][0-9]|2[0-3]):([0-5][0-9]):([0-5][0-9]) UTC ([0-9]{4})$"));
    const QRegularExpressionMatch match = pattern.match(stamp);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    static const QStringList days = {QStringLiteral("Mon"), QStringLiteral("Tue"), QStringLiteral("Wed"),
                                     QStringLiteral("Thu"), QStringLiteral("Fri"), QStringLiteral("Sat"),
                                     QStringLiteral("Sun")};
    static const QStringList months = {QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"),
                                       QStringLiteral("Apr"), QStringLiteral("May"), QStringLiteral("Jun"),
                                       QStringLiteral("Jul"), QStringLiteral("Aug"), QStringLiteral("Sep"),
                                       QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec")};
    // The list index starts at 0 and QDate months at 1: "Mar" is at index 2 and becomes month 3.
    const QDate date(match.captured(7).toInt(), static_cast<int>(months.indexOf(match.captured(2))) + 1,
                     match.captured(3).toInt());
    // The pattern lets "Feb 30" through, so the date itself is tested here. QDate counts Monday as
    // 1, hence the + 1: for 5 March 2024 "Tue" gives 1 + 1 = 2 and matches, while "Wed" gives 3
    // and is refused.
    if (!date.isValid() || date.dayOfWeek() != days.indexOf(match.captured(1)) + 1) {
        return std::nullopt;
    }
    return QDateTime(date,
                     QTime(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt()),
                     Qt::UTC);
}

// Runs the operations but holds no state of its own beyond the service reference, which must
// outlive it. Users, challenges and tokens live in UserPoolState. A sign-in passes through
// startSrp, which files a challenge, and respondToChallenge, which uses it up and issues tokens;
// refresh, getUser and revokeToken then find those tokens by their text.
class UserPool {
public:
    explicit UserPool(FakeService& service) : service_(service) {}

    // Picks the handler by the part of X-Amz-Target after the prefix. The target prefix is checked
    // before the body, and the body before the operation name, which decides the error when
    // several are wrong.
    Reply handle(const Request& request) {
        const QString target = QString::fromLatin1(request.header("X-Amz-Target"));
        const QString prefix = QStringLiteral("AWSCognitoIdentityProviderService.");
        const std::optional<QJsonObject> body = request.jsonObject();
        if (!target.startsWith(prefix)) {
            return poolError(
                {QStringLiteral("UnknownOperationException"), QStringLiteral("Unknown operation")});
        }
        if (!body) {
            return poolError(
                {QStringLiteral("SerializationException"), QStringLiteral("The body is not a JSON object")});
        }
        using Operation = Reply (UserPool::*)(const QJsonObject&);
        // Shared by all calls, so it holds member pointers and not bound objects. A new operation
        // needs an entry here, or it is answered as unknown.
        static const std::map<QString, Operation> operations = {
            {QStringLiteral("SignUp"), &UserPool::signUp},
            {QStringLiteral("ConfirmSignUp"), &UserPool::confirmSignUp},
            {QStringLiteral("ResendConfirmationCode"), &UserPool::resendCode},
            {QStringLiteral("ForgotPassword"), &UserPool::forgotPassword},
            {QStringLiteral("ConfirmForgotPassword"), &UserPool::confirmForgotPassword},
            {QStringLiteral("InitiateAuth"), &UserPool::initiateAuth},
            {QStringLiteral("RespondToAuthChallenge"), &UserPool::respondToChallenge},
            {QStringLiteral("GetUser"), &UserPool::getUser},
            {QStringLiteral("RevokeToken"), &UserPool::revokeToken},
        };
        const auto operation = operations.find(target.mid(prefix.size()));
        if (operation == operations.end()) {
            return poolError(
                {QStringLiteral("UnknownOperationException"), QStringLiteral("Unknown operation")});
        }
        // GetUser is identified by its access token alone; the other operations, RevokeToken
        // included, must name the client id, and a missing one reads as empty and is refused.
        const bool needsClient = operation->first != QLatin1String("GetUser");
        if (needsClient && text(*body, "ClientId") != kUserPoolClientId) {
            return poolError(
                {QStringLiteral("ResourceNotFoundException"),
                 QStringLiteral("User pool client %1 does not exist.").arg(text(*body, "ClientId"))});
        }
        return (this->*operation->second)(*body);
    }

private:
    UserPoolState& pool() { return service_.state<UserPoolState>(); }
    ServiceClock& clock() { return service_.state<ServiceClock>(); }

    // Creates the account and mails a code; the user can't finish a sign-in until confirmSignUp or
    // a password reset sets confirmed.
    Reply signUp(const QJsonObject& body) {
        const QString email = text(body, "Username");
        if (!email.contains(QLatin1Char('@'))) {
            return poolError({QStringLiteral("InvalidParameterException"),
                              QStringLiteral("Invalid email address format.")});
        }
        // Comes before the password check, so a known address with a too short password is
        // reported as existing.
        if (pool().find(email)) {
            return poolError({QStringLiteral("UsernameExistsException"),
                              QStringLiteral("An account with the given email already exists.")});
        }
        if (const auto problem = passwordProblem(text(body, "Password"))) {
            return poolError(*problem);
        }
        PoolUser& user = pool().addUser(email, text(body, "Password"), false);
        // Drops whatever addUser filled in, so the stored list is what the client sent; getUser
        // adds sub and email_verified itself.
        user.attributes.clear();
        for (const QJsonValue& entry : body.value(QLatin1String("UserAttributes")).toArray()) {
            user.attributes.append({text(entry.toObject(), "Name"), text(entry.toObject(), "Value")});
        }
        // The code and its issue time are set together, because confirmSignUp measures the code's
        // age from codeIssuedMs.
        user.confirmationCode = newCode();
        user.codeIssuedMs = clock().nowMs();
        user.lastClientMetadata = body.value(QLatin1String("ClientMetadata")).toObject();
        sendMail(service_, user.email, QStringLiteral("Your verification code"), user.confirmationCode,
                 verificationLink(user.email, user.confirmationCode));
        return poolAnswer({{QStringLiteral("UserConfirmed"), false},
                           {QStringLiteral("UserSub"), user.sub},
                           {QStringLiteral("CodeDeliveryDetails"), delivery(user)}});
    }

    Reply confirmSignUp(const QJsonObject& body) {
        PoolUser* user = pool().find(text(body, "Username"));
        if (!user) {
            return poolError(kNoSuchUsername);
        }
        // Must precede the code check: confirming clears the code, so a repeated call would
        // otherwise be told of a mismatch rather than of the confirmed status.
        if (user->confirmed) {
            return poolError({QStringLiteral("NotAuthorizedException"),
                              QStringLiteral("User cannot be confirmed. Current status is CONFIRMED")});
        }
        // The empty test matters because a request without a code reads as "", which would equal a
        // code that has been cleared.
        if (text(body, "ConfirmationCode") != user->confirmationCode || user->confirmationCode.isEmpty()) {
            return poolError(kCodeMismatch);
        }
        // Compares milliseconds with a lifetime in seconds, by the service's own clock. With a
        // lifetime of 3600 a code aged exactly 3600000 ms still passes and one millisecond more is
        // expired.
        if (clock().nowMs() - user->codeIssuedMs > pool().codeLifetimeSeconds * 1000) {
            return poolError(kCodeExpired);
        }
        user->confirmed = true;
        user->confirmationCode.clear();
        return poolAnswer({});
    }

    Reply resendCode(const QJsonObject& body) {
        PoolUser* user = pool().find(text(body, "Username"));
        if (!user) {
            return poolError(kNoSuchUsername);
        }
        if (user->confirmed) {
            return poolError(
                {QStringLiteral("InvalidParameterException"), QStringLiteral("User is already confirmed.")});
        }
        // Overwrites the earlier code, so the mail sent before stops working, and the lifetime
        // starts again.
        user->confirmationCode = newCode();
        user->codeIssuedMs = clock().nowMs();
        user->lastClientMetadata = body.value(QLatin1String("ClientMetadata")).toObject();
        sendMail(service_, user->email, QStringLiteral("Your new verification code"), user->confirmationCode,
                 verificationLink(user->email, user->confirmationCode));
        return poolAnswer({{QStringLiteral("CodeDeliveryDetails"), delivery(*user)}});
    }

    // Keeps the reset code in its own field, apart from the confirmation code, though both are
    // timed by codeIssuedMs. The password stays valid until confirmForgotPassword replaces it.
    Reply forgotPassword(const QJsonObject& body) {
        PoolUser* user = pool().find(text(body, "Username"));
        if (!user) {
            return poolError(kNoSuchUsername);
        }
        user->resetCode = newCode();
        user->codeIssuedMs = clock().nowMs();
        sendMail(service_, user->email, QStringLiteral("Your password reset code"), user->resetCode);
        return poolAnswer({{QStringLiteral("CodeDeliveryDetails"), delivery(*user)}});
    }

    Reply confirmForgotPassword(const QJsonObject& body) {
        PoolUser* user = pool().find(text(body, "Username"));
        if (!user) {
            return poolError(kNoSuchUsername);
        }
        // An empty stored code means no reset was asked for, or it was already used; without this
        // test a request lacking a code would match it.
        if (user->resetCode.isEmpty() || text(body, "ConfirmationCode") != user->resetCode) {
            return poolError(kCodeMismatch);
        }
        if (clock().nowMs() - user->codeIssuedMs > pool().codeLifetimeSeconds * 1000) {
            return poolError(kCodeExpired);
        }
        // Tested while the reset code is still in place, so after a too short password the client
        // can try again with the same code.
        if (const auto problem = passwordProblem(text(body, "Password"))) {
            return poolError(*problem);
        }
        pool().setPassword(*user, text(body, "Password"));
        user->resetCode.clear();
        // The code reached the user by email, which proves the address just as sign-up
        // confirmation does, so a reset also confirms an unconfirmed account.
        user->confirmed = true;
        return poolAnswer({});
    }

    // Only SRP sign-in and refresh are offered; refresh goes by two flow names with the same
    // effect. A plain password flow ends in the error below.
    Reply initiateAuth(const QJsonObject& body) {
        const QString flow = text(body, "AuthFlow");
        const QJsonObject parameters = body.value(QLatin1String("AuthParameters")).toObject();
        if (flow == QLatin1String("USER_SRP_AUTH")) {
            return startSrp(parameters);
        }
        if (flow == QLatin1String("REFRESH_TOKEN_AUTH") || flow == QLatin1String("REFRESH_TOKEN")) {
            return refresh(parameters);
        }
        return poolError({QStringLiteral("InvalidParameterException"),
                          QStringLiteral("Unsupported authentication flow: %1").arg(flow)});
    }

    // First half of SRP sign-in: stores the server's secret b with the client's A and returns B,
    // the salt and a secret block. Nothing about the password is judged yet, nor whether the user
    // is confirmed or banned.
    Reply startSrp(const QJsonObject& parameters) {
        PoolUser* user = pool().find(text(parameters, "USERNAME"));
        if (!user) {
            return poolError(kNoUser);
        }
        // An A that is a multiple of N would make S zero whatever the verifier is, and the proof
        // would no longer depend on the password. SRP requires the server to refuse it.
        const std::optional<srp::BigNum> publicA = srp::BigNum::fromHex(text(parameters, "SRP_A").toLatin1());
        if (!publicA || srp::modN(*publicA).isZero()) {
            return poolError(
                {QStringLiteral("InvalidParameterException"), QStringLiteral("SRP_A must not be 0 mod N.")});
        }
        UserPoolState::Challenge challenge;
        // Stores the sub and not a pointer, so respondToChallenge looks the user up afresh and
        // copes with one that has gone.
        challenge.sub = user->sub;
        challenge.publicA = *publicA;
        challenge.b = srp::BigNum::random(256);
        // Dereferenced without a test, so each stored user must have a verifier in valid hex.
        const srp::BigNum verifier = *srp::BigNum::fromHex(user->verifierHex.toLatin1());
        // B = (k·v + g^b) mod N.
        challenge.publicB =
            srp::modAdd(srp::modMul(srp::multiplierK(), verifier), srp::modExp(srp::groupG(), challenge.b));
        QString bHex = QString::fromLatin1(challenge.publicB.toHex());
        // The exchange empties nextSrpBHex, so a preset B goes out once. The challenge keeps the
        // computed B, and the proof is still checked against that one.
        if (pool().nextSrpBHex) {
            bHex = *std::exchange(pool().nextSrpBHex, std::nullopt);
        }
        // Standard base64 with padding, as the pool sends it.
        const QString block = QString::fromLatin1(randomBytes(66).toBase64());
        // The block does two jobs: as text it is the key that finds this challenge again, and
        // decoded it is part of what the client signs.
        pool().challenges.insert(block, challenge);
        // The user name returned is the sub, not the email typed in. The client has to use it in
        // its password hash and send it back as USERNAME, which respondToChallenge compares with
        // the sub.
        return poolAnswer({{QStringLiteral("ChallengeName"), QStringLiteral("PASSWORD_VERIFIER")},
                           {QStringLiteral("ChallengeParameters"),
                            QJsonObject{{QStringLiteral("SALT"), user->saltHex},
                                        {QStringLiteral("SECRET_BLOCK"), block},
                                        {QStringLiteral("SRP_B"), bHex},
                                        {QStringLiteral("USERNAME"), user->sub},
                                        {QStringLiteral("USER_ID_FOR_SRP"), user->sub}}}});
    }

    // Second half of SRP sign-in: takes the challenge out, recomputes the client's proof and
    // issues tokens if they agree. The account's status is looked at last.
    Reply respondToChallenge(const QJsonObject& body) {
        if (text(body, "ChallengeName") != QLatin1String("PASSWORD_VERIFIER")) {
            return poolError(
                {QStringLiteral("InvalidParameterException"), QStringLiteral("Unsupported challenge.")});
        }
        const QJsonObject responses = body.value(QLatin1String("ChallengeResponses")).toObject();
        const QString block = text(responses, "PASSWORD_CLAIM_SECRET_BLOCK");
        const auto found = pool().challenges.find(block);
        if (found == pool().challenges.end()) {
            return poolError(
                {QStringLiteral("NotAuthorizedException"), QStringLiteral("Invalid session for the user.")});
        }
        // Copied, since the erase that follows invalidates the iterator. From there on any
        // failure, even a malformed timestamp, means the client must start again with
        // InitiateAuth.
        const UserPoolState::Challenge challenge = found.value();
        pool().challenges.erase(found);  // one answer per challenge
        PoolUser* user = pool().find(challenge.sub);
        if (!user || text(responses, "USERNAME") != user->sub) {
            return poolError(kWrongPassword);
        }
        const std::optional<QDateTime> stamp = parseTimestamp(text(responses, "TIMESTAMP"));
        if (!stamp) {
            return poolError({QStringLiteral("InvalidParameterException"),
                              QStringLiteral("TIMESTAMP format is invalid.")});
        }
        // Allows a difference in either direction: with a tolerance of 300, a stamp 300 seconds
        // early or late passes and 301 fails.
        if (std::abs(stamp->toSecsSinceEpoch() - clock().nowSeconds()) > pool().timestampToleranceSeconds) {
            return poolError(kWrongPassword);
        }
        // S = (A · v^u)^b mod N; the key and proof as the client makes them.
        const srp::BigNum verifier = *srp::BigNum::fromHex(user->verifierHex.toLatin1());
        // With v = g^x, (A · v^u)^b equals g^(b(a + ux)), which the client reaches from B, its
        // secret a and the password's x. Both sides must therefore derive u from the same A and B.
        const srp::BigNum u = srp::scramblingU(challenge.publicA, challenge.publicB);
        const srp::BigNum base = srp::modMul(challenge.publicA, srp::modExp(verifier, u));
        const srp::BigNum s = srp::modExp(base, challenge.b);
        // The key is derived from bytes, so S and u are padded before decoding; padding that
        // differs from the client's would give another key and fail a correct password.
        const QByteArray key =
            srp::hkdf(QByteArray::fromHex(srp::padHex(s)), QByteArray::fromHex(srp::padHex(u)));
        // Signs the timestamp exactly as received. Writing the parsed date out again could change
        // the text and so the signature.
        const QByteArray expected =
            srp::claimSignature(key, poolName(), user->sub, QByteArray::fromBase64(block.toLatin1()),
                                text(responses, "TIMESTAMP"));
        if (expected != text(responses, "PASSWORD_CLAIM_SIGNATURE").toLatin1()) {
            return poolError(kWrongPassword);
        }
        // Unconfirmed and banned are reported only after the proof has matched, so a wrong
        // password gets the usual answer whatever the account's status.
        if (!user->confirmed) {
            return poolError(
                {QStringLiteral("UserNotConfirmedException"), QStringLiteral("User is not confirmed.")});
        }
        // The ban details travel inside the message text, wrapped as a failed pre-authentication
        // trigger. The refresh path sends the same marker behind a different opening, so a client
        // should search for the marker and not compare the whole message.
        if (user->ban) {
            return poolError({QStringLiteral("UserLambdaValidationException"),
                              QStringLiteral("PreAuthentication failed with error ") +
                                  UserPoolState::banMarker(*user->ban) + QStringLiteral(".")});
        }
        const QString refreshToken = randomToken(48);
        // Filed with its owner, issue time and an unrevoked flag, the three things refresh checks
        // later.
        pool().refreshTokens.insert(refreshToken, {user->sub, clock().nowMs(), false});
        return poolAnswer({{QStringLiteral("ChallengeParameters"), QJsonObject()},
                           {QStringLiteral("AuthenticationResult"), tokens(*user, refreshToken)}});
    }

    // Makes an ID and an access token with the same times: issued at 1000 with a lifetime of 3600,
    // both expire at 4600. The access token alone is recorded, as getUser looks it up.
    QJsonObject tokens(const PoolUser& user, const QString& refreshToken) {
        const qint64 now = clock().nowSeconds();
        const qint64 exp = now + pool().tokenLifetimeSeconds;
        const QString issuer = QStringLiteral("https://cognito-idp.us-east-1.amazonaws.com/") + kUserPoolId;
        QJsonObject idClaims{{QStringLiteral("sub"), user.sub},
                             {QStringLiteral("iss"), issuer},
                             {QStringLiteral("aud"), QString(kUserPoolClientId)},
                             {QStringLiteral("cognito:username"), user.sub},
                             {QStringLiteral("token_use"), QStringLiteral("id")},
                             {QStringLiteral("email"), user.email},
                             {QStringLiteral("email_verified"), user.confirmed},
                             {QStringLiteral("auth_time"), now},
                             {QStringLiteral("iat"), now},
                             {QStringLiteral("exp"), exp}};
        const QJsonObject accessClaims{
            {QStringLiteral("sub"), user.sub},
            {QStringLiteral("iss"), issuer},
            {QStringLiteral("client_id"), QString(kUserPoolClientId)},
            {QStringLiteral("username"), user.sub},
            {QStringLiteral("token_use"), QStringLiteral("access")},
            {QStringLiteral("scope"), QStringLiteral("aws.cognito.signin.user.admin")},
            {QStringLiteral("jti"), randomToken(16)},
            {QStringLiteral("iat"), now},
            {QStringLiteral("exp"), exp}};
        const QString accessToken = unsignedJwt(accessClaims);
        // The token carries no signature, so this entry is what shows getUser that the pool issued
        // it.
        pool().accessTokens.insert(accessToken, user.sub);
        // A random jti keeps two tokens issued to the same user in the same second from being
        // identical; the access token has its own above.
        idClaims.insert(QStringLiteral("jti"), randomToken(16));
        QJsonObject result{{QStringLiteral("IdToken"), unsignedJwt(idClaims)},
                           {QStringLiteral("AccessToken"), accessToken},
                           {QStringLiteral("ExpiresIn"), pool().tokenLifetimeSeconds},
                           {QStringLiteral("TokenType"), QStringLiteral("Bearer")}};
        // Empty when refresh did not rotate; the client then gets no RefreshToken and goes on
        // using the one it has.
        if (!refreshToken.isEmpty()) {
            result.insert(QStringLiteral("RefreshToken"), refreshToken);
        }
        return result;
    }

    // Swaps a refresh token for new ID and access tokens. Unknown, revoked and expired tokens get
    // different messages under the same error type.
    Reply refresh(const QJsonObject& parameters) {
        const QString token = text(parameters, "REFRESH_TOKEN");
        const auto found = pool().refreshTokens.find(token);
        if (found == pool().refreshTokens.end()) {
            return poolError(
                {QStringLiteral("NotAuthorizedException"), QStringLiteral("Invalid Refresh Token")});
        }
        if (found->revoked) {
            return poolError(
                {QStringLiteral("NotAuthorizedException"), QStringLiteral("Refresh Token has been revoked")});
        }
        // Age counts from when this token was issued; using it does not extend its life, but a
        // rotated token starts afresh.
        if (clock().nowMs() - found->issuedMs > pool().refreshLifetimeSeconds * 1000) {
            return poolError(
                {QStringLiteral("NotAuthorizedException"), QStringLiteral("Refresh Token has expired")});
        }
        PoolUser* user = pool().find(found->sub);
        if (!user) {
            return poolError(kNoUser);
        }
        // Asked again here so that a ban set after sign-in stops renewal. Access tokens already
        // issued are not touched by it.
        if (user->ban) {
            return poolError({QStringLiteral("UserLambdaValidationException"),
                              QStringLiteral("PreTokenGeneration failed with error ") +
                                  UserPoolState::banMarker(*user->ban) + QStringLiteral(".")});
        }
        QString rotated;
        if (pool().rotateRefreshTokens) {
            // The old token is marked and kept, not removed, so using it again reports it as
            // revoked rather than unknown. The mark is set before the insert, which could
            // invalidate the iterator.
            found->revoked = true;
            rotated = randomToken(48);
            pool().refreshTokens.insert(rotated, {user->sub, clock().nowMs(), false});
        }
        return poolAnswer({{QStringLiteral("ChallengeParameters"), QJsonObject()},
                           {QStringLiteral("AuthenticationResult"), tokens(*user, rotated)}});
    }

    Reply getUser(const QJsonObject& body) {
        const QString token = text(body, "AccessToken");
        const auto found = pool().accessTokens.find(token);
        if (found == pool().accessTokens.end()) {
            return poolError(
                {QStringLiteral("NotAuthorizedException"), QStringLiteral("Invalid Access Token")});
        }
        // Unreadable claims and a missing exp, which reads as 0, both count as expired, and so
        // does a token whose exp equals the current second.
        const std::optional<QJsonObject> claims = cognito::jwtClaims(token);
        if (!claims || claims->value(QLatin1String("exp")).toInteger() <= clock().nowSeconds()) {
            return poolError(
                {QStringLiteral("NotAuthorizedException"), QStringLiteral("Access Token has expired")});
        }
        PoolUser* user = pool().find(found.value());
        if (!user) {
            return poolError(kNoUser);
        }
        // The sub comes first, then the attributes in stored order, and email_verified last,
        // derived from the confirmed flag at the time of the call and sent as text, not as a JSON
        // boolean.
        QJsonArray attributes{QJsonObject{{QStringLiteral("Name"), QStringLiteral("sub")},
                                          {QStringLiteral("Value"), user->sub}}};
        for (const auto& [name, value] : user->attributes) {
            attributes.append(QJsonObject{{QStringLiteral("Name"), name}, {QStringLiteral("Value"), value}});
        }
        attributes.append(QJsonObject{
            {QStringLiteral("Name"), QStringLiteral("email_verified")},
            {QStringLiteral("Value"), user->confirmed ? QStringLiteral("true") : QStringLiteral("false")}});
        return poolAnswer(
            {{QStringLiteral("Username"), user->sub}, {QStringLiteral("UserAttributes"), attributes}});
    }

    // An unknown token is answered as success too, so revoking twice does no harm. Only the
    // refresh token is affected: access tokens made from it work until they expire.
    Reply revokeToken(const QJsonObject& body) {
        const auto found = pool().refreshTokens.find(text(body, "Token"));
        if (found != pool().refreshTokens.end()) {
            found->revoked = true;
        }
        return poolAnswer({});
    }

    FakeService& service_;
};

}  // namespace

void addUserPoolRoutes(FakeService& service) {
    service.persist<UserPoolState>(QStringLiteral("user_pool"), userPoolToJson, userPoolFromJson);
    // Shared ownership lets the route's handler keep the UserPool alive after this function
    // returns; capturing a local by reference would leave it dangling.
    auto pool = std::make_shared<UserPool>(service);
    service.route(QStringLiteral("POST"), QString(kUserPoolPath),
                  [pool](const Request& request) { return pool->handle(request); });
}

}  // namespace zt::fake
