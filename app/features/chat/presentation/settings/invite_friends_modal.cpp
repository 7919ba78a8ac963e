/*
 * Shows the friends who can still be invited to a chat and sends invitations to the ticked ones.
 * The constructor builds the fixed frame, draws the first state and starts loadData(), which fills
 * `friends_` and `pending_`. Loading, ticking and sending each change the state and then call
 * rebuild(), which remakes the list and updates the buttons from it. `sending_` blocks ticks and
 * second sends, while `closed_` tells a finished send to stay quiet. Both coroutines may outlive
 * the modal, so after waiting they use it only through a guarded pointer.
 */
#include "features/chat/presentation/settings/invite_friends_modal.h"

#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/cosmetics/cosmetic_clock_scope.h"
#include "core/errors/app_exception.h"
#include "core/navigation/overlays.h"
#include "core/services/chat_service.h"
#include "core/theme/zt_style.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/avatar_size.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/theme_follow.h"
#include "features/chat/presentation/settings/chat_settings_parts.h"
#include "features/chat/roles/presentation/roles_ui.h"
#include "features/friends/data/friends_service.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"
#include "libs/locator/locator.h"

namespace zt {

namespace {

Q_LOGGING_CATEGORY(lcInvite, "zt.chat.settings.invite")

// A 1 px line in the theme's line colour.
QWidget* dividerLine(QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    // Without this the widget would not paint its Window colour, and the line would be invisible.
    line->setAutoFillBackground(true);
    paintRole(line, QPalette::Window, &ThemeColors::line);
    return line;
}

// One friend, on the friend's nameplate: the dressed avatar, the name and either a tick box or, when
// already invited, a dimmed row with "Already invited" and a clock. A click on the row toggles the
// tick. The texts take the plate's inks when the plate comes (or changes).
class FriendRow : public TapArea {
public:
    // An invited friend's row gets an empty tap handler, whatever onToggle holds. For the others
    // the base takes a copy and the tick box takes the original, so a click on either ends in the
    // same call.
    FriendRow(const Friend& person, bool invited, bool ticked, std::function<void()> onToggle,
              const DressedLooks& looks, QWidget* parent)
        : TapArea(invited ? std::function<void()>() : onToggle, parent) {
        setObjectName(QStringLiteral("invite-friend-") + person.userId);
        const AppLocalizations& texts = AppLocalizations::of(parent);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 6, 16, 6);
        row->setSpacing(12);
        auto* avatar = new DressedUserAvatar(person.userId, person.username, person.picture,
                                             AvatarSize::medium, true, this, looks);
        avatar->setObjectName(QStringLiteral("invite-avatar-") + person.userId);
        // Clicks on the picture fall through to the row, so they toggle the tick too.
        avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(avatar);
        auto* lines = new QVBoxLayout;
        lines->setSpacing(0);
        // No colour is given here; the paintRole call at the end sets it from the theme and keeps
        // it following.
        name_ = new ElidedLabel(person.username, 15, QFont::DemiBold, QColor(), this);
        lines->addWidget(name_);
        if (invited) {
            // The effect sits on the name alone, so the avatar, the "Already invited" text and the
            // clock are not faded by it.
            auto* dim = new QGraphicsOpacityEffect(name_);
            dim->setOpacity(0.4);
            name_->setGraphicsEffect(dim);
            already_ = followMadeText(plainLabel(texts.alreadyInvited(), 12, QFont::Medium, QColor(), this),
                                      &AppLocalizations::alreadyInvited);
            already_->setObjectName(QStringLiteral("invite-already"));
            lines->addWidget(already_);
        }
        row->addLayout(lines, 1);
        if (invited) {
            clock_ = new GlyphIcon(Glyph::hourglass, 20, std::nullopt, this);
            row->addWidget(clock_);
        } else {
            box_ = new QCheckBox(this);
            box_->setObjectName(QStringLiteral("invite-check-") + person.userId);
            box_->setChecked(ticked);
            const auto toggle = std::move(onToggle);
            // `clicked` is sent for a user's click but not for setChecked, so building a row that
            // starts ticked does not toggle it back. The box flips itself first; the modal then
            // rebuilds the list with a row showing the same tick.
            connect(box_, &QCheckBox::clicked, this, [toggle] {
                if (toggle) {
                    toggle();
                }
            });
            row->addWidget(box_);
        }
        setEnabled(!invited);
        // The colours of the theme in effect here: the plate's once it lies under the row.
        paintRole(name_, QPalette::WindowText, &ThemeColors::ink);
        if (already_) {
            paintRole(already_, QPalette::WindowText, &ThemeColors::primary);
        }
        // The callback captures the icon itself and not the row, and is bound to the icon it
        // recolours.
        if (GlyphIcon* clock = clock_) {
            followTheme(
                clock,
                [clock](const ZtTokens& t) { clock->setColor(tokenColour(&ThemeColors::primary, 0.5)(t)); },
                "colour");
        }
    }

private:
    ElidedLabel* name_ = nullptr;
    // already_ and clock_ exist only in an invited row and box_ only in the others, so test them
    // before use.
    QLabel* already_ = nullptr;
    GlyphIcon* clock_ = nullptr;
    QCheckBox* box_ = nullptr;
};

// A scroll area whose size hint is its list's, asked afresh each time: the stock hint keeps the size
// of the first list it saw (the loading spinner), so a dialog sized by it kept empty room or too
// little of it once the friends arrived.
class FittingScroll : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

