/*
 * Draws the switch rows, counts and badges of the settings page from state held elsewhere: a chat,
 * a service or a cubit. The two rows that save put the wanted value in `pending_`, redraw, await
 * the service, and touch the row again only after checking that it still exists. Neither writes
 * the result to its own `chat_`; it goes to a callback, and the new value shows once the owner
 * passes it back through `setChat`. The mute and translate rows undo the click first and then ask,
 * so their switch moves only when the service reports a change. Counts and badges redraw on their
 * source's signal and hide when there is nothing to show.
 */
#include "features/chat/presentation/settings/chat_settings_rows.h"

#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "core/errors/app_exception.h"
#include "core/services/chat_mute_service.h"
#include "core/services/chat_service.h"
#include "core/services/feature_discovery_service.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/toggles.h"
#include "features/chat/data/repositories/chat_repository.h"
#include "features/chat/data/services/incoming_join_requests_service.h"
#include "features/chat/data/services/translation_service.h"
#include "features/chat/presentation/bloc/chats_bloc.h"
#include "features/chat/presentation/channels/channel_actions.h"
#include "features/chat/presentation/channels/channel_tiles.h"
#include "features/chat/presentation/cubit/chat_participants_cubit.h"
#include "features/chat/presentation/translation/translating_bar.h"
#include "features/chat/presentation/widgets/new_in_chat.h"
#include "features/chat/roles/presentation/roles_ui.h"
#include "features/chat_list/presentation/chat_list_dates.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"

