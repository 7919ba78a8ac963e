// The stand-in's mailbox (mailbox_state.h).

#include <QDateTime>
#include <QJsonArray>
#include <QUrlQuery>

#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/mailbox_state.h"
#include "testing/fake_service/routes.h"
#include "testing/fake_service/service_clock.h"
#include "testing/fake_service/user_pool_state.h"

namespace zt::fake {

using namespace Qt::Literals::StringLiterals;

namespace {

// Writes the mails in the order sendMail appended them, oldest first. mailboxFromJson reads the
// same five keys, so renaming one here without the other loses that value on the next load.
QJsonObject mailboxToJson(const MailboxState& state) {
    QJsonArray mails;
    for (const Mail& mail : state.mails) {
        mails.append(QJsonObject{{"to"_L1, mail.to},
                                 {"subject"_L1, mail.subject},
                                 {"code"_L1, mail.code},
                                 {"sent_ms"_L1, mail.sentMs},
                                 {"link"_L1, mail.link}});
    }
    return {{"mails"_L1, mails}};
}

// Appends to the mails already in the state and does not clear them first. A key missing from the
// JSON becomes an empty string, or 0 for the time. toInteger keeps the milliseconds in 64 bits,
// which a plain int could not hold.
void mailboxFromJson(MailboxState& state, const QJsonObject& json) {
    for (const QJsonValue& value : json.value("mails"_L1).toArray()) {
        const QJsonObject mail = value.toObject();
        state.mails.append({mail.value("to"_L1).toString(), mail.value("subject"_L1).toString(),
                            mail.value("code"_L1).toString(), mail.value("sent_ms"_L1).toInteger(),
                            mail.value("link"_L1).toString()});
    }
}

Reply mailboxPage(FakeService& service) {
    const MailboxState& state = service.state<MailboxState>();
    QString rows;
    // sendMail appends, so walking backwards puts the latest mail at the top of the table.
    for (auto it = state.mails.crbegin(); it != state.mails.crend(); ++it) {
        const QString sent =
            QDateTime::fromMSecsSinceEpoch(it->sentMs, Qt::UTC).toString(u"yyyy-MM-dd HH:mm:ss 'UTC'"_s);
        // Mail without a link gets an empty cell. Escaping turns a double quote into an entity, so
        // the address cannot end the href attribute early.
        const QString link = it->link.isEmpty()
                                 ? QString()
                                 : u"<a href=\"%1\">Verify my e-mail</a>"_s.arg(it->link.toHtmlEscaped());
        // One arg() call with all five values fills the placeholders in a single pass, so a "%1"
        // inside a subject stays text. The link goes in as it is because it is finished markup
        // whose address was escaped above.
        rows += u"<tr><td>%1</td><td>%2</td><td>%3</td><td class=\"code\">%4</td><td>%5</td></tr>\n"_s.arg(
            sent.toHtmlEscaped(), it->to.toHtmlEscaped(), it->subject.toHtmlEscaped(),
            it->code.toHtmlEscaped(), link);
    }
    if (rows.isEmpty()) {
        rows = u"<tr><td colspan=\"5\">No mail yet.</td></tr>\n"_s;
    }
    // The rows are joined with + and not through arg(), so percent signs in mail texts are not
    // taken for placeholders.
    const QString page =
        u"<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Mailbox</title>"
        "<style>body{font-family:sans-serif;margin:2em}td,th{padding:.3em 1em;text-align:left}"
        ".code{font-family:monospace;font-size:1.4em}</style></head>\n"
        "<body><h1>Mailbox of the local service</h1>\n<table>\n"
        "<tr><th>Sent</th><th>To</th><th>Subject</th><th>Code</th><th>Link</th></tr>\n"_s +
        rows + u"</table></body></html>\n"_s;
    // no-store keeps the browser from showing a saved page on which newer mail would be missing.
    return Reply::text(page.toUtf8(), 200, "text/html; charset=utf-8")
        .withHeader("Cache-Control", "no-store");
}

// Title and text are plain text and are escaped here, so callers must not pass markup. The title
// fills both places marked %1.
Reply page(const QString& title, const QString& text, int status) {
    const QString html =
        u"<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title></head>"
        "<body style=\"font-family:sans-serif;margin:2em\"><h1>%1</h1><p>%2</p>"
        "<p><a href=\"/mailbox\">Back to the mailbox</a></p></body></html>\n"_s.arg(title.toHtmlEscaped(),
                                                                                    text.toHtmlEscaped());
    return Reply::text(html.toUtf8(), status, "text/html; charset=utf-8")
        .withHeader("Cache-Control", "no-store");
}

// The link does what ConfirmSignUp does with the same code.
Reply verify(FakeService& service, const Request& request) {
    UserPoolState& pool = service.state<UserPoolState>();
    PoolUser* user = pool.find(request.queryValue(u"email"_s));
    const QString code = request.queryValue(u"code"_s);
    // This comes before the code is checked because a successful visit clears the code. Opening
    // the same link a second time therefore answers 200 and not "Link not valid".
    if (user && user->confirmed) {
        return page(u"Already verified"_s, u"This e-mail address is verified. Go back to the app."_s, 200);
    }
    // The clock counts milliseconds and the lifetime is in seconds, hence the factor 1000 below.
    // With a lifetime of 600 seconds, an age of 600000 ms still passes and 600001 does not. For an
    // unknown user the age has no meaning, and the !user test decides first.
    const qint64 age = service.state<ServiceClock>().nowMs() - (user ? user->codeIssuedMs : 0);
    // The order matters: !user must come before the user's code is read. The empty check is needed
    // because a used code is stored as an empty string, which a link without a code would
    // otherwise match.
    if (!user || code.isEmpty() || code != user->confirmationCode || age > pool.codeLifetimeSeconds * 1000) {
        return page(u"Link not valid"_s, u"This link is no longer valid. Ask the app to send a new code."_s,
                    400);
    }
    user->confirmed = true;
    user->confirmationCode.clear();
    return page(u"E-mail verified"_s,
                u"Your e-mail address is verified. Go back to the app: it signs you in."_s, 200);
}

}  // namespace

// Gives a path without a host, with the two query names that verify reads. Values are
// percent-encoded before they are added because QUrlQuery leaves a plain "+" alone, and a reader
// may take that for a space: "a+b" travels as "a%2Bb".
QString verificationLink(const QString& email, const QString& code) {
    QUrlQuery query;
    query.addQueryItem(u"email"_s, QString::fromLatin1(QUrl::toPercentEncoding(email)));
    query.addQueryItem(u"code"_s, QString::fromLatin1(QUrl::toPercentEncoding(code)));
    return u"/mailbox/verify?"_s + query.toString(QUrl::FullyEncoded);
}

// Stamps the mail with the service clock, the one verify measures code ages by. The console
// callback is optional and gets the address and code, not the link. stateChanged comes last so
// that the new mail is already in the state when it runs.
void sendMail(FakeService& service, const QString& to, const QString& subject, const QString& code,
              const QString& link) {
    MailboxState& state = service.state<MailboxState>();
    state.mails.append({to, subject, code, service.state<ServiceClock>().nowMs(), link});
    if (state.console) {
        state.console(u"mail to %1: code %2"_s.arg(to, code));
    }
    service.stateChanged();
}

// The handlers keep a reference to the service, so it must outlive its routes.
void addMailboxRoutes(FakeService& service) {
    service.persist<MailboxState>(u"mailbox"_s, mailboxToJson, mailboxFromJson);
    service.route(u"GET"_s, u"/mailbox"_s, [&service](const Request&) { return mailboxPage(service); });
    service.route(u"GET"_s, u"/mailbox/verify"_s,
                  [&service](const Request& request) { return verify(service, request); });
}

}  // namespace zt::fake
