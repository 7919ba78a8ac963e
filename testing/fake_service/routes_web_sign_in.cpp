// The stand-in's desktop sign-in page:
//   GET /web/desktop-sign-in.html?provider&port&state&lang          → a form for the e-mail and name
//   GET /web/desktop-sign-in.html?provider&port&state&lang&email&name → a page that posts the hand-off
//                                                                       to http://127.0.0.1:<port>/callback
//   GET /web/desktop-sign-in.html?result&lang                         → the result page
// Every value written into a page is HTML-escaped; the port must be a port number.

#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/routes.h"
#include "testing/fake_service/user_pool_state.h"
#include "testing/fake_service/web_sign_in.h"

namespace zt::fake {

namespace {

// Makes text fit for both element content and double-quoted attributes: a"b becomes a&quot;b.
// Single quotes pass through unchanged, so attributes that take a value here need double quotes.
QByteArray escaped(const QString& text) {
    return text.toHtmlEscaped().toUtf8();
}

// The name goes in as it stands, so pass a literal; the value is escaped here and must arrive
// unescaped, or it would be escaped twice.
QByteArray hidden(const char* name, const QString& value) {
    return QByteArray("<input type=\"hidden\" name=\"") + name + "\" value=\"" + escaped(value) + "\">\n";
}

// Title and body are inserted raw, so the caller escapes what it puts into them. no-store keeps
// pages that carry the state and the identity token out of the browser's cache.
Reply page(const QByteArray& title, const QByteArray& body, int status = 200) {
    const QByteArray html = "<!doctype html>\n<html><head><meta charset=\"utf-8\"><title>" + title +
                            "</title></head>\n<body>\n" + body + "</body></html>\n";
    return Reply::text(html, status, "text/html; charset=utf-8").withHeader("Cache-Control", "no-store");
}

Reply signInPage(const Request& request) {
    const QString result = request.queryValue(QStringLiteral("result"));
    if (!result.isEmpty()) {
        // A result other than "done" or "failed" gets the expired text, while data-result still
        // shows the value that was sent.
        const QByteArray text = result == QLatin1String("done") ? "Signed in. You can go back to the app."
                                : result == QLatin1String("failed")
                                    ? "The sign-in did not work. Try again in the app."
                                    : "This sign-in has expired. Start again in the app.";
        return page("Sign-in", "<p id=\"result\" data-result=\"" + escaped(result) + "\">" + text + "</p>\n");
    }
    const QString provider = request.queryValue(QStringLiteral("provider"));
    const QString state = request.queryValue(QStringLiteral("state"));
    const QString lang = request.queryValue(QStringLiteral("lang"));
    bool portOk = false;
    // A missing, negative or non-numeric port leaves portOk false; 65536 parses but falls to the
    // range check below.
    const uint port = request.queryValue(QStringLiteral("port")).toUInt(&portOk);
    if (!portOk || port == 0 || port > 65535 || state.isEmpty() || provider.isEmpty()) {
        return page("Sign-in", "<p>This sign-in link is incomplete.</p>\n", 400);
    }
    const QString email = request.queryValue(QStringLiteral("email")).trimmed();
    const QString name = request.queryValue(QStringLiteral("name")).trimmed();
    if (email.isEmpty()) {
        QByteArray form = "<h1>Sign in with " + escaped(provider) + "</h1>\n<form method=\"get\">\n";
        // The form has no action, so it returns to this same address with its own fields as the
        // new query. Without these hidden copies the second request would fail the port, state and
        // provider check above.
        form += hidden("provider", provider) + hidden("port", QString::number(port)) +
                hidden("state", state) + hidden("lang", lang);
        form += "<label>E-mail <input name=\"email\" value=\"desktop-user@example.com\"></label>\n";
        form += "<label>Name <input name=\"name\" value=\"Desktop User\"></label>\n";
        form += "<button type=\"submit\">Continue</button>\n</form>\n";
        return page("Sign-in", form);
    }
    QByteArray form =
        "<form id=\"handoff\" method=\"post\" action=\"http://127.0.0.1:" + QByteArray::number(port) +
        "/callback\">\n";
    // The token is built from the trimmed e-mail and name; state goes back unchanged, so the
    // receiver can match the hand-off to its request.
    form += hidden("state", state) + hidden("id_token", providerIdentityToken(email, name)) +
            hidden("name", name);
    form += "<noscript><button type=\"submit\">Continue</button></noscript>\n</form>\n";
    // Has to follow the form, which must exist when getElementById runs; with scripting off, the
    // noscript button posts it instead.
    form += "<script>document.getElementById('handoff').submit();</script>\n";
    return page("Sign-in", form);
}

}  // namespace

QString providerIdentityToken(const QString& email, const QString& name) {
    QJsonObject claims{{QStringLiteral("sub"), email.toLower()}, {QStringLiteral("email"), email}};
    if (!name.isEmpty()) {
        claims.insert(QStringLiteral("name"), name);
    }
    return unsignedJwt(claims);
}

void addWebSignInRoutes(FakeService& service) {
    service.route(QStringLiteral("GET"), kWebAppPath + QLatin1String("/desktop-sign-in.html"),
                  [](const Request& request) { return signInPage(request); });
}

}  // namespace zt::fake