    // The frame counts on both sides, so a frame width of 1 adds 2 to each dimension. The modal
    // turns the frame off, which makes the hint exactly that of its list.
    QSize sizeHint() const override {
        const int frame = 2 * frameWidth();
        return (widget() ? widget()->sizeHint() : QSize()) + QSize(frame, frame);
    }
};

}  // namespace

// An unregistered service is skipped instead of being demanded from the registry. loadData() and
// sendInvitations() test the pointers and treat a missing service as a failed request.
InviteFriendsServices InviteFriendsServices::fromLocator() {
    InviteFriendsServices s;
    locator::Locator& registry = locator::locator();
    if (registry.isRegistered<ChatService>()) {
        s.chats = &registry.get<ChatService>();
    }
    if (registry.isRegistered<FriendsService>()) {
        s.friends = &registry.get<FriendsService>();
    }
    s.looks = DressedLooks::fromLocator();
    return s;
}

InviteFriendsModal::InviteFriendsModal(QString chatId, InviteFriendsServices services, QWidget* parent)
    : QWidget(parent), chatId_(std::move(chatId)), services_(services) {
    setObjectName(QStringLiteral("invite-friends-modal"));
    setMaximumWidth(400);
    // The dressed avatars and nameplates of the list move on one clock.
    new CosmeticClockScope(this, kFramesPerSecond);
    const ZtTokens tokens = zt(parent ? parent : this);
    const AppLocalizations& texts = AppLocalizations::of(parent ? static_cast<QObject*>(parent) : this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 20, 0, 12);
    column->setSpacing(8);
    QLabel* title =
        followMadeText(plainLabel(texts.inviteFriendsToChat(), 18, QFont::Bold, tokens.colors.ink, this),
                       &AppLocalizations::inviteFriendsToChat);
    title->setContentsMargins(20, 0, 20, 0);
    column->addWidget(title);
    QLabel* hint = followMadeText(
        plainLabel(texts.selectFriendsToInvite(), 13, QFont::Normal, tokens.colors.inkMuted, this),
        &AppLocalizations::selectFriendsToInvite);
    hint->setContentsMargins(20, 0, 20, 0);
    column->addWidget(hint);
    column->addWidget(dividerLine(this));
    // The modal's own size hint comes from its layout, so it depends on this scroll area reporting
    // the full height of its list.
    auto* scroll = new FittingScroll(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    body_ = new QWidget(scroll);
    list_ = new QVBoxLayout(body_);
    // Room round the rows for their nameplates' rounded corners.
    list_->setContentsMargins(8, 4, 8, 4);
    list_->setSpacing(4);
    scroll->setWidget(body_);
    // The sheet's or card's own fill shows through.
    scroll->viewport()->setAutoFillBackground(false);
    scroll->widget()->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
    scroll_ = scroll;

    // The divider and both buttons share one container, so rebuild() can hide them together while
    // there is nothing to send.
    buttons_ = new QWidget(this);
    auto* below = new QVBoxLayout(buttons_);
    below->setContentsMargins(0, 0, 0, 0);
    below->setSpacing(12);
    below->addWidget(dividerLine(buttons_));
    auto* line = new QHBoxLayout;
    below->addLayout(line);
    line->setContentsMargins(20, 4, 20, 0);
    line->addStretch(1);
    cancel_ = followMadeText(kindButton(texts.cancel(), "text", buttons_), &AppLocalizations::cancel);
    cancel_->setObjectName(QStringLiteral("invite-cancel"));
    // The flag is set before closing, because sendInvitations() reads it after its wait to know
    // that no message or second close is wanted.
    connect(cancel_, &QPushButton::clicked, this, [this] {
        closed_ = true;
        closeRoute(this);
    });
    line->addWidget(cancel_);
    // Created without text; rebuild() writes the label, since it carries the number of ticked
    // friends.
    send_ = kindButton(QString(), "filled", buttons_);
    send_->setObjectName(QStringLiteral("invite-send"));
    // This layout only places the spinner at the left inside the button. The label and icon are
    // still painted by the button itself.
    auto* inner = new QHBoxLayout(send_);
    inner->setContentsMargins(8, 0, 8, 0);
    sendSpinner_ = new ProgressSpinner(16, 2, tokens.colors.onPrimary, send_);
    sendSpinner_->hide();
    inner->addWidget(sendSpinner_, 0, Qt::AlignLeft | Qt::AlignVCenter);
    inner->addStretch(1);
    const QPointer<InviteFriendsModal> self(this);
    connect(send_, &QPushButton::clicked, this, [self] {
        if (self) {
            async::detach(self->sendInvitations(), QStringLiteral("InviteFriends"));
        }
    });
    line->addWidget(send_);
    column->addWidget(buttons_);
    // These two calls come last because rebuild() touches the list, the scroll area and the
    // buttons. A QCoro task runs at once up to its first wait, so loadData() may itself call
    // rebuild() before the constructor ends, for instance when a service is missing.
    rebuild();
    async::detach(loadData(), QStringLiteral("InviteFriendsLoad"));
}

// Asks for the content's height up to 70 % of the parent's window. In a window 1000 high the limit
// is 700: content of 450 gets 450 and content of 900 gets 700. Without a parent the limit is 560.
QSize InviteFriendsModal::sizeHint() const {
    const QWidget* window = parentWidget() ? parentWidget()->window() : nullptr;
    const int most = window ? window->height() * 7 / 10 : 560;
    // Sized to the content, the list's whole height included; a longer list scrolls.
    return {400, std::min(most, layout()->sizeHint().height())};
}

void InviteFriendsModal::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ZtTokens tokens = zt(this);
    p.setPen(QPen(tokens.colors.line, 1));
    p.setBrush(tokens.colors.surface);
    const qreal r = tokens.borderRadius(20);
    // The half-pixel inset puts the centre of the 1 px pen in the middle of a pixel, so the
    // antialiased border stays sharp and is not cut off at the widget's edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
}

