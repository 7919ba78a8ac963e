/*
 * Draws the cards for chat invitations and for the user's own join requests, and carries out the
 * answers to them. A row holds its data; the kind's layout() turns that into rectangles, and
 * painting and hit testing read those same rectangles, so a click lands where the part was drawn.
 * Answering and withdrawing are coroutines: they wait for a dialog or a service, check that the
 * widgets still exist, and only then report the outcome. Failures are kept as exception pointers
 * and shown as text once that check is done.
 */
#include "features/chat_list/presentation/chat_list_requests.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/errors/app_exception.h"
#include "core/navigation/overlays.h"
#include "core/services/chat_service.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/adaptive_button_row.h"
#include "core/widgets/effects.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/theme_follow.h"
#include "features/chat/presentation/pane/chat_pane_controller.h"
#include "features/chat_list/presentation/chat_row_parts.h"
#include "features/world/world_services.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"

namespace zt {

namespace {

constexpr double kPad = 12;
constexpr double kPicture = 48;

// Layout measures and paint draws with fonts made here, so a size or weight changed in one place
// must be changed in the other, or elided titles and pills no longer fit their boxes.
QFont font(double px, QFont::Weight weight, bool italic = false) {
    QFont f;
    f.setPixelSize(int(px));
    f.setWeight(weight);
    f.setItalic(italic);
    return f;
}

// Sets the opacity, from 0 to 1, on a copy; an alpha the colour already had is replaced, not
// multiplied.
QColor alpha(QColor colour, double a) {
    colour.setAlphaF(a);
    return colour;
}

// Serves both kinds of card, and neither fills everything: an invitation leaves `button` unset, a
// join request leaves `end` unset and has `line3` only with a message. An unset rectangle is empty
// and contains no point.
struct CardLayout : PaintedRowLayout {
    QRectF card;
    QRectF picture;
    QRectF title;
    QRectF pill;
    QRectF line2;
    QRectF line3;
    QRectF end;  // chevron, or the pending pill over the button
    QRectF button;
    QString titleText;
};

// A standard card: flat in a light theme, lifted by the card elevation in a dark one. The fill is
// translucent, so the shadow lies only around it.
void paintCard(QPainter& painter, const QRectF& card, const QColor& accent, const QColor& container,
               double fill, double border, const ZtTokens& tokens) {
    const qreal radius = tokens.borderRadius(12);
    if (tokens.isDark()) {
        effects::paintBoxShadowsAround(painter, card, radius, effects::elevationOneShadows());
    }
    painter.setPen(QPen(alpha(accent, border), 1));
    painter.setBrush(alpha(container, fill));
    // Half a pixel inwards on each side puts the 1 px border on whole pixels; on the edge itself
    // antialiasing would smear it over two.
    painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

// A chat with a thumbnail never gets the circle and glyph, not even while its picture is missing,
// so the card does not flash a substitute first. `pictures` may be null, which counts as a picture
// not yet at hand.
void paintPicture(QPainter& painter, const QRectF& box, const std::optional<QString>& thumbnail, Glyph glyph,
                  const QColor& circle, const QColor& ink, ChatRowPictures* pictures, qreal ratio,
                  const ZtTokens& tokens) {
    if (thumbnail && !thumbnail->isEmpty()) {
        const QImage picture = pictures ? pictures->picture(*thumbnail, int(box.width()), ratio) : QImage();
        if (!picture.isNull()) {
            paintChatRowThumbnail(painter, box, &picture, tokens);
        }
        return;  // an empty box until the picture is at hand
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(circle);
    painter.drawEllipse(box);
    // The 24 px glyph is centred: in a 48 px box it covers 12 to 36 both ways.
    paintGlyph(painter, glyph, QRectF(box.center() - QPointF(12, 12), QSizeF(24, 24)), ink);
}

void paintPill(QPainter& painter, const QRectF& box, const QString& text, const QColor& accent) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(alpha(accent, 0.15));
    // Both layouts make the pill 18 px tall, less than twice this radius, so its ends come out as
    // half circles.
    painter.drawRoundedRect(box, 10, 10);
    painter.setFont(font(10, QFont::DemiBold));
    painter.setPen(accent);
    painter.drawText(box, Qt::AlignCenter, text);
}

// Must measure with the same font paintPill() draws with. The text is centred, so the 16 px extra
// leave 8 on each side.
double pillWidth(const QString& text) {
    return QFontMetricsF(font(10, QFont::DemiBold)).horizontalAdvance(text) + 16;
}

}  // namespace

// Rethrows the stored exception so the handlers can pick the text by type. The first handler that
// fits wins, so std::exception stays behind the two specific types. `failure` must not be null,
// since rethrowing a null pointer is undefined. An exception of a foreign type gives an empty
// text.
QString shownFailureText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const WorldException& e) {
        return e.message();
    } catch (const Exception& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return {};
}

PaintedRow InvitationListItem::row(InvitationListItemData data) {
    // The key is taken before the data is moved into the shared pointer; afterwards the chat id
    // here could be empty.
    const QString key = keyFor(data.invitation.chatId);
    return PaintedRow{key, kKind, std::make_shared<InvitationListItemData>(std::move(data))};
}

PaintedRow JoinRequestListItem::row(JoinRequestListItemData data) {
    const QString key = keyFor(data.request.chatId);
    return PaintedRow{key, kKind, std::make_shared<JoinRequestListItemData>(std::move(data))};
}

// Builds a chat from what the invitation and the answer tell, so that respond() can open it at
// once. An answer without "owner_id" leaves createdBy empty, and the inviter's name stands as the
// owner's name.
Chat InvitationListItem::provisionalChat(const ChatInvitation& invitation, const QJsonObject& answer,
                                         const QDateTime& now) {
    Chat chat;
    chat.id = invitation.chatId;
    chat.title = invitation.chatTitle;
    chat.createdBy = answer.value(QStringLiteral("owner_id")).toString();
    chat.ownerName = invitation.inviterUsername;
    chat.createdAt = now;
    chat.updatedAt = now;
    chat.messageCount = 0;
    chat.thumbnail = invitation.chatThumbnail;
    // Apart from the thumbnail above, neither the invitation nor the answer is asked for these
    // settings; they are fixed starting values and say nothing about how the chat is really set
    // up.
    chat.backgroundImages = {};
    chat.selectedBackgroundIndex = 0;
    chat.allowAiCharacters = false;
    chat.autoAiResponses = false;
    chat.backgroundOpacity = 1.0;
    chat.isPublic = true;
    chat.discoverable = false;
    chat.maxParticipants = 5;
    chat.mature = false;
    chat.narratorForEveryone = true;
    chat.boostCount = 0;
    chat.sessionRsvps = 0;
    chat.kind = ChatKind::group;
    chat.unread = false;
    chat.channels = {};
    return chat;
}

// The invitation, the environment and the callback are taken by value, because the coroutine goes
// on after its caller has returned. `context` is used directly only before the first wait, and
// through the guard from then on.
QCoro::Task<> InvitationListItem::respond(QWidget* context, ChatInvitation invitation, ChatListContext env,
                                          std::function<void()> onResolved) {
    const QPointer<QWidget> guard(context);
    QCoro::Task<std::optional<QString>> asking = showInvitationResponseModal(context, invitation);
    const std::optional<QString> answer = co_await std::move(asking);
    // No answer means the dialog was closed without a choice: nothing is sent and the invitation
    // stays open.
    if (!answer || !guard || !env.chatService) {
        co_return;
    }
    // Must match the word the accept button closes the dialog with; every other answer goes the
    // way of a rejection.
    const bool accept = *answer == QLatin1String("accept");
    std::exception_ptr failure;
    QJsonObject accepted;
    try {
        if (accept) {
            accepted = co_await env.chatService->acceptInvitation(invitation.chatId);
        } else {
            co_await env.chatService->rejectInvitation(invitation.chatId);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // The widget can vanish during the request. The service has been called by then, but no
    // message is shown and onResolved does not run.
    if (!guard) {
        co_return;
    }
    const AppLocalizations& texts = AppLocalizations::of(guard.data());
    if (failure) {
        showTopErrorSnackBar(guard, shownFailureText(failure));
        co_return;
    }
    showTopSnackBar(guard, accept ? texts.invitationAccepted() : texts.invitationRejected());
    if (onResolved) {
        onResolved();
    }
    // The guard is tested again because onResolved is the caller's code and may have led to the
    // widget being deleted.
    if (accept && guard) {
        openChat(guard, provisionalChat(invitation, accepted, env.now()));
    }
}

QCoro::Task<> JoinRequestWithdrawals::cancel(QWidget* context, QString chatId, ChatListContext env,
                                             std::function<void()> onChanged) {
    // A second call for the same chat while its request is running ends here, so only one
    // withdrawal is sent.
    if (cancelling_.contains(chatId) || !env.world) {
        co_return;
    }
    const QPointer<JoinRequestWithdrawals> self(this);
    const QPointer<QWidget> guard(context);
    // Entered before the wait, so a repeated click already finds the id; changed() then tells
    // listeners to look again.
    cancelling_.insert(chatId);
    Q_EMIT changed();
    std::exception_ptr failure;
    try {
        co_await env.world->cancelJoinRequest(chatId);
        // Comes before the check of `self`, so the withdrawal is recorded even when this object
        // has gone meanwhile; `env` is the coroutine's own copy. An exception thrown here counts
        // as a failure too.
        if (env.joinRequests) {
            env.joinRequests->markCancelled(chatId);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // From here on members are touched, which is only possible while this object exists.
    if (!self) {
        co_return;
    }
    if (failure) {
        // Only a failure takes the id out again, so that the user can retry. After a success it
        // stays in the set, and another call for that chat returns at the first check.
        cancelling_.remove(chatId);
        Q_EMIT changed();
        if (guard) {
            showTopErrorSnackBar(guard, shownFailureText(failure));
        }
        co_return;
    }
    // The widget and this object have separate lives: with the widget gone the message is dropped,
    // but onChanged still runs.
    if (guard) {
        showTopSnackBar(guard, AppLocalizations::of(guard.data()).worldRequestCancelled());
    }
    if (onChanged) {
        onChanged();
    }
}

std::shared_ptr<PaintedRowLayout> InvitationListItemKind::layout(const PaintedRow& row,
                                                                 const RowLayoutContext& context) const {
    const auto& d = dataAs<InvitationListItemData>(row);
    auto l = std::make_shared<CardLayout>();
    const double titleH = 20;
    const double lineH = 18;
    // The text block is 20 + 2 + 18 + 2 + 18 = 60 px and so outgrows the 48 px picture. With the
    // padding the card is 84 px tall.
    const double contentH = std::max(kPicture, titleH + 2 + lineH + 2 + lineH);
    // Below a width of 24 the card shrinks to nothing instead of getting a negative width.
    l->card = QRectF(12, 4, std::max(0, context.width - 24), contentH + 2 * kPad);
    const QRectF inner = l->card.adjusted(kPad, kPad, -kPad, -kPad);
    l->picture = QRectF(inner.left(), inner.center().y() - kPicture / 2, kPicture, kPicture);
    const double textX = l->picture.right() + 12;
    l->end = QRectF(inner.right() - 20, inner.center().y() - 10, 20, 20);
    // With a row 360 wide the card's inside runs from 24 to 336, the text starts at 84 and the
    // chevron at 316, which leaves 316 - 8 - 84 = 224 for the text.
    const double textW = std::max(0.0, l->end.left() - 8 - textX);
    const double pillW = pillWidth(d.pendingLabel);
    const double top = inner.center().y() - (titleH + 2 + lineH + 2 + lineH) / 2;
    const QFontMetricsF titleMetrics(font(15, QFont::DemiBold));
    // The pill follows directly behind the title, so its width and the 8 px gap are taken off
    // first: of 224 px with a pill of 60, the title may use 156.
    l->titleText =
        titleMetrics.elidedText(d.invitation.chatTitle, Qt::ElideRight, std::max(0.0, textW - pillW - 8));
    // As wide as the shortened text, not the column, since the pill is placed from its right edge.
    // The spare pixel keeps a fraction lost in measuring from clipping the last letter.
    l->title = QRectF(textX, top, titleMetrics.horizontalAdvance(l->titleText) + 1, titleH);
    l->pill = QRectF(l->title.right() + 8, top + 1, pillW, titleH - 2);
    l->line2 = QRectF(textX, top + titleH + 2, textW, lineH);
    l->line3 = QRectF(textX, l->line2.bottom() + 2, textW, lineH);
    // Adds the 4 px gap above the card and the same below it, giving 92 px for a row.
    l->height = l->card.height() + 8;
    return l;
}

void InvitationListItemKind::paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& layout,
                                   const RowPaintContext& c) const {
    const auto& d = dataAs<InvitationListItemData>(row);
    // The cast is unchecked: the layout passed in must come from this kind's own layout().
    const auto& l = static_cast<const CardLayout&>(layout);
    const ZtTokens& tokens = *c.tokens;
    const bool dark = tokens.isDark();
    // The scheme's tertiary is the palette's warning; it has no tertiary container, so the tertiary
    // stands in for it (and on-tertiary for its ink).
    const QColor accent = tokens.colors.warning.isValid() ? tokens.colors.warning : tokens.colors.secondary;
    const QColor container = accent;
    // Font, pen, brush and antialiasing are all changed below; without the matching restore() they
    // would carry over to whatever is painted next.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    paintCard(painter, l.card, accent, container, dark ? 0.3 : 0.5, dark ? 0.2 : 0.3, tokens);
    // Laid over the card before the picture and texts, so the highlight tints the background and
    // leaves them as they are.
    if (c.hovered || c.current) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(alpha(tokens.colors.ink, 0.04));
        painter.drawRoundedRect(l.card, tokens.borderRadius(12), tokens.borderRadius(12));
    }
    paintPicture(painter, l.picture, d.invitation.chatThumbnail, Glyph::mail, container, tokens.onWarning(),
                 pictures_, c.pixelRatio, tokens);
    painter.setFont(font(15, QFont::DemiBold));
    painter.setPen(tokens.colors.ink);
    painter.drawText(l.title, Qt::AlignVCenter | Qt::AlignLeft, l.titleText);
    paintPill(painter, l.pill, d.pendingLabel, accent);
    painter.setFont(font(13, QFont::Normal));
    painter.setPen(alpha(tokens.colors.ink, 0.7));
    painter.drawText(l.line2, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetricsF(painter.font()).elidedText(d.invitedBy, Qt::ElideRight, l.line2.width()));
    painter.setFont(font(11, QFont::Normal));
    painter.setPen(alpha(tokens.colors.ink, 0.5));
    painter.drawText(l.line3, Qt::AlignVCenter | Qt::AlignLeft, d.date);
    paintGlyph(painter, Glyph::chevronRight, l.end, tokens.colors.inkMuted);
    painter.restore();
}

std::shared_ptr<PaintedRowLayout> JoinRequestListItemKind::layout(const PaintedRow& row,
                                                                  const RowLayoutContext& context) const {
    const auto& d = dataAs<JoinRequestListItemData>(row);
    auto l = std::make_shared<CardLayout>();
    const double titleH = 20;
    const double lineH = 18;
    const bool message = d.request.message && !d.request.message->isEmpty();
    // 40 px without a message and 60 with one. The right column needs 56, so the content is 56 or
    // 60 px tall and the whole row 88 or 92.
    const double textH = titleH + 2 + lineH + (message ? 2 + lineH : 0);
    // Pill, gap and button stacked; the button's offset of 24 further down is the first two of
    // these together.
    const double endH = 18 + 6 + 32;
    const double contentH = std::max({kPicture, textH, endH});
    l->card = QRectF(12, 4, std::max(0, context.width - 24), contentH + 2 * kPad);
    const QRectF inner = l->card.adjusted(kPad, kPad, -kPad, -kPad);
    l->picture = QRectF(inner.left(), inner.center().y() - kPicture / 2, kPicture, kPicture);
    const QFontMetricsF buttonMetrics(font(12, QFont::DemiBold));
    // A short label still gets a button of 72 px; a longer one widens it, with 10 px on each side.
    const double buttonW = std::max(72.0, buttonMetrics.horizontalAdvance(d.cancelLabel) + 20);
    const double endW = std::max(buttonW, pillWidth(d.pendingLabel));
    const double endTop = inner.center().y() - endH / 2;
    l->pill = QRectF(inner.right() - pillWidth(d.pendingLabel), endTop, pillWidth(d.pendingLabel), 18);
    l->button = QRectF(inner.right() - buttonW, endTop + 24, buttonW, 32);
    const double textX = l->picture.right() + 12;
    // The text stops 12 px before the wider of button and pill. In a row 360 wide with an end
    // column of 72 that leaves 336 - 72 - 12 - 84 = 168 px.
    const double textW = std::max(0.0, inner.right() - endW - 12 - textX);
    const double top = inner.center().y() - textH / 2;
    l->titleText =
        QFontMetricsF(font(15, QFont::DemiBold)).elidedText(d.request.chatTitle, Qt::ElideRight, textW);
    l->title = QRectF(textX, top, textW, titleH);
    l->line2 = QRectF(textX, top + titleH + 2, textW, lineH);
    // Without a message `line3` stays empty, and paint() takes that as the sign to leave out the
    // glyph and the text.
    if (message) {
        l->line3 = QRectF(textX, l->line2.bottom() + 2, textW, lineH);
    }
    l->height = l->card.height() + 8;
    return l;
}

// Gives the cancel part, 0 for the rest of the card and -1 outside it. The button lies within the
// card, so it is tested first. While a withdrawal runs, its area counts as plain card, so no
// second one can be started there.
int JoinRequestListItemKind::hitTest(const PaintedRow& row, const PaintedRowLayout& layout,
                                     QPointF local) const {
    const auto& d = dataAs<JoinRequestListItemData>(row);
    const auto& l = static_cast<const CardLayout&>(layout);
    if (!d.cancelling && l.button.contains(local)) {
        return JoinRequestListItem::kCancelPart;
    }
    return l.card.contains(local) ? 0 : -1;
}

void JoinRequestListItemKind::paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& layout,
                                    const RowPaintContext& c) const {
    const auto& d = dataAs<JoinRequestListItemData>(row);
    const auto& l = static_cast<const CardLayout&>(layout);
    const ZtTokens& tokens = *c.tokens;
    const bool dark = tokens.isDark();
    const QColor accent = tokens.colors.secondary;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The scheme's secondary container is the palette's primary container.
    const bool contained = tokens.colors.primaryContainer.isValid();
    // The same test chooses the ink passed to the picture below, so fill and ink always come from
    // one pair of colours.
    const QColor container = contained ? tokens.colors.primaryContainer : accent;
    paintCard(painter, l.card, accent, container, dark ? 0.25 : 0.4, dark ? 0.2 : 0.3, tokens);
    paintPicture(painter, l.picture, d.request.chatThumbnail, Glyph::hourglass, container,
                 contained ? tokens.colors.onPrimaryContainer : tokens.colors.onSecondary, pictures_,
                 c.pixelRatio, tokens);
    painter.setFont(font(15, QFont::DemiBold));
    painter.setPen(tokens.colors.ink);
    painter.drawText(l.title, Qt::AlignVCenter | Qt::AlignLeft, l.titleText);
    painter.setFont(font(11, QFont::Normal));
    painter.setPen(alpha(tokens.colors.ink, 0.5));
    painter.drawText(l.line2, Qt::AlignVCenter | Qt::AlignLeft, d.date);
    if (!l.line3.isEmpty() && d.request.message) {
        paintGlyph(painter, Glyph::chatBubbleOutline,
                   QRectF(l.line3.left(), l.line3.center().y() - 7, 14, 14), tokens.colors.inkMuted);
        painter.setFont(font(12, QFont::Normal, true));
        painter.setPen(tokens.colors.inkMuted);
        // Skips the 14 px glyph and a gap of 4; the message is then shortened to what is left.
        const QRectF text = l.line3.adjusted(18, 0, 0, 0);
        painter.drawText(
            text, Qt::AlignVCenter | Qt::AlignLeft,
            QFontMetricsF(painter.font()).elidedText(*d.request.message, Qt::ElideRight, text.width()));
    }
    paintPill(painter, l.pill, d.pendingLabel, accent);
    if (d.cancelling) {
        painter.setPen(QPen(tokens.colors.primary, 2, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        const QRectF ring(l.button.center() - QPointF(9, 9), QSizeF(18, 18));
        // Qt counts arcs in sixteenths of a degree. The start makes one turn a second: at 250 ms
        // it is 250 * 5760 / 1000 = 1440, which is 90 degrees. The span of 270 degrees leaves a
        // quarter open, so the turning can be seen. The remainder is taken first, which keeps the
        // product small for large times.
        painter.drawArc(ring, int((c.nowMs % 1000) * 360 * 16 / 1000), 270 * 16);
    } else {
        painter.setPen(QPen(alpha(tokens.colors.danger, 0.5), 1));
        painter.setBrush(c.hovered ? alpha(tokens.colors.danger, 0.06) : QColor(Qt::transparent));
        painter.drawRoundedRect(l.button.adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
        painter.setFont(font(12, QFont::DemiBold));
        painter.setPen(tokens.colors.danger);
        painter.drawText(l.button, Qt::AlignCenter, d.cancelLabel);
    }
    painter.restore();
}

InvitationResponseModal::InvitationResponseModal(const ChatInvitation& invitation, QWidget* from,
                                                 QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("invitation-response-modal"));
    // Language and theme are read from the asking widget, because this one is handed to the dialog
    // only after it has been constructed.
    const AppLocalizations& texts = AppLocalizations::of(from);
    const ZtTokens tokens = zt(from);
    setFixedWidth(360);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(8);
    column->addWidget(new GlyphIcon(Glyph::mail, 48, tokens.colors.primary, this), 0, Qt::AlignHCenter);
    auto label = [&](const QString& text, int px, QFont::Weight weight, QColor colour, const QString& name) {
        auto* l = new QLabel(text, this);
        l->setObjectName(name);
        // Chat titles and user names are free text. Without this a label guesses the format and
        // would render a title such as "<b>x</b>" as bold text instead of showing it as typed.
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignCenter);
        QFont f = l->font();
        f.setPixelSize(px);
        f.setWeight(weight);
        l->setFont(f);
        followRole(l, QPalette::WindowText, colour);
        column->addWidget(l);
    };
    label(texts.chatInvitation(), 22, QFont::Bold, tokens.colors.ink, QStringLiteral("invitation-title"));
    label(texts.invitedYouToChat(invitation.inviterUsername), 14, QFont::Normal,
          alpha(tokens.colors.ink, 0.7), QStringLiteral("invitation-inviter"));
    label(invitation.chatTitle, 17, QFont::DemiBold, tokens.colors.ink,
          QStringLiteral("invitation-chat-title"));
    column->addSpacing(12);
    auto* buttons = new QWidget(this);
    auto* row = new AdaptiveButtonRow(12, 10, buttons);
    auto* reject = new QPushButton(buttons);
    followText(reject, &AppLocalizations::reject);
    reject->setObjectName(QStringLiteral("invitation-reject"));
    reject->setCursor(Qt::PointingHandCursor);
    setThemedStyleSheet(reject, [](const ZtTokens& t) {
        // The marker %1 stands twice and the single arg() fills both, so the text and the border
        // share the danger colour.
        return QStringLiteral(
                   "QPushButton { color: %1; border: 1px solid %1; border-radius: 18px; "
                   "padding: 8px 16px; background: transparent; }")
            .arg(t.colors.danger.name());
    });
    auto* accept = new QPushButton(buttons);
    followText(accept, &AppLocalizations::acceptInvitation);
    accept->setObjectName(QStringLiteral("invitation-accept"));
    accept->setCursor(Qt::PointingHandCursor);
    accept->setDefault(true);
    setThemedStyleSheet(accept, [](const ZtTokens& t) {
        return QStringLiteral(
                   "QPushButton { color: %1; background: %2; border: none; border-radius: "
                   "18px; padding: 8px 16px; }")
            .arg(t.colors.onPrimary.name(), t.colors.primary.name());
    });
    // Qt draws a style sheet's corners square once the radius passes half the height, so the pills are
    // kept at least twice their 18 px radius tall.
    reject->setMinimumHeight(36);
    accept->setMinimumHeight(36);
    row->addWidget(reject);
    row->addWidget(accept);
    column->addWidget(buttons);
    // These two words are the dialog's whole result, and respond() compares with them, so they
    // must be changed together.
    connect(reject, &QPushButton::clicked, this, [this] { closeRoute(this, QStringLiteral("reject")); });
    connect(accept, &QPushButton::clicked, this, [this] { closeRoute(this, QStringLiteral("accept")); });
}

void InvitationResponseModal::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The theme is read anew on each paint, so a repaint is enough for the background to take on
    // changed colours.
    const ZtTokens tokens = zt(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tokens.overlay());
    painter.drawRoundedRect(QRectF(rect()), tokens.borderRadius(20), tokens.borderRadius(20));
}

// The invitation is copied into the builder, and the asking widget is held through a pointer that
// turns null instead of dangling should the widget go first.
QCoro::Task<std::optional<QString>> showInvitationResponseModal(QWidget* context, ChatInvitation invitation) {
    const QPointer<QWidget> from(context);
    const async::SharedResult<QVariant> shown = showAppDialog(
        context, [invitation, from] { return new InvitationResponseModal(invitation, from.data()); }, true,
        QStringLiteral("invitation-response"));
    const QVariant answer = co_await shown;
    // A dialog closed without either button yields an invalid value. It becomes nullopt, not an
    // empty string, which respond() would otherwise take for a rejection.
    if (!answer.isValid()) {
        co_return std::nullopt;
    }
    co_return answer.toString();
}

}  // namespace zt
