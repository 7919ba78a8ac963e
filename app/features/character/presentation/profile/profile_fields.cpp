/*
 * Builds a captioned text field that cuts its own text to a limit counted in user-perceived
 * characters. The constructor creates one of line_ and area_, and the other methods branch on
 * which of them is set. An edit runs the limit handler first, then refresh for the counter and the
 * error line, then, in a multi-line field, fit for the height. validate shows the required text,
 * and the next non-blank edit hides it.
 */
#include "features/character/presentation/profile/profile_fields.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>
#include <QVBoxLayout>

#include "core/ai_draft/draft_fields.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/text_rules.h"
#include "core/widgets/theme_follow.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

// Runs on textChanged, so typed, pasted and programmatic text are all cut. setText below emits the
// signal again; that nested call finds the count within max and stops.
void limitCharacters(QLineEdit* edit, int max) {
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit, max](const QString& text) {
        if (TextRules::count(text) > max) {
            const QString kept = clipCharacters(text, max);
            // setText puts the cursor at the end, so its place is read first and capped to the
            // shorter text: with max 5, "abcdef" and the cursor at 6, it ends at 5.
            const int cursor = std::min(edit->cursorPosition(), int(kept.size()));
            edit->setText(kept);
            edit->setCursorPosition(cursor);
        }
    });
}

void limitCharacters(QPlainTextEdit* edit, int max) {
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, max] {
        const QString text = edit->toPlainText();
        if (TextRules::count(text) > max) {
            setEditorText(edit, clipCharacters(text, max));
        }
    });
}

ProfileTextField::ProfileTextField(QString label, int maxCharacters, int minLines, int maxLines,
                                   QWidget* parent)
    : QWidget(parent),
      max_(maxCharacters),
      minLines_(std::max(1, minLines)),
      maxLines_(std::max(1, maxLines)) {
    const ZtTokens tokens = zt(parent ? static_cast<const QWidget*>(parent) : this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(2);
    caption_ = new QLabel(label, this);
    caption_->setTextFormat(Qt::PlainText);
    QFont small = caption_->font();
    small.setPixelSize(12);
    caption_->setFont(small);
    column->addWidget(caption_);
    row_ = new QHBoxLayout;
    row_->setSpacing(4);
    if (maxLines_ == 1) {
        line_ = new QLineEdit(this);
        line_->setAccessibleName(label);
        // Connected before refresh, because slots run in connection order: the counter then sees
        // the cut text.
        limitCharacters(line_, max_);
        connect(line_, &QLineEdit::textChanged, this, [this] { refresh(); });
        row_->addWidget(line_, 1);
    } else {
        area_ = new QPlainTextEdit(this);
        area_->setAccessibleName(label);
        area_->setTabChangesFocus(true);
        limitCharacters(area_, max_);
        connect(area_, &QPlainTextEdit::textChanged, this, [this] {
            refresh();
            fit();
        });
        row_->addWidget(area_, 1);
        fit();
    }
    column->addLayout(row_);
    auto* below = new QHBoxLayout;
    error_ = new QLabel(this);
    error_->setTextFormat(Qt::PlainText);
    error_->setFont(small);
    paintRole(error_, QPalette::WindowText, &ThemeColors::danger);
    error_->hide();
    counter_ = new QLabel(this);
    counter_->setFont(small);
    paintRole(counter_, QPalette::WindowText, &ThemeColors::inkMuted);
    counter_->setAlignment(Qt::AlignRight);
    below->addWidget(error_, 1);
    below->addWidget(counter_);
    column->addLayout(below);
    refresh();
}

QWidget* ProfileTextField::editor() const {
    return line_ ? static_cast<QWidget*>(line_) : area_;
}

QString ProfileTextField::text() const {
    return line_ ? line_->text() : area_->toPlainText();
}

void ProfileTextField::setText(const QString& text) {
    if (line_) {
        line_->setText(text);
    } else {
        setEditorText(area_, text);
    }
}

void ProfileTextField::setHint(const QString& hint) {
    if (line_) {
        line_->setPlaceholderText(hint);
    } else {
        area_->setPlaceholderText(hint);
    }
}

// Passes when no required text is set; otherwise white space alone counts as blank.
bool ProfileTextField::validate() {
    const bool ok = !required_ || !trimmed().isEmpty();
    error_->setText(ok ? QString() : *required_);
    error_->setVisible(!ok);
    return ok;
}

QString ProfileTextField::errorText() const {
    // isHidden tells of an explicit hide, so the answer holds even while the sheet itself is not
    // on screen.
    return error_->isHidden() ? QString() : error_->text();
}

void ProfileTextField::addTrailing(QWidget* button) {
    row_->addWidget(button, 0, Qt::AlignTop);
}

void ProfileTextField::refresh() {
    counter_->setText(u"%1/%2"_s.arg(TextRules::count(text())).arg(max_));
    // Can only clear an error: a field emptied again stays unmarked until the next validate.
    if (!error_->isHidden() && !trimmed().isEmpty()) {
        error_->hide();
    }
}

// Adds up the laid-out lines of the blocks, at least one for each, and holds the sum between
// minLines_ and maxLines_. With limits 2 and 6, three blocks of which one wraps into two lines
// give four line heights plus 14 pixels.
void ProfileTextField::fit() {
    if (!area_) {
        return;
    }
    const int line = area_->fontMetrics().lineSpacing();
    int lines = 0;
    for (QTextBlock block = area_->document()->begin(); block.isValid(); block = block.next()) {
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    }
    lines = std::clamp(lines, minLines_, maxLines_);
    area_->setFixedHeight(line * lines + 14);
}

}  // namespace zt
