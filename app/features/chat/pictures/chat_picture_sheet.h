#pragma once
// Where the user orders an AI picture. With a message ("Picture this") it quotes the message, takes
// the quality and optional context and closes at once with the request; without one ("Create a
// picture") the request runs inside the sheet behind the painting placeholder, and the picture is
// offered with Send, Try again and Cancel.
//
//     ChatPictureSheetResult r = co_await showChatPictureSheet(this, chatId, client, message);
//     if (r.request) ...      // with a message
//     if (r.attachment) ...   // without one: the picture to send
//
// A dialog (at most 520 × 720) in wide windows, else a bottom sheet with a drag handle. The prices
// load when it opens (a failure keeps 15 and 60); a balance below the cost opens the not-enough-credits
// dialog before any request; a busy sheet ignores further presses. UI thread only.

#include <qcoro/qcorotask.h>

#include <QColor>
#include <QGraphicsOpacityEffect>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QTextLayout>
#include <QWidget>
#include <memory>
#include <optional>
#include <utility>

#include "features/chat/domain/message.h"
#include "features/chat/pictures/chat_picture_client.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace zt {

class PlainTextLimit;
class SegmentedButton;
class TimedAnimation;

struct ChatPictureSheetResult {
    std::optional<ChatPictureRequest> request;
    std::optional<Attachment> attachment;
};

// The quoted message of "Picture this": action parts in italics, at most four lines with the last
// one cut with an ellipsis when the text goes on, a bar on the start side.
class ChatPictureQuote : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLines = 4;
    struct Line {
        int start = 0;  // where the line starts in the quoted text
        QString text;   // as drawn, "…" included
    };

    ChatPictureQuote(const QString& content, QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The lines drawn at a widget width.
    QList<Line> shownLines(int width) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr int kPadStart = 12 + 3;
    static constexpr int kPadEnd = 12;
    static constexpr int kPadY = 10;

    static double textWidth(int width);
    // (start, length) of the first lines of the whole text at a text width; one more than shown
    // when the text goes on.
    QList<std::pair<int, int>> linesAt(double width) const;
    // The italics that fall in [start, start + length), moved to the line's start.
    QList<QTextLayout::FormatRange> formatsFrom(int start, qsizetype length) const;

    QString text_;
    QList<QTextLayout::FormatRange> italics_;
    QColor ink_;
};

class ChatPictureSheet : public QWidget {
    Q_OBJECT
public:
    enum class Stage { form, painting, picture };
    static constexpr int kMaxLength = 500;
    // The old stage fades out as the new one fades in (at once with reduced motion).
    static constexpr qint64 kStageFadeMs = 280;

    ChatPictureSheet(QString chatId, std::shared_ptr<ChatPictureClient> client,
                     std::optional<Message> message, std::shared_ptr<ChatPictureSheetResult> result,
                     QWidget* parent = nullptr);
    ~ChatPictureSheet() override;

    Stage stage() const { return stage_; }
    const ChatPicturePrice& price() const { return price_; }
    ChatPictureTier tier() const { return tier_; }
    int cost() const { return price_.of(tier_); }
    bool ready() const;
    bool busy() const { return busy_; }
    const std::optional<ChatPictureResult>& lastResult() const { return result_; }

    // The create button and Try again.
    QCoro::Task<void> create();
    QCoro::Task<void> loadPrices();
    void setTier(ChatPictureTier tier);

    QPlainTextEdit* textField() const { return text_; }
    QPushButton* createButton() const { return createButton_; }
    SegmentedButton* tierSelector() const { return tiers_; }
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    // The column that scrolls when the sheet or dialog is short of room.
    QScrollArea* scrollArea() const { return scroll_; }

    // Tests: the waiting placeholder's clock start and the time source.
    qint64 waitingSinceMs() const { return waitingSinceMs_; }
    // Tests: the stage that is fading out (null when none), and how far the new one has come in.
    QWidget* leavingStage() const { return leaving_; }
    double stageOpacity() const { return stageEffect_ ? stageEffect_->opacity() : 1.0; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setStage(Stage stage);
    void crossFade(QPixmap leaving);
    void refresh();
    QWidget* buildForm();
    QWidget* buildWait();
    void showPicture();
    void finish();

    QString chatId_;
    std::shared_ptr<ChatPictureClient> client_;
    std::optional<Message> message_;
    std::shared_ptr<ChatPictureSheetResult> out_;
    ChatPicturePrice price_;
    ChatPictureTier tier_ = ChatPictureTier::standard;
    Stage stage_ = Stage::form;
    std::optional<ChatPictureResult> result_;
    qint64 waitingSinceMs_ = 0;
    bool busy_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    QScrollArea* scroll_ = nullptr;
    QWidget* body_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QWidget* form_ = nullptr;
    QWidget* wait_ = nullptr;
    QWidget* picture_ = nullptr;
    SegmentedButton* tiers_ = nullptr;
    QLabel* hint_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
    QLabel* counter_ = nullptr;
    PlainTextLimit* limit_ = nullptr;
    QLabel* balance_ = nullptr;
    QPushButton* createButton_ = nullptr;
    QPointer<QWidget> leaving_;
    QPointer<QGraphicsOpacityEffect> stageEffect_;
    QPointer<TimedAnimation> fade_;
};

QCoro::Task<ChatPictureSheetResult> showChatPictureSheet(QWidget* context, QString chatId,
                                                         std::shared_ptr<ChatPictureClient> client,
                                                         std::optional<Message> message);

}  // namespace zt
