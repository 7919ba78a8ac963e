/*
 * Lets the user edit a chat's AI notes in a dialog and hands the result back to an awaiting
 * caller. AiNotesDialogContent holds the text field and its counter and cuts the text to
 * kMaxLength on each change. showAiNotesDialog wraps it in an AppAlertDialog whose save action
 * closes the route with the trimmed text.
 */
#include "features/chat/presentation/widgets/ai_context_dialog.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

#include "core/navigation/overlays.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/alert_dialog.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/theme_follow.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {

AiNotesDialogContent::AiNotesDialogContent(const QString& text, QWidget* parent) : QWidget(parent) {
    setObjectName(u"ai-notes-content"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* body = new QLabel(this);
    followText(body, &AppLocalizations::characterNotesBody);
    body->setWordWrap(true);
    paintRole(body, QPalette::WindowText, [body](const ZtTokens&) {
        QColor muted = ThemeScope::of(body)->scheme.onSurface;
        muted.setAlphaF(0.6f);
        return muted;
    });
    column->addWidget(body);
    column->addSpacing(12);
    field_ = new QPlainTextEdit(this);
    field_->setObjectName(u"ai-notes-field"_s);
    followPlaceholder(field_, &AppLocalizations::characterNotesHint);
    field_->setPlainText(text.left(kMaxLength));
    // Room for five lines plus 20 pixels for border and padding: a line spacing of 16 gives 5 * 16
    // + 20 = 100.
    const int line = field_->fontMetrics().lineSpacing();
    field_->setFixedHeight(line * 5 + 20);
    QPlainTextEdit* field = field_;
    setThemedStyleSheet(field, [field](const ZtTokens& t) {
        return u"QPlainTextEdit { border: 1px solid %1; border-radius: %2px; padding: 6px; }"_s.arg(
            ThemeScope::of(field)->scheme.outline.name(), QString::number(t.borderRadius(12)));
    });
    column->addWidget(field_);
    counter_ = new QLabel(this);
    counter_->setObjectName(u"ai-notes-counter"_s);
    counter_->setAlignment(Qt::AlignRight);
    column->addWidget(counter_);
    // Connected after the first fill, because keepWithinLimit writes to counter_, which did not
    // exist when the text was set. The direct call below then shows the starting count.
    connect(field_, &QPlainTextEdit::textChanged, this, [this] { keepWithinLimit(); });
    keepWithinLimit();
}

QString AiNotesDialogContent::text() const {
    return field_->toPlainText();
}

// Length is counted in UTF-16 units, as QString does, so many emoji count as two. With a limit of
// 10, pasting up to 12 characters with the caret at 12 leaves 10 and puts the caret at min(12, 10)
// = 10.
void AiNotesDialogContent::keepWithinLimit() {
    QString text = field_->toPlainText();
    if (text.size() > kMaxLength) {
        // The field refuses characters beyond the limit: the cut keeps the caret where it was.
        QTextCursor cursor = field_->textCursor();
        const int at = std::min(cursor.position(), kMaxLength);
        // setPlainText emits textChanged and would re-enter this method before the caret is
        // restored. The blocker lasts until the end of this block.
        const QSignalBlocker quiet(field_);
        field_->setPlainText(text.left(kMaxLength));
        cursor = field_->textCursor();
        cursor.setPosition(at);
        field_->setTextCursor(cursor);
        text = field_->toPlainText();
    }
    counter_->setText(u"%1/%2"_s.arg(text.size()).arg(kMaxLength));
}

QCoro::Task<std::optional<QString>> showAiNotesDialog(QWidget* context, QString current) {
    const AppLocalizations& l10n = AppLocalizations::of(context);
    const QString title = l10n.aiContext();
    const QString cancel = l10n.cancel();
    const QString save = l10n.save();
    const QPointer<QWidget> from(context);
    async::SharedResult<QVariant> shown = showAppDialog(
        context,
        [=] {
            auto* dialog = new AppAlertDialog;
            dialog->setObjectName(u"ai-notes-dialog"_s);
            dialog->setIcon(Glyph::smartToyOutline, 24,
                            ThemeScope::of(from ? from.data() : dialog)->scheme.primary);
            dialog->setTitle(title);
            auto* content = new AiNotesDialogContent(current, from ? from.data() : nullptr);
            dialog->setContent(content);
            dialog->addAction(cancel, AppAlertDialog::Action::text, [dialog] { closeRoute(dialog); });
            dialog->addAction(save, AppAlertDialog::Action::filled,
                              [dialog, content] { closeRoute(dialog, QVariant(content->text().trimmed())); });
            return dialog;
        },
        true, u"ai_context"_s);
    const QVariant answer = co_await shown;
    // An empty string and no value differ: saving an empty field returns an empty string, while an
    // answer that is not a string, such as an invalid one, returns nullopt.
    if (!answer.isValid() || answer.typeId() != QMetaType::QString) {
        co_return std::nullopt;
    }
    co_return answer.toString();
}

}  // namespace zt
