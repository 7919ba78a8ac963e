#pragma once
// One custom emoji shown large with its name and code, from a message row. Another user's emoji
// can be copied into the user's own collection, under its name or a new one: the dialog proposes
// the first of name, name_2 … name_99 the user has no emoji of (letter case aside), checks the
// confirmed name the same way, asks the slot gate, copies (without a name when it is unchanged),
// renames the copy when the service gave it another name, and closes with a success notice.
//
//     showEmojiDetailDialog(this, emoji, currentUserId);
//
// UI thread only.

#include <qcoro/qcorotask.h>

#include <QWidget>
#include <optional>

#include "features/emojis/domain/custom_emoji.h"
#include "features/emojis/presentation/screens/emoji_screen_parts.h"

class QLabel;
class QPushButton;

namespace zt {

class FloatingLabelField;
class ProgressSpinner;

class EmojiDetailDialog : public QWidget {
    Q_OBJECT
public:
    EmojiDetailDialog(CustomEmoji emoji, std::optional<QString> userId, EmojiScreenServices services,
                      QWidget* parent = nullptr);

    bool isOwnEmoji() const;
    // Whether the user has an emoji of this name, letter case aside.
    bool nameConflict(const QString& name) const;
    // The name the copy is proposed under.
    QString proposedName() const;

    bool renaming() const { return renaming_; }
    bool adding() const { return adding_; }
    QString errorText() const;
    FloatingLabelField* nameField() const { return name_; }
    QPushButton* actionButton() const { return action_; }
    QPushButton* confirmButton() const { return confirm_; }

    // "Add to My Collection".
    void showRenameAndAdd();
    // "Confirm".
    QCoro::Task<void> addToCollection();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    CustomEmoji emoji_;
    std::optional<QString> userId_;
    EmojiScreenServices services_;
    bool adding_ = false;
    bool renaming_ = false;
    FloatingLabelField* name_ = nullptr;
    QPushButton* action_ = nullptr;
    QPushButton* confirm_ = nullptr;
    ProgressSpinner* ring_ = nullptr;
};

void showEmojiDetailDialog(QWidget* context, const CustomEmoji& emoji, const std::optional<QString>& userId,
                           EmojiScreenServices services = EmojiScreenServices::fromLocator());

}  // namespace zt
