#pragma once
// Renames one of the user's custom emojis. Save follows the tidy form of the field (a trailing
// space is no change) and sends the rename to the emoji state holder; the page closes once that
// emoji's new name arrives while saving, and shows the holder's error otherwise, keeping the typed
// name. A rename made elsewhere while not saving leaves the page open. UI thread only.
//
//     EditEmojiScreen::open(this, emoji, services);

#include <QWidget>

#include "features/emojis/domain/custom_emoji.h"
#include "features/emojis/presentation/screens/emoji_screen_parts.h"

class QPushButton;

namespace zt {

class FloatingLabelField;
class ProgressSpinner;
struct EmojiState;

class EditEmojiScreen : public QWidget {
    Q_OBJECT
public:
    static inline const QString kRouteName = QStringLiteral("EditEmojiScreen");
    static constexpr double kMaxContentWidth = 560;

    EditEmojiScreen(CustomEmoji emoji, EmojiScreenServices services, QWidget* parent = nullptr);

    static void open(QWidget* context, const CustomEmoji& emoji, EmojiScreenServices services);

    bool hasChanges() const;
    bool saving() const { return saving_; }
    void save();
    FloatingLabelField* nameField() const { return name_; }
    QPushButton* saveButton() const { return save_; }

private:
    void heard(const EmojiState& previous, const EmojiState& next);
    void refresh();

    CustomEmoji emoji_;
    EmojiScreenServices services_;
    bool saving_ = false;
    FloatingLabelField* name_ = nullptr;
    QPushButton* save_ = nullptr;
    ProgressSpinner* ring_ = nullptr;
};

}  // namespace zt
