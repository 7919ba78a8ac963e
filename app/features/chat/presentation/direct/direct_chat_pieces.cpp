/*
 * Builds the pieces special to a one-to-one chat: the gate that swaps the composer for a bar, the
 * title that opens the other person's profile, and the safety card of a new chat. The gate and the
 * card each have a rebuild that redraws them from their fields, so clicks, service signals and
 * finished requests change a field and then call it. Network work runs in detached coroutines that
 * hold a QPointer to their widget and check it after waiting, because the chat may be closed
 * meanwhile. Closed safety cards are remembered per user in the preferences.
 */
#include "features/chat/presentation/direct/direct_chat_pieces.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/cosmetics/appearance_service.h"
#include "core/images/instant_image.h"
#include "core/navigation/overlays.h"
#include "core/theme/zt_style.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/avatar_size.h"
#include "core/widgets/dressed_views.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/theme_follow.h"
#include "features/friends/data/direct_messages_service.h"
#include "features/friends/data/friends_service.h"
#include "features/friends/presentation/user_profile_modal.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "l10n/localizations.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/prefs/keys.h"
#include "libs/prefs/preferences.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {

// ---- DmSafetyNoticeStore ----

QString DmSafetyNoticeStore::keyFor(const QString& userId) {
    // One list per user id, so people sharing a device do not close each other's notices.
    return prefs::key(u"dm_safety_notice_closed.", userId);
}

bool DmSafetyNoticeStore::isClosed(prefs::Preferences* preferences, const QString& userId,
                                   const QString& chatId) {
    // Missing preferences or a missing list count as not closed, so the notice is shown rather
    // than lost.
    return preferences && preferences->getStringList(keyFor(userId)).value_or(QStringList()).contains(chatId);
}

void DmSafetyNoticeStore::close(prefs::Preferences* preferences, const QString& userId,
                                const QString& chatId) {
    if (!preferences) {
        return;
    }
    QStringList closed = preferences->getStringList(keyFor(userId)).value_or(QStringList());
    // A chat already listed keeps its place, so its age counts from the first closing.
    if (closed.contains(chatId)) {
        return;
    }
    closed.append(chatId);
    // New ids go to the end, so cutting from the front drops the oldest. With a limit of 3, a, b,
    // c plus d would leave b, c, d, and a would count as not closed again.
    if (closed.size() > kMaxClosed) {
        closed = closed.mid(closed.size() - kMaxClosed);
    }
    preferences->setStringList(keyFor(userId), closed);
}

// ---- DirectComposerGate ----

