#pragma once
// The one-line preview of the message being replied to, above the composer's input row.
//
//     auto* preview = new ReplyPreview(message, emojiLookup, [&] { composer.cancelReply(); });
//
// "Replying to" over a second line that names what the message is: a single custom emoji by its
// name, a picture, sticker or GIF by its kind (whatever its caption), a file, video or voice message
// without text by its kind, else the text itself with its custom emojis drawn as small pictures. A
// visual attachment or a single emoji shows its picture at the right; the close button ends the reply.

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "features/chat/domain/message.h"

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace zt {

class AppLocalizations;

struct ReplyEmoji {
    QString name;
    QString url;
};
// The catalogue texts the labels are made of.
struct ReplyLabels {
    QString photo;
    QString sticker;
    QString video;
    QString voice;
    QString customEmoji;  // the name of an emoji without a known one
    static ReplyLabels of(const AppLocalizations& texts);
};

// The known custom emoji of an id, or none.
using ReplyEmojiLookup = std::function<std::optional<ReplyEmoji>(const QString& emojiId)>;

// A piece of the second line: plain text, or a custom emoji (by id, with its name when known).
struct ReplyPiece {
    QString text;
    std::optional<QString> emojiId;
    bool operator==(const ReplyPiece&) const = default;
};

struct ReplyLine {
    // Set for the fixed labels (emoji name, attachment kind), drawn in italics.
    std::optional<QString> label;
    // Otherwise the message text in pieces.
    QList<ReplyPiece> pieces;
    // The picture at the right: a visual attachment's (thumbnail first) or the single emoji's.
    std::optional<QString> pictureUrl;
    bool pictureCropped = false;  // a visual attachment fills its box; an emoji fits it
    bool operator==(const ReplyLine&) const = default;
};

class ReplyPreview : public QWidget {
    Q_OBJECT
public:
    ReplyPreview(Message message, ReplyEmojiLookup emojis, std::function<void()> onCancel,
                 QWidget* parent = nullptr);

    // A custom-emoji code in any letter case, with or without its kind letter; group 2 is the id.
    static const QRegularExpression& emojiPattern();
    // The trimmed content is exactly one emoji code.
    static bool isSingleEmojiContent(const QString& content);
    // The first code's emoji picture, when the emoji is known.
    static std::optional<QString> getEmojiUrl(const QString& content, const ReplyEmojiLookup& emojis);
    // The first code's emoji name when known, else "Custom Emoji".
    static QString getEmojiName(const QString& content, const ReplyEmojiLookup& emojis,
                                const AppLocalizations& texts);
    static QString getEmojiName(const QString& content, const ReplyEmojiLookup& emojis,
                                const ReplyLabels& labels);
    static ReplyLine lineFor(const Message& message, const ReplyEmojiLookup& emojis,
                             const AppLocalizations& texts);
    static ReplyLine lineFor(const Message& message, const ReplyEmojiLookup& emojis,
                             const ReplyLabels& labels);

    const Message& message() const { return message_; }
    const ReplyLine& line() const { return line_; }
    // Shows another version of the replied-to message (an edit); the preview stays in place.
    void setMessage(Message message);
    // Builds the line again from the lookup (an emoji became known); nothing when it reads the same.
    void refresh();
    QToolButton* closeButton() const { return close_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void buildBody();

    Message message_;
    ReplyEmojiLookup emojis_;
    ReplyLine line_;
    QHBoxLayout* row_ = nullptr;
    QWidget* body_ = nullptr;
    QToolButton* close_ = nullptr;
};

}  // namespace zt
