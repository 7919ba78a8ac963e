/*
 * Shows who has read one message and who has not, under a preview of the message. Three sources
 * feed it: participants and receipts from the messages bloc, reading times asked once from the
 * chat service, and live read events from the socket. The last two are merged in `readAt_`, and a
 * change from any source ends in `rebuild()`. That has MessageInfoLists work out both lists anew
 * and then replaces the widgets of the body, so no row is ever updated in place.
 */
#include "features/chat/presentation/widgets/message_info_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/cosmetics/cosmetic_clock_scope.h"
#include "core/layout/content_box.h"
#include "core/navigation/navigator.h"
#include "core/navigation/navigator_utils.h"
#include "core/services/chat_service.h"
#include "core/services/websocket_service.h"
#include "core/theme/theme_scope.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/username_rules.h"
#include "core/widgets/dressed_views.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/theme_follow.h"
#include "features/chat/domain/read_state.h"
#include "features/chat/presentation/bloc/messages_bloc.h"
#include "features/chat/presentation/widgets/chat_theme_scope.h"
#include "features/chat/presentation/widgets/message_presentation.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"

namespace zt {

namespace {

// The viewer and the id `ai` are never listed as readers, whatever the receipts or times say.
bool skipped(const QString& userId, const QString& me) {
    return userId == me || userId == QLatin1String("ai");
}

// Falls back to the id, so a reader missing from the participants still has something to sort by.
QString nameIn(const QMap<QString, ChatParticipant>& participants, const QString& userId) {
    const auto p = participants.constFind(userId);
    return p != participants.cend() ? p->username : userId;
}

// QLabel would otherwise guess the format, and a name or message such as `<b>x</b>` would show as
// markup instead of as typed.
QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The line as it was sent: a bubble in its type's colour, on the right.
class MessagePreviewBubble : public QWidget {
public:
    MessagePreviewBubble(const Message& m, QWidget* parent) : QWidget(parent), type_(m.messageType) {
        setObjectName(QStringLiteral("message-info-preview"));
        const AppLocalizations& l10n = AppLocalizations::of(this);
        const ZtTokens tokens = zt(this);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(14, 10, 14, 10);
        column->setSpacing(4);
        // Content of nothing but whitespace is shown as the photo label, so the bubble is never
        // blank.
        const QString shown = m.content.trimmed().isEmpty() ? l10n.photo() : m.content;
        auto* text = plainLabel(shown, this);
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignRight);
        // Room for eight lines and 2 px to spare: a line spacing of 17 gives 138. Longer text is
        // cut off there.
        text->setMaximumHeight(text->fontMetrics().lineSpacing() * 8 + 2);
        // A theme may leave `bubbleInk` unset, which reads as an invalid colour; the general ink
        // is used then.
        followRole(text, QPalette::WindowText,
                   tokens.colors.bubbleInk.isValid() ? tokens.colors.bubbleInk : tokens.colors.ink);
        column->addWidget(text);
        auto* time = plainLabel(MessagePresentation::formatTimestamp(m.createdAt, l10n, l10n.localeName(),
                                                                     QDateTime::currentDateTime()),
                                this);
        time->setAlignment(Qt::AlignRight);
        paintRole(time, QPalette::WindowText, &ThemeColors::inkMuted);
        column->addWidget(time);
        setMaximumWidth(420);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // Read at each paint, so the fill takes the current theme on the next repaint.
        const ZtTokens tokens = zt(this);
        QColor fill;
        // Without a `default`, so the compiler can warn when a message type is added and has no
        // fill here.
        switch (type_) {
            case MessageType::ic:
                fill = tokens.colors.bubbleIc;
                break;
            case MessageType::narrator:
                fill = tokens.colors.bubbleNarrator;
                break;
            case MessageType::ooc:
            case MessageType::system:
                fill = tokens.colors.bubbleOoc;
                break;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        const qreal r = tokens.borderRadius(12);
        painter.drawRoundedRect(QRectF(rect()), r, r);
    }

private:
    MessageType type_;
};

}  // namespace

// Cuts the time to the whole second: 1700000001789 becomes 1700000001000. Receipts, live events
// and the request for readers are all measured against this value, so a receipt stamped
// 1700000001000 still covers the message. Comparing with the uncut time would count that person as
// not having read it.
qint64 MessageInfoLists::sentAtMs(const Message& m) {
    return m.createdAt.toMSecsSinceEpoch() / 1000 * 1000;
}

// Pure computation from its arguments. A person is a reader if a receipt reaches the message or
// `readAt` has an entry for them, even one without a time; recipients who are not readers are
// waiting. Nobody stands in both lists.
MessageInfoLists MessageInfoLists::of(const Message& message,
                                      const QMap<QString, ChatParticipant>& participants,
                                      const QMap<QString, qint64>& receipts,
                                      const QMap<QString, std::optional<qint64>>& readAt, const QString& me,
                                      bool loading) {
    const qint64 sent = sentAtMs(message);
    QStringList readers;
    // A receipt only proves that reading got as far as this message. Its value is never shown as
    // the reading time; that comes from `readAt` alone.
    for (auto it = receipts.cbegin(); it != receipts.cend(); ++it)
        if (!skipped(it.key(), me) && it.value() >= sent)
            readers.append(it.key());
    // The `contains` test keeps a person known from both maps from being listed twice.
    for (auto it = readAt.cbegin(); it != readAt.cend(); ++it)
        if (!skipped(it.key(), me) && !readers.contains(it.key()))
            readers.append(it.key());
    // An absent entry and an entry without a time both give none.
    const auto timeOf = [&](const QString& id) -> std::optional<qint64> {
        const auto t = readAt.constFind(id);
        return t != readAt.cend() ? *t : std::nullopt;
    };
    // Known times come first, earliest on top, then those without a time by name. With A at 200, B
    // without a time and C at 100, the order is C, A, B.
    std::stable_sort(readers.begin(), readers.end(), [&](const QString& a, const QString& b) {
        const std::optional<qint64> ta = timeOf(a), tb = timeOf(b);
        if (ta && tb)
            return *ta < *tb;
        if (ta || tb)
            return ta.has_value();
        return nameIn(participants, a) < nameIn(participants, b);
    });
    MessageInfoLists out;
    for (const QString& id : readers) {
        MessageInfoPerson person;
        person.userId = id;
        // Left empty for someone who is no longer among the participants; the row then shows the
        // unknown-user text.
        if (const auto p = participants.constFind(id); p != participants.cend())
            person.participant = *p;
        person.readAt = timeOf(id);
        // A missing time is only pending while the request runs; afterwards it means that the time
        // is not known.
        person.pending = loading && !person.readAt;
        out.readers.append(person);
    }
    QList<ChatParticipant> waiting = recipientsOf(message, participants.values(), me);
    // Readers are taken out here, so this must follow the collecting of `readers` above.
    waiting.erase(std::remove_if(waiting.begin(), waiting.end(),
                                 [&](const ChatParticipant& p) { return readers.contains(p.userId); }),
                  waiting.end());
    // Plain QString order, by character code: "Zoe" comes before "anna".
    std::stable_sort(waiting.begin(), waiting.end(), [](const ChatParticipant& a, const ChatParticipant& b) {
        return a.username < b.username;
    });
    for (const ChatParticipant& p : waiting)
        out.waiting.append(MessageInfoPerson{p.userId, p, std::nullopt, false});
    return out;
}

// The order at the end matters. The body and its column must exist before the first `rebuild()`,
// which fills them, and the signals are connected before `load()` starts, so an event arriving
// while the request is under way is not missed.
MessageInfoScreen::MessageInfoScreen(Message message, QString chatId, MessageInfoSources sources,
                                     QWidget* parent)
    : QWidget(parent),
      message_(std::move(message)),
      chatId_(std::move(chatId)),
      sources_(sources),
      messages_(sources.messages) {
    setObjectName(QStringLiteral("message-info-screen"));
    // The readers' dressed avatars and nameplates step together, about 30 times a second, and stand
    // still while the list scrolls.
    new CosmeticClockScope(this, 30);
    setAutoFillBackground(true);
    const AppLocalizations& l10n = AppLocalizations::of(this);
    const ZtTokens tokens = zt(this);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 8, 16, 8);
    auto* back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("message-info-back"));
    back->setAutoRaise(true);
    setThemedIcon(back, Glyph::arrowBack, &ThemeColors::ink, 24);
    back->setIconSize(QSize(24, 24));
    back->setFixedSize(40, 40);
    // The navigator is looked up at the click, not at construction, when the screen may not be
    // inside one yet.
    connect(back, &QToolButton::clicked, this, [this] {
        if (Navigator* n = Navigator::of(this))
            n->pop();
    });
    row->addWidget(back);
    auto* title = followMadeText(plainLabel(l10n.messageInfo(), bar), &AppLocalizations::messageInfo);
    QFont tf = title->font();
    tf.setPixelSize(20);
    tf.setWeight(QFont::DemiBold);
    title->setFont(tf);
    row->addWidget(title, 1);
    page->addWidget(new ContentAppBar(720, bar, std::nullopt, this));

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    body_ = new QWidget;
    column_ = new QVBoxLayout(body_);
    column_->setContentsMargins(16, 16, 16, 16);
    column_->setSpacing(4);
    scroll->setWidget(new ContentBox(720, body_));
    page->addWidget(scroll, 1);

    // Both sources are optional. Without the bloc there are no participants or receipts, and the
    // lists rest on `readAt_` alone.
    if (messages_)
        connect(messages_, &MessagesBloc::stateChanged, this, &MessageInfoScreen::rebuild);
    if (sources_.socket) {
        // `this` is the connection's context, so it ends with the screen. The socket delivers
        // every kind of response; only read events pass.
        connect(sources_.socket, &WebSocketService::responses, this, [this](const WebSocketResponsePtr& r) {
            if (const auto* event = r->as<ReadUpToResponse>())
                onReadUpTo(*event);
        });
    }
    // Draws what the bloc already knows, so the screen is not empty while the request runs.
    rebuild();
    async::detach(load(), QStringLiteral("MessageInfo"));
}

