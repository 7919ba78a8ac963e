/*
 * Shows the muted chats, soonest end first, with a button on each row to unmute. MutedChatsSources
 * carries the services and callbacks, so the screen and its rows reach their data through it. The
 * mute service drives the screen: its mutesChanged signal makes rebuild() throw away the content
 * and create it again from mutedChats(). A row therefore does not update itself; its click starts
 * the unmute and the signal replaces the list. Rows place their children by hand, and
 * heightForWidth() and place() must use the same measures.
 */
#include "features/notifications/presentation/muted_chats_screen.h"

#include <QDateTime>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "core/layout/text_scale.h"
#include "core/navigation/navigator.h"
#include "core/navigation/route.h"
#include "core/services/chat_mute_service.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/username_rules.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/theme_follow.h"
#include "core/widgets/user_profile_avatar.h"
#include "features/chat/presentation/badges/thread_labels.h"
#include "features/chat/presentation/channels/channel_actions.h"
#include "features/chat_list/presentation/chat_list_dates.h"
#include "features/chat_list/presentation/chat_mute_sheet.h"
#include "features/chat_list/presentation/chat_row_parts.h"
#include "features/friends/data/direct_messages_service.h"
#include "features/profile/presentation/credits_page.h"
#include "features/profile/presentation/settings_tiles.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/locator/locator.h"
#include "libs/prefs/preferences.h"

