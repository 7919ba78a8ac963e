// The stand-in's mailbox (mailbox_state.h).

#include <QDateTime>
#include <QJsonArray>

#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/mailbox_state.h"
#include "testing/fake_service/routes.h"
#include "testing/fake_service/service_clock.h"

namespace zt::fake {

using namespace Qt::Literals::StringLiterals;

namespace {

QJsonObject mailboxToJson(const MailboxState& state) {
    QJsonArray mails;
    for (const Mail& mail : state.mails) {
        mails.append(QJsonObject{{"to"_L1, mail.to},
                                 {"subject"_L1, mail.subject},
                                 {"code"_L1, mail.code},
                                 {"sent_ms"_L1, mail.sentMs}});
    }
    return {{"mails"_L1, mails}};
}

void mailboxFromJson(MailboxState& state, const QJsonObject& json) {
    for (const QJsonValue& value : json.value("mails"_L1).toArray()) {
        const QJsonObject mail = value.toObject();
        state.mails.append({mail.value("to"_L1).toString(), mail.value("subject"_L1).toString(),
                            mail.value("code"_L1).toString(), mail.value("sent_ms"_L1).toInteger()});
    }
}

Reply mailboxPage(FakeService& service) {
    const MailboxState& state = service.state<MailboxState>();
    QString rows;
    for (auto it = state.mails.crbegin(); it != state.mails.crend(); ++it) {
        const QString sent =
            QDateTime::fromMSecsSinceEpoch(it->sentMs, Qt::UTC).toString(u"yyyy-MM-dd HH:mm:ss 'UTC'"_s);
        rows += u"<tr><td>%1</td><td>%2</td><td>%3</td><td class=\"code\">%4</td></tr>\n"_s.arg(
            sent.toHtmlEscaped(), it->to.toHtmlEscaped(), it->subject.toHtmlEscaped(),
            it->code.toHtmlEscaped());
    }
    if (rows.isEmpty()) {
        rows = u"<tr><td colspan=\"4\">No mail yet.</td></tr>\n"_s;
    }
    const QString page =
        u"<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Mailbox</title>"
        "<style>body{font-family:sans-serif;margin:2em}td,th{padding:.3em 1em;text-align:left}"
        ".code{font-family:monospace;font-size:1.4em}</style></head>\n"
        "<body><h1>Mailbox of the local service</h1>\n<table>\n"
        "<tr><th>Sent</th><th>To</th><th>Subject</th><th>Code</th></tr>\n"_s +
        rows + u"</table></body></html>\n"_s;
    return Reply::text(page.toUtf8(), 200, "text/html; charset=utf-8")
        .withHeader("Cache-Control", "no-store");
}

}  // namespace

void sendMail(FakeService& service, const QString& to, const QString& subject, const QString& code) {
    MailboxState& state = service.state<MailboxState>();
    state.mails.append({to, subject, code, service.state<ServiceClock>().nowMs()});
    if (state.console) {
        state.console(u"mail to %1: code %2"_s.arg(to, code));
    }
    service.stateChanged();
}

void addMailboxRoutes(FakeService& service) {
    service.persist<MailboxState>(u"mailbox"_s, mailboxToJson, mailboxFromJson);
    service.route(u"GET"_s, u"/mailbox"_s, [&service](const Request&) { return mailboxPage(service); });
}

}  // namespace zt::fake
