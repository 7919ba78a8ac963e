/*
 * Shortens a copy's name until it fits, and runs the dialog in which the copy is made. The
 * dialog's state is `running_` and `failed_`; refresh() carries both over to the widgets and the
 * route, so a change to either has to be followed by a call to it. A press on confirm and a start
 * on first show both end in run(), which awaits `make_`. It then closes the route with an answer
 * or, after a failure, leaves the dialog open for another try.
 */
#include "core/widgets/duplicate_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QVBoxLayout>

#include "core/navigation/navigation_log.h"
#include "core/navigation/route.h"
#include "core/services/slot_limit_reached_exception.h"
#include "core/theme/theme_scope.h"
#include "core/utils/text_rules.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/progress_spinner.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"

namespace zt {

namespace {

// `text` without its last `k` grapheme clusters.
QString dropGraphemes(const QString& text, int k) {
    // Walks back from the end one boundary per cluster: "abc" with `k` 2 moves `cut` from 3 to 2
    // to 1 and gives "a". A `k` beyond the number of clusters runs past the start and gives an
    // empty string.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    qsizetype cut = text.size();
    for (int i = 0; i < k; ++i) {
        const qsizetype previous = finder.toPreviousBoundary();
        if (previous < 0) {
            return {};
        }
        cut = previous;
    }
    return text.left(cut);
}

QString trimEnd(QString text) {
    while (!text.isEmpty() && text.back().isSpace()) {
        text.chop(1);
    }
    return text;
}

}  // namespace

QString duplicateName(const std::function<QString(const QString&)>& nameOf, const QString& source, int max) {
    QString text = source.trimmed();
    for (;;) {
        const QString candidate = nameOf(text);
        const int graphemes = TextRules::count(candidate);
        // Both limits are needed, because one grapheme can hold many code points.
        if (graphemes <= max && TextRules::codePoints(candidate) <= 8 * max) {
            return candidate;
        }
        // An empty text cannot get shorter, so without this exit a suffix over the limit would
        // loop forever.
        if (text.isEmpty()) {
            return candidate;
        }
        // At least one grapheme goes per pass, even when only the code points are over, so the
        // loop always advances. With the suffix " (copy)" and `max` 13, "Elara Moon" gives 17
        // graphemes, so 4 go; "Elara " is trimmed to "Elara" and the next candidate has 12.
        const int k = std::max(graphemes - max, 1);
        text = trimEnd(dropGraphemes(text, k));
    }
}

QString detail::newRequestId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

DuplicateDialog::DuplicateDialog(QString title, QString body, Make make, bool startRunning, QWidget* context)
    : AppAlertDialog(nullptr), make_(std::move(make)), context_(context) {
    setObjectName(QStringLiteral("duplicate-dialog"));
    const AppLocalizations& l10n = AppLocalizations::of(context);
    const auto theme = ThemeScope::of(context);
    setTitle(title);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new ClampedText(body, 12, 14, QFont::Normal, theme->scheme.onSurfaceVariant));

    working_ = new QWidget;
    working_->setObjectName(QStringLiteral("duplicate-working"));
    auto* row = new QHBoxLayout(working_);
    row->setContentsMargins(0, 16, 0, 0);
    row->setSpacing(12);
    spinner_ = new ProgressSpinner(20, 2);
    row->addWidget(spinner_);
    row->addWidget(followMadeText(new ClampedText(l10n.duplicateWorking(), 2, 14, QFont::Normal,
                                                  theme->scheme.onSurface),
                                  &AppLocalizations::duplicateWorking),
                   1);
    column->addWidget(working_);

