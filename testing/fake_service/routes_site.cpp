// The stand-in's public site (SITE_URL, "<service>/site"): the pages the World guidelines dialog
// links to, so a tap on a link in a local run opens a page rather than a failure.
//
//   GET /site/guidelines    → the community guidelines
//   GET /site/child-safety  → the child-safety standards
//
// Both take "?lang=<code>" as the app sends it; the stand-in writes English only and marks the page
// with the asked language when it reads as a language code (else "en").

#include <QRegularExpression>

#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/routes.h"

namespace zt::fake {

using namespace Qt::Literals::StringLiterals;

namespace {

struct SitePage {
    QLatin1StringView path;
    QLatin1StringView title;
    QLatin1StringView body;
};

constexpr SitePage kPages[] = {
    {"/site/guidelines"_L1, "Community Guidelines"_L1,
     "World chats are open to everyone. Be kind, keep personal details to yourself, and report or "
     "block anyone who makes you uneasy. Prohibited images, harassment or anything involving minors "
     "can get an account banned for good."_L1},
    {"/site/child-safety"_L1, "Child Safety Standards"_L1,
     "Anything that sexualises or endangers minors is removed, the account is banned, and the case is "
     "reported to the authorities. Report such content from the message or chat menu."_L1},
};

QString languageOf(const Request& request) {
    const QString asked = request.queryValue(u"lang"_s);
    static const QRegularExpression code(u"^[A-Za-z]{2,3}([-_][A-Za-z0-9]{2,8})*$"_s);
    return code.match(asked).hasMatch() ? asked : u"en"_s;
}

Reply sitePage(const SitePage& page, const Request& request) {
    const QString html =
        u"<!DOCTYPE html>\n<html lang=\"%1\"><head><meta charset=\"utf-8\"><title>%2</title></head>"
        "<body style=\"font-family:sans-serif;margin:2em;max-width:40em\"><h1>%2</h1><p>%3</p>"
        "<p><small>A page of the local service.</small></p></body></html>\n"_s.arg(
            languageOf(request).toHtmlEscaped(), QString(page.title).toHtmlEscaped(),
            QString(page.body).toHtmlEscaped());
    return Reply::text(html.toUtf8(), 200, "text/html; charset=utf-8");
}

}  // namespace

void addSiteRoutes(FakeService& service) {
    for (const SitePage& page : kPages) {
        service.route(u"GET"_s, QString(page.path),
                      [page](const Request& request) { return sitePage(page, request); });
    }
}

}  // namespace zt::fake
