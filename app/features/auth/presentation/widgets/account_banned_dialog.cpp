/*
 * Tells a user that the account is banned or suspended, and makes sure a pending notice gets
 * shown. AccountBanNoticeListener wraps a page, reacts to the shared AccountBanNotice and opens
 * the dialog through the navigator, one at a time. The dialog shows the reason, the end date and
 * the team's note where there is one, and offers an e-mail to support. When it closes, the waiting
 * coroutine lets the listener look for another notice.
 */
#include "features/auth/presentation/widgets/account_banned_dialog.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTimer>
#include <QUrlQuery>
#include <QVBoxLayout>

#include "core/navigation/navigator.h"
#include "core/navigation/route.h"
#include "core/theme/zt_style.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/theme_follow.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"

namespace zt {

namespace {

// Returns a reference to one process-wide function, so that setMailOpener can replace it for every
// dialog. It is made on first use.
std::function<bool(const QUrl&)>& mailOpener() {
    static std::function<bool(const QUrl&)> opener = [](const QUrl& url) {
        return QDesktopServices::openUrl(url);
    };
    return opener;
}

// The no-entry sign: a ring crossed by a bar.
class BlockIcon : public QWidget {
public:
    explicit BlockIcon(QWidget* parent) : QWidget(parent) { setFixedSize(32, 32); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(zt(this).colors.danger, 3);
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        // Drawn 3 px inside the 32 px square, because the pen reaches 1.5 px beyond the line and
        // would otherwise be cut off at the edge.
        const QRectF ring = QRectF(rect()).adjusted(3, 3, -3, -3);
        painter.drawEllipse(ring);
        // 0.7071 is about the sine of 45 degrees, which puts the bar's ends on the ring: the ring
        // is 26 px wide, its radius 13, so the ends lie about 9.2 px from the centre on both axes.
        const qreal d = ring.width() / 2 * 0.7071;
        painter.drawLine(ring.center() + QPointF(-d, -d), ring.center() + QPointF(d, d));
    }
};

QLabel* textLabel(const QString& text, int pixelSize, QWidget* parent, int weight = QFont::Normal) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    // Plain text, so that markup in a note or any other text shows as typed instead of being
    // interpreted.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(static_cast<QFont::Weight>(weight));
    label->setFont(font);
    return label;
}

}  // namespace

// The switch has no default, so a compiler that checks enum switches can point out a reason added
// later. `other`, and any value outside the list, gets the general text.
QString accountBanReasonText(AccountBanReason reason, const AppLocalizations& texts) {
    switch (reason) {
        case AccountBanReason::spam:
            return texts.reportReasonSpam();
        case AccountBanReason::scam:
            return texts.accountBanReasonScam();
        case AccountBanReason::harassment:
            return texts.reportReasonHarassment();
        case AccountBanReason::hateSpeech:
            return texts.reportReasonHateSpeech();
        case AccountBanReason::sexualContent:
            return texts.reportReasonSexualContent();
        case AccountBanReason::violence:
            return texts.reportReasonViolence();
        case AccountBanReason::other:
            break;
    }
    return texts.accountBanReasonOther();
}

// Turns the moment into the machine's local time and writes it in the order of the given language.
QString accountBanEndText(const QDateTime& until, const QString& localeName) {
    const QLocale locale(localeName);
    // The long date without its weekday, then the locale's hours and minutes.
    QString datePattern = locale.dateFormat(QLocale::LongFormat);
    // Four d's stand for the full weekday name in a Qt date pattern. "dddd, MMMM d, yyyy" becomes
    // "MMMM d, yyyy"; the single d for the day stays. Where the weekday comes last, the space left
    // before it is trimmed below.
    datePattern.remove(QRegularExpression(QStringLiteral("d{4}[,.]?\\s*")));
    const QDateTime local = until.toLocalTime();
    return locale.toString(local.date(), datePattern.trimmed()) + QLatin1Char(' ') +
           locale.toString(local.time(), locale.timeFormat(QLocale::ShortFormat));
}

// Gives mailto:<address>?subject=..., with QUrlQuery taking care of the encoding. The subject is
// the same in every language.
QUrl supportMailUrl(const QString& supportAddress) {
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(supportAddress);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), QStringLiteral("Zantux account"));
    url.setQuery(query);
    return url;
}

