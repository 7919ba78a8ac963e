/*
 * Shows another person's profile, or one's own, as a card in a dialog, together with the friend
 * button that the card and the full-screen avatar viewer share. showUserProfile first gives the
 * looks a short time to warm up, then opens the modal, which draws at once from cached or
 * passed-in data and draws again when the fresh profile arrives. The friend button keeps a status
 * of its own: every change goes through setStatus, which rebuilds its widgets. Work that waits
 * runs in coroutines that hold a QPointer to their widget, because the dialog can close at any
 * time.
 */
#include "features/friends/presentation/user_profile_modal.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/cosmetics/appearance_service.h"
#include "core/cosmetics/cosmetics_catalog.h"
#include "core/images/image_viewer_dialog.h"
#include "core/images/instant_image.h"
#include "core/navigation/overlays.h"
#include "core/notifications/notification_services.h"
#include "core/theme/zt_style.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "core/utils/username_rules.h"
#include "core/widgets/adaptive_button_row.h"
#include "core/widgets/alert_dialog.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/profile_banner.h"
#include "core/widgets/profile_card.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/theme_follow.h"
#include "features/character/presentation/widgets/character_avatar.h"
#include "features/chat/presentation/direct/open_direct_message.h"
#include "features/chat/presentation/widgets/report_dialog.h"
#include "features/friends/data/friends_service.h"
#include "features/friends/presentation/friends_screen.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "l10n/localizations.h"
#include "libs/async/detach.h"
#include "libs/async/timeout.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {

namespace {

// One set for the whole process, holding the ids whose profile is being prepared. It is local to a
// function so that it is made on first use.
QSet<QString>& opening() {
    static QSet<QString> ids;
    return ids;
}

// The icon's ink is a token: the white on a filled button is the theme's too, and follows it.
QPushButton* button(const QString& label, const char* kind, std::optional<Glyph> glyph,
                    QColor ThemeColors::*ink, QWidget* parent) {
    auto* b = new QPushButton(label, parent);
    // The kind, such as "filled" or "outlined", travels as a dynamic property under the name
    // ZtStyle defines.
    b->setProperty(ZtStyle::kButtonKind, QString::fromLatin1(kind));
    if (glyph) {
        setThemedIcon(b, *glyph, ink, 20);
    }
    b->setMinimumHeight(44);
    return b;
}

// A warm-up that fails is done as far as the modal cares.
QCoro::Task<void> warmQuietly(PeopleServices services, QString userId, double ratio,
                              std::optional<QString> picture) {
    // The arguments are taken by value since the warming can go on after the caller has stopped
    // waiting. Swallowing the exception here means a failed warm-up cannot keep the profile from
    // opening.
    try {
        co_await services.warm(userId, ratio, picture);
    } catch (...) {
    }
}

}  // namespace

// Gives a read-only reference to the live set, so later changes show through it; copy it to keep a
// snapshot.
const QSet<QString>& openingProfiles() {
    return opening();
}

QCoro::Task<void> showUserProfile(QWidget* context, QString username, std::optional<QString> picture,
                                  QString userId) {
    co_await showUserProfile(context, std::move(username), std::move(picture), std::move(userId),
                             PeopleServices::current());
}

// Warms up, then opens the dialog and finishes when the dialog's task does. A second call for the
// same user during the warm-up returns at once, so a double click opens one card.
QCoro::Task<void> showUserProfile(QWidget* context, QString username, std::optional<QString> picture,
                                  QString userId, PeopleServices services) {
    if (opening().contains(userId)) {
        co_return;
    }
    opening().insert(userId);
    QPointer<QWidget> alive(context);
    // Without a warm function nothing is awaited here and the id is in the set only for a moment.
    if (services.warm) {
        const double ratio = context ? context->devicePixelRatioF() : 1.0;
        const async::SharedResult<void> warming =
            async::shared(warmQuietly(services, userId, ratio, picture));
        // The wait is capped: a warm-up still unfinished at the limit no longer holds the dialog
        // back.
        co_await async::waitAtMost(services.clockOrDefault(), 450, warming);
    }
    // The id must leave the set before the early return below. Otherwise a context closed during
    // the warm-up would block this user's profile for the rest of the run.
    opening().remove(userId);
    // The widget that asked was destroyed during the wait, so there is nothing left to open the
    // dialog over.
    if (!alive) {
        co_return;
    }
    QPointer<QWidget> host = alive;
    // The builder lambda holds copies of everything, including a guarded pointer to the host, so
    // it does not depend on this function's locals.
    QCoro::Task<void> shown = showProfileDialogShell(
        alive,
        [host, userId, username, picture, services] {
            // Made under the asking widget for its texts; the route takes it over.
            return new UserProfileModal(userId, username, picture, services, host);
        },
        u"user-profile"_s);
    co_await std::move(shown);
}