// An event says that a user has read a chat up to a timestamp. For a message whose cut time is
// 5000, an event with 4999 covers only earlier messages and is dropped, while 5000 counts.
void MessageInfoScreen::onReadUpTo(const ReadUpToResponse& event) {
    if (event.chatId != chatId_ || event.timestamp < MessageInfoLists::sentAtMs(message_))
        return;
    // Each later event from the same user also covers this message, but tells of a later reading.
    // An entry without a time does not block, so an event can still fill it in.
    const auto known = readAt_.constFind(event.userId);
    if (known != readAt_.cend() && known->has_value())
        return;  // the first time heard stays
    // An event without its own time gets the local clock's, which is when it was heard here.
    readAt_[event.userId] = event.readAt.value_or(async::defaultClock().nowMs());
    rebuild();
}

// The screen may be closed while the request is under way, so `self` is checked after the wait
// before any member is touched.
QCoro::Task<> MessageInfoScreen::load() {
    const QPointer<MessageInfoScreen> self(this);
    if (sources_.chatService) {
        try {
            QCoro::Task<ChatService::Readers> asking =
                sources_.chatService->getMessageReaders(chatId_, MessageInfoLists::sentAtMs(message_));
            const ChatService::Readers readers = co_await std::move(asking);
            if (!self)
                co_return;
            for (auto it = readers.cbegin(); it != readers.cend(); ++it) {
                const auto known = readAt_.constFind(it.key());
                // An answer without a time must not wipe one that a live event stored during the
                // wait. An answer with a time does replace it, as the stored one may be only this
                // device's clock.
                if (!it.value() && known != readAt_.cend())
                    continue;  // keep a time already known
                readAt_[it.key()] = it.value();
            }
        } catch (...) {
            // Not reported: the receipts and live events still show.
        }
    }
    // Needed again although it was checked above: a request that fails after the screen is gone
    // arrives here through the `catch`.
    if (!self)
        co_return;
    // Reached after success, after failure and without a service alike, so the spinners give way
    // to a time or to the text for an unknown one.
    loading_ = false;
    rebuild();
}

