#pragma once
// Who reacted with what: the rows of the reactors sheet (the reader's own keys first, in their stored
// order, then each group's other people, most-used key first) and the sheet itself, where the reader's
// rows can be tapped to take the reaction back.
//
//     showReactors(this, me, onRemove, message.reactions, reactor);
//
// The chips under a message are painted by the message row (message_row.h); this is what a long press
// on a chip, or a tap where the reader may not react, opens. UI thread only.

#include <QList>
#include <QMetaObject>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "features/chat/domain/reactions.h"

namespace zt {

class InstantImagePaint;

struct ReactorRow {
    QString reaction;
    QString userId;
    bool mine = false;
    bool operator==(const ReactorRow&) const = default;
};

struct MessageReactions {
    static QList<ReactorRow> reactorRows(const ReactionMap& reactions, const std::optional<QString>& me);
};

// One reaction key drawn in a size × size box: a plain emoji as text shrunk to fit; a custom emoji or
// sticker code (":e:<id>:", any case) as the emoji service's picture (contained, a broken-image mark at
// 0.8 × size when it fails), the outlined smiling face while the emoji is not known, which it then asks
// the service for and shows once it arrives.
class ReactionGlyph : public QWidget {
    Q_OBJECT
public:
    ReactionGlyph(QString key, int size, QWidget* parent = nullptr);
    ~ReactionGlyph() override;

    const QString& key() const { return key_; }
    void setKey(const QString& key);
    // The custom emoji's picture is bound (its service knew it).
    bool showsPicture() const { return picture_ != nullptr; }
    QSize sizeHint() const override { return QSize(size_, size_); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void bind();
    void askIfMissing(const QString& emojiId);

    QString key_;
    int size_;
    std::shared_ptr<InstantImagePaint> picture_;
    QMetaObject::Connection updates_;
};

// (name, picture URL) of a user.
using Reactor = std::function<std::pair<QString, std::optional<QString>>(const QString& userId)>;

// `onRemove` (none: the reader may not react) takes back one of the reader's keys after the sheet closed.
void showReactors(QWidget* context, const std::optional<QString>& me,
                  std::function<void(const QString&)> onRemove, const ReactionMap& reactions,
                  const Reactor& reactor);

}  // namespace zt