DirectComposerGate::DirectComposerGate(QString chatId, QString otherUserId, QString otherName,
                                       QWidget* composer, PeopleServices services, QWidget* parent)
    : QWidget(parent),
      chatId_(std::move(chatId)),
      otherId_(std::move(otherUserId)),
      otherName_(std::move(otherName)),
      services_(std::move(services)),
      composer_(composer) {
    setObjectName(u"direct-composer-gate"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The composer may be null, and rebuild checks for that too. Otherwise the gate becomes its
    // parent and so owns it.
    if (composer_) {
        composer_->setParent(this);
        column->addWidget(composer_);
    }
    const ZtTokens t = zt(this);
    bar_ = new QWidget(this);
    bar_->setObjectName(u"direct-composer-bar"_s);
    bar_->setAutoFillBackground(true);
    paintRole(bar_, QPalette::Window, &ThemeColors::surfaceMuted);
    auto* row = new QHBoxLayout(bar_);
    row->setContentsMargins(16, 12, 16, 12);
    barText_ = new QLabel(bar_);
    // The other person's name ends up in this label; plain text keeps Qt from reading tags in it
    // as markup.
    barText_->setTextFormat(Qt::PlainText);
    barText_->setWordWrap(true);
    row->addWidget(barText_, 1);
    barAction_ = new QPushButton(bar_);
    barAction_->setObjectName(u"direct-composer-bar-action"_s);
    barAction_->setProperty(ZtStyle::kButtonKind, u"filled"_s);
    row->addWidget(barAction_);
    column->addWidget(bar_);
    // One button serves both cases. The choice is made at the click from blocked_, the same field
    // rebuild uses to pick the label.
    connect(barAction_, &QPushButton::clicked, this,
            [this] { async::detach(blocked_ ? unblock() : addFriend(), u"DirectGate"_s); });
    if (services_.friends) {
        connect(services_.friends, &FriendsService::blockChanged, this,
                [this] { async::detach(readBlocked(), u"DirectGate"_s); });
    }
    // Connected before the refresh, so a change it announces straight away still reaches rebuild.
    if (services_.direct) {
        connect(services_.direct, &DirectMessagesService::chatsChanged, this, &DirectComposerGate::rebuild);
        services_.direct->refresh();
    }
    async::detach(readBlocked(), u"DirectGate"_s);
    // Draws at once with what is known so far; readBlocked calls rebuild again when the ids have
    // arrived.
    rebuild();
}

QCoro::Task<void> DirectComposerGate::readBlocked() {
    QPointer<DirectComposerGate> self(this);
    FriendsService* friends = services_.friends;
    if (!friends) {
        co_return;
    }
    const QSet<QString> blocked = co_await friends->getBlockedUserIds();
    // The gate may have been destroyed during the wait, so from here on members are reached only
    // through self.
    if (self) {
        // An empty id is never treated as blocked, whatever the set holds.
        self->blocked_ = !self->otherId_.isEmpty() && blocked.contains(self->otherId_);
        self->rebuild();
    }
}

bool DirectComposerGate::canMessage() const {
    if (!services_.direct) {
        return true;
    }
    const std::optional<Chat> chat = services_.direct->byId(chatId_);
    // Everything unknown counts as allowed: no service, a chat not in the list yet, or one without
    // direct details. Only an explicit canMessage of false closes the composer, and chatsChanged
    // has this asked again.
    return !chat || !chat->direct || chat->direct->canMessage;
}

bool DirectComposerGate::composerShown() const {
    return !blocked_ && canMessage();
}

// Exactly one of composer and bar is visible. A block is checked before the missing permission, so
// when both apply the bar offers to unblock and not to send a friend request.
void DirectComposerGate::rebuild() {
    const AppLocalizations& texts = AppLocalizations::of(this);
    const bool open = composerShown();
    if (composer_) {
        composer_->setVisible(open);
    }
    bar_->setVisible(!open);
    // The hidden bar keeps its old texts; they are set anew before it is next seen.
    if (open) {
        return;
    }
    if (blocked_) {
        followText(barText_, [a = otherName_](const AppLocalizations& t) { return t.dmYouBlocked(a); });
        followText(barAction_, &AppLocalizations::unblock);
        barAction_->setEnabled(!busy_);
    } else {
        followText(barText_, [a = otherName_](const AppLocalizations& t) { return t.dmCannotMessage(a); });
        barAction_->setText(requestSent_ ? texts.friendRequestSent() : texts.dmAddFriend());
        barAction_->setEnabled(!busy_ && !requestSent_);
    }
}

QCoro::Task<void> DirectComposerGate::addFriend() {
    // busy_ is raised before the first wait, so a second click during the request returns here,
    // and the rebuild greys out the button.
    if (busy_ || !services_.friends) {
        co_return;
    }
    QPointer<DirectComposerGate> self(this);
    busy_ = true;
    rebuild();
    // The outcome is carried out of the try block so that the error is shown only after the check
    // that the gate still exists.
    bool sent = false;
    try {
        co_await services_.friends->sendFriendRequest(otherId_);
        sent = true;
    } catch (...) {
    }
    if (!self) {
        co_return;
    }
    if (sent) {
        // Once sent, the button shows the sent text and stays disabled; after a failure it is
        // enabled again for another try.
        self->requestSent_ = true;
    } else {
        showTopErrorSnackBar(self, AppLocalizations::of(self).somethingWentWrong());
    }
    self->busy_ = false;
    self->rebuild();
}

QCoro::Task<void> DirectComposerGate::unblock() {
    if (busy_ || !services_.friends) {
        co_return;
    }
    QPointer<DirectComposerGate> self(this);
    // A copy in the coroutine's own frame: the chat refresh after the first wait needs the
    // services even if the gate has gone by then.
    PeopleServices services = services_;
    busy_ = true;
    rebuild();
    bool done = false;
    try {
        co_await services.friends->unblockUser(otherId_);
        // Blocking may also decide whether the chat allows messages, so the list is fetched again
        // before the bar is redrawn. done is set only after both steps, so a failed refresh shows
        // the error as well.
        if (services.direct) {
            co_await services.direct->refreshNow();
        }
        done = true;
    } catch (...) {
    }
    if (!self) {
        co_return;
    }
    if (!done) {
        showTopErrorSnackBar(self, AppLocalizations::of(self).somethingWentWrong());
    }
    // The blocked flag itself follows the block-change event.
    self->busy_ = false;
    self->rebuild();
}

// ---- DirectChatTitle ----

DirectChatTitle::DirectChatTitle(std::optional<ChatMember> other, QString name, PeopleServices services,
                                 QWidget* parent)
    : QWidget(parent), other_(std::move(other)), name_(std::move(name)), services_(std::move(services)) {
    setObjectName(u"direct-chat-title"_s);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    // The other person's avatar in what they wear (a plain one without a person).
    auto* avatar =
        new DressedUserAvatar(other_ ? other_->id : QString(), name_, other_ ? other_->picture : std::nullopt,
                              AvatarSize::medium, true, this);
    // Lets clicks on the picture fall through to the title, which handles them in
    // mouseReleaseEvent.
    avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(avatar);
    auto* label = new QLabel(this);
    label->setTextFormat(Qt::PlainText);
    QFont f = label->font();
    f.setPixelSize(17);
    f.setWeight(QFont::DemiBold);
    label->setFont(f);
    // The name is cut to 360 pixels, measured with the very font the label uses. Other font
    // settings here would need the same change in the measurement.
    label->setText(QFontMetrics(f).elidedText(name_, Qt::ElideRight, 360));
    label->setMinimumWidth(0);
    // Ignored makes the layout disregard the label's own width, so a long name cannot force the
    // header wider; it takes whatever room is left.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(label, 1);
    // Without a person there is no profile to open, so the cursor stays plain and the release
    // handler does nothing.
    if (other_) {
        setCursor(Qt::PointingHandCursor);
    }
}

void DirectChatTitle::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    // The release has to land inside the title, so pressing and then dragging away cancels the
    // click.
    if (other_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        async::detach(showUserProfile(this, name_, other_->picture, other_->id, services_), u"DirectTitle"_s);
    }
}

