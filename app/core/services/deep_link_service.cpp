/*
 * Turns incoming URLs into links to act on, and recognises what each one asks for. A platform link
 * is dropped, published as it stands, or, on the attribution host, rebuilt as a web link from its
 * query value. A rebuilt link is published if somebody is connected to the signal and otherwise
 * held in a single slot until it is taken or replaced. The parsers are separate from this flow and
 * change no state: each checks the origin first, then the number and text of the path segments.
 */
#include "core/services/deep_link_service.h"

#include <QMetaMethod>
#include <QRegularExpression>
#include <QUrlQuery>
#include <utility>

#include "core/services/invite_code.h"
#include "core/services/transport_log.h"
#include "libs/async/clock.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// Each segment decoded on its own: an encoded "/" stays inside its segment.
QStringList segmentsOf(const QUrl& uri, bool keepEmpty) {
    // Split while still encoded: "a%2Fb" is one segment here and becomes "a/b" only afterwards,
    // where the id rule rejects it.
    QString path = uri.path(QUrl::FullyEncoded);
    if (path.startsWith(QLatin1Char('/'))) {
        path.remove(0, 1);
    }
    // Splitting an empty string with empty parts kept would give one empty segment instead of
    // none.
    if (path.isEmpty()) {
        return {};
    }
    QStringList segments;
    for (const QString& raw :
         path.split(QLatin1Char('/'), keepEmpty ? Qt::KeepEmptyParts : Qt::SkipEmptyParts)) {
        segments.append(QUrl::fromPercentEncoding(raw.toUtf8()));
    }
    return segments;
}

// Gives an empty string when the key is absent. Full decoding turns "invite%2Fab-c2de" into
// "invite/ab-c2de", which can then be split into parts.
QString queryValue(const QUrl& uri, const QString& key) {
    return QUrlQuery(uri).queryItemValue(key, QUrl::FullyDecoded);
}

}  // namespace

QString ShortcutLink::target() const {
    switch (kind) {
        case Kind::openChats:
            return u"chats"_s;
        case Kind::openMessages:
            return u"messages"_s;
        case Kind::newMessage:
            return u"new_message"_s;
        case Kind::openChat:
            return u"chat"_s;
        case Kind::openCharacter:
            return u"character"_s;
    }
    return u"chats"_s;
}

DeepLinkService::DeepLinkService(Hosts hosts, async::Clock& clock, QObject* parent)
    : QObject(parent), hosts_(std::move(hosts)), clock_(clock) {
    // QUrl gives hosts in lower case and the comparisons below are exact, so a configured host
    // with capitals would otherwise never match.
    hosts_.web = hosts_.web.toLower();
    hosts_.attribution = hosts_.attribution.toLower();
    if (hosts_.extraWeb) {
        hosts_.extraWeb = hosts_.extraWeb->toLower();
    }
}

DeepLinkService::~DeepLinkService() = default;

bool DeepLinkService::isValidId(const QString& id) {
    static const QRegularExpression form(u"^[A-Za-z0-9_-]{1,64}$"_s);
    return form.match(id).hasMatch();
}

void DeepLinkService::initialize(AppLinkSource* source) {
    // Drops the former source first, so a second call replaces it and does not deliver links
    // twice; a null source just stops listening.
    QObject::disconnect(source_);
    if (source) {
        source_ = connect(source, &AppLinkSource::linkArrived, this, &DeepLinkService::incoming);
    }
}

void DeepLinkService::dispose() {
    QObject::disconnect(source_);
    closed_ = true;
}

void DeepLinkService::incoming(const QUrl& uri) {
    qCDebug(lcTransport).noquote() << u"onAppLink: "_s + uri.toString();
    if (uri.scheme().toLower() == "zantupush"_L1) {
        return;
    }
    // The emptiness check matters: without it, an unset attribution host would match every link
    // that has no host, such as "zantu:/chats".
    if (!hosts_.attribution.isEmpty() && uri.host() == hosts_.attribution) {
        const QString value = queryValue(uri, u"deep_link_value"_s);
        openOneLink(value.isEmpty() ? std::nullopt : std::optional(value));
        return;
    }
    open(uri);
}

