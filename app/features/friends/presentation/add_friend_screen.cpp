#include "features/friends/presentation/add_friend_screen.h"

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

    auto* fieldRow = new QHBoxLayout;
    field_ = new QLineEdit(body);
    field_->setObjectName(u"add-friend-field"_s);
    field_->setPlaceholderText(texts.usernameOrEmail() + u" — "_s + texts.usernameOrEmailHint());
    followAccessibleName(field_, &AppLocalizations::usernameOrEmail);
    field_->setMinimumHeight(44);
    fieldRow->addWidget(field_, 1);
    spinner_ = new ProgressSpinner(20, 2, std::nullopt, body);
    spinner_->hide();
    fieldRow->addWidget(spinner_);
    column->addLayout(fieldRow);
    error_ = new QLabel(body);
    error_->setObjectName(u"add-friend-error"_s);
    error_->setTextFormat(Qt::PlainText);
    error_->setWordWrap(true);
    paintRole(error_, QPalette::WindowText, &ThemeColors::danger);
    error_->hide();
    column->addWidget(error_);

    send_ = new QPushButton(glyphIcon(Glyph::send, t.colors.onPrimary, 18), texts.sendFriendRequest(), body);
    setThemedIcon(send_, Glyph::send, &ThemeColors::onPrimary, 18);
    send_->setObjectName(u"add-friend-send"_s);
    send_->setProperty(ZtStyle::kButtonKind, u"filled"_s);
    send_->setMinimumHeight(44);
    column->addWidget(send_);

    success_ = new QWidget(body);
    success_->setObjectName(u"add-friend-success"_s);
    success_->setAutoFillBackground(true);
    paintRole(success_, QPalette::Window, &ThemeColors::primaryContainer);
    auto* successRow = new QHBoxLayout(success_);
    successRow->setContentsMargins(16, 12, 16, 12);
    auto* check = new QLabel(success_);
    setThemedPixmap(check, Glyph::checkCircle, &ThemeColors::onPrimaryContainer, 24);
    successRow->addWidget(check);
    successText_ = new QLabel(success_);
    successText_->setTextFormat(Qt::PlainText);
    successText_->setWordWrap(true);
    successRow->addWidget(successText_, 1);
    success_->hide();
    column->addWidget(success_);
    column->addStretch(1);
    outer->addWidget(new ContentBox(560, body, this), 1);

    connect(send_, &QPushButton::clicked, this, [this] { async::detach(sendRequest(), u"AddFriend"_s); });
    connect(field_, &QLineEdit::returnPressed, this,
            [this] { async::detach(sendRequest(), u"AddFriend"_s); });
}

void AddFriendScreen::setBusy(bool busy) {
    busy_ = busy;
    send_->setEnabled(!busy);
    spinner_->setVisible(busy);
}

QCoro::Task<void> AddFriendScreen::sendRequest() {
    const QString text = field_->text().trimmed();
    if (text.isEmpty() || busy_ || !friends_) {
        co_return;
    }
    QPointer<AddFriendScreen> self(this);
    setBusy(true);
    error_->hide();
    success_->hide();
    FriendsService* friends = friends_;
    enum class Outcome { sent, notFound, refused, failed };
    Outcome outcome = Outcome::sent;
    QString refusal;
    QString username;
    try {
        const UserLookupResult found = co_await friends->lookupUser(text);
        co_await friends->sendFriendRequest(found.userId);
        username = found.username;
    } catch (const UserNotFoundException&) {
        outcome = Outcome::notFound;
    } catch (const FriendsException& e) {
        outcome = Outcome::refused;
        refusal = e.message();
    } catch (...) {
        outcome = Outcome::failed;
    }
    if (!self) {
        co_return;
    }
    self->setBusy(false);
    const AppLocalizations& texts = AppLocalizations::of(self);
    if (outcome == Outcome::sent) {
        followText(self->successText_,
                   [a = username](const AppLocalizations& t) { return t.friendRequestSentTo(a); });
        self->success_->show();
        self->error_->hide();
        self->field_->clear();
        if (self->blocGuard_ && self->bloc_) {
            self->bloc_->add(LoadRequests{});
        }
        co_return;
    }
    self->error_->setText(outcome == Outcome::notFound  ? texts.noUserFound()
                          : outcome == Outcome::refused ? refusal
                                                        : texts.somethingWentWrong());
    self->error_->show();
}

}  // namespace zt
