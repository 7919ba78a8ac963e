#include "core/widgets/text_limit.h"

#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <utility>

#include "core/utils/text_rules.h"

namespace zt {

PlainTextLimit::PlainTextLimit(QPlainTextEdit* field, int max) : QObject(field), field_(field), max_(max) {
    // Where the text changed, for the limit to cut only what came in.
    connect(field_->document(), &QTextDocument::contentsChange, this,
            [this](int position, int, int added) { lastEdit_ = Edit{position, added}; });
    connect(field_, &QPlainTextEdit::textChanged, this, [this] { clamp(); });
    clamp();
}

int PlainTextLimit::count() const {
    return TextRules::count(accepted_);
}

void PlainTextLimit::clamp() {
    QString text = field_->toPlainText();
    const std::optional<Edit> edit = std::exchange(lastEdit_, std::nullopt);
    if (TextRules::count(text) > max_) {
        qsizetype at = 0;
        qsizetype added = text.size();
        if (edit) {
            at = std::clamp<qsizetype>(edit->position, 0, text.size());
            added = std::clamp<qsizetype>(edit->added, 0, text.size() - at);
        }
        const QString prefix = text.left(at);
        const QString inserted = text.mid(at, added);
        const QString suffix = text.mid(at + added);
        // The room left beside the kept text, filled with the first characters of the insert.
        const int room = std::max(0, max_ - TextRules::count(prefix) - TextRules::count(suffix));
        const QString taken = TextRules::leftGraphemes(inserted, room);
        text = prefix + taken + suffix;
        qsizetype caret = at + taken.size();
        if (TextRules::count(text) > max_) {
            // The edit joined characters beside it into more than fits: the text stays as it was.
            text = accepted_;
            caret = std::min(at, text.size());
        }
        const QSignalBlocker blocker(field_);
        field_->setPlainText(text);
        QTextCursor cursor = field_->textCursor();
        cursor.setPosition(int(caret));
        field_->setTextCursor(cursor);
    }
    accepted_ = text;
    Q_EMIT counted(TextRules::count(text));
}

}  // namespace zt
