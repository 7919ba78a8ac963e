#pragma once
// The sparkle button beside one text field that replaces the field's text by an AI suggestion (a field
// draft), with an Undo in the notice for 6 s, which puts the old text back only while the field still
// holds exactly the suggestion. The first suggestion on this installation asks whether to buy it.
//
//     auto* suggest = new AiSuggestButton({.kind = AiDraftKind::chat, .field = taglineEdit,
//         .request = [=] { return taglineSuggestion(); }, .maxCharacters = 200});
//
// UI thread only.

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QToolButton>
#include <functional>
#include <optional>

#include "core/ai_draft/ai_draft_service.h"

namespace zt {

class ProgressSpinner;

class AiSuggestButton : public QToolButton {
    Q_OBJECT
public:
    static constexpr qint64 kUndoMs = 6000;

    struct Settings {
        AiDraftKind kind = AiDraftKind::character;
        // The field the suggestion goes into (QLineEdit, QPlainTextEdit or QTextEdit).
        QWidget* field = nullptr;
        // A field draft; answers the field's text.
        std::function<QCoro::Task<QString>()> request;
        // The field's limit in user-perceived characters.
        std::optional<int> maxCharacters;
        // Told after a suggestion or its undo set the field's text.
        std::function<void()> onApplied;
        bool enabled = true;
    };

    explicit AiSuggestButton(Settings settings, QWidget* parent = nullptr);

    // The button while AI drafts are shown, else nothing; follows the switch.
    static QWidget* shown(Settings settings, QWidget* parent = nullptr);

    bool isBusy() const { return busy_; }
    void setEnabledSetting(bool enabled);
    QCoro::Task<void> suggest();

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void put(const QString& text);

    Settings settings_;
    QPointer<QWidget> field_;
    QPointer<AiDraftService> service_;
    bool busy_ = false;
    bool refreshing_ = false;
    ProgressSpinner* spinner_;
};

}  // namespace zt