// ---- SendFriendInviteButton ----

SendFriendInviteButton::SendFriendInviteButton(QString userId, QString name, bool overlay,
                                               PeopleServices services, QWidget* parent)
    : QWidget(parent),
      userId_(std::move(userId)),
      name_(std::move(name)),
      overlay_(overlay),
      services_(std::move(services)) {
    setObjectName(u"send-friend-invite"_s);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    // Draws the starting status first, then asks the service. The row is therefore never empty
    // while the check is running.
    rebuild();
    async::detach(checkFriendStatus(), u"FriendInvite"_s);
}

// The one path for changing status: store, rebuild, then signal, so listeners find the new widgets
// in place. The error text is replaced every time, and a status set without one drops the earlier
// message.
void SendFriendInviteButton::setStatus(Status status, std::optional<QString> error) {
    status_ = status;
    error_ = std::move(error);
    rebuild();
    Q_EMIT statusChanged(status);
}

// Works out how this user stands to us, friends first and requests second, and sets the status
// once at the end.
QCoro::Task<void> SendFriendInviteButton::checkFriendStatus() {
    QPointer<SendFriendInviteButton> self(this);
    FriendsService* friends = services_.friends;
    // Copied because the widget may be destroyed while one of the calls is under way.
    const QString id = userId_;
    Status found = Status::canSend;
    try {
        if (!friends) {
            // Throwing leads to the same catch as a failed call, so a missing service also ends in
            // canSend.
            throw std::runtime_error("no friends service");
        }
        const QList<Friend> list = co_await friends->getFriends();
        bool isFriend = false;
        for (const Friend& f : list) {
            isFriend = isFriend || f.userId == id;
        }
        if (isFriend) {
            found = Status::alreadyFriends;
        } else {
            // Requests are fetched only for someone who is not a friend yet, which saves a call in
            // the friends case.
            const FriendRequestsResult requests = co_await friends->getRequests();
            for (const FriendRequest& r : requests.received) {
                if (r.userId == id) {
                    found = Status::requestReceived;
                }
            }
            // A received request wins over a sent one: with both present the status stays
            // requestReceived, and explainMessaging can then offer to accept it.
            if (found == Status::canSend) {
                for (const FriendRequest& r : requests.sent) {
                    if (r.userId == id) {
                        found = Status::requestPending;
                    }
                }
            }
        }
    } catch (...) {
        // If the check fails at any point the invitation stays on offer, and whatever was found so
        // far is discarded.
        found = Status::canSend;
    }
    if (self) {
        self->setStatus(found);
    }
}

// Sends the friend request and shows each stage through setStatus. It serves both the invite
// button and the offer made in explainMessaging.
QCoro::Task<void> SendFriendInviteButton::sendRequest() {
    QPointer<SendFriendInviteButton> self(this);
    setStatus(Status::loading);
    // The services and the id are copied so that the steps after the wait do not read members of a
    // widget that may be gone.
    PeopleServices services = services_;
    const QString id = userId_;
    try {
        if (!services.friends) {
            throw std::runtime_error("no friends service");
        }
        co_await services.friends->sendFriendRequest(id);
        // Runs before the widget is checked: the request has been sent, so the event is announced
        // even if the card was closed meanwhile.
        if (services.push) {
            services.push->notifyFriendEvent();
        }
        if (self) {
            self->setStatus(Status::sent);
        }
    } catch (const FriendsException& e) {
        // A FriendsException brings its own message, which becomes the button's label. Other
        // exceptions have none to show, and rebuild falls back to the general failure text.
        if (self) {
            self->setStatus(Status::error, e.message());
        }
    } catch (...) {
        if (self) {
            self->setStatus(Status::error);
        }
    }
}

