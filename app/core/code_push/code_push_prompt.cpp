/*
 * Shows the page that announces a ready patch and decides when it may open. The controller's
 * signal, the retry timer and outside calls all lead into CodePushPrompt::maybeShow, which pushes
 * the page through showCodePushPage. The page then either asks the restarter for a new process or
 * emits laterPressed, which takes its route away. Coroutines can outlive the page or the prompt,
 * so they hold a QPointer or a shared flag and look at it after waiting, before they touch the
 * object.
 */
#include "core/code_push/code_push_prompt.h"

#include <QEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/code_push/code_push_controller.h"
#include "core/desktop/desktop_window.h"
#include "core/layout/centred_column.h"
#include "core/navigation/navigator.h"
#include "core/navigation/route.h"
#include "core/theme/zt_style.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/app_icon_image.h"
#include "core/widgets/theme_follow.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"

Q_LOGGING_CATEGORY(lcCodePushPrompt, "zt.codepush.prompt")

namespace zt {

namespace {

QPushButton* pageButton(const QString& objectName, const char* kind, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setProperty(ZtStyle::kButtonKind, QString::fromLatin1(kind));
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(48);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

QLabel* centred(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    // Plain text keeps markup in a text from being interpreted; only the body label is switched to
    // rich text later, with its content escaped.
    label->setTextFormat(Qt::PlainText);
    return label;
}

void setInk(QLabel* label, const QColor& colour) {
    followRole(label, QPalette::WindowText, colour);
}

}  // namespace

AppRestarter::~AppRestarter() = default;

// runRestart has no handler of its own, so an exception leaving here would keep the page's button
// disabled. Both handlers therefore fall through to false. A host that merely declines gives false
// too, without a log line.
QCoro::Task<bool> ProcessRestarter::restart() {
    try {
        const bool started = co_await DesktopWindow::relaunch();
        co_return started;
    } catch (const std::exception& error) {
        qCWarning(lcCodePushPrompt).noquote()
            << QStringLiteral("⚠️ Restart failed: ") + QString::fromUtf8(error.what());
    } catch (...) {
        qCWarning(lcCodePushPrompt).noquote() << QStringLiteral("⚠️ Restart failed: unknown error");
    }
    co_return false;
}

// ---- CodePushPage ----

CodePushPage::CodePushPage(std::optional<QString> note, bool canRestart,
                           std::shared_ptr<AppRestarter> restarter, QWidget* parent)
    : QWidget(parent), note_(std::move(note)), canRestart_(canRestart), restarter_(std::move(restarter)) {
    setObjectName(QStringLiteral("code-push-page"));
    // Qt does not clear the background of such a widget, so paintEvent has to fill the whole
    // rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    QVBoxLayout* stack = scrollingCentredColumn(this, QMargins(24, 24, 24, 16), 560, 0);
    QWidget* column = stack->parentWidget();
    stack->addWidget(new AppIconImage(88, 20, column), 0, Qt::AlignHCenter);
    stack->addSpacing(24);
    title_ = centred(column);
    title_->setAccessibleDescription(QStringLiteral("heading"));
    QFont heavy = title_->font();
    // pixelSize() is -1 for a font set in points; then 22 is used. A 16 px font becomes 24 px.
    heavy.setPixelSize(qRound(heavy.pixelSize() > 0 ? heavy.pixelSize() * 1.5 : 22));
    heavy.setWeight(QFont::Black);
    title_->setFont(heavy);
    stack->addWidget(title_);
    stack->addSpacing(12);
    body_ = centred(column);
    body_->setObjectName(QStringLiteral("code-push-body"));
    stack->addWidget(body_);
    // The reopen hint and the restart button exclude each other, so one of the two pointers stays
    // null and has to be tested before use.
    if (!canRestart_) {
        stack->addSpacing(12);
        reopen_ = centred(column);
        stack->addWidget(reopen_);
    }
    stack->addSpacing(32);
    if (canRestart_) {
        restart_ = pageButton(QStringLiteral("code-push-restart"), "filled", column);
        connect(restart_, &QPushButton::clicked, this, &CodePushPage::restart);
        stack->addWidget(restart_);
        stack->addSpacing(8);
    }
    later_ = pageButton(QStringLiteral("code-push-later"), "text", column);
    connect(later_, &QPushButton::clicked, this, &CodePushPage::laterPressed);
    stack->addWidget(later_);
    stack->addStretch(1);
    // The colours follow the theme by themselves; the body is made again in a new language.
    followLanguage(
        this, [this](const AppLocalizations&) { applyTexts(); }, "texts");
}

// Fills the labels and buttons, and runs again for a new language. The note was chosen when the
// page was built, so it stays in its first language, while the standard body is fetched anew.
void CodePushPage::applyTexts() {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    const ZtTokens tokens = zt(this);
    followText(title_, &AppLocalizations::codePushReadyTitle);
    setInk(title_, tokens.colors.ink);
    const QString body =
        note_ ? *note_ : (canRestart_ ? l10n.codePushReadyBody() : l10n.codePushReadyBodyIos());
    // Line height 1.4 through rich text, with the note escaped: it is the service's text, shown as text.
    body_->setTextFormat(Qt::RichText);
    body_->setText(QStringLiteral("<div style=\"line-height:140%;\">%1</div>").arg(body.toHtmlEscaped()));
    // The label's own text is now HTML, where "&" has become "&amp;", so assistive tools get the
    // plain text by this way.
    body_->setAccessibleName(body);
    setInk(body_, tokens.colors.inkMuted);
    if (reopen_) {
        followText(reopen_, &AppLocalizations::codePushReopenToFinish);
        setInk(reopen_, tokens.colors.ink);
    }
    if (restart_) {
        followText(restart_, &AppLocalizations::codePushRestartNow);
    }
    followText(later_, &AppLocalizations::updateLater);
}

// The flag is needed beside the disabled button because this method is public and can be called
// without a click. Without a restarter nothing happens and the button stays enabled.
void CodePushPage::restart() {
    if (restarting_ || !restarter_) {
        return;
    }
    restarting_ = true;
    if (restart_) {
        restart_->setEnabled(false);
    }
    async::detach(runRestart(QPointer<CodePushPage>(this), restarter_), QStringLiteral("CodePushRestart"));
}

// Static, with its own copies of both pointers: the page may be deleted during the wait, while the
// restarter has to live until its answer is there.
QCoro::Task<void> CodePushPage::runRestart(QPointer<CodePushPage> self,
                                           std::shared_ptr<AppRestarter> restarter) {
    const bool restarted = co_await restarter->restart();
    if (!self || restarted) {
        co_return;  // on success the process is replaced and the page goes with it
    }
    self->restarting_ = false;
    if (self->restart_) {
        self->restart_->setEnabled(true);
    }
}

void CodePushPage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), zt(this).colors.surface);
}