namespace zt {

namespace {

void logLine(const QString& line) {
    // `noquote` prints the text as it is; a QString streamed to `qInfo()` otherwise comes out in
    // quotes with special characters escaped.
    qInfo().noquote() << line;
}

}  // namespace

// --- SettingsSwitchRow ---------------------------------------------------------------------------

SettingsSwitchRow::SettingsSwitchRow(Glyph icon, const QString& key, QWidget* parent) : QWidget(parent) {
    // The key names the row itself, and the subtitle and switch derive theirs from it, so
    // "chat-settings-mute" also gives "chat-settings-mute-switch". Lookups by object name rely on
    // these suffixes.
    setObjectName(key);
    const ZtTokens tokens = zt(parent ? parent : this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(12);
    icon_ = new GlyphIcon(icon, 20, tokens.colors.primary, this);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    auto* words = new QVBoxLayout;
    words->setSpacing(2);
    title_ = plainLabel(QString(), 15, QFont::Normal, tokens.colors.ink, this);
    title_->setWordWrap(true);
    words->addWidget(title_);
    subtitle_ = plainLabel(QString(), 13, QFont::Normal, tokens.colors.inkMuted, this);
    subtitle_->setObjectName(key + QStringLiteral("-subtitle"));
    subtitle_->setWordWrap(true);
    subtitle_->hide();
    words->addWidget(subtitle_);
    row->addLayout(words, 1);
    toggle_ = new ZtSwitch(this);
    toggle_->setObjectName(key + QStringLiteral("-switch"));
    // `clicked` comes from the user's press and not from `setChecked`, so `setValue` cannot start
    // a save or a request. By the time it fires the switch has already flipped, and `on` is the
    // new state.
    connect(toggle_, &QAbstractButton::clicked, this, [this](bool on) {
        if (onChanged) {
            // The callback runs from a local copy: it may replace `onChanged` or lead to the row's
            // removal, and either would otherwise destroy the function while it is still running.
            const auto changed = onChanged;
            changed(on);
        }
    });
    row->addWidget(toggle_, 0, Qt::AlignVCenter);
}

void SettingsSwitchRow::setIcon(Glyph icon) {
    // The same glyph returns early, which lets `follow()` methods call this on every update
    // without building a new widget each time.
    if (icon_->glyph() == icon) {
        return;
    }
    auto* fresh = new GlyphIcon(icon, 20, zt(this).colors.primary, this);
    delete layout()->replaceWidget(icon_, fresh);  // the layout hands back the old item
    icon_->deleteLater();
    icon_ = fresh;
}

void SettingsSwitchRow::setTitle(const QString& title) {
    title_->setText(title);
    // The title is a separate label, so the switch needs the text as its own accessible name for a
    // screen reader to say what it controls.
    toggle_->setAccessibleName(title);
}

// Visibility depends on the optional and not on the text: an empty string that is present still
// shows a blank line, while no value hides the label and frees its space.
void SettingsSwitchRow::setSubtitle(const std::optional<QString>& subtitle) {
    subtitle_->setText(subtitle.value_or(QString()));
    subtitle_->setVisible(subtitle.has_value());
}

void SettingsSwitchRow::setValue(bool on) {
    // With signals blocked, moving the switch from code reaches no listener of `toggled` either,
    // so showing a value is never mistaken for a change.
    const QSignalBlocker quiet(toggle_);
    toggle_->setChecked(on);
}

void SettingsSwitchRow::setUsable(bool usable) {
    toggle_->setEnabled(usable);
}

// --- NarratorForEveryoneRow ----------------------------------------------------------------------

NarratorForEveryoneRow::NarratorForEveryoneRow(Chat chat, ChatRepository* repository,
                                               std::function<void(const Chat&)> onChanged, QWidget* parent)
    : QWidget(parent), chat_(std::move(chat)), repository_(repository), onChanged_(std::move(onChanged)) {
    setObjectName(QStringLiteral("chat-settings-narrator-row"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    row_ = new SettingsSwitchRow(Glyph::menuBook, QStringLiteral("chat-settings-narrator-everyone"), this);
    row_->onChanged = [this](bool on) { async::detach(change(on), QStringLiteral("NarratorForEveryone")); };
    column->addWidget(row_);
    // This is the row's own private `show()`, which hides `QWidget::show()`. It refreshes title,
    // subtitle and switch and does not make the widget visible.
    show();
}

// A chat that arrives during a save is stored but does not move the switch, because `show()`
// prefers `pending_` until the save ends.
void NarratorForEveryoneRow::setChat(const Chat& chat) {
    chat_ = chat;
    show();
}

void NarratorForEveryoneRow::show() {
    const AppLocalizations& texts = AppLocalizations::of(this);
    // With a chat value of false and a tap to on, `pending_` is true, so the switch shows on and
    // is locked. If the save fails, `pending_` is cleared and the chat's false shows again.
    const bool shown = pending_.value_or(chat_.narratorForEveryone);
    followLanguage(
        row_, [r = row_](const AppLocalizations& t) { r->setTitle(t.narratorForEveryoneTitle()); }, "title");
    row_->setSubtitle(shown ? texts.narratorForEveryoneOn() : texts.narratorForEveryoneOff());
    row_->setValue(shown);
    row_->setUsable(!pending_.has_value());
}

QCoro::Task<> NarratorForEveryoneRow::change(bool value) {
    // One save at a time: a call made while another is under way ends here, even when it comes
    // straight through the public `change` and not from the locked switch.
    if (pending_) {
        co_return;
    }
    // The row can be destroyed while the save is awaited. The coroutine's locals outlive it but
    // its members do not, so after the await everything goes through `self`.
    const QPointer<NarratorForEveryoneRow> self(this);
    pending_ = value;
    show();
    std::optional<Chat> saved;
    std::exception_ptr failure;
    try {
        // A missing repository is thrown inside the try, so it takes the same path as a failed
        // request: log line, message, fall back to the chat's value.
        if (!repository_) {
            throw std::runtime_error("no chat repository");
        }
        ChatUpdate update;
        update.settings = QJsonObject{{QStringLiteral("narrator_for_everyone"), value}};
        saved = co_await repository_->updateChat(chat_.id, update);
    } catch (...) {
        failure = std::current_exception();
    }
    // Logged before the check on `self`, so a failure is recorded even when the row is gone and no
    // message can be shown.
    if (failure) {
        logLine(QStringLiteral("Everyone can narrate: saving %1 failed: %2")
                    .arg(value ? QStringLiteral("true") : QStringLiteral("false"),
                         failureText(failure, QStringLiteral("unknown failure"))));
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        showTopErrorSnackBar(self, AppLocalizations::of(self).somethingWentWrong());
    }
    // `pending_` is cleared before the callback, so a `setChat` or a new `change` made from it
    // meets an idle row. Until the owner does pass the saved chat in, `show()` draws the old
    // `chat_` value.
    self->pending_.reset();
    self->show();
    if (saved && self->onChanged_) {
        // Copied for the same reason as in the switch row: the owner may rebuild the page from
        // this call and delete the row that holds the function.
        const auto changed = self->onChanged_;
        changed(*saved);
    }
}

// --- ChannelNsfwRow ------------------------------------------------------------------------------

ChannelNsfwRow::ChannelNsfwRow(Chat chat, std::optional<bool> mainMature, ChatService* service,
                               ChatsBloc* chats, std::function<void(const Chat&)> onChanged, QWidget* parent)
    : QWidget(parent),
      chat_(std::move(chat)),
      mainMatureGiven_(mainMature),
      service_(service),
      chats_(chats),
      onChanged_(std::move(onChanged)) {
    setObjectName(QStringLiteral("chat-settings-channel-nsfw"));
    box_ = new QHBoxLayout(this);
    box_->setContentsMargins(0, 0, 0, 0);
    show();
}

void ChannelNsfwRow::setChat(const Chat& chat, std::optional<bool> mainMature) {
    chat_ = chat;
    mainMatureGiven_ = mainMature;
    show();
}

// A chat that is not a channel has no flag of its own and counts as false.
bool ChannelNsfwRow::own() const {
    return chat_.channel && chat_.channel->mature;
}

bool ChannelNsfwRow::mainMature() const {
    if (mainMatureGiven_) {
        return *mainMatureGiven_;
    }
    // Without a given value the main chat's flag is inferred. Chat mature and own flag off: the
    // flag must come from the main chat, so true. Chat mature and own flag on: the own flag
    // explains it, so false.
    return chat_.mature ? !own() : false;
}

// The switch takes its state in the constructor, so each refresh replaces it. The old one may
// still be inside its own callback, since a click leads to `change()` and from there to here, so
// it must not be deleted on the spot.
void ChannelNsfwRow::show() {
    if (switch_) {
        retireWidget(switch_);
    }
    std::function<void(bool)> onChanged;
    // While a save runs the new switch is given an empty callback, so it has nothing with which to
    // start a second one.
    if (!pending_) {
        onChanged = [this](bool on) { async::detach(change(on), QStringLiteral("ChannelNsfw")); };
    }
    switch_ =
        new ChannelNsfwSwitch(pending_.value_or(own()), mainMature(), std::move(onChanged), true, {}, this);
    box_->addWidget(switch_);
}

QCoro::Task<> ChannelNsfwRow::change(bool value) {
    // The channel check also protects the code below, which reads `before.channel` without testing
    // it again.
    if (pending_ || !chat_.channel) {
        co_return;
    }
    const QPointer<ChannelNsfwRow> self(this);
    pending_ = value;
    show();
    // The chat and the main flag are taken before the await, because `setChat` may replace both
    // meanwhile. The request and the reported chat are then built from the same state.
    const Chat before = chat_;
    const bool main = mainMature();
    bool saved = false;
    std::exception_ptr failure;
    try {
        if (!service_) {
            throw std::runtime_error("no chat service");
        }
        co_await service_->updateChannel(before.channel->parentId, before.id, std::nullopt, std::nullopt,
                                         value);
        saved = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        logLine(QStringLiteral("Channel NSFW (18+): saving %1 failed: %2")
                    .arg(value ? QStringLiteral("true") : QStringLiteral("false"),
                         failureText(failure, QStringLiteral("unknown failure"))));
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        // The stored exception is rethrown to sort it by type: `showChannelError` needs a
        // `std::exception`, and anything else gets the general message.
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            showChannelError(self, e);
        } catch (...) {
            showTopErrorSnackBar(self, AppLocalizations::of(self).somethingWentWrong());
        }
    }
    self->pending_.reset();
    self->show();
    if (saved) {
        Chat::Changes changes;
        // The chat's overall flag is the main chat's or its own. With main on and the value
        // switched off, `mature` stays true while the channel's own flag becomes false; with both
        // off it is false.
        changes.mature = main || value;
        changes.channel = before.channel->withMature(value);
        const Chat updated = before.copyWith(changes);
        if (self->onChanged_) {
            const auto changed = self->onChanged_;
            changed(updated);
        }
        // `self` is tested again because the callback just run may have deleted the row. The
        // refresh is asked for only after a successful save, and only if the bloc still exists.
        if (self && self->chats_) {
            self->chats_->add(ChatRefreshRequested{});
        }
    }
}

// --- ChatMuteSwitchRow ---------------------------------------------------------------------------

ChatMuteSwitchRow::ChatMuteSwitchRow(Chat chat, ChatMuteService& mutes, std::function<void(bool)> onToggle,
                                     std::function<QDateTime()> now, QWidget* parent)
    : QWidget(parent),
      chat_(std::move(chat)),
      mutes_(&mutes),
      onToggle_(std::move(onToggle)),
      now_(std::move(now)) {
    setObjectName(QStringLiteral("chat-settings-mute-row"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    row_ = new SettingsSwitchRow(Glyph::bell, QStringLiteral("chat-settings-mute"), this);
    // Replaces the "chat-settings-mute-subtitle" name that the switch row gave this label, so it
    // is found only under the new one.
    row_->subtitle()->setObjectName(QStringLiteral("chat-settings-muted-until"));
    // The click has already flipped the switch, so `follow()` sets it back before `onToggle_`
    // runs. A request that ends without a change then leaves nothing to undo.
    row_->onChanged = [this](bool on) {
        // The row follows the service; until it answers the switch shows what it showed.
        follow();
        if (onToggle_) {
            onToggle_(on);
        }
    };
    column->addWidget(row_);
    connect(&mutes, &ChatMuteService::mutesChanged, this, &ChatMuteSwitchRow::follow);
    follow();
}

void ChatMuteSwitchRow::setChat(const Chat& chat) {
    chat_ = chat;
    follow();
}

void ChatMuteSwitchRow::follow() {
    if (!mutes_) {
        return;
    }
    // Icon, subtitle and switch all derive from this one value, so they cannot disagree: the row
    // shows muted when the id is listed and an end time is known.
    const std::optional<QDateTime> until =
        mutes_->mutedIds().contains(chat_.id) ? mutes_->mutedUntil(chat_.id) : std::nullopt;
    row_->setIcon(until ? Glyph::bellOff : Glyph::bell);
    followLanguage(
        row_, [r = row_](const AppLocalizations& t) { r->setTitle(t.chatMuteTitle()); }, "title");
    followLanguage(
        row_,
        [r = row_, until, clock = now_](const AppLocalizations& t) {
            // The clock is read when the text is made, not when the lambda is created, so a later
            // run words the end time against the current moment. Without an injected clock the
            // system time is used.
            const QDateTime now = clock ? clock() : QDateTime::currentDateTime();
            r->setSubtitle(until ? std::optional<QString>(mutedUntilText(t, *until, now)) : std::nullopt);
        },
        "subtitle");
    row_->setValue(until.has_value());
}

// --- TranslateNewMessagesRow ---------------------------------------------------------------------

TranslateNewMessagesRow::TranslateNewMessagesRow(QString chatId, TranslationService& translations,
                                                 QString userId, QWidget* parent)
    : QWidget(parent), chatId_(std::move(chatId)), translations_(&translations), userId_(std::move(userId)) {
    setObjectName(QStringLiteral("chat-settings-translate-row"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    row_ = new SettingsSwitchRow(Glyph::translate, QStringLiteral("chat-settings-translate"), this);
    // As in the mute row, the click is undone first; the switch turns when the holder reports the
    // new setting.
    row_->onChanged = [this](bool on) {
        follow();
        if (translations_) {
            async::detach(setChatTranslation(this, *translations_, chatId_, on, userId_),
                          QStringLiteral("ChatSettingsTranslate"));
        }
    };
    column->addWidget(row_);
    // Uses the member `chatId_`, since the parameter was moved from in the initializer list. The
    // id never changes afterwards, so this one connection lasts for the row's life.
    connect(&translations.autoFor(chatId_), &TranslationService::AutoHolder::changed, this,
            &TranslateNewMessagesRow::follow);
    follow();
}

void TranslateNewMessagesRow::follow() {
    if (!translations_) {
        return;
    }
    // A present setting means on, and its target language is named in the subtitle; no setting
    // means off.
    const std::optional<AutoTranslate> setting = translations_->autoFor(chatId_).value();
    followLanguage(
        row_, [r = row_](const AppLocalizations& t) { r->setTitle(t.translateNewMessages()); }, "title");
    followLanguage(
        row_,
        [r = row_, setting](const AppLocalizations& t) {
            r->setSubtitle(setting ? t.translateSettingOn(translationLanguageName(t, setting->target))
                                   : t.translateSettingOff());
        },
        "subtitle");
    row_->setValue(setting.has_value());
}

// --- Counts and badges ---------------------------------------------------------------------------

ChatParticipantsCount::ChatParticipantsCount(ChatParticipantsCubit& participants, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("settings-participants-count-box"));
    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    label_ = plainLabel(QString(), 13, QFont::Normal, zt(parent ? parent : this).colors.inkMuted, this);
    label_->setObjectName(QStringLiteral("settings-participants-count"));
    box->addWidget(label_);
    participants.listen(this, [this](const ChatParticipantsState& state) {
        follow(static_cast<int>(state.participants.size()));
    });
    // Shows the state that exists already, without waiting for the first change.
    follow(static_cast<int>(participants.state().participants.size()));
}

void ChatParticipantsCount::follow(int count) {
    // `count_` starts at -1, so the first call passes even for an empty list: 0 differs from -1,
    // the text is set once and the label is hidden. After that an equal count causes no rebuild.
    if (count == count_) {
        return;
    }
    count_ = count;
    ++builds_;
    label_->setText(QString::number(count));
    setVisible(count > 0);
}

QString channelPeopleLineText(const AppLocalizations& texts, int count, int mainCount) {
    if (count <= 0) {
        return QString();
    }
    if (mainCount <= 0) {
        return texts.channelPeopleCount(count);
    }
    // The total is raised to the channel's count when it lags behind: 5 people with a main count
    // of 3 gives 5 of 5, not 5 of 3.
    return texts.channelPeopleOfChat(count, std::max(mainCount, count));
}

ChannelPeopleLine::ChannelPeopleLine(ChatParticipantsCubit& participants, int mainCount, QWidget* parent)
    : QWidget(parent), mainCount_(mainCount) {
    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    label_ = plainLabel(QString(), 13, QFont::Normal, zt(parent ? parent : this).colors.inkMuted, this);
    label_->setObjectName(QStringLiteral("settings-channel-people-of-chat"));
    box->addWidget(label_);
    participants.listen(this, [this](const ChatParticipantsState& state) {
        follow(static_cast<int>(state.participants.size()), mainCount_);
    });
    follow(static_cast<int>(participants.state().participants.size()), mainCount);
}

// Each source supplies its own number and reuses the stored other one: here the last `count_`, in
// the participants listener the last `mainCount_`.
void ChannelPeopleLine::setMainCount(int mainCount) {
    follow(count_, mainCount);
}

void ChannelPeopleLine::follow(int count, int mainCount) {
    if (count == count_ && mainCount == mainCount_ && builds_ > 0) {
        return;
    }
    count_ = count;
    mainCount_ = mainCount;
    ++builds_;
    // Both numbers are captured by value, so the text can be made again from them without reading
    // the widget.
    followText(label_, [count, mainCount](const AppLocalizations& t) {
        return channelPeopleLineText(t, count, mainCount);
    });
    setVisible(count > 0);
}

PendingCountBadge::PendingCountBadge(QString chatId, IncomingJoinRequestsService& joins, QWidget* parent)
    : QWidget(parent), chatId_(std::move(chatId)), joins_(&joins) {
    setObjectName(QStringLiteral("settings-join-requests-count"));
    connect(&joins, &IncomingJoinRequestsService::requestsChanged, this, &PendingCountBadge::follow);
    follow();
}

void PendingCountBadge::follow() {
    // If the service has been destroyed the count is 0, which hides the badge.
    count_ = joins_ ? joins_->pendingFor(chatId_) : 0;
    const QString text = QString::number(count_);
    // Must stay the same font as in `paintEvent`, 11 px bold, or the measured width no longer fits
    // the drawn digits.
    QFont font = this->font();
    font.setPixelSize(11);
    font.setBold(true);
    // 12 px of padding around the digits, never narrower than the height of 20: digits 7 px wide
    // give 19, raised to 20, and digits 21 px wide give 33.
    const int width = std::max(20, QFontMetrics(font).horizontalAdvance(text) + 12);
    setFixedSize(width, 20);
    setAccessibleName(text);
    setVisible(count_ > 0);
    // Going from 3 to 4 may leave size and visibility unchanged, so the repaint has to be asked
    // for explicitly.
    update();
}

void PendingCountBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ZtTokens tokens = zt(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tokens.notice());
    // A radius of half the height makes a circle at 20 by 20 and a pill when the badge is wider.
    painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    QFont font = this->font();
    font.setPixelSize(11);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(tokens.onNotice());
    painter.drawText(rect(), Qt::AlignCenter, QString::number(count_));
}

NewDotBadge::NewDotBadge(QStringList ids, QWidget* parent) : QWidget(parent), ids_(std::move(ids)) {
    setObjectName(QStringLiteral("chat-settings-new-dot"));
    // The width is the 8 px gap plus the 8 px dot, so the spacing disappears together with the
    // badge when it is hidden.
    setFixedSize(16, 8);
    // The connection is made only here, so the discovery service has to be in place before the
    // badge is built for later changes to reach it.
    if (FeatureDiscoveryService* discovery = NewInChat::discovery(); discovery && !ids_.isEmpty()) {
        connect(discovery, &FeatureDiscoveryService::changed, this, &NewDotBadge::follow);
    }
    follow();
}

void NewDotBadge::follow() {
    FeatureDiscoveryService* discovery = NewInChat::discovery();
    shows_ = discovery && !ids_.isEmpty() && discovery->anyUnseen(ids_);
    // The name is cleared along with the dot, so no "New" label remains on a badge that shows
    // nothing.
    setAccessibleName(shows_ ? AppLocalizations::of(this).featureBadgeNew() : QString());
    setVisible(shows_);
}

void NewDotBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(zt(this).notice());
    // 8 apart from what precedes it.
    painter.drawEllipse(QRectF(8, 0, 8, 8));
}

}  // namespace zt
