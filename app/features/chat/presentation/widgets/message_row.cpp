/*
 * Works out who sent a line, words its day and time, maps a pointer position to the part under it,
 * and times the row's short animations. The pointer methods read boxes stored in MessageRowLayout,
 * so they need the layout made for that same row. The animation methods share live_, a table keyed
 * by motion key that outlives a single MessageRow, so a rebuilt row carries on its running throw
 * or fade. Time arrives as nowMs from the caller, and several const methods still write to live_.
 * keepOnly drops the entries of rows that are gone.
 */
#include "features/chat/presentation/widgets/message_row.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "core/utils/username_rules.h"
#include "core/widgets/dressed_views.h"
#include "features/chat/domain/message_text.h"
#include "features/chat/presentation/widgets/conversation_cards.h"
#include "features/chat/presentation/widgets/message_presentation.h"
#include "features/chat/presentation/widgets/message_row_layout.h"
#include "features/chat/presentation/widgets/row_pieces.h"
#include "features/coin/presentation/coin_flip_view.h"
#include "features/dice/presentation/widgets/dice_roll_view.h"
#include "l10n/app_localizations.h"

namespace zt {

QString MessageRow::senderName(const QString& fallback) const {
    const auto participant = participants.constFind(message.userId);
    if (participant != participants.cend()) {
        // With an empty default, a participant whose name cleans to nothing falls through to the
        // message's own name instead of ending the search with a blank.
        const QString name = sanitizeUsername(participant->username, QString());
        if (!name.isEmpty())
            return name;
    }
    const QString own = mine() ? sanitizeUsername(account.username, QString()) : QString();
    return sanitizeUsername(message.username, own.isEmpty() ? fallback : own);
}

std::optional<QString> MessageRow::senderPicture() const {
    const auto participant = participants.constFind(message.userId);
    // An empty address counts as no picture, here and for the account below, so a blank profile
    // entry does not hide the next source.
    if (participant != participants.cend() && participant->profilePicture &&
        !participant->profilePicture->isEmpty())
        return participant->profilePicture;
    if (mine() && account.picture && !account.picture->isEmpty())
        return account.picture;
    return std::nullopt;
}

bool MessageRow::containsEmojiId(const QString& emojiId) const {
    // Both sides are lowered before comparing, since the content keeps the code as it was typed;
    // the id is the pattern's second capture.
    const QString wanted = emojiId.toLower();
    auto it = customEmojiCode().globalMatch(message.content);
    while (it.hasNext())
        if (it.next().captured(2).toLower() == wanted)
            return true;
    return false;
}

bool MessageRow::aiCharacter() const {
    // A line without a character is labelled by its type alone, whoever sent it.
    if (!message.characterId)
        return false;
    if (message.userId == QLatin1String("ai"))
        return true;
    // The first entry with the id decides. A character that is not in the list counts as not an
    // AI.
    for (const ChatCharacter& c : characters)
        if (c.characterId == *message.characterId)
            return c.isAi;
    return false;
}

MessageRowTexts MessageRowTexts::of(const AppLocalizations& l10n) {
    MessageRowTexts t;
    t.unreadDivider = l10n.unreadMessagesDivider();
    t.today = l10n.today();
    t.yesterday = l10n.yesterday();
    t.unknownUser = l10n.unknownUser();
    t.edited = l10n.messageEdited();
    t.failed = l10n.messageFailed();
    t.narrator = l10n.narrator();
    // Passing "%1" as the argument gets the sentence back with its placeholder still in it, so
    // timeText can put in each row's clock time without the catalogue. The playedBy and sentBy
    // texts are made the same way.
    t.yesterdayAt = l10n.yesterdayAtTime(QStringLiteral("%1"));
    t.locale = l10n.localeName();
    t.heads = l10n.coinHeads();
    t.tails = l10n.coinTails();
    t.coinFlipName = l10n.coinFlipName();
    t.safetySelling = l10n.safetyWarningSelling();
    t.safetyMoney = l10n.safetyWarningMoney();
    t.report = l10n.report();
    t.writtenByAi = l10n.messageWrittenByAi();
    t.playedBy = l10n.characterPlayedBy(QStringLiteral("%1"));
    t.sentBy = l10n.messageSentBy(QStringLiteral("%1"));
    t.translating = l10n.translating();
    t.showTranslation = l10n.translateShowTranslation();
    t.showOriginal = l10n.translateShowOriginal();
    t.deletedByModerator = l10n.chatLineDeletedByModerator();
    t.photo = l10n.photo();
    t.stickerLabel = l10n.stickerLabel();
    t.videoLabel = l10n.dmVideo();
    t.voiceLabel = l10n.dmAudio();
    t.customEmoji = l10n.customEmoji();
    return t;
}

MessageRowKind::MessageRowKind(MessageRowTexts texts, std::function<QDateTime()> now,
                               MessageRowSources sources)
    : texts_(std::move(texts)), now_(std::move(now)), sources_(std::move(sources)) {}

QString MessageRowKind::dateText(const QDateTime& at) const {
    // Without an injected clock the system time is used.
    const QDateTime now = now_ ? now_() : QDateTime::currentDateTime();
    const qint64 days = MessagePresentation::wholeDays(at, now);
    if (days == 0)
        return texts_.today;
    if (days == 1)
        return texts_.yesterday;
    const QString full = timeText(at);
    // Only the pattern for lines more than six days old puts a comma before the time: "Mar 4,
    // 09:30" is cut to "Mar 4". A text without a comma is returned whole, so changing the patterns
    // in timeText changes the dividers too.
    const qsizetype comma = full.indexOf(QLatin1Char(','));
    return comma < 0 ? full : full.left(comma);
}

QString MessageRowKind::timeText(const QDateTime& at) const {
    // The timestamp rules without a catalogue at hand: the row was given its texts.
    const QDateTime now = now_ ? now_() : QDateTime::currentDateTime();
    const qint64 days = MessagePresentation::wholeDays(at, now);
    const QLocale locale(texts_.locale);
    const QString clock = locale.toString(at, QStringLiteral("HH:mm"));
    if (days == 0)
        return clock;
    // Texts built without the catalogue leave yesterdayAt empty; the word and the clock are then
    // joined with a space.
    if (days == 1)
        return texts_.yesterdayAt.isEmpty()
                   ? texts_.yesterday + QLatin1Char(' ') + clock
                   : QString(texts_.yesterdayAt).replace(QStringLiteral("%1"), clock);
    // Days 2 to 6 are left for the weekday form below. From day 7 on a weekday name would repeat
    // one from the current week, so the date is shown instead.
    if (days > 6)
        return locale.toString(at, QStringLiteral("MMM d, HH:mm"));
    return locale.toString(at, QStringLiteral("dddd HH:mm"));
}

SwipeRange MessageRowKind::swipeRange(const PaintedRow& row) const {
    const MessageRow& r = dataAs<MessageRow>(row);
    if (!r.onReply && !r.onInfo)
        return {};
    // Left of zero opens the details and right of zero replies; a side without its callback gets
    // no travel. The 80 limit leaves room past the 60 at which swiped acts.
    return SwipeRange{r.onInfo ? -80.0 : 0.0, r.onReply ? 80.0 : 0.0};
}

void MessageRowKind::swiped(const MessageRow& row, double offset) {
    // An offset of 45 does nothing and exactly 60 already replies. The callbacks are tested again
    // because either may be unset.
    if (offset >= 60 && row.onReply)
        row.onReply();
    else if (offset <= -60 && row.onInfo)
        row.onInfo();
}

QList<AccessiblePart> MessageRowKind::accessibleParts(const PaintedRow& row,
                                                      const PaintedRowLayout& base) const {
    const auto& l = static_cast<const MessageRowLayout&>(base);
    if (l.body != MessageRowLayout::Body::coin)
        return {};
    const auto& r = dataAs<MessageRow>(row);
    // coinViewOf dereferences the flip unchecked, so this test has to come before it.
    if (!r.message.coinFlip)
        return {};
    AccessiblePart coin;
    coin.box = l.block;
    // Asking for the label makes the row's coin view if it has none yet, so this query can add
    // live state.
    coin.name = coinViewOf(r).accessibleLabel({texts_.coinFlipName, texts_.heads, texts_.tails});
    coin.role = AccessiblePart::Role::image;
    coin.focusable = false;
    return {coin};
}

int MessageRowKind::hitTest(const PaintedRow&, const PaintedRowLayout& base, QPointF local) const {
    const auto& l = static_cast<const MessageRowLayout&>(base);
    if (local.y() < 0 || local.y() >= l.height)
        return -1;
    // The first box that contains the point wins, so where boxes overlap the order in which the
    // layout added them matters. The row itself answers 0 and a point above or below it answers
    // -1.
    for (const MessageRowLayout::Hit& h : l.hits)
        if (h.box.contains(local))
            return h.part;
    return 0;
}

std::optional<Qt::CursorShape> MessageRowKind::cursorAt(const PaintedRow& row, const PaintedRowLayout& base,
                                                        QPointF local) const {
    const auto& l = static_cast<const MessageRowLayout&>(base);
    const int part = hitTest(row, base, local);
    if (part == avatar && l.avatarKind == AvatarKind::fallback)
        return std::nullopt;  // an avatar of nobody in particular opens nothing
    // This leans on the numbering of Part: -1 and 0 lie below link and every named part lies at or
    // above it. A new part gets the hand cursor unless it is excluded here as senderName is.
    if (part >= link && part != senderName)
        return Qt::PointingHandCursor;
    return std::nullopt;
}

QString MessageRowKind::hitKey(const PaintedRowLayout& base, QPointF local) {
    const auto& l = static_cast<const MessageRowLayout&>(base);
    // Searches in the same order as hitTest, so for a point inside the row the key belongs to the
    // part hitTest answered.
    for (const MessageRowLayout::Hit& h : l.hits)
        if (h.box.contains(local))
            return h.key;
    return {};
}

QString MessageRowKind::toolTipAt(const PaintedRowLayout& base, QPointF local) {
    const auto& l = static_cast<const MessageRowLayout&>(base);
    // The name shows the tip only beside a character's avatar, while the avatar shows it for any
    // kind.
    if (l.avatar.contains(local) || (l.nameBox.contains(local) && l.avatarKind == AvatarKind::character))
        return l.avatarTip;
    return {};
}

QRectF MessageRowKind::bubbleRect(const PaintedRowLayout& base) {
    return static_cast<const MessageRowLayout&>(base).bubble;
}

bool MessageRowKind::wearsArt(const PaintedRowLayout& base) {
    const auto& l = static_cast<const MessageRowLayout&>(base);
    return l.border || l.avatarEffect || l.bubbleArt;
}

QList<QRectF> MessageRowKind::wornRects(const PaintedRowLayout& base, bool bubbleWaits, bool avatarWaits,
                                        std::optional<QRectF> bubbleMoves,
                                        std::optional<QRectF> avatarMoves) {
    const auto& l = static_cast<const MessageRowLayout&>(base);
    QList<QRectF> rects;
    if ((l.border || l.avatarEffect) && !avatarWaits) {
        const QRectF extent = wornAvatarExtent(l);
        // avatarMoves is already in row coordinates, so it is only cut to the avatar's extent; a
        // step that changes nothing there adds no rectangle.
        if (!avatarMoves)
            rects.append(extent);
        else if (const QRectF moves = avatarMoves->intersected(extent); !moves.isEmpty())
            rects.append(moves);
    }
    // Only the decoration moves: the bubble's shadows stand still, within its overhang.
    if (l.bubbleArt && !bubbleWaits) {
        // The decoration may reach past the bubble by its overhang, so the repainted area has to
        // include that margin. bubbleMoves is relative to the bubble and is shifted to row
        // coordinates before it is cut to this area.
        const QRectF reach = l.bubble.marginsAdded(cosmetics::kBubbleOverhang);
        if (!bubbleMoves)
            rects.append(reach);
        else if (!bubbleMoves->isEmpty())
            rects.append(bubbleMoves->translated(l.bubble.topLeft()).intersected(reach));
    }
    // One rectangle where it covers up to half as much again as the two: a clip of several rectangles
    // sends every fill and picture under it through spans, which wake the painter's threads and cost
    // more than the backdrop of the corner the one rectangle adds.
    if (rects.size() == 2) {
        const QRectF both = rects[0].united(rects[1]);
        const QRectF common = rects[0].intersected(rects[1]);
        const auto area = [](const QRectF& r) { return r.width() * r.height(); };
        // The overlap is subtracted so that it counts once.
        const double apart = area(rects[0]) + area(rects[1]) - area(common);
        // A 40 by 40 avatar at (0, 0) and a 200 by 60 bubble at (44, 0) cover 13600 apart and
        // 14640 together, under the limit of 20400, so they merge. Two 40 by 40 areas at (0, 0)
        // and (200, 100) cover 3200 apart but 33600 together and stay separate.
        if (area(both) <= apart * 1.5)
            return {both};
    }
    return rects;
}

bool MessageRowKind::avatarAlone(const QString& motionKey) const {
    const auto it = live_.constFind(motionKey);
    return it != live_.cend() && it->avatarAlone;
}

QMargins MessageRowKind::overhang(const PaintedRow&, const PaintedRowLayout& base) const {
    // The floors of 2 above and 8 below keep room for the shadows when nothing worn reaches
    // further: a reach of 12 above and 4 below gives 12 and 8.
    const QMargins& reach = static_cast<const MessageRowLayout&>(base).reach;
    return {std::max(0, reach.left()), std::max(2, reach.top()), std::max(0, reach.right()),
            std::max(8, reach.bottom())};
}

void MessageRowKind::keepOnly(const QSet<QString>& motionKeys) const {
    // erase returns the next valid iterator, so the loop steps forward itself only for entries it
    // keeps. An erased entry takes its dice or coin view and its thrownTold flag with it, and a
    // key used again starts from a blank entry.
    for (auto it = live_.begin(); it != live_.end();)
        it = motionKeys.contains(it.key()) ? std::next(it) : live_.erase(it);
    if (sources_.dressed)
        sources_.dressed->bubbles().keepOnly(motionKeys);  // decorated bubbles are kept by motion key
}

void MessageRowKind::keepBubblesOnly(const QSet<QString>& motionKeys) const {
    if (sources_.dressed)
        sources_.dressed->bubbles().keepOnly(motionKeys);
}

void MessageRowKind::setLifted(const QString& motionKey, bool lifted) const {
    // live() inserts an entry when the key has none. The plain queries use constFind instead, so
    // asking about an unknown row does not grow the table.
    live(motionKey).lifted = lifted;
}

bool MessageRowKind::lifted(const QString& motionKey) const {
    const auto it = live_.constFind(motionKey);
    return it != live_.cend() && it->lifted;
}

double MessageRowKind::highlightOpacityAt(const QString& motionKey, qint64 nowMs) const {
    const auto it = live_.constFind(motionKey);
    if (it == live_.cend() || !it->highlightSince)
        return 0;
    // Halfway, at 250 ms, t is 0.5 and the opacity 0.225. The clamp holds a time before the start
    // at the opening value.
    const double t = std::clamp(double(nowMs - *it->highlightSince) / kHighlightMs, 0.0, 1.0);
    // From 0.30 down to 0.15, where it stays while the row is highlighted.
    return (1 - t * 0.5) * 0.3;
}

double MessageRowKind::unreadOpacityAt(const QString& motionKey, qint64 nowMs) const {
    const auto it = live_.constFind(motionKey);
    if (it == live_.cend() || !it->unreadSince)
        return 0;
    const double t = std::clamp(double(nowMs - *it->unreadSince) / kUnreadFadeMs, 0.0, 1.0);
    // Eases in, then out: 75 ms gives 0.125, 150 ms gives 0.5 and 225 ms gives 0.875. A marker
    // that is leaving uses the mirror of this curve.
    const double eased = t < 0.5 ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
    return it->unread ? eased : 1 - eased;
}

bool MessageRowKind::movingAt(const PaintedRow& row, const PaintedRowLayout& base, qint64 nowMs) const {
    const MessageRow& r = dataAs<MessageRow>(row);
    const auto& l = static_cast<const MessageRowLayout&>(base);
    if (bodyMoving(r, l, nowMs))
        return true;
    // Looked up only after bodyMoving, which may insert an entry for a dice or coin view; an
    // insertion can invalidate iterators into the hash.
    const auto it = live_.constFind(r.motionKey);
    // With no live state yet no start time is recorded, so the row's own flags tell whether an
    // animation is due.
    if (it == live_.cend())
        return r.highlighted || r.showUnreadDivider || r.unreadLeaving ||
               r.message.status == MessageStatus::sending;
    // Once the 500 ms are over the tint stays but no longer changes, so a highlighted row stops
    // counting as moving.
    const bool highlighting = it->highlightSince && nowMs - *it->highlightSince < kHighlightMs;
    const bool fading = it->unreadSince && nowMs - *it->unreadSince < kUnreadFadeMs;
    return highlighting || fading || r.message.status == MessageStatus::sending ||
           chipsSwitch(r.motionKey, nowMs).has_value();
}

std::optional<double> MessageRowKind::chipsSwitch(const QString& motionKey, qint64 nowMs) const {
    const auto it = live_.find(motionKey);
    if (it == live_.end() || !it->chipsPending)
        return std::nullopt;
    // The first caller to ask after a switch became pending starts its clock, whether that is
    // movingAt, shownHeight or reactionsSwitchAt. These queries therefore change state and should
    // be given the list's current time.
    if (!it->chipsSince)
        it->chipsSince = nowMs;
    // At 110 ms of the usual 220 the progress is 0.5. With still set the duration is 1 ms, so the
    // switch ends as soon as the clock has advanced.
    const double t = double(nowMs - *it->chipsSince) / double(it->still ? 1 : kReactionsSwitchMs);
    if (t >= 1) {
        // Settling also lets go of the chips kept for the fade out; from here on callers get no
        // progress and treat the area as settled.
        it->chipsPending = false;
        it->leavingChips.clear();
        return std::nullopt;
    }
    // The progress is linear and shownHeight applies the easing. A time before the start reads as
    // 0.
    return std::max(0.0, t);
}

double MessageRowKind::reactionsSwitchAt(const QString& motionKey, qint64 nowMs) const {
    return chipsSwitch(motionKey, nowMs).value_or(1.0);
}

double MessageRowKind::shownHeight(const PaintedRow& row, const PaintedRowLayout& layout,
                                   qint64 nowMs) const {
    const MessageRow& r = dataAs<MessageRow>(row);
    const std::optional<double> t = chipsSwitch(r.motionKey, nowMs);
    if (!t)
        return layout.height;
    const Live& state = live_.value(r.motionKey);
    // In: ease-out cubic; out: ease-in cubic.
    const double shown = state.chipsEntering ? 1 - std::pow(1 - *t, 3) : 1 - std::pow(*t, 3);
    // layout.height is the height the row ends at, so an appearing area starts one switchHeight
    // below it and a leaving one starts one above. With a height of 100, a switchHeight of 30 and
    // t at 0.5, shown is 0.875 both ways: 96.25 while appearing and 126.25 while leaving.
    return layout.height + state.switchHeight * (shown - (state.chipsEntering ? 1 : 0));
}

DiceRollView& MessageRowKind::rollViewOf(const MessageRow& r) const {
    Live& state = live(r.motionKey);
    // The message must hold a dice roll, as it is dereferenced unchecked. Later calls return the
    // kept view and ignore the tumble flag of the new row.
    if (!state.roll) {
        state.settled = std::make_shared<bool>(false);
        // The callback holds the shared flag and not the Live entry, because the hash may move or
        // erase that entry while the throw is still running.
        state.roll = DiceRollMessageBlock::viewFor(*r.message.diceRoll, r.tumble,
                                                   [settled = state.settled] { *settled = true; });
    }
    return *state.roll;
}

CoinFlipView& MessageRowKind::coinViewOf(const MessageRow& r) const {
    Live& state = live(r.motionKey);
    if (!state.coin) {
        // Dice and coin share this one flag, so an entry is meant to hold one view or the other.
        state.settled = std::make_shared<bool>(false);
        state.coin = std::make_shared<CoinFlipView>(*r.message.coinFlip, r.tumble,
                                                    [settled = state.settled] { *settled = true; });
    }
    return *state.coin;
}

std::shared_ptr<const DiceRollView> MessageRowKind::rollViewAt(const QString& motionKey) const {
    const auto it = live_.constFind(motionKey);
    // Null covers both an unknown key and a row that has made no view, and looking does not make
    // one.
    return it == live_.constEnd() ? nullptr : it->roll;
}

std::shared_ptr<const CoinFlipView> MessageRowKind::coinViewAt(const QString& motionKey) const {
    const auto it = live_.constFind(motionKey);
    return it == live_.constEnd() ? nullptr : it->coin;
}

bool MessageRowKind::throwReported(const QString& motionKey) const {
    const auto it = live_.constFind(motionKey);
    return it != live_.constEnd() && it->thrownTold;
}

void MessageRowKind::tellThrown(const MessageRow& r) const {
    Live& state = live(r.motionKey);
    // The view only sets the flag when its throw ends; the row hears of it at the next call here.
    if (state.settled && *state.settled && !state.thrownTold) {
        // Marked before the callback runs, so a call back into this method cannot report twice.
        // The state reference is not touched afterwards, as the callback might change the table. A
        // row without onThrown is marked as told as well.
        state.thrownTold = true;
        if (r.onThrown)
            r.onThrown();
    }
}

bool MessageRowKind::bodyMoving(const MessageRow& r, const MessageRowLayout& l, qint64 nowMs) const {
    if (!l.painting.isEmpty())
        return true;  // the placeholder pulses while the service paints
    // Dice come first: a message that held both would be judged by its roll alone. Asking here
    // makes the view if the row has none.
    if (r.message.diceRoll) {
        if (rollViewOf(r).moving(nowMs))
            return true;  // preparing, fading in or in the air
    } else if (r.message.coinFlip && coinViewOf(r).moving(nowMs)) {
        return true;
    }
    return picturesMoving(r, l, nowMs) || l.footerPending;  // a fading picture, the translation's spinner
}

bool MessageRowKind::picturesMoving(const MessageRow& r, const MessageRowLayout& l, qint64 nowMs) const {
    // Every source is optional, and calling an empty std::function throws, so each is tested
    // before use.
    if (!l.linkImage.isEmpty() && sources_.pictureOpacity &&
        sources_.pictureOpacity(l.linkImageUrl, l.linkImagePixels, nowMs) < 1)
        return true;  // the link card's picture
    if (l.attachments.isEmpty())
        return false;
    // This asks whether a reveal is under way, not how far it is: a progress of 0.0 is still a
    // value and counts as moving.
    if (sources_.revealFor && sources_.revealFor(r.message.messageId))
        return true;
    if (!sources_.pictureOpacity)
        return false;
    for (const AttachmentBox& b : l.attachments) {
        // The index points into this message's attachments, so a layout made for a different
        // message could read out of range.
        const Attachment& a = r.message.attachments[b.index];
        // Other attachment types have no picture fade to wait for here.
        if (a.type != AttachmentType::image && a.type != AttachmentType::gif &&
            a.type != AttachmentType::sticker)
            continue;
        if (sources_.pictureOpacity(MessageAttachments::sourceOf(a), MessageAttachments::sourcePixels(a),
                                    nowMs) < 1)
            return true;
    }
    return false;
}

void paintDayDivider(QPainter& painter, const QRectF& band, const QString& text, const QWidget* context) {
    DateDivider::paint(painter, band, text, context);
}

}  // namespace zt
