#pragma once
// The chat's background story inside the About group: read-only for a viewer without the right to
// edit the chat's info, else a field with Cancel and Save once the text was touched, and the AI's
// suggestion of a story (while AI features are on).
//
//     auto* story = new BackgroundStorySection(chat, canEdit, repository, [this](const Chat& c) { take(c);
//     }); story->setChat(refreshed, canEdit);   // replaces the text only while nothing is being edited
//
// Saving sends the trimmed text; an emptied story is sent as "" and so clears the saved one. A
// refused text is explained in the refusal dialog (its edit form) and stays for changes; any other
// failure shows "Failed to save background" and keeps the text. An answer that arrives after the
// section left the page is dropped. UI thread only.

#include <qcoro/qcorotask.h>

#include <QWidget>
#include <functional>

#include "features/chat/domain/chat.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace zt {

class ChatRepository;
struct ContentRefusal;

class BackgroundStorySection : public QWidget {
    Q_OBJECT

public:
    // How a refused story is explained; the default shows the listing refusal dialog's edit form.
    using RefusalDialog = std::function<QCoro::Task<>(QWidget* context, ContentRefusal refusal)>;

    BackgroundStorySection(Chat chat, bool canEdit, ChatRepository* repository,
                           std::function<void(const Chat&)> onChanged, QWidget* parent = nullptr);

    // A new story replaces the text only while the user is not editing.
    void setChat(const Chat& chat, bool canEdit);

    bool editing() const { return editing_; }
    bool saving() const { return saving_; }
    QString text() const;
    void setText(const QString& text);
    QPlainTextEdit* field() const { return field_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* cancelButton() const { return cancel_; }
    QLabel* readOnly() const { return readOnly_; }

    const Chat& chat() const { return chat_; }
    void cancelEdit();
    QCoro::Task<> saveBackground();

    RefusalDialog showRefusal;

private:
    void arrange();
    QString saved() const;

    Chat chat_;
    bool canEdit_;
    ChatRepository* repository_;
    std::function<void(const Chat&)> onChanged_;
    bool editing_ = false;
    bool saving_ = false;
    bool filling_ = false;
    QPlainTextEdit* field_ = nullptr;
    QWidget* buttons_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* save_ = nullptr;
    QWidget* saveRing_ = nullptr;
    QWidget* suggest_ = nullptr;
    QWidget* readOnlyBox_ = nullptr;
    QLabel* readOnly_ = nullptr;
};

}  // namespace zt