// Throws away everything in the column and builds it again from the current state. Nothing that
// must survive may be kept in these widgets; it belongs in `readAt_`, `loading_` or the bloc.
void MessageInfoScreen::rebuild() {
    const QMap<QString, ChatParticipant> participants =
        messages_ ? messages_->state().participants : QMap<QString, ChatParticipant>();
    const QMap<QString, qint64> receipts =
        messages_ ? messages_->state().readReceipts : QMap<QString, qint64>();
    lists_ = MessageInfoLists::of(message_, participants, receipts, readAt_, sources_.me, loading_);

    // Deleting a layout item does not delete its widget, so both are released. The widgets go
    // through `deleteLater()`, which is safe even if one of them is still handling an event.
    // Spacings and the final stretch have no widget.
    while (QLayoutItem* item = column_->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    const AppLocalizations& l10n = AppLocalizations::of(this);
    // Holds the theme for the whole method, since `theme` is only a reference into it.
    const std::shared_ptr<const ToolkitTheme> heldTheme = ThemeScope::of(this);
    const ToolkitTheme& theme = *heldTheme;
    column_->addWidget(new MessagePreviewBubble(message_, body_), 0, Qt::AlignRight);
    column_->addSpacing(16);
    // Both sections below are skipped in this case, so this line stands alone under the preview.
    if (lists_.readers.isEmpty() && lists_.waiting.isEmpty()) {
        auto* nobody =
            followMadeText(plainLabel(l10n.messageInfoNobody(), body_), &AppLocalizations::messageInfoNobody);
        nobody->setObjectName(QStringLiteral("message-info-nobody"));
        nobody->setAlignment(Qt::AlignCenter);
        column_->addWidget(nobody);
    }
    const auto section = [&](Glyph glyph, const QString& text) {
        auto* head = new QWidget(body_);
        auto* row = new QHBoxLayout(head);
        row->setContentsMargins(0, 12, 0, 4);
        auto* icon = new QLabel(head);
        icon->setPixmap(glyphIcon(glyph, theme.scheme.primary, 18).pixmap(18, 18));
        row->addWidget(icon);
        auto* label = plainLabel(text, head);
        QFont f = label->font();
        f.setWeight(QFont::DemiBold);
        label->setFont(f);
        row->addWidget(label, 1);
        column_->addWidget(head);
    };
    const QString unknown = l10n.unknownUser();
    // Builds one row. `key` and the user id together form the plate's object name, which tells a
    // reader's row from a waiting one.
    const auto person = [&](const MessageInfoPerson& p, const QString& key, bool reader) {
        // The row wears the person's nameplate and their dressed avatar.
        auto* rowWidget = new QWidget;
        auto* row = new QHBoxLayout(rowWidget);
        row->setContentsMargins(8, 6, 8, 6);
        // No participant gives no name, and `unknown` stands in for it.
        const QString name = sanitizeUsername(
            p.participant ? std::optional<QString>(p.participant->username) : std::nullopt, unknown);
        const std::optional<QString> picture =
            p.participant ? p.participant->profilePicture : std::optional<QString>();
        row->addWidget(new DressedUserAvatar(p.userId, name, picture, AvatarSize::medium, true, rowWidget));
        auto* label = plainLabel(name, rowWidget);
        label->setObjectName(QStringLiteral("message-info-name"));
        row->addWidget(label, 1);
        if (reader) {
            // A reader's row ends in one of three ways: a spinner while the time may still arrive,
            // the time itself, or the text saying that it was read at an unknown time.
            if (p.pending) {
                row->addWidget(new ProgressSpinner(16, 2, std::nullopt, rowWidget));
            } else {
                const QString when = p.readAt ? MessagePresentation::formatTimestamp(
                                                    QDateTime::fromMSecsSinceEpoch(*p.readAt), l10n,
                                                    l10n.localeName(), QDateTime::currentDateTime())
                                              : l10n.messageInfoReadNoTime();
                auto* time = plainLabel(when, rowWidget);
                time->setObjectName(QStringLiteral("message-info-time"));
                row->addWidget(time);
            }
        }
        auto* plate = new UserNameplate(p.userId, rowWidget, {}, std::nullopt, true, body_);
        plate->setObjectName(key + p.userId);
        column_->addWidget(plate);
    };
    if (!lists_.readers.isEmpty()) {
        // Counted from the same list as the rows that follow, so the heading and the rows agree.
        section(Glyph::checkCircle, l10n.messageInfoReadBy(int(lists_.readers.size())));
        for (const MessageInfoPerson& p : lists_.readers)
            person(p, QStringLiteral("message-info-read-"), true);
    }
    if (!lists_.waiting.isEmpty()) {
        section(Glyph::check, l10n.messageInfoNotReadYet(int(lists_.waiting.size())));
        // Passed as no reader, so the row ends after the name.
        for (const MessageInfoPerson& p : lists_.waiting)
            person(p, QStringLiteral("message-info-waiting-"), false);
    }
    // Takes up the spare height, so a short list stays at the top instead of spreading out.
    column_->addStretch(1);
}

void showMessageInfo(QWidget* context, const Message& message, const QString& chatId,
                     MessageInfoSources sources) {
    // The page is built by a callback, which may run when the opener is gone; the guarded pointer
    // is then null instead of dangling. The other arguments are captured by value for the same
    // reason.
    const QPointer<QWidget> from(context);
    NavigatorUtils::pushPage(context, QStringLiteral("MessageInfoScreen"), [=] {
        auto* screen = new MessageInfoScreen(message, chatId, sources, from);
        return ChatThemeScope::carry(from, screen);
    });
}

}  // namespace zt