// Ignored during a send, so the selection on screen stays the one being sent, and for friends
// already invited. Otherwise it flips the friend's place in selected_ and redraws everything that
// depends on it, the count on the send button included.
void InviteFriendsModal::toggle(const QString& userId) {
    if (sending_ || pending_.contains(userId)) {
        return;
    }
    if (selected_.contains(userId)) {
        selected_.removeAll(userId);
    } else {
        selected_.append(userId);
    }
    rebuild();
}

// Draws the whole state afresh on each change instead of patching rows, so a new state variable
// only needs to be read here. It needs the constructor's widgets to exist already.
void InviteFriendsModal::rebuild() {
    const AppLocalizations& texts = AppLocalizations::of(this);
    const ZtTokens tokens = zt(this);
    // takeAt passes the item to the caller, so it is deleted here, while its widget is retired
    // separately. The closing stretch is an item without a widget, hence the test.
    while (QLayoutItem* item = list_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            retireWidget(w);
        }
        delete item;
    }
    // Loading is tested before emptiness, because the friends list is also empty until the load
    // ends and would otherwise claim there is nobody to invite.
    if (loading_) {
        auto* spinner = new ProgressSpinner(24, 2.5, std::nullopt, body_);
        list_->addWidget(spinner, 0, Qt::AlignHCenter);
    } else if (friends_.isEmpty()) {
        auto* empty = new QWidget(body_);
        empty->setObjectName(QStringLiteral("invite-no-friends"));
        auto* column = new QVBoxLayout(empty);
        column->setContentsMargins(20, 24, 20, 24);
        column->addWidget(new GlyphIcon(Glyph::peopleOutline, 40, tokens.colors.inkMuted, empty), 0,
                          Qt::AlignHCenter);
        QLabel* none = followMadeText(
            plainLabel(texts.noFriendsToInvite(), 14, QFont::Normal, tokens.colors.inkMuted, empty),
            &AppLocalizations::noFriendsToInvite);
        none->setAlignment(Qt::AlignCenter);
        column->addWidget(none);
        list_->addWidget(empty);
    } else {
        const QPointer<InviteFriendsModal> self(this);
        // as_const keeps the range loop from detaching the shared Qt container, which would copy
        // it.
        for (const Friend& person : std::as_const(friends_)) {
            const QString id = person.userId;
            // The row keeps no state of its own between rebuilds: both flags are computed here
            // from pending_ and selected_. The handler holds the id by value, since `person` is
            // only a reference into the list.
            auto* row = new FriendRow(
                person, pending_.contains(id), selected_.contains(id),
                [self, id] {
                    if (self) {
                        self->toggle(id);
                    }
                },
                services_.looks, body_);
            // The plate is what enters the layout, with the row handed to it as its content;
            // retiring the plate on the next rebuild is meant to cover both.
            auto* plate = new UserNameplate(id, row, {}, std::nullopt, true, body_, services_.looks);
            plate->setObjectName(QStringLiteral("invite-plate-") + id);
            list_->addWidget(plate);
        }
    }
    // Takes up the leftover height so that a short list stays at the top. It is removed with the
    // rows at the next rebuild, so stretches do not pile up.
    list_->addStretch(1);
    buttons_->setVisible(!loading_ && !friends_.isEmpty());
    send_->setText(texts.sendInvitations() + QStringLiteral(" (%1)").arg(selected_.size()));
    // The icon is dropped while sending because the spinner appears on the left of the button in
    // its place.
    if (sending_) {
        send_->setIcon(QIcon());
    } else {
        setThemedIcon(send_, Glyph::send, &ThemeColors::onPrimary);
    }
    sendSpinner_->setVisible(sending_);
    send_->setEnabled(!selected_.isEmpty() && !sending_);
    cancel_->setEnabled(!sending_);
    // The list's hint has just changed, so the layouts holding the scroll area and the modal are
    // told to ask for their sizes again. Otherwise the dialog would keep the height it had for the
    // spinner.
    scroll_->updateGeometry();
    updateGeometry();
}