bool DeepLinkService::hasListeners() const {
    // Counts any connection to the signal, whatever the receiver does with the link.
    return isSignalConnected(QMetaMethod::fromSignal(&DeepLinkService::link));
}

void DeepLinkService::open(const QUrl& uri) {
    if (!closed_) {
        Q_EMIT link(uri);
    }
}

std::optional<QUrl> DeepLinkService::linkFromOneLinkValue(const std::optional<QString>& value) const {
    const QStringList parts = value.value_or(QString()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty()) {
        return std::nullopt;
    }
    QUrl link;
    link.setScheme(u"https"_s);
    link.setHost(hosts_.web);
    QStringList encoded;
    for (const QString& part : parts) {
        // One part, one segment: what would end the path ("?", "#") or split it stays encoded.
        encoded.append(QString::fromLatin1(QUrl::toPercentEncoding(part)));
    }
    // StrictMode takes the text as already encoded. The default mode would encode the percent
    // signs again, making "%3F" into "%253F".
    link.setPath(u"/"_s + encoded.join(QLatin1Char('/')), QUrl::StrictMode);
    if (!link.isValid()) {
        return std::nullopt;
    }
    // The finished link must pass one of these parsers, so a value can only lead to a chat, an
    // invitation or the theme shop.
    if (parseInviteCode(link) || parseChatId(link) || parseThemeShop(link)) {
        return link;
    }
    return std::nullopt;
}

void DeepLinkService::openOneLink(const std::optional<QString>& value) {
    const std::optional<QUrl> link = linkFromOneLinkValue(value);
    if (!link) {
        return;
    }
    const qint64 now = clock_.nowMs();
    // The time runs from the last accepted link, and ignored repeats do not extend it: accepted at
    // 0 s, a repeat at 20 s is ignored and one at 30 s goes through. A different link in between
    // replaces the remembered one.
    if (lastAttribution_ == link && lastAttributionAt_ && now - *lastAttributionAt_ < kAttributionRepeatMs) {
        return;
    }
    lastAttribution_ = link;
    lastAttributionAt_ = now;
    if (!hasListeners()) {
        holdUntilSignedIn(*link, QDateTime::fromMSecsSinceEpoch(now));
    } else {
        open(*link);
    }
}

void DeepLinkService::holdUntilSignedIn(const QUrl& uri, std::optional<QDateTime> now) {
    // There is one slot, so a later link replaces an earlier one and restarts its time.
    pending_ = uri;
    heldAt_ = now ? *now : clock_.now();
}

std::optional<QUrl> DeepLinkService::takePending() {
    // Both values are cleared before the age is checked, so an expired link cannot turn up again.
    // An age of exactly 30 minutes still passes.
    const std::optional<QUrl> link = std::exchange(pending_, std::nullopt);
    const std::optional<QDateTime> at = std::exchange(heldAt_, std::nullopt);
    if (!link || !at || at->msecsTo(clock_.now()) > kHoldLimitMs) {
        return std::nullopt;
    }
    return link;
}

void DeepLinkService::landPending(const std::function<void(const QUrl&)>& handler) {
    // The link is taken before the handler is tested, so an empty handler still uses it up.
    if (const std::optional<QUrl> link = takePending(); link && handler) {
        handler(*link);
    }
}

DeepLinkService::Origin DeepLinkService::originOf(const QUrl& uri) const {
    const QString scheme = uri.scheme().toLower();
    const QString host = uri.host();
    if (scheme == "zantu"_L1) {
        return host == "open.app"_L1 ? Origin::custom : Origin::none;
    }
    if (scheme != "https"_L1 && scheme != "http"_L1) {
        return Origin::none;
    }
    // Whole hosts are compared, not endings: "zantu.example.evil.example" does not pass for
    // "zantu.example".
    if (!hosts_.web.isEmpty() && (host == hosts_.web || host == u"www."_s + hosts_.web)) {
        return Origin::web;
    }
    if (hosts_.extraWeb && !hosts_.extraWeb->isEmpty() && host == *hosts_.extraWeb) {
        return Origin::extra;
    }
    return Origin::none;
}

