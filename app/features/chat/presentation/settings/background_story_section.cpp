/*
 * Shows one chat's background story as an editable field or a read-only box and saves the edited
 * text. Typing sets editing_, cancelEdit and a successful saveBackground clear it, and arrange
 * derives what is visible and enabled from canEdit_, editing_ and saving_, so it has to run after
 * a change to one of them. setText fills the field under the filling_ flag, which keeps a change
 * made by the program from counting as an edit. A save suspends while the repository works and
 * then reports through onChanged_, the refusal dialog or an error snack bar.
 */
#include "features/chat/presentation/settings/background_story_section.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ai_draft/ai_draft_service.h"
#include "core/ai_draft/ai_suggest_button.h"
#include "core/ai_draft/draft_runner.h"
#include "core/errors/app_exception.h"
#include "core/services/chat_service.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/rounded_panel.h"
#include "core/widgets/theme_follow.h"
#include "features/chat/data/repositories/chat_repository.h"
#include "features/chat/domain/content_refusal.h"
#include "features/chat/presentation/widgets/content_refusal_dialog.h"
#include "features/chat/roles/presentation/roles_ui.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"

namespace zt {

namespace {

// The story the AI suggests for the chat as it is now; empty without a draft service.
QCoro::Task<QString> suggestStory(QPointer<BackgroundStorySection> section) {
    // The section is read only before the co_await, into copies, because it may be deleted while
    // the draft is being made.
    AiDraftService* drafts = aiDraftServiceOrNull();
    if (!section || !drafts) {
        co_return QString();
    }
    const Chat chat = section->chat();
    // A missing description or tagline goes in as an empty string, so the three keys are there for
    // each request.
    const DraftTexts fixed = {{QStringLiteral("title"), chat.title},
                              {QStringLiteral("description"), chat.description.value_or(QString())},
                              {QStringLiteral("tagline"), chat.tagline.value_or(QString())}};
    const QString language = draftLanguage(section);
    QCoro::Task<AiDraftResult<ChatDraft>> asking =
        drafts->draftChat(fixed, language, QString(), ChatDraftField::backgroundStory);
    const AiDraftResult<ChatDraft> answer = co_await std::move(asking);
    co_return answer.draft.backgroundStory;
}

}  // namespace

BackgroundStorySection::BackgroundStorySection(Chat chat, bool canEdit, ChatRepository* repository,
                                               std::function<void(const Chat&)> onChanged, QWidget* parent)
    : QWidget(parent),
      chat_(std::move(chat)),
      canEdit_(canEdit),
      repository_(repository),
      onChanged_(std::move(onChanged)) {
    setObjectName(QStringLiteral("chat-settings-background-story"));
    showRefusal = [](QWidget* context, ContentRefusal refusal) -> QCoro::Task<> {
        co_await showContentRefusalDialog(context, refusal, RefusalSubject::chat, true);
    };
    const ZtTokens tokens = zt(parent ? parent : this);
    const AppLocalizations& texts = AppLocalizations::of(parent ? static_cast<QObject*>(parent) : this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 4, 16, 16);
    column->setSpacing(10);
    auto* explanation = followMadeText(
        plainLabel(texts.backgroundStoryDescription(), 12, QFont::Normal, tokens.colors.inkMuted, this),
        &AppLocalizations::backgroundStoryDescription);
    explanation->setWordWrap(true);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(explanation, 1);
    column->addLayout(top);

    field_ = new QPlainTextEdit(this);
    field_->setObjectName(QStringLiteral("chat-settings-background-field"));
    followPlaceholder(field_, &AppLocalizations::enterBackgroundStory);
    // Room for three to six lines plus 16 px: with a line spacing of 18 px the field is 70 to 124
    // px high.
    const int line = field_->fontMetrics().lineSpacing();
    field_->setMinimumHeight(line * 3 + 16);
    field_->setMaximumHeight(line * 6 + 16);
    // Tab moves on to the next widget instead of typing a tab character into the story.
    field_->setTabChangesFocus(true);
    connect(field_, &QPlainTextEdit::textChanged, this, [this] {
        // Once touched it stays an edit until saved or cancelled, also when typed back.
        if (!filling_ && !editing_) {
            // Only the first change needs arrange, to bring up Cancel and Save; later keystrokes
            // find editing_ already set.
            editing_ = true;
            arrange();
        }
    });
    column->addWidget(field_);

    // The AI's suggestion of a story from the chat's title, description and tagline.
    AiSuggestButton::Settings suggestion;
    suggestion.kind = AiDraftKind::chat;
    suggestion.field = field_;
    // Guarded, because the request may be made or resumed after the section is gone; suggestStory
    // then gives an empty string.
    const QPointer<BackgroundStorySection> self(this);
    suggestion.request = [self] { return suggestStory(self); };
    suggestion.onApplied = [this] {
        // Unlike typing, an applied suggestion is compared with the saved story: one equal to it
        // leaves no edit open.
        editing_ = text() != saved();
        arrange();
    };
    suggest_ = AiSuggestButton::shown(suggestion, this);
    suggest_->setObjectName(QStringLiteral("chat-settings-background-suggest"));
    top->addWidget(suggest_, 0, Qt::AlignVCenter);

    buttons_ = new QWidget(this);
    auto* row = new QHBoxLayout(buttons_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addStretch(1);
    cancel_ = followMadeText(kindButton(texts.cancel(), "text", buttons_), &AppLocalizations::cancel);
    cancel_->setObjectName(QStringLiteral("chat-settings-background-cancel"));
    connect(cancel_, &QPushButton::clicked, this, &BackgroundStorySection::cancelEdit);
    row->addWidget(cancel_);
    save_ = followMadeText(kindButton(texts.save(), "filled", buttons_), &AppLocalizations::save);
    save_->setObjectName(QStringLiteral("chat-settings-background-save"));
    // A layout inside the button keeps the ring centred at any button width.
    auto* ringBox = new QHBoxLayout(save_);
    ringBox->setContentsMargins(0, 0, 0, 0);
    saveRing_ = new ProgressSpinner(16, 2, tokens.colors.onPrimary, save_);
    ringBox->addWidget(saveRing_, 0, Qt::AlignCenter);
    connect(save_, &QPushButton::clicked, this,
            [this] { async::detach(saveBackground(), QStringLiteral("ChatBackgroundStory")); });
    row->addWidget(save_);
    column->addWidget(buttons_);

    // The saved story for a reader: a full-width box with rounded corners.
    readOnlyBox_ = new RoundedPanel(8, this);
    readOnlyBox_->setObjectName(QStringLiteral("chat-settings-background-readonly-box"));
    followTheme(
        readOnlyBox_,
        [box = readOnlyBox_](const ZtTokens& t) {
            static_cast<RoundedPanel*>(box)->setFill(t.colors.surfaceMuted);
        },
        "story-box");
    auto* inBox = new QVBoxLayout(readOnlyBox_);
    inBox->setContentsMargins(12, 10, 12, 10);
    readOnly_ = plainLabel(QString(), 14, QFont::Normal, tokens.colors.ink, readOnlyBox_);
    readOnly_->setObjectName(QStringLiteral("chat-settings-background-readonly"));
    readOnly_->setWordWrap(true);
    inBox->addWidget(readOnly_);
    column->addWidget(readOnlyBox_);

    // These two come last, since setText needs field_ and arrange uses the member widgets made
    // above without null checks.
    setText(saved());
    arrange();
}

// A chat without a story and one with an empty story both read as an empty string here.
QString BackgroundStorySection::saved() const {
    return chat_.background.value_or(QString());
}

QString BackgroundStorySection::text() const {
    return field_->toPlainText();
}

void BackgroundStorySection::setText(const QString& text) {
    // setPlainText emits textChanged before it returns, so the flag has to be up around the call;
    // without it, loading a story would open an edit.
    filling_ = true;
    field_->setPlainText(text);
    filling_ = false;
}

void BackgroundStorySection::setChat(const Chat& chat, bool canEdit) {
    // Compared before chat_ is overwritten; afterwards the two would be equal.
    const bool storyChanged = chat.background != chat_.background;
    chat_ = chat;
    canEdit_ = canEdit;
    // During an edit chat_ still moves on while the typed text stays. If the saved story was "A",
    // the user typed "AB" and a refresh brings "C", the field keeps "AB" and Cancel then puts in
    // "C".
    if (storyChanged && !editing_) {
        setText(saved());
    }
    arrange();
}

void BackgroundStorySection::arrange() {
    field_->setVisible(canEdit_);
    suggest_->setVisible(canEdit_);
    suggest_->setEnabled(!saving_);
    field_->setReadOnly(saving_);
    field_->setEnabled(!saving_);
    buttons_->setVisible(canEdit_ && editing_);
    cancel_->setEnabled(!saving_);
    save_->setEnabled(!saving_);
    // The label is emptied during a save so that the ring does not lie over the word.
    save_->setText(saving_ ? QString() : AppLocalizations::of(this).save());
    saveRing_->setVisible(saving_);
    readOnlyBox_->setVisible(!canEdit_);
    readOnly_->setVisible(!canEdit_);
    // The read-only label is filled only while it is shown. An empty story is replaced by a muted,
    // italic notice, so font and colour are set both ways each time in case a story comes or goes
    // later.
    if (!canEdit_) {
        const QString story = saved();
        QFont font = readOnly_->font();
        font.setItalic(story.isEmpty());
        readOnly_->setFont(font);
        QPalette palette = readOnly_->palette();
        const ZtTokens tokens = zt(this);
        palette.setColor(QPalette::WindowText, story.isEmpty() ? tokens.colors.inkMuted : tokens.colors.ink);
        readOnly_->setPalette(palette);
        readOnly_->setText(story.isEmpty() ? AppLocalizations::of(this).noBackgroundStorySet() : story);
    }
}

void BackgroundStorySection::cancelEdit() {
    // A running save has already sent its text, so the edit cannot be taken back until the answer
    // is in.
    if (saving_) {
        return;
    }
    setText(saved());
    editing_ = false;
    arrange();
}

QCoro::Task<> BackgroundStorySection::saveBackground() {
    if (saving_) {
        co_return;
    }
    const QPointer<BackgroundStorySection> self(this);
    // Set before the first suspension, so a second call returns at the check above instead of
    // sending the story twice.
    saving_ = true;
    arrange();
    // An emptied story is sent as it is, "" on the wire, which clears the saved one.
    ChatUpdate update;
    update.background = text().trimmed();
    // Copied now, because setChat may replace chat_ while the request is under way.
    const QString chatId = chat_.id;
    std::optional<Chat> saved;
    std::optional<ContentRefusal> refusal;
    QString failure;
    try {
        // Throwing here sends a missing repository down the same path as a failed request, so
        // saving_ is reset and the user is told.
        if (!repository_) {
            throw std::runtime_error("no chat repository");
        }
        saved = co_await repository_->updateChat(chatId, update);
    } catch (const ContentRefusalException& e) {
        refusal = e.refusal();
    } catch (...) {
        failure = caughtFailureText();
    }
    // Stays empty for a refusal, which is an answer to show and not a fault to log.
    if (!failure.isEmpty()) {
        qInfo().noquote() << QStringLiteral("Saving the background story failed: ") + failure;
    }
    // The section may have been deleted during the await. From here on members are reached through
    // self; the results above live in the coroutine and outlast the widget.
    if (!self) {
        co_return;
    }
    self->saving_ = false;
    if (saved) {
        // Cleared before onChanged_ runs, so that a setChat made from the callback may put the
        // saved, trimmed text into the field.
        self->editing_ = false;
        self->arrange();
        if (self->onChanged_) {
            // Called through a copy, since the callback may delete the section and with it the
            // std::function being run.
            const auto changed = self->onChanged_;
            changed(*saved);
        }
        co_return;
    }
    // On refusal or failure editing_ stays set, so the text remains with Cancel and Save ready for
    // another try.
    self->arrange();
    if (refusal) {
        if (self->showRefusal) {
            QCoro::Task<> shown = self->showRefusal(self, *refusal);
            co_await std::move(shown);
        }
        co_return;
    }
    showTopErrorSnackBar(self, AppLocalizations::of(self).failedToSaveBackground());
}

}  // namespace zt
