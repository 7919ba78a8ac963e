#pragma once
// The sheet that edits a chat's title and description (a channel only its description). It closes
// with the saved chat; a refused text goes through the listing refusal dialog (an owner of a listed
// chat that is not 18+ may mark it 18+ and save again); any other failure shows "Failed to update
// chat" and the sheet stays open with the typed text.
//
//     std::optional<Chat> saved = co_await showEditChatSheet(this, chat, isOwner, repository);
//
// UI thread only.

#include <qcoro/qcorotask.h>

#include <QWidget>
#include <functional>
#include <optional>

#include "features/chat/domain/chat.h"
#include "features/world/presentation/listed_edits.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace zt {

class ChatRepository;
class FloatingLabelField;
class ProgressSpinner;

class EditChatSheet : public QWidget {
    Q_OBJECT

public:
    // How the sheet saves: `saveListedEdit` over the repository by default (tests give their own).
    using Saver =
        std::function<QCoro::Task<std::optional<Chat>>(QWidget* context, bool offerMature, ListedSave save)>;

    EditChatSheet(Chat chat, bool isOwner, ChatRepository* repository, QWidget* parent = nullptr);

    // Null for a channel.
    FloatingLabelField* titleField() const { return title_; }
    QPlainTextEdit* descriptionField() const;
    FloatingLabelField* descriptionBox() const { return description_; }
    QPushButton* saveButton() const { return save_; }
    bool saving() const { return saving_; }
    // Closed with this chat, when one was saved.
    const std::optional<Chat>& result() const { return result_; }

    QCoro::Task<> save();

    Saver saver;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setSaving(bool saving);
    bool validate();

    Chat chat_;
    bool isOwner_;
    ChatRepository* repository_;
    FloatingLabelField* title_ = nullptr;
    FloatingLabelField* description_ = nullptr;
    QPushButton* save_ = nullptr;
    QWidget* busy_ = nullptr;
    ProgressSpinner* spinner_ = nullptr;
    QLabel* savingText_ = nullptr;
    bool saving_ = false;
    std::optional<Chat> result_;
};

// Shows the sheet over `context` and answers the saved chat, or none when it was closed without one.
QCoro::Task<std::optional<Chat>> showEditChatSheet(QWidget* context, Chat chat, bool isOwner,
                                                   ChatRepository* repository);

}  // namespace zt