// ---- DmSafetyNotice ----

DmSafetyNotice::DmSafetyNotice(Chat chat, QString userId, QString otherUserId, std::function<void()> onBlock,
                               std::function<void()> onReport, PeopleServices services,
                               prefs::Preferences* preferences, QWidget* parent)
    : QWidget(parent),
      chat_(std::move(chat)),
      userId_(std::move(userId)),
      otherId_(std::move(otherUserId)),
      onBlock_(std::move(onBlock)),
      onReport_(std::move(onReport)),
      services_(std::move(services)),
      preferences_(preferences) {
    setObjectName(u"dm-safety-"_s + chat_.id);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    closed_ = DmSafetyNoticeStore::isClosed(preferences_, userId_, chat_.id);
    // The profile is requested only for a notice that is still open in a new chat; for others the
    // date would never be seen.
    if (!closed_ && isNew(chat_, services_.clockOrDefault().now()) && services_.appearance) {
        async::detach(loadMemberSince(), u"DmSafety"_s);
    }
    rebuild();
}

bool DmSafetyNotice::isNew(const Chat& chat, const QDateTime& now) {
    // A chat without a valid creation time is not new. The limit itself is excluded, and a
    // creation time ahead of the local clock gives a negative span and so counts as new.
    return chat.createdAt.isValid() && chat.createdAt.msecsTo(now) < kNewForDays * 24 * 3600 * 1000;
}