// Puts one text in a dialog and returns the answer. With an action there are two buttons, cancel
// for false and the action for true; without one there is only close.
QCoro::Task<std::optional<bool>> SendFriendInviteButton::ask(QString text, std::optional<QString> action) {
    const AppLocalizations& texts = AppLocalizations::of(this);
    const QString cancel = texts.cancel();
    const QString close = texts.close();
    // Captured by value, so the builder keeps its own texts and does not rely on this coroutine's
    // variables.
    const async::SharedResult<QVariant> answer = showAppDialog(this, [=] {
        auto* dialog = new AppAlertDialog;
        dialog->titleLabel()->hide();
        auto* body = new QLabel(text);
        body->setTextFormat(Qt::PlainText);
        body->setWordWrap(true);
        dialog->setContent(body);
        if (action) {
            dialog->addAction(cancel, AppAlertDialog::Action::text, [dialog] { closeRoute(dialog, false); });
            dialog->addAction(*action, AppAlertDialog::Action::filled, [dialog] { closeRoute(dialog, true); })
                ->setObjectName(u"profile-message-step"_s);
        } else {
            dialog->addAction(close, AppAlertDialog::Action::text, [dialog] { closeRoute(dialog, false); });
        }
        return dialog;
    });
    const QVariant result = co_await answer;
    // A route that ends without a result gives an invalid QVariant, which becomes nullopt. The
    // callers treat that like false through value_or.
    co_return result.isValid() ? std::optional<bool>(result.toBool()) : std::nullopt;
}

