/*
 * Signs a user in through the external browser while a loopback server waits for the answer. The
 * browser is opened on a page whose query carries the server's port and a random state; a form
 * posted to /callback counts only if it brings that state back. The handler given to run() then
 * decides whether the sign-in worked, and the browser is redirected to a result page. run() and
 * the request handling share a Session and meet at its pending result, which a hand-off, cancel()
 * or the wait limit completes. A new run() cancels the one before it.
 */
#include "core/services/auth/browser_sign_in.h"

#include <QByteArray>
#include <QDesktopServices>
#include <QHash>
#include <QPointer>
#include <QRandomGenerator>
#include <array>

#include "core/services/auth/auth_log.h"
#include "core/services/auth/browser_sign_in_server.h"
#include "libs/async/shared_result.h"
#include "libs/async/timeout.h"

namespace zt {

namespace {

const QString kPagePath = QStringLiteral("/desktop-sign-in.html");
const QByteArray kCallbackPath = QByteArrayLiteral("/callback");

// Takes the address by value, so the coroutine's frame holds its own copy. A false answer makes
// run() end as failed.
QCoro::Task<bool> openInExternalBrowser(QUrl url) {
    co_return QDesktopServices::openUrl(url);
}

// Gives 0 to 15 for a hex digit of either case and -1 for anything else, which decodeComponent
// treats as a broken escape.
int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// One form-encoded component: "+" is a blank, "%XX" a byte; none for a broken escape.
std::optional<QString> decodeComponent(const QString& component) {
    // Works on bytes because one character may span several escapes: "%C3%A9" yields two bytes
    // that become a single letter only in the final fromUtf8.
    const QByteArray in = component.toUtf8();
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            // Both digits must still be there: "%41" has size 3 and passes at i = 0 (2 < 3), while
            // "%4" has size 2 and is refused.
            if (i + 2 >= in.size()) {
                return std::nullopt;
            }
            const int high = hexValue(in[i + 1]);
            const int low = hexValue(in[i + 2]);
            if (high < 0 || low < 0) {
                return std::nullopt;
            }
            // "%2B" gives 2 * 16 + 11 = 43, a plus sign. The index then skips both digits, so the
            // decoded plus is not read again and turned into a blank.
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += c;
        }
    }
    return QString::fromUtf8(out);
}

// key=value pairs joined by "&" (empty pairs skipped; a later key replaces an earlier one).
std::optional<QHash<QString, QString>> decodeForm(const QString& body) {
    QHash<QString, QString> fields;
    for (const QString& pair : body.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        // Only the first "=" separates, so "a=b=c" is key "a" with value "b=c". A pair without "="
        // is a key with an empty value.
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        const std::optional<QString> key = decodeComponent(equals < 0 ? pair : pair.left(equals));
        const std::optional<QString> value = decodeComponent(equals < 0 ? QString() : pair.mid(equals + 1));
        // One broken escape rejects the whole form rather than dropping just that pair.
        if (!key || !value) {
            return std::nullopt;
        }
        fields.insert(*key, *value);
    }
    return fields;
}

// The web base's address with the page's path and the given query (values percent-encoded).
QUrl pageWith(const QUrl& webBase, const QList<QPair<QString, QString>>& parameters) {
    QUrl page = webBase;
    QString path = webBase.path();
    // Trailing slashes go first, so a base path of "/app/" and one of "/app" both lead to
    // "/app/desktop-sign-in.html".
    while (path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
    }
    page.setPath(path + kPagePath);
    page.setFragment(QString());
    QString query;
    for (const auto& [key, value] : parameters) {
        if (!query.isEmpty()) {
            query += QLatin1Char('&');
        }
        query += QString::fromLatin1(QUrl::toPercentEncoding(key)) + QLatin1Char('=') +
                 QString::fromLatin1(QUrl::toPercentEncoding(value));
    }
    // Keys and values are encoded already, so a "&" inside a value is "%26" here and cannot start
    // a new pair. The query replaces whatever query webBase had.
    page.setQuery(query, QUrl::StrictMode);
    return page;
}

}  // namespace

QString toString(HandOffResult result) {
    switch (result) {
        case HandOffResult::done:
            return QStringLiteral("done");
        case HandOffResult::failed:
            return QStringLiteral("failed");
        case HandOffResult::expired:
            break;
    }
    return QStringLiteral("expired");
}

UrlLauncher externalBrowserLauncher() {
    return &openInExternalBrowser;
}