// An empty function puts the desktop's own opener back, so mailOpener() does not end up holding
// one that cannot be called.
void AccountBannedDialog::setMailOpener(std::function<bool(const QUrl&)> opener) {
    mailOpener() =
        opener ? std::move(opener) : [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

AccountBannedDialog::AccountBannedDialog(AccountBan ban, QWidget* parent)
    : QWidget(parent), ban_(std::move(ban)) {
    setObjectName(QStringLiteral("account_banned_dialog"));
    const AppLocalizations& texts = AppLocalizations::of(this);
    const ZtTokens tokens = zt(this);
    setMinimumWidth(280);
    setMaximumWidth(440);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 20);
    outer->setSpacing(0);
    // Everything above the buttons scrolls when the window is too low for it (a long note from the
    // team); the buttons stay in reach.
    body_ = new QWidget(this);
    body_->setObjectName(QStringLiteral("account_banned_body"));
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new BlockIcon(body_), 0, Qt::AlignHCenter);
    column->addSpacing(16);
    auto* title = textLabel(titleText(), 22, body_, QFont::DemiBold);
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    column->addSpacing(16);

    // An end date makes this a suspension and its absence a ban; titleText() draws the same line,
    // so title and body agree.
    const QString body = ban_.until
                             ? texts.accountSuspendedBody(accountBanEndText(*ban_.until, texts.localeName()))
                             : texts.accountBannedBody();
    column->addWidget(textLabel(body, 14, body_));
    column->addSpacing(12);
    // The label is made under the dialog, but adding it to the body's layout moves it to body_, so
    // it scrolls with the rest.
    column->addWidget(
        followMadeText(textLabel(texts.accountBanReason(accountBanReasonText(ban_.reason, texts)), 14, this,
                                 QFont::DemiBold),
                       [a = accountBanReasonText(ban_.reason, texts)](const AppLocalizations& t) {
                           return t.accountBanReason(a);
                       }));
    // Without a note the heading and its box are left out together.
    if (ban_.note) {
        column->addSpacing(12);
        auto* from = followMadeText(textLabel(texts.accountBanNoteFromTeam(), 12, body_),
                                    &AppLocalizations::accountBanNoteFromTeam);
        paintRole(from, QPalette::WindowText, &ThemeColors::inkMuted);
        column->addWidget(from);
        column->addSpacing(4);
        auto* note = textLabel(*ban_.note, 14, body_);
        note->setObjectName(QStringLiteral("account_banned_note"));
        note->setContentsMargins(12, 12, 12, 12);
        setThemedStyleSheet(note, [](const ZtTokens& t) {
            return QStringLiteral("background: %1; border-radius: 8px;").arg(t.colors.surfaceMuted.name());
        });
        column->addWidget(note);
    }
    column->addSpacing(12);
    auto* mistake =
        followMadeText(textLabel(texts.accountBanMistake(), 12, body_), &AppLocalizations::accountBanMistake);
    paintRole(mistake, QPalette::WindowText, &ThemeColors::inkMuted);
    column->addWidget(mistake);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("account_banned_scroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Neither the scroll area nor its viewport may paint a background, or a square patch would
    // cover the card drawn in paintEvent.
    scroll_->setAutoFillBackground(false);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setWidget(body_);
    body_->setAutoFillBackground(false);  // after handing it over: the scroll area turns it on
    // The only stretch in the column: the scroll area takes the spare height and gives way first
    // when the window is low.
    outer->addWidget(scroll_, 1);
    outer->addSpacing(kActionsGap);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch(1);
    auto* email = new QPushButton(this);
    followText(email, &AppLocalizations::emailUs);
    email->setObjectName(QStringLiteral("account_banned_email"));
    email->setProperty(ZtStyle::kButtonKind, QStringLiteral("text"));
    connect(email, &QPushButton::clicked, this, &AccountBannedDialog::emailUs);
    actions->addWidget(email);
    auto* close = new QPushButton(this);
    followText(close, &AppLocalizations::close);
    close->setObjectName(QStringLiteral("account_banned_close"));
    close->setProperty(ZtStyle::kButtonKind, QStringLiteral("filled"));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &AccountBannedDialog::closeRequested);
    actions->addWidget(close);
    outer->addLayout(actions);
    // Kept for heightForWidth, which adds the height of the button row.
    actions_ = actions;
}

// 400 px is the preferred width, between the limits of 280 and 440 set in the constructor. The
// height follows from how the texts wrap at that width.
QSize AccountBannedDialog::sizeHint() const {
    return {400, heightForWidth(400)};
}

int AccountBannedDialog::heightForWidth(int width) const {
    // The body at its full height: the route caps the dialog at the window and the body then scrolls.
    const QMargins m = layout()->contentsMargins();
    // Must match how the constructor builds the column. At a width of 400 the side margins of 24
    // leave 352 for the body; its height there, the gap, the button row and the margins of 24 and
    // 20 make up the total. A row added outside the scroll area has to be added here too.
    return m.top() + body_->layout()->totalHeightForWidth(width - m.left() - m.right()) + kActionsGap +
           actions_->sizeHint().height() + m.bottom();
}