QCoro::Task<> InviteFriendsModal::loadData() {
    // Everything needed across the waits is copied into the coroutine first, so no member is read
    // through `this` once the modal may be gone.
    const QPointer<InviteFriendsModal> self(this);
    ChatService* chats = services_.chats;
    QPointer<FriendsService> friendsService(services_.friends);
    const QString chatId = chatId_;
    try {
        if (!chats || !friendsService) {
            // Thrown so that a missing service takes the same path as a failed load: a log line,
            // then the end of the loading state.
            throw std::runtime_error("no chat or friends service");
        }
        // Both at once, then the invitations.
        QCoro::Task<QList<Friend>> friendsLoad = friendsService->getFriends();
        // QCoro tasks start when called, so both requests are under way before the first wait.
        // Awaiting each call directly would run them one after the other.
        QCoro::Task<QList<ChatParticipant>> peopleLoad = chats->getChatParticipantsFull(chatId, true);
        const QList<Friend> all = co_await std::move(friendsLoad);
        const QList<ChatParticipant> people = co_await std::move(peopleLoad);
        QSet<QString> participantIds;
        for (const ChatParticipant& p : people) {
            // Someone who is no longer active is not counted, so a friend who left the chat is
            // offered again.
            if (p.isActive) {
                participantIds.insert(p.userId);
            }
        }
        QSet<QString> pending;
        // This inner block keeps a failed invitations request from spoiling the load: the friends
        // are still listed, all of them tickable.
        try {
            QCoro::Task<QList<QJsonObject>> invitationsLoad = chats->getChatInvitations(chatId);
            const QList<QJsonObject> invitations = co_await std::move(invitationsLoad);
            for (const QJsonObject& invitation : invitations) {
                // Other statuses are passed over, so a friend whose earlier invitation is no
                // longer pending can be ticked again.
                if (invitation.value(QLatin1String("status")).toString() == QLatin1String("pending")) {
                    pending.insert(invitation.value(QLatin1String("invited_user_id")).toString());
                }
            }
        } catch (...) {
            // Nobody is marked as invited.
        }
        // Pending friends stay in this list and only participants are left out. With 10 friends, 3
        // of them active in the chat and 2 others pending, 7 are offered: 2 as dimmed rows and 5
        // with a tick box.
        QList<Friend> offered;
        for (const Friend& person : all) {
            if (!participantIds.contains(person.userId)) {
                offered.append(person);
            }
        }
        // A QSet has no fixed order, so the ids are sorted to give the same log line for the same
        // people.
        QStringList ids(participantIds.cbegin(), participantIds.cend());
        ids.sort();
        qCInfo(lcInvite).noquote() << QStringLiteral(
                                          "InviteFriendsModal: %1 friends, %2 existing participants")
                                          .arg(all.size())
                                          .arg(participantIds.size());
        qCInfo(lcInvite).noquote()
            << QStringLiteral("InviteFriendsModal: participant IDs: {%1}").arg(ids.join(u", "));
        qCInfo(lcInvite).noquote()
            << QStringLiteral("InviteFriendsModal: %1 pending invitations").arg(pending.size());
        qCInfo(lcInvite).noquote()
            << QStringLiteral("InviteFriendsModal: %1 friends available to invite").arg(offered.size());
        // The four values go into one arg() call, which fills the places in a single pass, so a
        // username containing something like %3 is printed as it is.
        for (const Friend& person : all) {
            qCInfo(lcInvite).noquote()
                << QStringLiteral("  %1 (%2): participant=%3, pending=%4")
                       .arg(person.username, person.userId,
                            participantIds.contains(person.userId) ? u"true" : u"false",
                            pending.contains(person.userId) ? u"true" : u"false");
        }
        // Needed after the last wait and before the first write to a member; the logging above
        // uses locals only.
        if (!self) {
            co_return;
        }
        self->friends_ = offered;
        self->pending_ = pending;
        self->loading_ = false;
        self->rebuild();
    } catch (...) {
        const std::exception& e = caughtException();
        qCWarning(lcInvite).noquote()
            << QStringLiteral("InviteFriendsModal: Error loading data: ") + QString::fromUtf8(e.what());
        // friends_ has not been touched on this path, so the rebuild replaces the spinner with the
        // "no friends" view and the buttons stay hidden.
        if (self) {
            self->loading_ = false;
            self->rebuild();
        }
    }
}

