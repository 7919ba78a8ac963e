#include "features/chat/presentation/widgets/report_dialog.h"

#include <QButtonGroup>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/navigation/overlays.h"
#include "core/services/moderation_service.h"
#include "core/utils/top_snackbar.h"
#include "l10n/app_localizations.h"
#include "libs/async/detach.h"

namespace zt {

namespace {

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

ReportDialog::Fields ReportDialog::Fields::forMessage(const Message& m,
                                                      const std::optional<QString>& participantName) {
    Fields f;
    f.contentType = QStringLiteral("message");
    f.contentId = m.messageId;
    f.chatId = m.chatId;
    f.reportedUserId = m.userId;
    f.reportedUsername =
        participantName && !participantName->isEmpty() ? *participantName : QStringLiteral("Unknown");
    return f;
}

const QList<QString>& ReportDialog::reasons() {
    static const QList<QString> all = {u"spam"_qs,           u"harassment"_qs, u"hate_speech"_qs,
                                       u"sexual_content"_qs, u"violence"_qs,   u"child_safety"_qs,
                                       u"other"_qs};
    return all;
}

std::optional<QString> ReportDialog::descriptionOf(const QString& text,
                                                   const std::optional<QString>& contextNote) {
    const QString trimmed = text.trimmed();
    if (contextNote)
        return trimmed.isEmpty() ? *contextNote : *contextNote + QLatin1Char('\n') + trimmed;
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

ReportDialog::ReportDialog(Fields fields, ModerationService* moderation, QWidget* parent)
    : AppAlertDialog(parent), fields_(std::move(fields)), moderation_(moderation) {
    setObjectName(QStringLiteral("report-dialog"));
    const AppLocalizations& l10n = AppLocalizations::of(parent ? parent : this);
    setTitle(l10n.reportContent());
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    auto* prompt = new QLabel(l10n.reportReasonPrompt(), body);
    prompt->setTextFormat(Qt::PlainText);
    column->addWidget(prompt);
    column->addSpacing(12);
    group_ = new QButtonGroup(this);
    for (qsizetype i = 0; i < reasons().size(); ++i) {
        auto* option = new QRadioButton(reasonLabel(l10n, reasons()[i]), body);
        option->setObjectName(QStringLiteral("report-reason-") + reasons()[i]);
        group_->addButton(option, int(i));
        column->addWidget(option);
    }
    column->addSpacing(12);
    description_ = new QPlainTextEdit(body);
    description_->setObjectName(QStringLiteral("report-description"));
    description_->setPlaceholderText(l10n.reportDescriptionHint());
    description_->setFixedHeight(80);
    column->addWidget(description_);
    setContent(body);
    cancel_ = addAction(l10n.cancel(), Action::text, [this] { closeRoute(this); });
    submit_ = addAction(l10n.submit(), Action::filled,
                        [this] { async::detach(submit(), QStringLiteral("Report")); });
    submit_->setObjectName(QStringLiteral("report-submit"));
    connect(group_, &QButtonGroup::idClicked, this, [this] { refresh(); });
    refresh();
}

std::optional<QString> ReportDialog::reason() const {
    const int id = group_->checkedId();
    return id >= 0 ? std::optional<QString>(reasons()[id]) : std::nullopt;
}

void ReportDialog::refresh() {
    submit_->setEnabled(!submitting_ && reason().has_value());
    cancel_->setEnabled(!submitting_);
}

QCoro::Task<> ReportDialog::submit() {
    const std::optional<QString> chosen = reason();
    if (!chosen || submitting_ || !moderation_)
        co_return;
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
    QPointer<ReportDialog> self(this);
    QString failure;
    try {
        const QString id = co_await moderation_->submitReport(report);
        (void)id;
    } catch (const ModerationException& e) {
        failure = e.message();
    } catch (const std::exception&) {
        failure = self ? AppLocalizations::of(self).failedToSubmitReport() : QString();
    }
    if (!self)
        co_return;
    if (failure.isEmpty()) {
        QWidget* where = self->parentWidget();
        const QString done = AppLocalizations::of(self).reportSubmitted();
        closeRoute(self, true);
        if (where)
            showTopSuccessSnackBar(where, done);
        co_return;
    }
    self->submitting_ = false;
    self->refresh();
    showTopErrorSnackBar(self, failure);
}

void showReportDialog(QWidget* context, ReportDialog::Fields fields, ModerationService* moderation) {
    showAppDialog(context, [fields, moderation] { return new ReportDialog(fields, moderation); });
}

}  // namespace zt
