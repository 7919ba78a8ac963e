#pragma once
// The message search of one chat: a search field, the loading progress, the number of results and
// the matching messages (rows of the painted list) with the query highlighted. Tapping a result
// closes the page with that message 100 ms later, while the page is still shown. The holder
// (ChatSearchCubit) belongs to the chat screen and keeps its state per chat, so a second opening
// starts with the previous query and results and loads nothing.
//
//     std::optional<Message> found = co_await openChatSearch(this, chat.title, search, clock);

#include <qcoro/qcorotask.h>

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include "core/widgets/painted_list_rows.h"
#include "features/chat/domain/message.h"

namespace zt::async {
class Clock;
class Timer;
}  // namespace zt::async

namespace zt {

class AppLocalizations;
class ChatSearchCubit;
class PaintedList;
class PaintedListModel;
class SearchField;
struct ChatSearchState;

// One piece of a result's text: `length` characters from `start` of the content as written.
struct HighlightSpan {
    qsizetype start = 0;
    qsizetype length = 0;
    bool highlighted = false;
    bool operator==(const HighlightSpan&) const = default;
};

// The content cut at each occurrence of the query, found letter case aside on the text as written
// (so positions stay within it whatever lower-casing would do to its length); each occurrence is
// looked for from the end of the previous one. An empty query or content gives one plain span.
QList<HighlightSpan> highlightSpans(const QString& content, const QString& query);

struct SearchResultData : PaintedRowData {
    Message message;
    QString typeLabel;
    QString time;
    QString query;
};

struct SearchResultItem {
    static constexpr int kKind = 44;
    static PaintedRow row(SearchResultData data);
};

class SearchResultKind : public PaintedRowDelegate {
public:
    std::shared_ptr<PaintedRowLayout> layout(const PaintedRow& row,
                                             const RowLayoutContext& context) const override;
    void paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& layout,
               const RowPaintContext& context) const override;
    double estimatedHeight(const PaintedRow&, int) const override { return 90; }
};

class ChatSearchScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kCloseDelayMs = 100;

    // `from`: the widget it was opened from (its catalogue and theme dress the page being built).
    // `holder` belongs to the chat screen: when it goes (the pane or window closed first) the page
    // leaves with no message.
    ChatSearchScreen(QString chatTitle, ChatSearchCubit& holder, async::Clock& clock, QWidget* from,
                     QWidget* parent = nullptr);
    ~ChatSearchScreen() override;

    SearchField* field() const { return field_; }
    PaintedList* results() const { return list_; }
    // The view on show: "loading", "empty", "searching", "none", "results" or "error".
    QString shownView() const { return shownView_; }
    // What a tap on a result does (tests call it directly).
    void resultTapped(const QString& messageId);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void show(const ChatSearchState& state);

    QPointer<ChatSearchCubit> holder_;
    async::Clock& clock_;
    SearchField* field_ = nullptr;
    QWidget* loading_ = nullptr;
    QWidget* loadedCount_ = nullptr;
    QWidget* empty_ = nullptr;
    QWidget* searching_ = nullptr;
    QWidget* none_ = nullptr;
    QWidget* resultsView_ = nullptr;
    QWidget* count_ = nullptr;
    QWidget* error_ = nullptr;
    QWidget* emptyCount_ = nullptr;
    QWidget* noneText_ = nullptr;
    PaintedList* list_ = nullptr;
    std::unique_ptr<PaintedListModel> model_;
    std::unique_ptr<async::Timer> closeTimer_;
    QString shownView_;
    QString locale_;
    const AppLocalizations* texts_ = nullptr;
    bool focusedOnce_ = false;
};

// Pushes the search page; completes with the tapped message, or nothing.
QCoro::Task<std::optional<Message>> openChatSearch(QWidget* context, QString chatTitle,
                                                   ChatSearchCubit* holder, async::Clock* clock = nullptr);

}  // namespace zt
