#pragma once
// Every link a user taps in a message, a link list or a link preview is confirmed before it leaves
// the application. The dialog shows where the link really goes: the host of the link itself
// (never a label the link was shown under), internationalised names in their ASCII (punycode)
// form so that look-alike letters cannot pass for a familiar name, and the whole link below it.
//
// Only web links (http, https) and e-mail links (mailto) leave the application; anything else
// (file, javascript, data, custom schemes, web links without a host) is refused without asking,
// with the "Couldn't open the link." notice.
//
//     co_await openLinkSafely(this, url);

#include <qcoro/qcorotask.h>

#include <QString>
#include <QUrl>
#include <functional>

#include "core/widgets/alert_dialog.h"

namespace zt {

// Hands a link to the system (the browser or the mail program); false when it could not.
using LinkOpener = std::function<bool(const QUrl&)>;

// Whether the link may be offered for opening outside the application.
bool isOpenableLink(const QUrl& uri);
// The host as the dialog shows it: ASCII-compatible (punycode) for internationalised names; for
// an e-mail link the address, with its domain in that form.
QString shownHostOf(const QUrl& uri);
// The whole link as the dialog shows it: fully encoded, host in ASCII form.
QString shownLinkOf(const QUrl& uri);

class LinkSafetyDialog : public AppAlertDialog {
    Q_OBJECT

public:
    // Answers (closes its route with) true for "Open link" and false for "Cancel".
    explicit LinkSafetyDialog(QUrl uri, QWidget* parent = nullptr);

    const QUrl& uri() const { return uri_; }
    QString shownHost() const;
    QPushButton* openButton() const;
    QPushButton* cancelButton() const;

private:
    QUrl uri_;
};

// Shows the dialog for `uri` and waits for the answer; on "Open link", while `context` is still
// there, hands the link to `opener` (the system's by default). A refused link, a failed hand-off
// or a failing opener shows "Couldn't open the link.". Cancelling or dismissing does nothing.
QCoro::Task<> openLinkSafely(QWidget* context, QUrl uri, LinkOpener opener = {});

}  // namespace zt