async::SharedResult<QVariant> showCodePushPage(Navigator* navigator,
                                               std::function<std::optional<QString>(QString)> noteFor,
                                               std::shared_ptr<AppRestarter> restarter) {
    // The builder keeps a QPointer, so it does not hold a plain pointer to a navigator that may be
    // deleted.
    const QPointer<Navigator> host(navigator);
    auto route = std::make_unique<PageRoute>(
        RouteSettings{QStringLiteral("code_push_update"), {}}, [host, noteFor, restarter] {
            const QString language = AppLocalizations::of(host).localeName();
            auto* page = new CodePushPage(noteFor ? noteFor(language) : std::nullopt, true, restarter, host);
            QObject::connect(page, &CodePushPage::laterPressed, page, [page] {
                Route* own = Route::of(page);
                if (!own || !own->navigator()) {
                    return;
                }
                // pop() takes off the top route, so it is used only when that is this page. With
                // another route above it, or when canPop() refuses, the page's own route is
                // removed instead.
                if (own->isCurrent() && own->navigator()->canPop()) {
                    own->navigator()->pop();
                } else {
                    own->navigator()->removeRoute(own);
                }
            });
            return page;
        });
    return navigator->push(std::move(route));
}

// ---- CodePushPrompt ----

CodePushPrompt::CodePushPrompt(CodePushController& controller, NavigatorGetter navigator, CalmTest moment,
                               NoteFor noteFor, std::shared_ptr<AppRestarter> restarter, qint64 retryMs,
                               async::Clock* clock)
    : controller_(controller),
      navigator_(std::move(navigator)),
      moment_(std::move(moment)),
      noteFor_(std::move(noteFor)),
      restarter_(restarter ? std::move(restarter) : std::make_shared<ProcessRestarter>()),
      retryMs_(retryMs),
      clock_(clock ? *clock : async::defaultClock()) {}

