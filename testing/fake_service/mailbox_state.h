#pragma once
// The stand-in's outgoing mail: every e-mail the service would send (a sign-up code, a code sent
// again, a password-reset code) is kept here instead, newest last, and written to the console as one
// line when a console is set (zt_fake_service sets one; tests read `mails`).
//
//   GET /mailbox         → a plain HTML page of the mails, newest first (the service listens on
//                          127.0.0.1 only); a sign-up mail also carries its verification link
//   GET /mailbox/verify  → ?email=…&code=…: confirms the sign-up as the code would (the verification
//                          page of the app, which keeps trying to sign in, then goes on by itself)
//
// One instance per service (`service.state<MailboxState>()`); the mails last in the state folder.

#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>

namespace zt::fake {

class FakeService;

struct Mail {
    QString to;
    QString subject;
    QString code;
    qint64 sentMs = 0;  // the service clock
    QString link;       // a path of this service ("/mailbox/verify?…"), or empty
};

struct MailboxState {
    QList<Mail> mails;
    // Prints one line per mail ("mail to <address>: code <code>"); none in tests.
    std::function<void(const QString& line)> console;

    // The newest mail to `to` (any case), or nothing.
    const Mail* lastTo(const QString& to) const {
        for (auto it = mails.crbegin(); it != mails.crend(); ++it) {
            if (it->to.compare(to, Qt::CaseInsensitive) == 0) {
                return &*it;
            }
        }
        return nullptr;
    }
};

// Keeps the mail, prints its console line and marks the state changed.
void sendMail(FakeService& service, const QString& to, const QString& subject, const QString& code,
              const QString& link = {});
// The verification link of a sign-up code.
QString verificationLink(const QString& email, const QString& code);

}  // namespace zt::fake