bool DmSafetyNotice::shown() const {
    // Asked anew at each rebuild, so a chat that has passed the age limit loses its card at the
    // next one.
    return !closed_ && !otherId_.isEmpty() && isNew(chat_, services_.clockOrDefault().now());
}

QCoro::Task<void> DmSafetyNotice::loadMemberSince() {
    QPointer<DmSafetyNotice> self(this);
    try {
        const std::optional<PublicProfile> profile = co_await services_.appearance->profile(otherId_);
        // Three things can be missing: the widget after the wait, the profile, or its date. In
        // each case the card simply stays as it was drawn.
        if (self && profile && profile->memberSince) {
            self->memberSince_ = profile->memberSince;
            self->rebuild();
        }
    } catch (...) {
        // The date is simply left out.
    }
}

void DmSafetyNotice::close() {
    // Set in memory first, so the card goes away for this widget even when there are no
    // preferences to remember it in.
    closed_ = true;
    DmSafetyNoticeStore::close(preferences_, userId_, chat_.id);
    rebuild();
}

// The card is made from scratch each time, so a date that arrives late gets its line without any
// patching of the existing layout.
void DmSafetyNotice::rebuild() {
    delete card_;
    card_ = nullptr;
    if (!shown()) {
        // Collapses the widget so that no gap is left in the chat. This fixes both the minimum and
        // the maximum height, which is why the two lines after the return have to release them
        // again.
        setFixedHeight(0);
        return;
    }
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
    const AppLocalizations& texts = AppLocalizations::of(this);
    const ZtTokens t = zt(this);
    card_ = new QWidget(this);
    card_->setObjectName(u"dm-safety-notice"_s);
    card_->setAttribute(Qt::WA_StyledBackground);
    // The card's sheet sets the texts' colour too: a sheet on a parent overrides the children's palette.
    setThemedStyleSheet(card_, [](const ZtTokens& tokens) {
        return u"#dm-safety-notice{background:%1;border-radius:12px;} #dm-safety-notice QLabel{color:%2;}"_s
            .arg(tokens.colors.surfaceMuted.name(), tokens.colors.ink.name());
    });
    layout()->addWidget(card_);
    auto* column = new QVBoxLayout(card_);
    column->setContentsMargins(14, 12, 8, 8);
    column->setSpacing(6);
    auto* head = new QHBoxLayout;
    auto* shield = new QLabel(card_);
    setThemedPixmap(shield, Glyph::shield, &ThemeColors::primary, 22);
    head->addWidget(shield);
    auto* title = new QLabel(card_);
    followText(title, &AppLocalizations::dmSafetyTitle);
    QFont tf = title->font();
    tf.setWeight(QFont::DemiBold);
    title->setFont(tf);
    title->setWordWrap(true);
    head->addWidget(title, 1);
    auto* closeButton = new QToolButton(card_);
    closeButton->setObjectName(u"dm-safety-close"_s);
    followToolTip(closeButton, &AppLocalizations::close);
    setThemedIcon(closeButton, Glyph::clear, &ThemeColors::inkMuted, 18);
    closeButton->setAutoRaise(true);
    connect(closeButton, &QToolButton::clicked, this, &DmSafetyNotice::close);
    head->addWidget(closeButton);
    column->addLayout(head);
    // The line exists only once loadMemberSince has stored a date. Month and year are written in
    // the app's language, not the system's.
    if (memberSince_) {
        const QLocale locale(texts.localeName());
        auto* since = new QLabel(card_);
        followText(since, [a = locale.toString(memberSince_->date(), u"MMM yyyy"_s)](
                              const AppLocalizations& t) { return t.memberSince(a); });
        since->setObjectName(u"dm-safety-member-since"_s);
        setThemedStyleSheet(
            since, [](const ZtTokens& tokens) { return u"color:%1;"_s.arg(tokens.colors.inkMuted.name()); });
        column->addWidget(since);
    }
    auto* body = new QLabel(card_);
    followText(body, &AppLocalizations::dmSafetyBody);
    body->setWordWrap(true);
    // Room for four lines plus 2 pixels: at a line spacing of 18 that is 74. Longer text is cut
    // off instead of pushing the chat down.
    body->setMaximumHeight(body->fontMetrics().lineSpacing() * 4 + 2);
    column->addWidget(body);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    // The first string is both the object name and the key the click handler compares, so the two
    // places must change together.
    const std::pair<QString, QString> entries[] = {{u"dm-safety-tips"_s, texts.dmSafetyTips()},
                                                   {u"dm-safety-block"_s, texts.block()},
                                                   {u"dm-safety-report"_s, texts.report()}};
    for (const auto& [key, label] : entries) {
        auto* b = new QPushButton(label, card_);
        b->setObjectName(key);
        b->setProperty(ZtStyle::kButtonKind, u"text"_s);
        buttons->addWidget(b);
        // The key is copied into the handler because the array is gone when rebuild returns. Tips
        // are opened here, while block and report go to the owner's callbacks; an empty one is
        // skipped, since calling an empty std::function throws.
        connect(b, &QPushButton::clicked, this, [this, key = key] {
            if (key == u"dm-safety-tips"_s) {
                async::detach(showDmSafetyTips(this), u"DmSafety"_s);
            } else if (key == u"dm-safety-block"_s && onBlock_) {
                onBlock_();
            } else if (key == u"dm-safety-report"_s && onReport_) {
                onReport_();
            }
        });
    }
    // The stretch takes the spare width, which keeps the buttons together at the leading edge.
    buttons->addStretch(1);
    column->addLayout(buttons);
}