QCoro::Task<> InviteFriendsModal::sendInvitations() {
    // Guards the coroutine itself and not just the button, so a call with nothing ticked or during
    // a running send ends here.
    if (selected_.isEmpty() || sending_) {
        co_return;
    }
    const QPointer<InviteFriendsModal> self(this);
    // Set before the first wait and followed by a rebuild, which disables both buttons, shows the
    // spinner and makes toggle() refuse changes until the answer comes.
    sending_ = true;
    rebuild();
    ChatService* chats = services_.chats;
    std::optional<InvitationCounts> counts;
    std::optional<QString> full;
    bool failed = false;
    try {
        if (!chats) {
            throw std::runtime_error("no chat service");
        }
        QCoro::Task<InvitationCounts> sending = chats->createInvitations(chatId_, selected_);
        counts = co_await std::move(sending);
    } catch (const ChatFullException& refused) {
        // This handler comes before the general ones so that a full chat keeps its own message
        // instead of ending as a plain failure.
        full = refused.message();
    } catch (const std::exception& e) {
        qCWarning(lcInvite).noquote()
            << QStringLiteral("InviteFriendsModal: invitations not sent: ") + QString::fromUtf8(e.what());
        failed = true;
    } catch (...) {
        // Something that is not a std::exception has no text to log, but the user still gets the
        // general message.
        failed = true;
    }
    // If the modal is gone or was closed meanwhile, the outcome is dropped without a message,
    // whether the invitations were sent or not.
    if (!self || self->closed_) {
        co_return;
    }
    const AppLocalizations& texts = AppLocalizations::of(self);
    if (counts) {
        // The messages come before the close, while the modal can still serve as their context.
        showTopSnackBar(self, texts.invitationsSent(counts->created));
        // Both messages can appear for one send: with 3 invitations created and 1 friend skipped
        // for a full chat, the success is shown first and the error after it.
        if (counts->skippedFull > 0) {
            showTopErrorSnackBar(self, texts.invitesSkippedFull(counts->skippedFull));
        }
        self->closed_ = true;
        // This value is what makes showInviteFriendsModal answer true.
        closeRoute(self, true);
        co_return;
    }
    // After a failure selected_ is left alone, so the same ticks are still there and the user can
    // send again.
    self->sending_ = false;
    self->rebuild();
    if (full) {
        // The refusal's own message is preferred, and the app's standard text stands in when that
        // message is empty.
        showTopErrorSnackBar(self, full->isEmpty() ? texts.chatFullCannotInvite() : *full);
    } else if (failed) {
        showTopErrorSnackBar(self, texts.somethingWentWrong());
    }
}

// Answers true only after a send that went through. Cancelling or dismissing the dialog leaves an
// answer without a value, which toBool() reads as false.
QCoro::Task<bool> showInviteFriendsModal(QWidget* context, QString chatId, InviteFriendsServices services) {
    QPointer<QWidget> parent(context);
    // The builder keeps its own copies of the id and the services and holds the parent weakly, so
    // it does not depend on the caller's arguments staying alive.
    async::SharedResult<QVariant> shown = showAppDialog(
        context, [chatId, services, parent]() { return new InviteFriendsModal(chatId, services, parent); },
        true, QStringLiteral("invite-friends"));
    const QVariant answer = co_await shown;
    co_return answer.toBool();
}

}  // namespace zt