// Answers a click on the message button for someone who is not a friend. The text and the offered
// step depend on the status: accept their request, wait for their answer, or send an invitation.
QCoro::Task<void> SendFriendInviteButton::explainMessaging() {
    QPointer<SendFriendInviteButton> self(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    if (status_ == Status::requestReceived) {
        const std::optional<bool> yes = co_await ask(texts.dmMessageAcceptFirst(name_), texts.accept());
        if (self && yes.value_or(false)) {
            co_await self->acceptAndOpen();
        }
    } else if (status_ == Status::requestPending || status_ == Status::sent) {
        // There is nothing to decide while they have yet to accept, so the dialog has only a close
        // button and its answer is ignored.
        co_await ask(texts.dmMessageOnceAccepted(name_), std::nullopt);
    } else {
        // Covers the remaining statuses, an earlier failure included, so the invitation can be
        // tried again from here.
        const std::optional<bool> yes =
            co_await ask(texts.dmMessageFriendsOnly(name_), texts.sendFriendInvite());
        if (self && yes.value_or(false)) {
            co_await self->sendRequest();
        }
    }
}

// Accepts the received request and goes straight on to the conversation. The status becomes
// alreadyFriends before the chat opens, so the card behind it is already up to date.
QCoro::Task<void> SendFriendInviteButton::acceptAndOpen() {
    QPointer<SendFriendInviteButton> self(this);
    setStatus(Status::loading);
    PeopleServices services = services_;
    const QString id = userId_;
    try {
        if (!services.friends) {
            throw std::runtime_error("no friends service");
        }
        co_await services.friends->acceptRequest(id);
        if (services.push) {
            services.push->notifyFriendEvent();
        }
        // The acceptance stands even if the card is gone, but no conversation opens then.
        if (!self) {
            co_return;
        }
        self->setStatus(Status::alreadyFriends);
        co_await openDirectMessage(self, services.direct, id, u"profile"_s);
    } catch (...) {
        if (self) {
            self->setStatus(Status::error);
        }
    }
}

// Throws away the whole row and builds it for the current status and language. Only column_ and
// the button widget itself survive, so nothing else should keep pointers to the parts.
void SendFriendInviteButton::rebuild() {
    delete content_;
    // These widgets were children of content_ and died with it. They are cleared because not every
    // status creates each of them again.
    message_ = nullptr;
    action_ = nullptr;
    pill_ = nullptr;
    pillIcon_ = nullptr;
    content_ = new QWidget(this);
    column_->addWidget(content_);
    const AppLocalizations& texts = AppLocalizations::of(this);
    const ZtTokens t = zt(this);
    // Side by side at equal widths when both fit, else stacked with the friend action on top.
    auto* row = new AdaptiveButtonRow(12, 10, content_);
    row->setContentsMargins(0, 0, 0, 0);

    // Over the image viewer, loading and alreadyFriends show a single element. While loading, the
    // card keeps its message button beside the spinner, but the overlay shows the spinner alone.
    const bool actionOnly = overlay_ && (status_ == Status::loading || status_ == Status::alreadyFriends);
    if (!actionOnly && status_ != Status::alreadyFriends) {
        message_ = followMadeText(
            button(texts.dmMessage(), "outlined", Glyph::chatBubbleOutline, &ThemeColors::primary, content_),
            &AppLocalizations::dmMessage);
        message_->setObjectName(u"profile-message-not-friends"_s);
        connect(message_, &QPushButton::clicked, this,
                [this] { async::detach(explainMessaging(), u"FriendInvite"_s); });
        row->addWidget(message_);
    }
    // A stadium box with the icon beside the text; read out as its text alone.
    auto makePill = [&](Glyph glyph, const QString& text) {
        auto* box = new QFrame(content_);
        box->setObjectName(u"profile-status-pill-box"_s);
        box->setMinimumHeight(44);
        box->setAccessibleName(text);
        // The overlay flag is captured by value because the function runs again when the theme
        // changes. Over a picture the colours are fixed, black at 153 of 255 (60%) behind light
        // text; on the card they come from the theme.
        setThemedStyleSheet(box, [overlay = overlay_](const ZtTokens& tokens) {
            const QString fill = overlay ? u"rgba(0,0,0,153)"_s : tokens.colors.surfaceMuted.name();
            const QString border = overlay ? u"1px solid rgba(255,255,255,61)"_s : u"none"_s;
            // A radius of 22 is half the minimum height of 44, which makes the ends round.
            return u"QFrame#profile-status-pill-box{background:%1;border:%2;border-radius:22px;}"_s.arg(
                fill, border);
        });
        auto* line = new QHBoxLayout(box);
        line->setContentsMargins(16, 0, 16, 0);
        line->setSpacing(8);
        // Equal stretches here and after the text keep the icon and its text together in the
        // middle.
        line->addStretch(1);
        pillIcon_ = new QLabel(box);
        pillIcon_->setObjectName(u"profile-status-pill-icon"_s);
        if (overlay_) {
            setThemedPixmap(pillIcon_, glyph,
                            TokenColour([](const ZtTokens&) { return QColor(255, 255, 255, 179); }), 20);
        } else {
            setThemedPixmap(pillIcon_, glyph, &ThemeColors::inkMuted, 20);
        }
        // The pixmap does not tell which glyph it was made from, so the glyph's number is kept as
        // a property.
        pillIcon_->setProperty("glyph", static_cast<int>(glyph));
        line->addWidget(pillIcon_, 0, Qt::AlignVCenter);
        pill_ = new QLabel(text, box);
        pill_->setObjectName(u"profile-status-pill"_s);
        pill_->setAlignment(Qt::AlignCenter);
        pill_->setWordWrap(true);
        pill_->setAccessibleName(text);
        setThemedStyleSheet(pill_, [overlay = overlay_](const ZtTokens& tokens) {
            const QString ink = overlay ? u"white"_s : tokens.colors.ink.name();
            return u"QLabel{background:transparent;color:%1;font-weight:600;font-size:14px;}"_s.arg(ink);
        });
        line->addWidget(pill_, 0, Qt::AlignVCenter);
        line->addStretch(1);
        row->addWidget(box);
    };
    switch (status_) {
        case Status::loading: {
            auto* box = new QWidget(content_);
            // As tall as the buttons' minimum height, so the row does not jump when the spinner
            // takes a button's place.
            box->setFixedHeight(44);
            auto* centre = new QHBoxLayout(box);
            centre->addWidget(new ProgressSpinner(24, 2.5, std::nullopt, box), 0, Qt::AlignCenter);
            row->addWidget(box);
            break;
        }
        case Status::alreadyFriends:
            // Over the picture, friendship is only stated in a pill. On the card it becomes the
            // filled message button, which opens the conversation directly without any
            // explanation.
            if (overlay_) {
                makePill(Glyph::checkCircle, texts.alreadyFriends());
            } else {
                action_ = followMadeText(
                    button(texts.dmMessage(), "filled", Glyph::chatBubble, &ThemeColors::onPrimary, content_),
                    &AppLocalizations::dmMessage);
                action_->setObjectName(u"profile-message-button"_s);
                connect(action_, &QPushButton::clicked, this, [this] {
                    async::detach(openDirectMessage(this, services_.direct, userId_, u"profile"_s),
                                  u"FriendInvite"_s);
                });
                row->addWidget(action_);
            }
            break;
        // Both directions look the same here; which side asked matters only when the message
        // button is clicked.
        case Status::requestReceived:
        case Status::requestPending:
            makePill(Glyph::hourglass, texts.requestPending());
            break;
        case Status::sent:
            makePill(Glyph::check, texts.friendRequestSent());
            break;
        // A failure keeps the same button with another icon and label, so a click on the error
        // tries again.
        case Status::error:
        case Status::canSend: {
            const bool failed = status_ == Status::error;
            action_ = button(failed ? error_.value_or(texts.failedToSendRequest()) : texts.sendFriendInvite(),
                             "filled", failed ? Glyph::errorOutline : Glyph::personAdd,
                             &ThemeColors::onPrimary, content_);
            action_->setObjectName(u"profile-friend-action"_s);
            connect(action_, &QPushButton::clicked, this,
                    [this] { async::detach(sendRequest(), u"FriendInvite"_s); });
            row->addWidget(action_);
            break;
        }
    }
}

// ---- UserProfileModal ----

UserProfileModal::UserProfileModal(QString userId, QString username, std::optional<QString> picture,
                                   PeopleServices services, QWidget* parent)
    : ProfileDialogShell(nullptr, parent),
      userId_(std::move(userId)),
      username_(std::move(username)),
      givenPicture_(std::move(picture)),
      services_(std::move(services)) {
    setObjectName(u"user-profile-modal"_s);
    // The cached profile, if there is one, lets the first drawing be complete before load has
    // fetched anything.
    if (services_.appearance) {
        profile_ = services_.appearance->cachedProfile(userId_);
        // A look that changes while the card is open (a realtime change) dresses it anew.
        connect(&services_.appearance->lookOf(userId_), &LookNotifier::changed, this, [this] {
            // A look carries only these four fields, so the bio, banner, frame and profile effect
            // stay as they were. Without a profile there is nothing to update, but the rebuild
            // still helps, as cosmetics reads the look itself.
            if (profile_ && services_.appearance) {
                const AvatarLook look = services_.appearance->lookOf(userId_).value();
                profile_->appearance.border = look.border;
                profile_->appearance.avatarEffect = look.avatarEffect;
                profile_->appearance.bubble = look.bubble;
                profile_->appearance.nameplate = look.nameplate;
            }
            rebuild();
        });
    }
    // The card is drawn with what is known now; load then fetches the profile and draws again.
    rebuild();
    async::detach(load(), u"Profile"_s);
}

bool UserProfileModal::isMe() const {
    const QString me = services_.me();
    // An empty own id never matches, so with no known user the card is treated as somebody else's.
    return !me.isEmpty() && me == userId_;
}

// Prefers the profile's name and falls back to the one the caller passed, then to the unknown-user
// text. Each goes through sanitizeUsername before it is shown.
QString UserProfileModal::name() const {
    const AppLocalizations& texts = AppLocalizations::of(this);
    const QString fallback = sanitizeUsername(username_, texts.unknownUser());
    return profile_ ? sanitizeUsername(profile_->username, fallback) : fallback;
}

// An empty string counts as no picture, from the profile as well as from the caller, so callers
// need to test only the optional.
std::optional<QString> UserProfileModal::picture() const {
    if (profile_ && profile_->picture && !profile_->picture->isEmpty()) {
        return profile_->picture;
    }
    return givenPicture_ && !givenPicture_->isEmpty() ? givenPicture_ : std::nullopt;
}

// Collects the ids of what the user wears, in the fixed order border, avatar effect, profile
// effect, card frame. rebuild reads them by position, so the two must change together.
QList<std::optional<QString>> UserProfileModal::cosmetics() const {
    std::optional<QString> border;
    std::optional<QString> effect;
    std::optional<QString> profileEffect;
    std::optional<QString> frame;
    if (profile_) {
        border = profile_->appearance.border;
        effect = profile_->appearance.avatarEffect;
        profileEffect = profile_->appearance.profileEffect;
        frame = profile_->appearance.cardFrame;
    }
    if (services_.appearance) {
        const AvatarLook look = services_.appearance->lookOf(userId_).value();
        // The profile's value wins and the look only fills gaps: a profile without a border still
        // gets the border of the look.
        border = border ? border : look.border;
        effect = effect ? effect : look.avatarEffect;
    }
    const CosmeticsCatalog* catalog = services_.catalog;
    // Each id passes through the catalog, and without a catalog all four come out empty, which
    // leaves the card undecorated.
    auto known = [catalog](const std::optional<QString>& id, CosmeticKind kind) -> std::optional<QString> {
        return catalog ? catalog->known(id, kind) : std::nullopt;
    };
    return {known(border, CosmeticKind::border), known(effect, CosmeticKind::avatarEffect),
            known(profileEffect, CosmeticKind::profileEffect), known(frame, CosmeticKind::cardFrame)};
}

// Fetches the profile and redraws. The constructor calls it, and so does the customize button once
// its task has finished.
QCoro::Task<void> UserProfileModal::load() {
    QPointer<UserProfileModal> self(this);
    std::optional<PublicProfile> fresh;
    if (AppearanceService* appearance = services_.appearance) {
        try {
            fresh = co_await appearance->profile(userId_, true);
        } catch (...) {
            // The card stays on the cached profile or the caller's name and picture.
        }
    }
    if (!self) {
        co_return;
    }
    // Set after a failure too. The banner counts as pending only until the first load ends, so
    // without this it would wait forever for a profile that never came.
    self->loaded_ = true;
    // A failed fetch leaves the earlier profile in place rather than clearing the card.
    if (fresh) {
        self->profile_ = fresh;
    }
    self->rebuild();
}

// Builds a completely new card from profile_, the look and the caller's data, and hands it to the
// shell. It runs after every load and every change of look, so nothing may be kept in the card's
// widgets themselves.
void UserProfileModal::rebuild() {
    const AppLocalizations& texts = AppLocalizations::of(this);
    const ZtTokens t = zt(this);
    // The old button belongs to the card being replaced, and one's own profile makes no new one.
    invite_ = nullptr;
    // The card is the shared profile card: banner, dressed avatar, frame and effect round the
    // content built here.
    // Made under the modal for its texts; the card takes it over.
    auto* content = new QWidget(this);
    content->setAttribute(Qt::WA_TranslucentBackground);
    body_ = new QVBoxLayout(content);
    body_->setContentsMargins(0, 0, 0, 0);
    body_->setSpacing(8);
    const std::optional<QString> pic = picture();
    const ProfileAppearance appearance = profile_ ? profile_->appearance : ProfileAppearance{};

    banner_ = new ProfileBanner(this);
    banner_->setObjectName(u"profile-banner"_s);
    banner_->setRequestWidth(kCardWidth);
    banner_->setFraming(appearance.bannerFraming);
    // Pending only while there is neither a cached profile nor a finished load.
    banner_->setPending(!profile_ && !loaded_);
    banner_->setUrl(appearance.bannerUrl);
    // The person's picture, with square corners, serves as the banner's placeholder.
    if (pic) {
        auto* square = new CharacterAvatar;
        square->setAvatar({.name = name(), .imageUrl = pic, .radius = 170, .cornerRadius = 0.0});
        banner_->setPlaceholder(square);
    }

    auto* avatar = new CharacterAvatar;
    avatar->setObjectName(u"profile-avatar"_s);
    avatar->setAvatar({.name = name(), .imageUrl = pic, .radius = 50});
    // Twice the radius of 50.
    avatar->setFixedSize(100, 100);
    // Only an avatar with a picture can be enlarged, so only then does it get the hand cursor and
    // the event filter that opens the viewer.
    if (pic) {
        avatar->setCursor(Qt::PointingHandCursor);
        avatar->installEventFilter(this);
    }
    const QList<std::optional<QString>> worn = cosmetics();
    ProfileCard::Parts parts;
    parts.banner = banner_;
    parts.avatar = avatar;
    parts.borderId = worn.value(0);
    parts.avatarEffectId = worn.value(1);
    parts.profileEffectId = worn.value(2);
    parts.cardFrameId = worn.value(3);
    parts.content = content;
    parts.width = kCardWidth;
    parts.bannerHidden = appearance.bannerHidden;
    name_ = new QLabel(name(), content);
    name_->setObjectName(u"profile-name"_s);
    name_->setTextFormat(Qt::PlainText);
    name_->setAlignment(Qt::AlignCenter);
    QFont nf = name_->font();
    nf.setPixelSize(24);
    nf.setWeight(QFont::Bold);
    name_->setFont(nf);
    body_->addWidget(name_);
    if (profile_ && profile_->memberSince) {
        const QLocale locale(texts.localeName());
        auto* since = new QLabel(content);
        followText(since, [a = locale.toString(profile_->memberSince->date(), u"MMM yyyy"_s)](
                              const AppLocalizations& t) { return t.memberSince(a); });
        since->setObjectName(u"profile-member-since"_s);
        since->setAlignment(Qt::AlignCenter);
        paintRole(since, QPalette::WindowText, &ThemeColors::inkMuted);
        body_->addWidget(since);
    }
    // A bio of nothing but spaces counts as none, which also leaves out its heading.
    if (appearance.bio && !appearance.bio->trimmed().isEmpty()) {
        auto* about = new QLabel(content);
        followText(about, &AppLocalizations::aboutMe);
        QFont af = about->font();
        af.setWeight(QFont::Bold);
        about->setFont(af);
        about->setAlignment(Qt::AlignCenter);
        body_->addWidget(about);
        auto* bio = new QLabel(*appearance.bio, content);
        bio->setObjectName(u"profile-bio"_s);
        // The bio is written by the user, so it is shown as plain text; otherwise QLabel could
        // read markup in it as formatting.
        bio->setTextFormat(Qt::PlainText);
        bio->setWordWrap(true);
        bio->setAlignment(Qt::AlignCenter);
        bio->setContentsMargins(20, 0, 20, 0);
        body_->addWidget(bio);
    }
    auto* actions = new QWidget(content);
    auto* actionsColumn = new QVBoxLayout(actions);
    actionsColumn->setContentsMargins(20, 8, 20, 0);
    // One's own card offers customizing; any other card gets the friend button with report and
    // block beneath it.
    if (isMe()) {
        QPushButton* customize = followMadeText(
            button(texts.customizeProfile(), "tonal", Glyph::palette, &ThemeColors::ink, actions),
            &AppLocalizations::customizeProfile);
        customize->setObjectName(u"profile-customize"_s);
        connect(customize, &QPushButton::clicked, this, [this] {
            // Takes the modal and services as parameters, not captures, since the lambda object is
            // gone before the coroutine finishes. The load afterwards brings the changes onto the
            // card, provided it is still open.
            auto run = [](QPointer<UserProfileModal> self, PeopleServices services) -> QCoro::Task<void> {
                if (services.customize) {
                    co_await services.customize(self);
                }
                if (self) {
                    co_await self->load();
                }
            };
            async::detach(run(this, services_), u"Profile"_s);
        });
        actionsColumn->addWidget(customize);
    } else {
        invite_ = new SendFriendInviteButton(userId_, name(), false, services_, actions);
        actionsColumn->addWidget(invite_);
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        QPushButton* report =
            followMadeText(button(texts.report(), "text", Glyph::flagOutline, &ThemeColors::primary, actions),
                           &AppLocalizations::report);
        report->setObjectName(u"profile-report"_s);
        connect(report, &QPushButton::clicked, this, [this] {
            ReportDialog::Fields fields;
            fields.contentType = u"user"_s;
            fields.contentId = userId_;
            fields.reportedUserId = userId_;
            // Read at the click, so the report carries the name shown now and not the one from
            // when the button was made.
            fields.reportedUsername = name();
            showReportDialog(this, fields, services_.moderation);
        });
        row->addWidget(report);
        QPushButton* blockButton =
            followMadeText(button(texts.block(), "text", Glyph::block, &ThemeColors::warning, actions),
                           &AppLocalizations::block);
        blockButton->setObjectName(u"profile-block"_s);
        paintRole(blockButton, QPalette::ButtonText, &ThemeColors::warning);
        connect(blockButton, &QPushButton::clicked, this, [this] { async::detach(block(), u"Profile"_s); });
        row->addWidget(blockButton);
        row->addStretch(1);
        actionsColumn->addLayout(row);
    }
    body_->addWidget(actions);
    // The shell keeps its entrance and tilt; the card it shows is the new one.
    setCard(new ProfileCard(std::move(parts), this));
}

// Asks first, then blocks. The card closes on success and stays open after a failure so that the
// user can try again.
QCoro::Task<void> UserProfileModal::block() {
    QPointer<UserProfileModal> self(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    // Kept for the message at the end, so that it uses the same name as the question.
    const QString who = name();
    const bool yes =
        co_await confirmFriendsAction(this, texts.blockUser(), texts.blockUserConfirmation(who),
                                      texts.block(), ConfirmTone::warning, u"profile-block-confirm"_s);
    // The order matters: services_ is a member, so it may be read only once self is known to be
    // alive.
    if (!yes || !self || !services_.friends) {
        co_return;
    }
    FriendsService* friends = services_.friends;
    const QString id = userId_;
    // The outcome is carried out of the try block so that an error from the messages below is not
    // mistaken for a failed block.
    bool blocked = false;
    try {
        co_await friends->blockUser(id);
        blocked = true;
    } catch (...) {
    }
    if (!self) {
        co_return;
    }
    if (blocked) {
        // Shown before the route closes, while the modal can still serve as the message's context.
        showTopSnackBar(self, AppLocalizations::of(self).userBlocked(who));
        closeRoute(self);
    } else {
        showTopErrorSnackBar(self, AppLocalizations::of(self).blockFailed());
    }
}

// Opens the full-size picture when the mouse button is released over the avatar. The avatar is
// recognised by its object name, because each rebuild makes a new one.
bool UserProfileModal::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease && watched->objectName() == u"profile-avatar"_s) {
        const std::optional<QString> pic = picture();
        if (pic) {
            ImageViewerOptions options;
            options.imageUrl = *pic;
            // The friend button goes under the picture only for other people, in its overlay form
            // with colours fixed for a dark background.
            if (!isMe()) {
                options.footer = new SendFriendInviteButton(userId_, name(), true, services_, this);
            }
            async::detach(openImageViewer(this, options), u"Profile"_s);
        }
        // The release is consumed here and goes no further; all other events are left to the
        // shell.
        return true;
    }
    return ProfileDialogShell::eventFilter(watched, event);
}

}  // namespace zt
