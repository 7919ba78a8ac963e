#pragma once
// The sheet in which a visitor asks to join a World chat: the chat's picture and title, a greeting
// naming its owner, an optional message of up to 300 characters, Cancel and Send Request.
//
//     const bool finished = co_await JoinRequestSheet::show(this, listing, [](QString message) {
//         return sendTheRequest(message);   // true: done, the sheet closes; false: try again
//     });
//
// The sheet calls no service: `onSend` sends and tells the user the outcome. A send runs once at a
// time; while it runs the field and both buttons are locked and the sheet refuses to be dismissed.
// UI thread only.

#include <qcoro/qcorotask.h>

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "features/world/domain/discover_chat.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace zt {

class ContentFilterService;
class FloatingLabelField;
class ProgressSpinner;

class JoinRequestSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxLength = 300;
    using OnSend = std::function<QCoro::Task<bool>(QString message)>;

    JoinRequestSheet(DiscoverChat chat, OnSend onSend, ContentFilterService* filter,
                     QWidget* parent = nullptr);

    // True when the sheet was closed by a finished send; false when dismissed or cancelled.
    static QCoro::Task<bool> show(QWidget* context, DiscoverChat chat, OnSend onSend);
    static QCoro::Task<bool> show(QWidget* context, DiscoverChat chat, OnSend onSend,
                                  ContentFilterService* filter);

    bool sending() const { return sending_; }
    QPlainTextEdit* field() const { return field_; }
    FloatingLabelField* messageBox() const { return box_; }
    QPushButton* sendButton() const { return send_; }
    QPushButton* cancelButton() const { return cancel_; }
    QLabel* greeting() const { return greeting_; }
    // The send action (the button, Ctrl+Enter).
    void send();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<void> run();
    void setSending(bool sending);

    DiscoverChat chat_;
    OnSend onSend_;
    std::shared_ptr<bool> outcome_;
    FloatingLabelField* box_ = nullptr;
    QPlainTextEdit* field_ = nullptr;
    QLabel* counter_ = nullptr;
    QLabel* greeting_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* send_ = nullptr;
    ProgressSpinner* spinner_ = nullptr;
    bool sending_ = false;
    bool focused_ = false;
};

}  // namespace zt
