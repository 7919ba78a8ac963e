#pragma once
// The "Chat Summary" sheet of a chat: the stored AI recap at once (marked when the chat has grown
// since), a new one on request streamed in under a blinking cursor, its price before the user asks,
// the paywall when the balance is short, and the way to the history of past summaries.
//
//     co_await showChatSummarySheet(chatScreen, chat.id, chat.messageCount, messages);
//
// The sheet keeps no summary logic: its ChatSummaryCubit (made here, closed with the sheet, which
// stops listening to a generation still running) loads, checks credits, generates and stores.
// - The price is asked over the socket once per opening, unless the user's own provider key pays; a
//   failed ask shows no price and generating stays possible.
// - Story content: the loaded messages hold one that is not deleted and is in character or narration.
// - Generating asks for AI consent first, and sends the loaded messages that are neither deleted nor
//   system lines, with the locale as "ll" or "ll_CC".
// - Short of credits: the paywall; when it answers that the balance now covers the cost and the sheet
//   is still shown, the generation starts again.
// Every step after a wait checks that the sheet is still shown. UI thread only.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "core/ai_features/model_settings.h"
#include "features/chat/domain/message.h"
#include "features/chat/presentation/cubit/chat_summary_cubit.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace zt::async {
class Clock;
}

namespace zt {

class ChatSummaryService;
class CreditsService;
class MessagesBloc;
class StreamingCursor;
class SummaryMarkdownView;

// What the sheet reads of the chat screen's messages.
struct SummaryMessages {
    // The loaded messages, oldest first; none unless the messages loaded successfully.
    std::function<std::optional<QList<Message>>()> loaded;
    // Calls the action on every change of the messages while `context` lives.
    std::function<void(QObject* context, std::function<void()> changed)> watch;

    static SummaryMessages of(MessagesBloc& messages);
};

class ChatSummaryBottomSheet : public QWidget {
    Q_OBJECT

public:
    struct Services {
        ChatSummaryService* summaries = nullptr;
        CreditsService* credits = nullptr;
        std::function<ModelSettings()> modelSettings;
        // The price of one summary; throws when it cannot be learnt.
        std::function<QCoro::Task<qint64>(QString chatId)> estimate;
        std::function<QCoro::Task<bool>(QWidget* context)> consent;
        // The paywall: true when the balance now covers `credits`.
        std::function<QCoro::Task<bool>(QWidget* context, qint64 credits)> paywall;
        std::function<void(QWidget* context, QString chatId)> openHistory;
        // The UI language as "ll" or "ll_CC".
        std::function<QString(const QWidget* context)> locale;
        async::Clock* clock = nullptr;

        // From the service locator and the app's dialogs.
        static Services app();
    };

    enum class View { initial, loading, streaming, loaded, error };

    ChatSummaryBottomSheet(QString chatId, qint64 messageCount, SummaryMessages messages, Services services,
                           QWidget* parent = nullptr);
    ~ChatSummaryBottomSheet() override;

    // Only for a sheet made with the summary and credits services (without them it shows its error).
    ChatSummaryCubit& cubit() const { return *cubit_; }
    bool hasServices() const { return cubit_ != nullptr; }
    View view() const { return view_; }
    const std::optional<qint64>& estimate() const { return estimate_; }
    bool estimateLoading() const { return estimateLoading_; }
    bool hasStoryContent() const;
    // The summary text shown (streaming or loaded); null in the other views.
    SummaryMarkdownView* summaryText() const { return text_; }
    StreamingCursor* cursor() const { return cursor_; }
    // The button that starts a generation in this view (none while loading or streaming).
    QPushButton* generateButton() const { return generate_; }

    QCoro::Task<> generateSummary();

    // The summary's locale from a catalogue locale name ("pt-BR" → "pt_BR", "en" → "en").
    static QString localeOf(const QString& catalogueLocale);

private:
    QCoro::Task<> loadCachedSummary();
    QCoro::Task<> fetchEstimate();
    QCoro::Task<> offerCredits(qint64 needed);
    void onState(const ChatSummaryState& state);
    void showView(const ChatSummaryState& state);
    QWidget* initialView();
    QWidget* loadingView();
    QWidget* streamingView(const QString& text);
    QWidget* loadedView(const ChatSummaryLoaded& loaded);
    QWidget* errorView(const ChatSummaryError& error);
    // The price after a generate button's label: a ring while it loads, else the diamond and number.
    void decorate(QPushButton* button, bool withPrice);
    void redecorate();

    QString chatId_;
    qint64 messageCount_;
    SummaryMessages messages_;
    Services services_;
    async::Clock& clock_;
    std::unique_ptr<ChatSummaryCubit> cubit_;
    std::optional<qint64> estimate_;
    bool estimateLoading_ = false;
    View view_ = View::initial;
    bool initialHadStory_ = false;

    QScrollArea* scroll_ = nullptr;
    QWidget* body_ = nullptr;
    SummaryMarkdownView* text_ = nullptr;
    StreamingCursor* cursor_ = nullptr;
    QPushButton* generate_ = nullptr;
    bool generateWithPrice_ = false;
};

// Shows the sheet over the chat screen `context` (at most 90 % of its height) and completes when it
// closes.
QCoro::Task<> showChatSummarySheet(
    QWidget* context, QString chatId, qint64 messageCount, SummaryMessages messages,
    ChatSummaryBottomSheet::Services services = ChatSummaryBottomSheet::Services::app());

}  // namespace zt