namespace zt {

namespace {

constexpr int kPicture = 48;
constexpr int kGap = 12;

}  // namespace

// A service that is not registered leaves its pointer null or its callback empty, and the code
// that uses the sources tests for that. The unmute callback is left unset here, so rows use
// unmuteChat().
MutedChatsSources MutedChatsSources::fromLocator(QWidget* context) {
    MutedChatsSources s;
    s.mutes = locator::find<ChatMuteService>();
    // The callback outlives this call, so it holds the widget weakly: after the widget is
    // destroyed listedChats() gets null instead of a dangling pointer.
    QPointer<QWidget> where(context);
    s.loadedChats = [where] { return listedChats(where.data()); };
    if (auto* direct = locator::find<DirectMessagesService>()) {
        s.directChat = [direct](const QString& id) { return direct->byId(id); };
    }
    // The lambda captures this copy of the pointer, because s is a local that is gone when the
    // callback runs.
    ChatMuteService* mutes = s.mutes;
    s.userId = [mutes] { return mutes && mutes->userId() ? *mutes->userId() : QString(); };
    return s;
}

// Each muted id is looked up among the loaded chats first and then among the direct messages. An
// id found in neither is left out, so the result can be shorter than mutedIds(), and empty even
// though mutes exist.
QList<Chat> mutedChats(const MutedChatsSources& sources) {
    QList<Chat> chats;
    if (!sources.mutes) {
        return chats;
    }
    const QList<Chat> loaded = sources.loadedChats ? sources.loadedChats() : QList<Chat>();
    for (const QString& id : sources.mutes->mutedIds()) {
        const auto listed =
            std::find_if(loaded.begin(), loaded.end(), [&](const Chat& c) { return c.id == id; });
        if (listed != loaded.end()) {
            chats.append(*listed);
        } else if (std::optional<Chat> direct = sources.directChat ? sources.directChat(id) : std::nullopt) {
            chats.append(*direct);
        }
    }
    ChatMuteService* mutes = sources.mutes;
    // A chat for which the service gives no end is sorted by alwaysUntil().
    const auto end = [mutes](const Chat& chat) {
        return mutes->mutedUntil(chat.id).value_or(ChatMuteService::alwaysUntil());
    };
    // Equal ends keep the order of mutedIds(): A until 18:00, B until 09:00 and C until 18:00 come
    // out as B, A, C.
    std::stable_sort(chats.begin(), chats.end(),
                     [&](const Chat& a, const Chat& b) { return end(a) < end(b); });
    return chats;
}

MutedChatsScreen::MutedChatsScreen(MutedChatsSources sources, QWidget* parent)
    : QWidget(parent), sources_(std::move(sources)) {
    setObjectName(QStringLiteral("muted-chats-screen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* frame = followMadeText(
        new CreditsPageFrame(AppLocalizations::of(parent ? parent : this).notifMutedChats(), this),
        &AppLocalizations::notifMutedChats);
    outer->addWidget(frame);
    auto* host = new QWidget;
    // This layout holds the current content, either the empty state or the scroll area; rebuild()
    // also uses its parent widget as the parent of new content.
    list_ = new QVBoxLayout(host);
    list_->setContentsMargins(0, 0, 0, 0);
    frame->setBody(host);
    if (sources_.mutes) {
        connect(sources_.mutes, &ChatMuteService::mutesChanged, this, &MutedChatsScreen::rebuild);
    }
    rebuild();
}

// Without a navigator it finishes at once and opens nothing; otherwise it finishes when the pushed
// route's result arrives.
QCoro::Task<void> MutedChatsScreen::open(QWidget* context) {
    Navigator* navigator = Navigator::of(context);
    if (!navigator) {
        co_return;
    }
    // The page builder may run after the context is destroyed; the screen is then made with a null
    // parent.
    QPointer<QWidget> parent(context);
    async::SharedResult<QVariant> left = navigator->push(
        std::make_unique<PageRoute>(RouteSettings{QStringLiteral("muted_chats"), {}}, [parent] {
            return new MutedChatsScreen(MutedChatsSources::fromLocator(parent.data()), parent.data());
        }));
    co_await left;
}

QStringList MutedChatsScreen::rowIds() const {
    return ids_;
}

// Relies on the object name that rebuild() gives the empty state, so the two strings must stay
// equal.
bool MutedChatsScreen::showsEmpty() const {
    return content_ && content_->objectName() == QStringLiteral("muted_chats_empty");
}

void MutedChatsScreen::rebuild() {
    // A rebuild can start inside the click of a button in this very content, so deletion waits for
    // the event loop; deleting at once would destroy the button while its signal is still being
    // delivered. Hiding takes the old content out of the layout's space until then.
    if (content_) {
        content_->hide();
        content_->deleteLater();
        content_ = nullptr;
    }
    ids_.clear();
    const QList<Chat> chats = mutedChats(sources_);
    if (chats.isEmpty()) {
        content_ = new QWidget(list_->parentWidget());
        content_->setObjectName(QStringLiteral("muted_chats_empty"));
        auto* column = new QVBoxLayout(content_);
        column->addStretch(1);
        column->addWidget(new GlyphIcon(Glyph::notificationsOff, 64, zt(this).colors.inkMuted, content_), 0,
                          Qt::AlignHCenter);
        column->addSpacing(12);
        auto* text = new QLabel(content_);
        followText(text, &AppLocalizations::notifMutedChatsEmpty);
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignCenter);
        column->addWidget(text);
        column->addStretch(2);
    } else {
        // In the page from the start: the rows read the window's catalogue when they are made.
        auto* scroll = new QScrollArea(list_->parentWidget());
        scroll->setObjectName(QStringLiteral("muted_chats_list"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->viewport()->setAutoFillBackground(false);
        auto* page = new QWidget;
        scroll->setWidget(page);
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        const QString userId = sources_.userId ? sources_.userId() : QString();
        for (int i = 0; i < chats.size(); ++i) {
            // Dividers go between rows only: three chats get two.
            if (i > 0) {
                column->addWidget(settingsDivider(page));
            }
            column->addWidget(new MutedChatRow(chats[i], userId, sources_, page));
            // Recorded in the same loop as the rows, so rowIds() matches the order on screen.
            ids_.append(chats[i].id);
        }
        // Takes up the spare height, so a short list stays at the top instead of spreading out.
        column->addStretch(1);
        content_ = scroll;
    }
    list_->addWidget(content_);
    // A child added to a parent that is already visible starts hidden, which is the case for
    // rebuilds while the screen is open.
    content_->show();
}

// ---- MutedChatRow ----

MutedChatRow::MutedChatRow(Chat chat, QString userId, MutedChatsSources sources, QWidget* parent)
    : QWidget(parent), chat_(std::move(chat)), sources_(std::move(sources)) {
    setObjectName(QStringLiteral("muted_chat_") + chat_.id);
    const AppLocalizations& l10n = AppLocalizations::of(parent ? parent : this);
    const ZtTokens tokens = zt(parent ? parent : this);
    QString title = chat_.title;
    // A direct chat is shown as the other member, found relative to userId, with the unknown-user
    // text as the fallback name. Other chats keep their own title and get a thumbnail.
    if (chat_.direct) {
        const std::optional<ChatMember> other = chat_.direct->otherFor(userId);
        title =
            sanitizeUsername(other ? std::optional<QString>(other->name) : std::nullopt, l10n.unknownUser());
        auto* face = new UserProfileAvatar(AvatarSize::medium, this);
        face->setUser(title, other ? other->picture : std::nullopt);
        picture_ = face;
    } else {
        picture_ = new ChatRowThumbnail(chat_, kPicture, this);
    }
    picture_->setFixedSize(kPicture, kPicture);
    title_ = new QLabel(this);
    // By default QLabel guesses the format, and a name that looks like HTML would be drawn as
    // markup.
    title_->setTextFormat(Qt::PlainText);
    QFont tf = title_->font();
    tf.setBold(true);
    title_->setFont(tf);
    title_->setText(title);
    // place() overwrites the label with a shortened text, so the whole title is kept here.
    // Shortening the label's own text instead would lose characters for good when the row grows
    // wider again.
    title_->setProperty("fullText", title);
    until_ = new QLabel(this);
    until_->setTextFormat(Qt::PlainText);
    paintRole(until_, QPalette::WindowText, &ThemeColors::inkMuted);
    if (sources_.mutes) {
        // The text is worked out once against the current time; a later one comes with a new row.
        if (const std::optional<QDateTime> end = sources_.mutes->mutedUntil(chat_.id)) {
            until_->setText(mutedUntilText(l10n, *end, async::defaultClock().now()));
        }
    }
    // A hidden line takes no height in heightForWidth() or place().
    until_->setVisible(!until_->text().isEmpty());
    unmute_ = new QPushButton(this);
    followText(unmute_, &AppLocalizations::chatUnmute);
    unmute_->setObjectName(QStringLiteral("muted_chat_unmute_") + chat_.id);
    unmute_->setFlat(true);
    unmute_->setCursor(Qt::PointingHandCursor);
    connect(unmute_, &QPushButton::clicked, this, [this] {
        // The unmute shows at once, so the list is rebuilt and this row is gone before the service
        // answers: the screen, which outlives its rows, tells of a refusal.
        QWidget* context = this;
        for (QWidget* above = parentWidget(); above; above = above->parentWidget()) {
            if (qobject_cast<MutedChatsScreen*>(above)) {
                context = above;
                break;
            }
        }
        // A supplied callback replaces the default unmuteChat() entirely.
        if (sources_.unmute) {
            async::detach(sources_.unmute(context, chat_), QStringLiteral("MutedChats"));
        } else {
            async::detach(unmuteChat(context, chat_, QStringLiteral("notification_settings"), sources_.mutes),
                          QStringLiteral("MutedChats"));
        }
    });
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag a layout would not ask heightForWidth(), and rows with the button below
    // would not get their extra height.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Divides the width by the text scale, so larger text moves the button below sooner: 480 pixels at
// scale 1.5 count as 320. A scale of zero or less counts as 1, which also avoids dividing by zero.
bool MutedChatRow::buttonBelow(double width, double textScale) {
    const double scale = textScale > 0 ? textScale : 1.0;
    return width / scale < MutedChatsScreen::kInlineButtonWidth;
}

QString MutedChatRow::title() const {
    return title_->property("fullText").toString();
}

QString MutedChatRow::muteText() const {
    return until_->text();
}

double MutedChatRow::textScale() const {
    return TextScale::of(this);
}

int MutedChatRow::heightForWidth(int width) const {
    const int texts =
        title_->sizeHint().height() + (until_->isVisibleTo(this) ? 2 + until_->sizeHint().height() : 0);
    const int inline_ = std::max(kPicture, std::max(texts, unmute_->sizeHint().height()));
    const int below = std::max(kPicture, texts + 4 + unmute_->sizeHint().height());
    return 2 * 10 + (buttonBelow(width, textScale()) ? below : inline_);
}

QSize MutedChatRow::sizeHint() const {
    return {360, heightForWidth(360)};
}

void MutedChatRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void MutedChatRow::place() {
    const int w = width();
    const bool below = buttonBelow(w, textScale());
    // The other arrangement needs another height, so the layout is told to ask again, but only on
    // a change, not at every resize.
    if (below != below_) {
        below_ = below;
        updateGeometry();
    }
    const int inset = 16;
    picture_->move(inset, 10);
    const int textLeft = inset + kPicture + kGap;
    const QSize button = unmute_->sizeHint();
    // With w = 400 and a button 90 wide the text starts at 76. Inline it ends at 282 and is 206
    // wide; with the button below it ends at 384 and is 308 wide.
    const int textRight = below_ ? w - inset : w - inset - button.width() - kGap;
    // A very narrow row would give a negative width, so it stops at zero.
    const int textWidth = std::max(0, textRight - textLeft);
    title_->setText(title_->fontMetrics().elidedText(title(), Qt::ElideRight, textWidth));
    int y = 10;
    title_->setGeometry(textLeft, y, textWidth, title_->sizeHint().height());
    y += title_->sizeHint().height();
    if (until_->isVisibleTo(this)) {
        y += 2;
        until_->setGeometry(textLeft, y, textWidth, until_->sizeHint().height());
        y += until_->sizeHint().height();
    }
    // Below, the button sits 4 pixels under the texts, the same gap that heightForWidth() counts;
    // inline it is centred on the row's height.
    if (below_) {
        unmute_->setGeometry(w - inset - button.width(), y + 4, button.width(), button.height());
    } else {
        unmute_->setGeometry(w - inset - button.width(), (height() - button.height()) / 2, button.width(),
                             button.height());
    }
}

}  // namespace zt
