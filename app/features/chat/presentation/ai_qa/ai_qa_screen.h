#pragma once
// The page on which the user asks the AI about one chat and reads the answers, which only they see.
//
//     openAiQaScreen(this, chat.id, chat.title);          // from the chat's menu
//
// A 720 px column: the app bar (title, the chat's title, a menu with Clear), a strip saying who pays
// (the own key or credits), the empty state with three suggested questions or the conversation (rows of
// the app's painted list, answers as Markdown), and the question bar. One question at a time: Send is
// off while an answer loads. Each new conversation state scrolls to the end over 300 ms. A question
// refused for lack of credits opens the credits dialog and, once credits were bought, is asked again.
// UI thread only.

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "features/chat/presentation/ai_qa/ai_qa_bloc.h"
#include "features/chat/presentation/ai_qa/ai_qa_rows.h"

class QLabel;
class QPlainTextEdit;
class QStackedWidget;
class QToolButton;

namespace zt {

namespace async {
class Clock;
}

class AiQaService;
class CreditsService;
class ModelSettingsNotifier;
class PaintedList;
class PaintedListModel;
struct PaintedRowData;
class ProgressSpinner;
class QaStore;

class AiQaScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 720;
    static constexpr qint64 kScrollMs = 300;

    struct Services {
        AiQaService& questions;
        CreditsService& credits;
        ModelSettingsNotifier& modelSettings;
        QaStore& store;
        async::Clock& clock;
        // The AI consent gate, and the credits dialog (true: credits were bought).
        std::function<QCoro::Task<bool>(QWidget*)> consent;
        std::function<QCoro::Task<bool>(QWidget*, qint64)> buyCredits;
    };

    AiQaScreen(QString chatId, QString chatTitle, Services services, QWidget* parent = nullptr);
    ~AiQaScreen() override;

    AiQaBloc& bloc() { return *bloc_; }
    PaintedList& list() { return *list_; }
    QPlainTextEdit& field() { return *field_; }
    // Runs Send with the field's text.
    void send();
    // The suggestion chips' questions, in order, and pressing one.
    void pressSuggestion(int index);
    // The text of a question or answer row, which its menu copies ("" for the other rows).
    QString turnText(qsizetype index) const;
    // The text selected in a question or an answer (a press and drag over its text), which Ctrl+C and
    // the bubble's menu copy; empty when none.
    QString selectedText() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildAppBar(const QString& title);
    QWidget* buildEmptyState();
    QWidget* buildInputBar();
    void show(const AiQaState& state);
    void showRows(const AiQaConversationState& state);
    void followSettings();
    void syncSend();
    void scrollToEnd();
    QCoro::Task<void> sendStep(QString question);
    QCoro::Task<void> offerCredits(AiQaInsufficientCredits refused);

    QString chatId_;
    Services services_;
    std::unique_ptr<AiQaBloc> bloc_;
    std::unique_ptr<PaintedListModel> model_;
    QList<std::shared_ptr<const PaintedRowData>> shown_;
    QLabel* disclaimer_ = nullptr;
    QStackedWidget* body_ = nullptr;
    PaintedList* list_ = nullptr;
    QPlainTextEdit* field_ = nullptr;
    std::shared_ptr<AiQaTurnKind> turns_;
    AiQaSelection selection_;
    bool selecting_ = false;
    QToolButton* sendButton_ = nullptr;
    ProgressSpinner* spinner_ = nullptr;
    bool loading_ = false;
};

// Pushes the questions screen of a chat onto the nearest navigator, with the services of the locator.
void openAiQaScreen(QWidget* context, const QString& chatId, const QString& chatTitle);

}  // namespace zt