// The flag is cleared for the coroutine that waits for the page to close: it holds a pointer to
// `showing_` and must not write through it after this.
CodePushPrompt::~CodePushPrompt() {
    dispose();
    *alive_ = false;
}

bool CodePushPrompt::retrying() const {
    return retryTimer_ && retryTimer_->isActive();
}

void CodePushPrompt::start() {
    if (started_) {
        return;
    }
    // Set before connecting, so a second call cannot connect twice and run maybeShow twice for one
    // signal.
    started_ = true;
    listening_ =
        QObject::connect(&controller_, &CodePushController::changed, &controller_, [this] { maybeShow(); });
    // The patch may have been ready before the connection existed, in which case no signal would
    // announce it.
    maybeShow();
}

void CodePushPrompt::stopRetry() {
    if (retryTimer_) {
        retryTimer_->cancel();
    }
}

// Has three outcomes: with no patch to show or a page already open the timer stops; with a
// navigator and a calm moment the page opens; otherwise the timer is left running or started. It
// can be called at any time, as often as needed.
void CodePushPrompt::maybeShow() {
    const std::optional<qint64> patch = controller_.pagePatch();
    if (!patch || showing_) {
        stopRetry();
        return;
    }
    Navigator* navigator = navigator_ ? navigator_() : nullptr;
    if (navigator && moment_ && moment_()) {
        stopRetry();
        // Set before the calls below, so that a `changed` signal sent during one of them meets the
        // check at the top and not a second push.
        showing_ = true;
        async::detach(controller_.pageShown(*patch), QStringLiteral("CodePushShown"));
        // The page's lookup gets copies of the function and the patch number, so it does not reach
        // back into the prompt.
        NoteFor noteFor = noteFor_;
        const qint64 shown = *patch;
        const async::SharedResult<QVariant> closed = showCodePushPage(
            navigator,
            [noteFor, shown](QString language) {
                return noteFor ? noteFor(shown, std::move(language)) : std::nullopt;
            },
            restarter_);
        // Waits for the route's result and then allows the next page. An exception counts as
        // closed too, otherwise `showing_` would stay set and block later patches. `alive` is
        // shared, so it can still be read after the prompt is gone.
        async::detach(
            [](async::SharedResult<QVariant> result, std::shared_ptr<bool> alive,
               bool* showing) -> QCoro::Task<void> {
                try {
                    co_await result;
                } catch (...) {
                }
                if (*alive) {
                    *showing = false;
                }
            }(closed, alive_, &showing_),
            QStringLiteral("CodePushPage"));
        return;
    }
    // A running timer is left alone: if each call started it again, frequent signals could put off
    // the next try without end.
    if (!retrying()) {
        if (!retryTimer_) {
            retryTimer_ = clock_.createTimer([this] { maybeShow(); });
        }
        retryTimer_->startRepeating(retryMs_);
    }
}

// Can be called repeatedly, and the destructor does so. An open page stays up, and `started_`
// stays set, so start() does not listen again afterwards.
void CodePushPrompt::dispose() {
    if (listening_) {
        QObject::disconnect(listening_);
        listening_ = {};
    }
    stopRetry();
}

}  // namespace zt