std::optional<QString> DeepLinkService::parseChatId(const QUrl& uri) const {
    if (originOf(uri) == Origin::none) {
        return std::nullopt;
    }
    const QStringList s = segmentsOf(uri, false);
    // Dropped empty segments let "/chats/abc/join/" pass as well. The size check comes first
    // because it guards the indexing after it.
    if (s.size() != 3 || s[0] != "chats"_L1 || s[2] != "join"_L1 || !isValidId(s[1])) {
        return std::nullopt;
    }
    return s[1];
}

std::optional<QString> DeepLinkService::parseInviteCode(const QUrl& uri) const {
    if (originOf(uri) == Origin::none) {
        return std::nullopt;
    }
    const QStringList s = segmentsOf(uri, false);
    if (s.size() != 2 || s[0] != "invite"_L1) {
        return std::nullopt;
    }
    return normalizeInviteCode(s[1]);
}

std::optional<ShortcutLink> DeepLinkService::parseShortcut(const QUrl& uri) const {
    if (originOf(uri) != Origin::custom) {
        return std::nullopt;
    }
    static const QRegularExpression viaForm(u"^[a-z_]{1,20}$"_s);
    const QString given = queryValue(uri, u"via"_s);
    // An unacceptable "via" does not reject the link: "Tray" has a capital, so it is replaced by
    // "link".
    const QString via = viaForm.match(given).hasMatch() ? given : u"link"_s;
    const QStringList s = segmentsOf(uri, false);
    using K = ShortcutLink::Kind;
    if (s.size() == 1) {
        if (s[0] == "chats"_L1) {
            return ShortcutLink{K::openChats, via, {}};
        }
        if (s[0] == "messages"_L1) {
            return ShortcutLink{K::openMessages, via, {}};
        }
        return std::nullopt;
    }
    if (s.size() == 2) {
        // Tested before the id branch because "new" is itself a valid id; "chats/new" therefore
        // means the chat whose id is "new".
        if (s[0] == "messages"_L1 && s[1] == "new"_L1) {
            return ShortcutLink{K::newMessage, via, {}};
        }
        if (!isValidId(s[1])) {
            return std::nullopt;
        }
        if (s[0] == "chats"_L1) {
            return ShortcutLink{K::openChat, via, s[1]};
        }
        if (s[0] == "characters"_L1) {
            return ShortcutLink{K::openCharacter, via, s[1]};
        }
    }
    return std::nullopt;
}

std::optional<QString> DeepLinkService::parseThemeShop(const QUrl& uri) const {
    const Origin origin = originOf(uri);
    // The extra web host is left out here, although chat and invitation links accept it.
    if (origin != Origin::custom && origin != Origin::web) {
        return std::nullopt;
    }
    const QStringList s = segmentsOf(uri, false);
    if (s.size() == 2 && s[0] == "halloween"_L1) {
        return u"hallows_eve"_s;
    }
    return std::nullopt;
}

std::optional<QString> DeepLinkService::parseShopPack(const QUrl& uri) const {
    const Origin origin = originOf(uri);
    if (origin != Origin::custom && origin != Origin::web) {
        return std::nullopt;
    }
    const QStringList s = segmentsOf(uri, false);
    if (s.size() == 2 && s[0] == "christmas"_L1) {
        return u"pack.christmas"_s;
    }
    return std::nullopt;
}

bool DeepLinkService::isShareIn(const QUrl& uri) const {
    if (originOf(uri) != Origin::custom) {
        return false;
    }
    // Empty segments are kept so that "share-in/" counts as two and is refused.
    const QStringList s = segmentsOf(uri, true);
    return s.size() == 1 && s[0] == "share-in"_L1;
}

}  // namespace zt