QCoro::Task<void> showDmSafetyTips(QWidget* context) {
    BottomSheetOptions options;
    options.scrollControlled = true;
    // The builder holds a guarded pointer, so if it runs after the asking widget is destroyed it
    // sees null and not a dangling address.
    QPointer<QWidget> host(context);
    const async::SharedResult<QVariant> closed = showAppBottomSheet(
        context,
        [host] {
            // Made under the asking widget for its texts; the route takes it over.
            auto* sheet = new QWidget(host);
            sheet->setObjectName(u"dm-safety-tips-sheet"_s);
            const AppLocalizations& texts = AppLocalizations::of(sheet);
            const ZtTokens t = zt(sheet);
            auto* column = new QVBoxLayout(sheet);
            column->setContentsMargins(20, 16, 20, 20);
            column->setSpacing(12);
            auto* title = new QLabel(sheet);
            followText(title, &AppLocalizations::dmSafetyTips);
            QFont f = title->font();
            f.setPixelSize(18);
            f.setWeight(QFont::DemiBold);
            title->setFont(f);
            column->addWidget(title);
            for (const QString& tip : {texts.dmSafetyTip1(), texts.dmSafetyTip2(), texts.dmSafetyTip3(),
                                       texts.dmSafetyTip4(), texts.dmSafetyTip5(), texts.dmSafetyTip6()}) {
                auto* row = new QHBoxLayout;
                auto* check = new QLabel(sheet);
                setThemedPixmap(check, Glyph::check, &ThemeColors::primary, 20);
                row->addWidget(check, 0, Qt::AlignTop);
                auto* text = new QLabel(tip, sheet);
                // Wrapped tips can run over several lines, which is why the check mark beside them
                // is aligned to the top.
                text->setWordWrap(true);
                row->addWidget(text, 1);
                column->addLayout(row);
            }
            return sheet;
        },
        options);
    // The task ends only when the sheet's result arrives, so a caller that awaits it continues
    // after the sheet is closed.
    co_await closed;
}

}  // namespace zt
