/*
 * Builds the screen for adding a friend by username or email and runs its one action. The button
 * and the Enter key both start sendRequest, which looks the person up, sends the request to the id
 * found and then shows either the success panel or an error under the field. A busy flag keeps a
 * second request from starting meanwhile. The screen may be closed while a request is pending, so
 * after the waits widgets are reached only through a checked pointer.
 */
#include "features/friends/presentation/add_friend_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/layout/content_box.h"
#include "core/navigation/navigator_utils.h"
#include "core/theme/zt_style.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/floating_label_field.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/theme_follow.h"
#include "features/friends/data/friends_service.h"
#include "features/friends/presentation/friends_bloc.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "l10n/localizations.h"
#include "libs/async/detach.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {

AddFriendScreen::AddFriendScreen(FriendsService* friends, FriendsBloc* bloc, QWidget* parent)
    : QWidget(parent), friends_(friends), blocGuard_(bloc), bloc_(bloc) {
    setObjectName(u"add-friend-screen"_s);
    // A plain child widget paints no background of its own, so without this whatever lies behind
    // would show through.
    setAutoFillBackground(true);
    const AppLocalizations& texts = AppLocalizations::of(this);
    const ZtTokens t = zt(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* bar = new QWidget(this);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 8, 16, 8);
    auto* back = new QToolButton(bar);
    back->setObjectName(u"add-friend-back"_s);
    setThemedIcon(back, Glyph::arrowBack, &ThemeColors::ink, 24);
    followToolTip(back, &AppLocalizations::tourBack);
    back->setAutoRaise(true);
    connect(back, &QToolButton::clicked, this, [this] { NavigatorUtils::popIfCurrent(this); });
    barRow->addWidget(back);
    auto* title = new QLabel(bar);
    followText(title, &AppLocalizations::addFriend);
    QFont tf = title->font();
    tf.setPixelSize(20);
    tf.setWeight(QFont::DemiBold);
    title->setFont(tf);
    barRow->addWidget(title, 1);
    outer->addWidget(new ContentAppBar(560, bar, t.colors.bg, this));

    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    auto* instructions = new QLabel(body);
    followText(instructions, &AppLocalizations::addFriendInstructions);
    instructions->setWordWrap(true);
    paintRole(instructions, QPalette::WindowText, &ThemeColors::inkMuted);
    column->addWidget(instructions);

    // The outlined field with its floating label; the failure stands under it as the field's error.
    box_ = followMadeText(new FloatingLabelField(texts.usernameOrEmail(), body), &AppLocalizations::usernameOrEmail);
    box_->setObjectName(u"add-friend-box"_s);
    // The hint is separate from the label text, so it needs its own callback to change with the
    // language.
    box_->setHint(texts.usernameOrEmailHint());
    followLanguageChanges(
        box_, [box = box_] { box->setHint(AppLocalizations::of(box).usernameOrEmailHint()); }, "hint");
    field_ = box_->lineEdit();
    field_->setObjectName(u"add-friend-field"_s);
    followAccessibleName(field_, &AppLocalizations::usernameOrEmail);
    column->addWidget(box_);
    // At the end of the field, inside its outline, while the request runs.
    spinner_ = new ProgressSpinner(20, 2, std::nullopt, box_);
    spinner_->hide();
    // The spinner is in no layout; this filter moves it when the box changes width.
    box_->installEventFilter(this);

    send_ = new QPushButton(glyphIcon(Glyph::send, t.colors.onPrimary, 18), texts.sendFriendRequest(), body);
    setThemedIcon(send_, Glyph::send, &ThemeColors::onPrimary, 18);
    send_->setObjectName(u"add-friend-send"_s);
    send_->setProperty(ZtStyle::kButtonKind, u"filled"_s);
    send_->setMinimumHeight(44);
    column->addWidget(send_);

    success_ = new QWidget(body);
    success_->setObjectName(u"add-friend-success"_s);
    // The selector names this one object, which keeps the background and rounded corners off the
    // labels inside it.
    setThemedStyleSheet(success_, [](const ZtTokens& tokens) {
        return u"QWidget#add-friend-success{background:%1;border-radius:12px;}"_s.arg(
            tokens.colors.primaryContainer.name());
    });
    success_->setAttribute(Qt::WA_StyledBackground);
    auto* successRow = new QHBoxLayout(success_);
    successRow->setContentsMargins(16, 12, 16, 12);
    auto* check = new QLabel(success_);
    setThemedPixmap(check, Glyph::checkCircle, &ThemeColors::onPrimaryContainer, 24);
    successRow->addWidget(check);
    successText_ = new QLabel(success_);
    // The text contains a username from the service; plain text shows any markup in it literally.
    successText_->setTextFormat(Qt::PlainText);
    successText_->setWordWrap(true);
    successRow->addWidget(successText_, 1);
    success_->hide();
    column->addWidget(success_);
    column->addStretch(1);
    outer->addWidget(new ContentBox(560, body, this), 1);

    // Detached because a signal handler cannot await. Enter takes the same route, and as setBusy
    // disables only the button, sendRequest checks busy_ itself.
    connect(send_, &QPushButton::clicked, this, [this] { async::detach(sendRequest(), u"AddFriend"_s); });
    connect(field_, &QLineEdit::returnPressed, this,
            [this] { async::detach(sendRequest(), u"AddFriend"_s); });
}

