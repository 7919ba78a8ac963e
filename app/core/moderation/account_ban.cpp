/*
 * Recognises an account ban in an HTTP response, in an error text or in an exception, and holds it
 * until it is taken. Each route ends in fromJson, which tolerates unreadable fields; exceptions
 * first go through fromText, which looks for a marker followed by base64url JSON. AccountBanNotice
 * is a single shared slot: set fills it, takePending empties it, and both signal the change.
 */
#include "core/moderation/account_ban.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <algorithm>
#include <cmath>

#include "core/errors/app_exception.h"
#include "libs/cognito/cognito_exception.h"

namespace zt {

namespace {

constexpr QLatin1String kMarker{"ZANTU_ACCOUNT_BANNED:"};
// The representable range of an end: 1970 to the last second of year 9999.
constexpr double kMaxUntilSeconds = 253402300799.0;

// The padding sign '=' is not included, so a payload ends before it; fromText adds the padding
// again.
bool isBase64UrlChar(QChar c) {
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') || c == QLatin1Char('_');
}

}  // namespace

AccountBanReason parseAccountBanReason(const QJsonValue& value) {
    // A value that is no string gives an empty text and so falls through to other, as an unknown
    // word does.
    const QString wire = value.toString();
    if (wire == QLatin1String("spam")) {
        return AccountBanReason::spam;
    }
    if (wire == QLatin1String("scam")) {
        return AccountBanReason::scam;
    }
    if (wire == QLatin1String("harassment")) {
        return AccountBanReason::harassment;
    }
    if (wire == QLatin1String("hate_speech")) {
        return AccountBanReason::hateSpeech;
    }
    if (wire == QLatin1String("sexual_content")) {
        return AccountBanReason::sexualContent;
    }
    if (wire == QLatin1String("violence")) {
        return AccountBanReason::violence;
    }
    return AccountBanReason::other;
}

QString toString(AccountBanReason reason) {
    switch (reason) {
        case AccountBanReason::spam:
            return QStringLiteral("AccountBanReason.spam");
        case AccountBanReason::scam:
            return QStringLiteral("AccountBanReason.scam");
        case AccountBanReason::harassment:
            return QStringLiteral("AccountBanReason.harassment");
        case AccountBanReason::hateSpeech:
            return QStringLiteral("AccountBanReason.hateSpeech");
        case AccountBanReason::sexualContent:
            return QStringLiteral("AccountBanReason.sexualContent");
        case AccountBanReason::violence:
            return QStringLiteral("AccountBanReason.violence");
        // Leaves the switch for the shared return below. With no default label, a compiler can
        // still warn about a reason that was added but not handled.
        case AccountBanReason::other:
            break;
    }
    return QStringLiteral("AccountBanReason.other");
}

QString AccountBan::toString() const {
    const QString end =
        until ? until->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) : QStringLiteral("null");
    // The zt:: prefix is needed because the member toString hides the free function. The note is
    // not part of this text.
    return QStringLiteral("AccountBan(") + zt::toString(reason) + QStringLiteral(", until: ") + end +
           QLatin1Char(')');
}

std::optional<AccountBan> AccountBan::fromJson(const QJsonValue& value) {
    // Only a value that is no object gives no ban; an empty object still gives one, with reason
    // other and no end.
    if (!value.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = value.toObject();
    AccountBan ban;
    ban.reason = parseAccountBanReason(object.value(QLatin1String("reason")));
    const QJsonValue until = object.value(QLatin1String("until"));
    // A missing or non-numeric end leaves until unset. NaN has to be kept out because clamp would
    // pass it on to the integer cast.
    if (until.isDouble() && !std::isnan(until.toDouble())) {
        // Clamped rather than converted blindly: a huge or negative value must not overflow or throw
        // on the way to the sign-in screen.
        const double seconds = std::clamp(std::floor(until.toDouble()), 0.0, kMaxUntilSeconds);
        // The cast cannot overflow after the clamp: 12.9 becomes 12 and -5 becomes 0. The result
        // is in local time.
        ban.until = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(seconds)).toLocalTime();
    }
    const QJsonValue note = object.value(QLatin1String("note"));
    // A note of blanks counts as no note.
    if (note.isString() && !note.toString().trimmed().isEmpty()) {
        ban.note = note.toString().trimmed();
    }
    return ban;
}

std::optional<AccountBan> AccountBan::fromResponse(int status, const QByteArray& body) {
    if (status != 403) {
        return std::nullopt;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    if (object.value(QLatin1String("error")).toString() != QLatin1String("account_banned")) {
        return std::nullopt;
    }
    // The error code alone proves the ban, so missing or unusable details give a default ban and
    // not none.
    return fromJson(object.value(QLatin1String("ban"))).value_or(AccountBan{});
}

std::optional<AccountBan> AccountBan::fromText(const QString& text) {
    const qsizetype marker = text.indexOf(kMarker);
    if (marker < 0) {
        return std::nullopt;
    }
    const qsizetype start = marker + kMarker.size();
    qsizetype end = start;
    // Takes the longest run of base64url characters, so a space, quote or full stop after the
    // payload ends it.
    while (end < text.size() && isBase64UrlChar(text.at(end))) {
        ++end;
    }
    if (end == start) {
        return std::nullopt;
    }
    QByteArray encoded = text.mid(start, end - start).toLatin1();
    // The decoder gets whole groups of four: 10 characters receive two '=' signs.
    while (encoded.size() % 4 != 0) {
        encoded.append('=');
    }
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        encoded, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        return std::nullopt;
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Storing the result as a QString makes the conversion run, which must happen before hasError
    // is asked.
    const QString json = utf8.decode(decoded.decoded);
    if (utf8.hasError()) {
        return std::nullopt;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        return std::nullopt;
    }
    // A valid document that is an array becomes a null value, which fromJson turns into no ban.
    return fromJson(document.isObject() ? QJsonValue(document.object()) : QJsonValue());
}

std::optional<AccountBan> AccountBan::fromError(const std::exception& failure) {
    // A Cognito failure can carry the marker in its message or in its underlying text. Both are
    // searched, in that order, before the general failure text.
    if (const auto* cognito = dynamic_cast<const cognito::CognitoException*>(&failure)) {
        if (auto ban = fromText(cognito->message())) {
            return ban;
        }
        if (auto ban =
                fromText(cognito->underlying().isEmpty() ? QStringLiteral("null") : cognito->underlying())) {
            return ban;
        }
    }
    return fromText(failureText(failure));
}

std::optional<AccountBan> AccountBan::fromError(const std::exception_ptr& failure) {
    // Rethrowing a null exception_ptr is undefined behaviour, so this check must come first.
    if (!failure) {
        return std::nullopt;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return fromError(e);
    } catch (...) {
        return std::nullopt;
    }
}

AccountBanNotice& AccountBanNotice::instance() {
    static AccountBanNotice notice;
    return notice;
}

AccountBan AccountBanNotice::set(const AccountBan& ban) {
    // Replaces a ban that was not yet taken. It is stored before the signal, so a directly
    // connected slot can already take it.
    pending_ = ban;
    Q_EMIT pendingChanged();
    return ban;
}

std::optional<AccountBan> AccountBanNotice::takePending() {
    // The slot is emptied before the signal, so a nested call from a slot gets nothing and the ban
    // is handed out once. An empty slot sends no signal.
    std::optional<AccountBan> ban = std::exchange(pending_, std::nullopt);
    if (ban) {
        Q_EMIT pendingChanged();
    }
    return ban;
}

}  // namespace zt
