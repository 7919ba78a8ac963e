#pragma once
// A question with a few answers: an alert dialog whose buttons each close it with their value.
// Dismissing it (Escape, a tap beside it) answers nothing.
//
//     const QVariant answer = co_await showChoiceDialog(this, title, body,
//         {{l10n.cancel(), false}, {l10n.leave(), true, ChoiceTone::warning}});
//     if (answer.toBool()) …

#include <QList>
#include <QString>
#include <QVariant>

#include "libs/async/shared_result.h"

class QWidget;

namespace zt {

enum class ChoiceTone { plain, danger, warning };

struct ChoiceButton {
    ChoiceButton(QString label, QVariant value, ChoiceTone tone = ChoiceTone::plain, QString key = {})
        : label(std::move(label)), value(std::move(value)), tone(tone), key(std::move(key)) {}
    QString label;
    QVariant value;
    ChoiceTone tone;
    QString key;  // the button's object name; empty: none
};

// `body` is plain text; paragraphs are separated by an empty line.
async::SharedResult<QVariant> showChoiceDialog(QWidget* context, const QString& title, const QString& body,
                                               const QList<ChoiceButton>& buttons, const QString& name = {});

}  // namespace zt