QString AccountBannedDialog::titleText() const {
    const AppLocalizations& texts = AppLocalizations::of(this);
    return ban_.until ? texts.accountSuspendedTitle() : texts.accountBannedTitle();
}

void AccountBannedDialog::emailUs() {
    const AppLocalizations& texts = AppLocalizations::of(this);
    const bool opened = mailOpener()(supportMailUrl(texts.supportAddress()));
    // The opener only reports that nothing took the link. The user then gets a notice about it,
    // provided the dialog is still on screen.
    if (!opened && isVisible()) {
        showTopInfoSnackBar(this, texts.noEmailAppFoundEmail());
    }
}

// Draws the rounded card itself, beneath the children, whose backgrounds are left transparent for
// it.
void AccountBannedDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ZtTokens tokens = zt(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tokens.overlay());
    const qreal radius = tokens.borderRadius(24);
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
}

// Returns a result to wait on until the dialog is closed.
async::SharedResult<QVariant> AccountBannedDialog::show(QWidget* context, const AccountBan& ban) {
    Navigator* navigator = Navigator::of(context);
    if (!navigator) {
        // Without a navigator there is nothing to show. An already completed result lets a caller
        // that awaits it go on instead of waiting forever.
        async::Completer<QVariant> none;
        none.complete(QVariant());
        return none.result();
    }
    // Built under the navigator, so that the dialog finds the catalogue and the theme while it is made.
    const QPointer<QWidget> host = navigator;
    auto route = std::make_unique<DialogRoute>(
        RouteSettings{QStringLiteral("account_banned_dialog"), {}},
        [ban, host] {
            auto* dialog = new AccountBannedDialog(ban, host);
            QObject::connect(dialog, &AccountBannedDialog::closeRequested, dialog, [dialog] {
                // The navigator is looked up when the button is pressed, as the dialog is not yet
                // on a route while this builder runs.
                if (Navigator* owner = Navigator::of(dialog)) {
                    owner->pop();
                }
            });
            return dialog;
        },
        false);
    return navigator->push(std::move(route));
}

// The layout takes the child over as a child widget of the listener, without margins, so wrapping
// a page does not change how it looks.
AccountBanNoticeListener::AccountBanNoticeListener(QWidget* child, QWidget* parent)
    : QWidget(parent), child_(child) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    connect(&AccountBanNotice::instance(), &AccountBanNotice::pendingChanged, this,
            &AccountBanNoticeListener::changed);
}

// A notice may have become pending before the listener was made or while it was hidden, when
// showPending() turns back. Showing the page looks again.
void AccountBanNoticeListener::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    changed();
}

void AccountBanNoticeListener::changed() {
    // scheduled_ folds several changes within one turn of the event loop into a single attempt.
    if (!AccountBanNotice::instance().pending() || scheduled_) {
        return;
    }
    // After the current frame: the page is drawn before the dialog rises over it.
    scheduled_ = true;
    // With `this` as context, Qt drops the call if the listener is destroyed first.
    QTimer::singleShot(0, this, [this] {
        scheduled_ = false;
        showPending();
    });
}

void AccountBanNoticeListener::showPending() {
    // Tested before the notice is taken, so that one arriving while the page is hidden or a dialog
    // is open is left pending. showEvent and the end of waitForDialog try again.
    if (!isVisible() || dialogOpen_) {
        return;
    }
    const std::optional<AccountBan> ban = AccountBanNotice::take();
    // Asked again because the notice may have been taken since changed() saw it.
    if (!ban) {
        return;
    }
    // Set before the coroutine starts: without a navigator the result is already complete, and
    // waitForDialog may clear the flag before detach returns. Set afterwards, it could stay true
    // and block later notices.
    dialogOpen_ = true;
    async::detach(
        waitForDialog(QPointer<AccountBanNoticeListener>(this), AccountBannedDialog::show(this, *ban)),
        QStringLiteral("AccountBanNoticeListener"));
}

// The arguments are taken by value and live in the coroutine's frame, so they last across the
// wait. The listener is held by a QPointer because its page may be destroyed while the dialog is
// open.
QCoro::Task<void> AccountBanNoticeListener::waitForDialog(QPointer<AccountBanNoticeListener> self,
                                                          async::SharedResult<QVariant> closed) {
    co_await closed;
    if (!self) {
        co_return;
    }
    self->dialogOpen_ = false;
    // Picks up a notice that arrived while the dialog was open. The flag must be cleared first, or
    // showPending() could turn it away.
    self->changed();
}

}  // namespace zt