// Eight 32-bit words from the system's generator are 32 bytes, or 256 bits. At six bits a
// character, without padding, that makes 43 characters that can stand in a query unescaped.
QString newHandOffState() {
    std::array<quint32, 8> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray bytes(reinterpret_cast<const char*>(words.data()), 32);
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

bool sameHandOffState(const QString& given, const QString& expected) {
    const QByteArray a = given.toUtf8();
    const QByteArray b = expected.toUtf8();
    // The length of a state is no secret (always 43); its characters are, so every byte is looked at.
    if (a.size() != b.size()) {
        return false;
    }
    // Gathers the differing bits of all positions instead of returning at the first mismatch; it
    // stays 0 only when every byte is equal.
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return difference == 0;
}

// Gives a hand-off only for a POST to /callback with a readable form, the expected state and an ID
// token. Every refusal looks the same to the caller, without a reason.
std::optional<BrowserHandOff> parseHandOff(const QString& body, const QString& method, const QString& path,
                                           const QString& expectedState) {
    if (method != QLatin1String("POST") || path != QLatin1String("/callback")) {
        return std::nullopt;
    }
    const std::optional<QHash<QString, QString>> fields = decodeForm(body);
    if (!fields) {
        return std::nullopt;
    }
    const auto state = fields->constFind(QStringLiteral("state"));
    // The check for an empty expected state matters because a form with "state=" would otherwise
    // equal it. A session's state is empty until its server listens.
    if (state == fields->cend() || expectedState.isEmpty() || !sameHandOffState(*state, expectedState)) {
        return std::nullopt;
    }
    const QString idToken = fields->value(QStringLiteral("id_token"));
    // value() gives an empty string for an absent key, so a missing token and an empty one are
    // refused alike.
    if (idToken.isEmpty()) {
        return std::nullopt;
    }
    BrowserHandOff handOff{idToken, std::nullopt};
    // The name is optional: if absent or only blanks it stays unset, and the hand-off still
    // counts.
    const QString name = fields->value(QStringLiteral("name")).trimmed();
    if (!name.isEmpty()) {
        handOff.name = name;
    }
    return handOff;
}

QUrl browserSignInPage(const QString& language, const QUrl& webBase, quint16 port, const QString& provider,
                       const QString& state) {
    return pageWith(webBase, {{QStringLiteral("provider"), provider},
                              {QStringLiteral("port"), QString::number(port)},
                              {QStringLiteral("state"), state},
                              {QStringLiteral("lang"), language}});
}

QUrl browserSignInResultPage(const QString& language, const QUrl& webBase, HandOffResult result) {
    return pageWith(webBase,
                    {{QStringLiteral("result"), toString(result)}, {QStringLiteral("lang"), language}});
}

// ---- BrowserSignIn ----

namespace {

// One sign-in: its state, whether a hand-off was taken, and the outcome the waiting sign-in awaits.
// Shared by the waiting coroutine, the cancel hook (weakly) and the server's request handling.
template <typename Raw, typename Handler>
struct Session {
    QString state;
    QString language;
    QUrl webBase;
    // Set by the first accepted post and not reset, so a session calls its handler at most once,
    // even if the handler answers false.
    bool taken = false;
    Handler handler;
    async::Completer<Raw> pending;
};

// Status 303 makes the browser load the result page with GET, so the posted form with its token is
// not sent on to that page.
LoopbackResponse redirect(const QString& language, const QUrl& webBase, HandOffResult result) {
    return LoopbackResponse{
        303,
        {{"location",
          browserSignInResultPage(language, webBase, result).toString(QUrl::FullyEncoded).toUtf8()}}};
}

}  // namespace

BrowserSignIn::BrowserSignIn(UrlLauncher launcher, async::Clock& clock, qint64 waitLimitMs)
    : launcher_(launcher ? std::move(launcher) : externalBrowserLauncher()),
      clock_(clock),
      waitLimitMs_(waitLimitMs) {}

// Completes a sign-in that is still waiting, so that its coroutine does not stay suspended until
// the wait limit.
BrowserSignIn::~BrowserSignIn() {
    cancel();
}

void BrowserSignIn::cancel() {
    if (!cancelHook_) {
        return;
    }
    // A copy: the hook ends the sign-in, whose clean-up clears the member while the hook still runs.
    const std::function<void()> hook = cancelHook_;
    hook();
}

// Ends as handedOff, cancelled or failed. It throws only when the launcher throws or this object
// is gone once the launcher has answered. After an await, members may be touched only while
// `alive` holds; the rest lives in the session or the coroutine's frame.
QCoro::Task<BrowserSignIn::Raw> BrowserSignIn::run(ErasedHandler handler, QString language, QUrl webBase,
                                                   QString provider) {
    using SignInSession = Session<Raw, ErasedHandler>;

    cancel();  // the sign-in before this one ends as cancelled and closes its server first
    const async::LifeToken alive = lifetime_.token();

    auto session = std::make_shared<SignInSession>();
    session->language = language;
    session->webBase = webBase;
    session->handler = std::move(handler);

    // Request handling runs in a free coroutine that holds the session, so an answer still being worked
    // out never touches a sign-in that ended.
    struct Answer {
        static QCoro::Task<LoopbackResponse> of(std::shared_ptr<SignInSession> session,
                                                LoopbackRequest request) {
            // Other paths, such as a browser's request for an icon, get a plain 404 and leave the
            // session untouched. The method is judged later by parseHandOff, so a GET of /callback
            // is redirected to the expired page.
            if (request.path != kCallbackPath) {
                co_return LoopbackResponse{404, {}};
            }
            std::optional<BrowserHandOff> handOff;
            if (request.body) {
                handOff = parseHandOff(QString::fromUtf8(*request.body), QString::fromLatin1(request.method),
                                       QString::fromLatin1(request.path), session->state);
            }
            if (!handOff || session->taken || session->pending.isCompleted()) {
                co_return redirect(session->language, session->webBase, HandOffResult::expired);
            }
            // Taken before anything is awaited: a second post during the exchange is expired.
            session->taken = true;
            const BrowserHandOff accepted = *handOff;
            const bool ok = co_await session->handler(accepted);
            if (session->pending.isCompleted()) {
                // Cancelled or timed out meanwhile: the app did not take this sign-in, so the page must not
                // say it worked.
                qCInfo(lcAuth) << "[BrowserSignIn] a hand-off arrived for a sign-in that had ended";
                co_return redirect(session->language, session->webBase, HandOffResult::failed);
            }
            const LoopbackResponse response = redirect(session->language, session->webBase,
                                                       ok ? HandOffResult::done : HandOffResult::failed);
            // handedOff is reported even when the handler answered false; only the result page
            // tells the two apart. The response is built before this call because completing lets
            // run() go on to shut the server down.
            session->pending.complete(Raw{Ended::handedOff, {}});
            co_return response;
        }
    };

    auto* server = new BrowserSignInServer(
        clock_, [session](LoopbackRequest request) { return Answer::of(session, std::move(request)); });
    // The error text is copied before the delete, as it comes from the server. No hook is set yet,
    // so nothing else needs undoing on this path.
    if (!server->listen()) {
        const QString reason = QStringLiteral("listen: ") + server->errorString();
        delete server;
        qCWarning(lcAuth) << "[BrowserSignIn] no loopback port:" << reason;
        co_return Raw{Ended::failed, reason};
    }
    // Turns null if the server is deleted elsewhere during an await, so the clean-up does not call
    // into a dead object.
    QPointer<BrowserSignInServer> serverAlive(server);
    session->state = newHandOffState();
    const quint64 id = ++sequence_;
    // The weak pointer keeps the hook from prolonging the session's life; once the session is
    // gone, the hook does nothing.
    cancelHook_ = [weak = std::weak_ptr<SignInSession>(session)] {
        if (const std::shared_ptr<SignInSession> running = weak.lock()) {
            running->pending.complete(Raw{Ended::cancelled, {}});
        }
    };
    hookOwner_ = id;

    // The id check protects a newer sign-in: if run 1 resumes after run 2 has set hookOwner_ to 2,
    // run 1 leaves the hook alone and shuts down only its own server. `alive` is tested first
    // because hookOwner_ is a member.
    const auto cleanUp = [&] {
        if (alive && hookOwner_ == id) {
            cancelHook_ = nullptr;
            hookOwner_ = 0;
        }
        if (serverAlive) {
            serverAlive->shutDown();
        }
    };

    qCInfo(lcAuth) << "[BrowserSignIn] waiting for the browser on port" << server->port();
    const QUrl page = browserSignInPage(language, webBase, server->port(), provider, session->state);
    bool opened = false;
    // The launcher's exception is kept rather than let through, so that the session is completed
    // and the server shut down before it reaches the caller.
    std::exception_ptr failure;
    try {
        opened = co_await launcher_(page);
    } catch (...) {
        failure = std::current_exception();
    }
    // All three cases complete the session first, so a late post gets the expired page. They then
    // differ for the caller: the launcher's exception, OwnerGone, or a failed result.
    if (failure || !opened || !alive) {
        session->pending.complete(Raw{Ended::cancelled, {}});
        cleanUp();
        if (failure) {
            std::rethrow_exception(failure);
        }
        if (!alive) {
            throw async::OwnerGone();
        }
        qCWarning(lcAuth) << "[BrowserSignIn] the browser could not be opened";
        co_return Raw{Ended::failed, QStringLiteral("no browser opened")};
    }

    const std::optional<Raw> ended =
        co_await async::waitAtMost(clock_, waitLimitMs_, session->pending.result());
    // No value means the wait limit passed; the caller gets the same cancelled result as after
    // cancel(), and only the log tells them apart.
    Raw raw = ended ? *ended : Raw{Ended::cancelled, {}};
    // A post arriving from now on finds the sign-in ended.
    session->pending.complete(raw);
    if (!ended) {
        qCInfo(lcAuth) << "[BrowserSignIn] no hand-off within the wait limit";
    }
    cleanUp();
    co_return raw;
}

}  // namespace zt