// The spinner is placed before it is shown and then raised, so it appears at its final position
// and above the line edit that fills the box.
void AddFriendScreen::setBusy(bool busy) {
    busy_ = busy;
    send_->setEnabled(!busy);
    placeSpinner();
    spinner_->setVisible(busy);
    spinner_->raise();
}

// Keeps a 16 pixel gap to the right edge: in a box 360 wide the spinner starts at 360 - 20 - 16 =
// 324. Vertically it is centred on kBoxHeight and not on the widget's full height, so it stays
// level with the field whatever that height is.
void AddFriendScreen::placeSpinner() {
    const int side = 20;
    spinner_->setGeometry(box_->width() - side - 16, (FloatingLabelField::kBoxHeight - side) / 2, side, side);
}

// Only observes the resize; the event goes on to the box as usual.
bool AddFriendScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == box_ && event->type() == QEvent::Resize) {
        placeSpinner();
    }
    return QWidget::eventFilter(watched, event);
}

QWidget* AddFriendScreen::spinner() const {
    return spinner_;
}

QString AddFriendScreen::errorText() const {
    return box_->errorText();
}

// Does nothing for blank input, while another request runs or without a service. Otherwise the
// outcome is noted inside the try and shown after it, so a single check that the screen still
// exists covers success and failure alike.
QCoro::Task<void> AddFriendScreen::sendRequest() {
    const QString text = field_->text().trimmed();
    if (text.isEmpty() || busy_ || !friends_) {
        co_return;
    }
    QPointer<AddFriendScreen> self(this);
    setBusy(true);
    // Clears the previous result, so an old error or success message does not stand beside the new
    // attempt.
    box_->setErrorText(QString());
    success_->hide();
    // Kept in the coroutine's own frame: the second call is made after a wait during which the
    // screen and its members may have been destroyed.
    FriendsService* friends = friends_;
    enum class Outcome { sent, notFound, refused, failed };
    Outcome outcome = Outcome::sent;
    QString refusal;
    QString username;
    try {
        // The lookup comes first because the request needs the user id, while the user typed a
        // name or an email. If it throws, no request is sent.
        const UserLookupResult found = co_await friends->lookupUser(text);
        co_await friends->sendFriendRequest(found.userId);
        username = found.username;
    } catch (const UserNotFoundException&) {
        outcome = Outcome::notFound;
    } catch (const FriendsException& e) {
        outcome = Outcome::refused;
        refusal = e.message();
    } catch (...) {
        // Transport failures and unreadable answers end here; the user sees a general text without
        // their details.
        outcome = Outcome::failed;
    }
    // With the screen gone there is nothing left to update, not even the busy state.
    if (!self) {
        co_return;
    }
    self->setBusy(false);
    const AppLocalizations& texts = AppLocalizations::of(self);
    if (outcome == Outcome::sent) {
        // The name is captured by value because the callback outlives this coroutine and rebuilds
        // the sentence when the language changes.
        followText(self->successText_,
                   [a = username](const AppLocalizations& t) { return t.friendRequestSentTo(a); });
        self->success_->show();
        self->box_->setErrorText(QString());
        // Cleared only on success; after an error the typed text stays for correction.
        self->field_->clear();
        // Reloads the requests so that the new one can appear in the list; a screen made without a
        // bloc skips this.
        if (self->blocGuard_ && self->bloc_) {
            self->bloc_->add(LoadRequests{});
        }
        co_return;
    }
    // A refusal is shown as worded by the service or client, in English; the other two texts come
    // from the translations.
    self->box_->setErrorText(outcome == Outcome::notFound  ? texts.noUserFound()
                             : outcome == Outcome::refused ? refusal
                                                           : texts.somethingWentWrong());
}

}  // namespace zt