    failedLine_ =
        followMadeText(new ClampedText(l10n.duplicateFailed(), 4, 14, QFont::Normal, theme->scheme.error),
                       &AppLocalizations::duplicateFailed);
    failedLine_->setObjectName(QStringLiteral("duplicate-failed"));
    auto* failedBox = new QWidget;
    auto* failedColumn = new QVBoxLayout(failedBox);
    failedColumn->setContentsMargins(0, 16, 0, 0);
    failedColumn->addWidget(failedLine_);
    failedBox->setObjectName(QStringLiteral("duplicate-failed-box"));
    column->addWidget(failedBox);
    setContent(content);

    // cancelButton() and confirmButton() find the buttons by position, so cancel has to be added
    // first and confirm second.
    QPushButton* cancel = addAction(l10n.cancel(), Action::text, [this] { closeRoute(this); });
    cancel->setObjectName(QStringLiteral("duplicate-cancel"));
    QPushButton* confirm = addAction(l10n.duplicate(), Action::filled, [this] { startMaking(); });
    confirm->setObjectName(QStringLiteral("duplicate-confirm"));

    // Only marks the dialog busy; showEvent() starts the work. startMaking() would not do here, as
    // it returns at once when `running_` is set.
    if (startRunning) {
        running_ = true;
        startPending_ = true;
    }
    refresh();
}

QPushButton* DuplicateDialog::cancelButton() const {
    return actions().value(0);
}

QPushButton* DuplicateDialog::confirmButton() const {
    return actions().value(1);
}

void DuplicateDialog::showEvent(QShowEvent* event) {
    AppAlertDialog::showEvent(event);
    // Repeats the constructor's refresh, since the route may not have been there to receive its
    // dismissible flag at that point.
    refresh();
    if (startPending_) {
        // Cleared before the start, so a later show event does not launch a second attempt.
        startPending_ = false;
        // Start once the dialog is the top route, so a quick answer can close it.
        QTimer::singleShot(0, this, [this] { async::detach(run(), QStringLiteral("Duplicate")); });
    }
}

void DuplicateDialog::startMaking() {
    if (running_) {
        return;
    }
    running_ = true;
    failed_ = false;
    refresh();
    async::detach(run(), QStringLiteral("Duplicate"));
}

QCoro::Task<> DuplicateDialog::run() {
    // The dialog can be destroyed during the wait, so members are touched only after `self` has
    // been checked.
    const QPointer<DuplicateDialog> self(this);
    // This copy lives in the coroutine frame and keeps the callable and its captures alive if the
    // dialog goes, and `make_` with it.
    Make make = make_;
    bool needsSlot = false;
    bool failed = false;
    try {
        co_await make();
    } catch (const SlotLimitReachedException&) {
        needsSlot = true;
    } catch (const std::exception& failure) {
        qCWarning(lcNavigation) << "Duplicate failed:" << failure.what();
        failed = true;
    } catch (...) {
        failed = true;
    }
    if (!self) {
        co_return;
    }
    // Reset ahead of each refresh() below, which makes the route dismissible again before it is
    // closed or left open for a retry.
    self->running_ = false;
    if (needsSlot) {
        self->refresh();
        closeRoute(self.data(), kNeedsSlot);
        co_return;
    }
    if (failed) {
        self->failed_ = true;
        self->refresh();
        co_return;
    }
    self->refresh();
    closeRoute(self.data(), kMade);
}

void DuplicateDialog::refresh() {
    working_->setVisible(running_);
    // Hides the box around the line, so its 16 pixel top margin goes too.
    failedLine_->parentWidget()->setVisible(failed_ && !running_);
    // The dialog itself stands in once the context widget has been destroyed.
    const AppLocalizations& l10n = AppLocalizations::of(context_ ? context_.data() : this);
    if (QPushButton* confirm = confirmButton()) {
        confirm->setText(failed_ ? l10n.tryAgain() : l10n.duplicate());
        confirm->setEnabled(!running_);
    }
    if (QPushButton* cancel = cancelButton()) {
        cancel->setEnabled(!running_);
    }
    if (Route* route = Route::of(this)) {
        route->setDismissible(!running_);
    }
    updateGeometry();
}

}  // namespace zt
