#pragma once
// The card at the top of a form that writes a full draft from an idea into the form's empty fields,
// with Undo and Try again. Closed it is one outlined button with the full price; open it shows a hint,
// the idea field and the action row (Write, or Undo draft and Try again once a draft is in the form,
// or the writing spinner). Changes of size run 200 ms, ease-out cubic, anchored at the top.
//
//     auto settings = AiDraftCard::Settings::typed<ChatDraft>(AiDraftKind::chat,
//         [=](QString idea, QStringList avoid) { return service->draftChat(fields->written(), lang, idea, {},
//         avoid); },
//         [=](const ChatDraft& d) { return fields->fill(d.texts()); });
//     form->addWidget(AiDraftCard::shown(settings));   // nothing while AI drafts are off
//
// Try again undoes the draft in the form first; a request that brings nothing back keeps the draft
// and its undo. Closing the card keeps them too. Names the drafts invent are avoided by the next ones
// (this card's first, then the recent ones). UI thread only.

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "core/ai_draft/ai_draft_service.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QStackedWidget;

namespace zt {

class AiCreditPrice;
class ProgressSpinner;
class TimedAnimation;

class AiDraftCard : public QWidget {
    Q_OBJECT
public:
    using Undo = std::function<void()>;
    struct Settings {
        AiDraftKind kind = AiDraftKind::character;
        // A full draft for the idea as typed, avoiding the names.
        std::function<QCoro::Task<std::shared_ptr<const AiDraft>>(QString idea, QStringList avoidNames)>
            request;
        // Writes the draft into the form and answers how to take it back.
        std::function<Undo(const AiDraft&)> apply;
        // Whether a draft could still add anything; none: always.
        std::function<bool()> hasRoom;
        bool enabled = true;
        std::optional<QString> initialIdea;
        bool startOpen = false;

        // The settings of a card over drafts of type T (CharacterDraft or ChatDraft).
        template <typename T>
        static Settings typed(AiDraftKind kind,
                              std::function<QCoro::Task<AiDraftResult<T>>(QString, QStringList)> request,
                              std::function<Undo(const T&)> apply) {
            Settings s;
            s.kind = kind;
            s.request = [request](QString idea,
                                  QStringList avoid) -> QCoro::Task<std::shared_ptr<const AiDraft>> {
                QCoro::Task<AiDraftResult<T>> asking = request(std::move(idea), std::move(avoid));
                AiDraftResult<T> result = co_await std::move(asking);
                co_return std::make_shared<const T>(std::move(result.draft));
            };
            s.apply = [apply](const AiDraft& draft) { return apply(static_cast<const T&>(draft)); };
            return s;
        }
    };

    static constexpr qint64 kResizeMs = 200;
    static constexpr int kIdeaMaxCharacters = 300;

    explicit AiDraftCard(Settings settings, QWidget* parent = nullptr);
    ~AiDraftCard() override;

    // The card while AI drafts are shown (a draft service and AI on), else nothing; follows the switch.
    static QWidget* shown(Settings settings, QWidget* parent = nullptr);

    bool isOpen() const { return open_; }
    bool isWriting() const { return writing_; }
    bool hasDraft() const { return static_cast<bool>(undo_); }
    const QStringList& seenNames() const { return seenNames_; }
    void setOpen(bool open);
    void setEnabledSetting(bool enabled);

    // Write (the button, Try again and the idea field's Enter).
    QCoro::Task<void> write();
    void undoDraft();

    QPushButton* openButton() const { return openButton_; }
    QToolButton* collapseButton() const { return collapse_; }
    QPlainTextEdit* ideaField() const { return idea_; }
    QPushButton* writeButton() const { return writeButton_; }
    QPushButton* undoButton() const { return undoButton_; }
    QPushButton* tryAgainButton() const { return tryAgain_; }
    QLabel* hintLabel() const { return hint_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void build();
    void refresh();
    void showPrices();
    int contentHeight(int width) const;
    void animateFrom(int oldHeight);
    void layoutContent();
    void fitIdeaField();

    Settings settings_;
    bool open_ = false;
    bool writing_ = false;
    bool refreshing_ = false;
    Undo undo_;
    QStringList seenNames_;
    QPointer<AiDraftService> service_;

    QWidget* content_ = nullptr;
    QPushButton* openButton_ = nullptr;
    AiCreditPrice* openPrice_ = nullptr;
    QWidget* box_ = nullptr;
    QToolButton* collapse_ = nullptr;
    QLabel* hint_ = nullptr;
    QPlainTextEdit* idea_ = nullptr;
    QWidget* writingRow_ = nullptr;
    QWidget* chipsRow_ = nullptr;
    QPushButton* undoButton_ = nullptr;
    QPushButton* tryAgain_ = nullptr;
    AiCreditPrice* tryAgainPrice_ = nullptr;
    QPushButton* writeButton_ = nullptr;
    AiCreditPrice* writePrice_ = nullptr;

    TimedAnimation* resize_ = nullptr;
    int fromHeight_ = 0;
    std::optional<int> shownHeight_;  // during the animation
};

}  // namespace zt
