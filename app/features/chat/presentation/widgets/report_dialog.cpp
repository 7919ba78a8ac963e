/*
 * Builds the report form and carries one submission from the button to the moderation service and
 * back. The checked radio button and submitting_ are the whole state: refresh() derives the
 * buttons, the spinner and whether the dialog can be dismissed from them, so it has to run after
 * either changes. submit() locks the form, awaits the service, then closes the dialog or unlocks
 * it with the input intact. A radio button's id is its reason's index in reasons(), which ties the
 * rows to the values sent.
 */
#include "features/chat/presentation/widgets/report_dialog.h"

#include <QButtonGroup>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCursor>
#include <QVBoxLayout>
#include <algorithm>

#include "core/navigation/overlays.h"
#include "core/navigation/route.h"
#include "core/services/moderation_service.h"
#include "core/theme/theme_scope.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/theme_follow.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"

namespace zt {

namespace {

// A value without a branch here gets the "other" label, so a reason added to reasons() needs its
// own line here too.
QString reasonLabel(const AppLocalizations& l10n, const QString& reason) {
    if (reason == QLatin1String("spam"))
        return l10n.reportReasonSpam();
    if (reason == QLatin1String("harassment"))
        return l10n.reportReasonHarassment();
    if (reason == QLatin1String("hate_speech"))
        return l10n.reportReasonHateSpeech();
    if (reason == QLatin1String("sexual_content"))
        return l10n.reportReasonSexualContent();
    if (reason == QLatin1String("violence"))
        return l10n.reportReasonViolence();
    if (reason == QLatin1String("child_safety"))
        return l10n.reportReasonChildSafety();
    return l10n.reportReasonOther();
}

}  // namespace

// contextNote stays unset, so a message report's description is the typed text alone.
ReportDialog::Fields ReportDialog::Fields::forMessage(const Message& m,
                                                      const std::optional<QString>& participantName) {
    Fields f;
    f.contentType = QStringLiteral("message");
    f.contentId = m.messageId;
    f.chatId = m.chatId;
    f.reportedUserId = m.userId;
    // An empty participant name counts as a missing one.
    f.reportedUsername =
        participantName && !participantName->isEmpty() ? *participantName : QStringLiteral("Unknown");
    return f;
}

// The position in this list is also the radio button's id, and the string itself is what goes out
// as the report's reason. Labels are looked up separately, so the wording can change without
// touching these values.
const QList<QString>& ReportDialog::reasons() {
    static const QList<QString> all = {u"spam"_qs,           u"harassment"_qs, u"hate_speech"_qs,
                                       u"sexual_content"_qs, u"violence"_qs,   u"child_safety"_qs,
                                       u"other"_qs};
    return all;
}

// With the note "N", the text "  hi " gives "N", a line break and "hi", while a blank text gives
// "N" alone. Without a note, blank text gives no description rather than an empty one.
std::optional<QString> ReportDialog::descriptionOf(const QString& text,
                                                   const std::optional<QString>& contextNote) {
    const QString trimmed = text.trimmed();
    if (contextNote)
        return trimmed.isEmpty() ? *contextNote : *contextNote + QLatin1Char('\n') + trimmed;
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

// The service is borrowed, not owned: it has to live as long as a submission may use it. With a
// null service the form still builds, but submit() returns at once.
ReportDialog::ReportDialog(Fields fields, ModerationService* moderation, QWidget* parent)
    : AppAlertDialog(parent), fields_(std::move(fields)), moderation_(moderation) {
    setObjectName(QStringLiteral("report-dialog"));
    const AppLocalizations& l10n = AppLocalizations::of(parent ? parent : this);
    setTitle(l10n.reportContent());
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    auto* prompt = new QLabel(body);
    followText(prompt, &AppLocalizations::reportReasonPrompt);
    prompt->setTextFormat(Qt::PlainText);
    column->addWidget(prompt);
    column->addSpacing(12);
    group_ = new QButtonGroup(this);
    for (qsizetype i = 0; i < reasons().size(); ++i) {
        auto* option = new QRadioButton(reasonLabel(l10n, reasons()[i]), body);
        option->setObjectName(QStringLiteral("report-reason-") + reasons()[i]);
        // The explicit id lets reason() index straight into reasons(). Ids that QButtonGroup
        // assigns by itself are negative, and checkedId() uses -1 for no selection.
        group_->addButton(option, int(i));
        column->addWidget(option);
    }
    column->addSpacing(12);
    description_ = new QPlainTextEdit(body);
    description_->setObjectName(QStringLiteral("report-description"));
    followPlaceholder(description_, &AppLocalizations::reportDescriptionHint);
    // Room for three lines of text plus 16 px: a line spacing of 17 gives 67.
    description_->setFixedHeight(description_->fontMetrics().lineSpacing() * 3 + 16);
    column->addWidget(description_);
    counter_ = new QLabel(body);
    counter_->setObjectName(QStringLiteral("report-description-counter"));
    counter_->setTextFormat(Qt::PlainText);
    counter_->setAlignment(Qt::AlignRight);
    column->addWidget(counter_);
    connect(description_, &QPlainTextEdit::textChanged, this, [this] {
        // At most 500 characters: what goes beyond is cut where it was typed or pasted.
        const QString text = description_->toPlainText();
        if (text.size() > kMaxDescription) {
            QTextCursor cursor = description_->textCursor();
            // Read before setPlainText(), which puts the cursor back at the start. Pasting 30
            // characters at the end of 490 leaves the cursor at 520, which is brought down to 500
            // so that setPosition() stays within the shortened text.
            const int at = std::min(cursor.position(), int(kMaxDescription));
            // This emits textChanged again. The nested call sees 500 characters and updates the
            // counter, so the outer one returns without doing so.
            description_->setPlainText(text.left(kMaxDescription));
            cursor = description_->textCursor();
            cursor.setPosition(at);
            description_->setTextCursor(cursor);
            return;
        }
        // The size is in UTF-16 units, as is the limit, so an emoji outside the basic plane counts
        // as two.
        counter_->setText(QStringLiteral("%1/%2").arg(text.size()).arg(kMaxDescription));
    });
    // textChanged has not fired yet, so the first count is written by hand.
    counter_->setText(QStringLiteral("0/%1").arg(kMaxDescription));
    auto* notice = new QLabel(body);
    followText(notice, &AppLocalizations::reportReviewNotice);
    notice->setObjectName(QStringLiteral("report-review-notice"));
    notice->setTextFormat(Qt::PlainText);
    notice->setWordWrap(true);
    QFont small = notice->font();
    small.setPixelSize(12);
    notice->setFont(small);
    followRole(notice, QPalette::WindowText, ThemeScope::of(parent ? parent : this)->scheme.onSurfaceVariant);
    column->addWidget(notice);
    setContent(body);
    cancel_ = addAction(l10n.cancel(), Action::text, [this] { closeRoute(this); });
    // The click handler cannot await, so the coroutine is started detached.
    submit_ = addAction(l10n.submit(), Action::filled,
                        [this] { async::detach(submit(), QStringLiteral("Report")); });
    submit_->setObjectName(QStringLiteral("report-submit"));
    // Kept because refresh() empties the button's text during a submission and needs the label to
    // put back.
    submitLabel_ = submit_->text();
    spinner_ = new ProgressSpinner(16, 2, std::nullopt, submit_);
    spinner_->setObjectName(QStringLiteral("report-submitting"));
    spinner_->setAttribute(Qt::WA_TransparentForMouseEvents);
    spinner_->hide();
    connect(group_, &QButtonGroup::idClicked, this, [this] { refresh(); });
    // Comes last since refresh() uses both buttons, the saved label and the spinner. With no
    // reason checked yet, submit starts disabled.
    refresh();
}

// An unknown value gives index -1 and leaves the current choice as it is.
void ReportDialog::chooseReason(const QString& wanted) {
    const qsizetype index = reasons().indexOf(wanted);
    if (QAbstractButton* row = index >= 0 ? group_->button(int(index)) : nullptr) {
        row->setChecked(true);
        // setChecked() does not emit idClicked, which only a user's click does, so the refresh is
        // called here.
        refresh();
    }
}

std::optional<QString> ReportDialog::reason() const {
    const int id = group_->checkedId();
    return id >= 0 ? std::optional<QString>(reasons()[id]) : std::nullopt;
}

void ReportDialog::refresh() {
    submit_->setEnabled(!submitting_ && reason().has_value());
    cancel_->setEnabled(!submitting_);
    setDismissible(!submitting_);
    // While it runs, a 16 px circle stands where the label was.
    submit_->setText(submitting_ ? QString() : submitLabel_);
    spinner_->setVisible(submitting_);
    // Centres the 16 px circle by the button's present size: a 100 by 40 button puts it at (42,
    // 12).
    spinner_->move((submit_->width() - 16) / 2, (submit_->height() - 16) / 2);
}

// Does nothing while the dialog sits in no route.
void ReportDialog::setDismissible(bool dismissible) {
    if (Route* route = Route::of(this))
        route->setDismissible(dismissible);
}

QCoro::Task<> ReportDialog::submit() {
    const std::optional<QString> chosen = reason();
    if (!chosen || submitting_ || !moderation_)
        co_return;
    // Set before the first suspension, so a second call that arrives meanwhile stops at the check
    // above.
    submitting_ = true;
    refresh();
    ModerationReport report;
    report.chatId = fields_.chatId;
    report.contentId = fields_.contentId;
    report.contentType = fields_.contentType;
    report.description = descriptionOf(description_->toPlainText(), fields_.contextNote);
    report.reason = *chosen;
    report.reportedUserId = fields_.reportedUserId;
    report.reportedUsername = fields_.reportedUsername;
    // The dialog can be destroyed while the request runs. After the await, only this guarded
    // pointer and the coroutine's locals may be used until it has been checked.
    QPointer<ReportDialog> self(this);
    QString failure;
    try {
        const QString id = co_await moderation_->submitReport(report);
        (void)id;
    } catch (const ModerationException& e) {
        failure = e.message();
    } catch (...) {
        failure = self ? AppLocalizations::of(self).failedToSubmitReport() : QString();
    }
    if (!self)
        co_return;
    if (failure.isEmpty()) {
        // Parent and text are fetched before closeRoute(), since the dialog may not outlast it.
        // The notice goes on the parent because the dialog is going away.
        QWidget* where = self->parentWidget();
        const QString done = AppLocalizations::of(self).reportSubmitted();
        closeRoute(self, true);
        if (where)
            showTopSuccessSnackBar(where, done);
        co_return;
    }
    // Only the lock is lifted; the chosen reason and the text stay for another try.
    self->submitting_ = false;
    self->refresh();
    showTopErrorSnackBar(self, failure);
}

// The builder holds its own copies of the fields. If the opener is gone by the time it runs, the
// dialog is built without a parent.
void showReportDialog(QWidget* context, ReportDialog::Fields fields, ModerationService* moderation) {
    // Built under the opener until the route takes it, so its texts come from the opener's language.
    const QPointer<QWidget> opener(context);
    showAppDialog(context,
                  [fields, moderation, opener] { return new ReportDialog(fields, moderation, opener); });
}

}  // namespace zt
