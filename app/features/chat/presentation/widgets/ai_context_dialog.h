#pragma once
// The dialog of the notes a member writes for the AI characters of a chat: a robot title, a short
// explanation and a field of up to 2000 characters (5 lines shown, with a counter). Cancel answers
// none; Save answers the field's text, trimmed.
//
//     std::optional<QString> notes = co_await showAiNotesDialog(this, current);

#include <qcoro/qcorotask.h>

#include <QString>
#include <QWidget>
#include <optional>

class QLabel;
class QPlainTextEdit;

namespace zt {

class AiNotesDialogContent : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxLength = 2000;
    explicit AiNotesDialogContent(const QString& text, QWidget* parent = nullptr);
    QPlainTextEdit* field() const { return field_; }
    QLabel* counter() const { return counter_; }
    QString text() const;

private:
    void keepWithinLimit();

    QPlainTextEdit* field_;
    QLabel* counter_;
};

QCoro::Task<std::optional<QString>> showAiNotesDialog(QWidget* context, QString current);

}  // namespace zt
