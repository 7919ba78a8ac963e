/*
 * Draws the people and characters now typing as one footer row with a stacked sub-row for each
 * presence. TypingFooterRow::of takes a snapshot of the presences, minus blocked users; layout
 * resolves each to a Typist and fixes the full row height. For a given frame, shownHeight and
 * paint fetch the live presence from ChatMotion again and turn it into looks, so animation needs
 * no new row data. shownHeight also writes to ChatMotion: it starts the pop-in and notes the look
 * shown. Presences, typists and keys in the layout are matched by index, so their order must stay
 * the same.
 */
#include "features/chat/presentation/widgets/typing_footer.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "core/theme/color_utils.h"
#include "core/widgets/effects.h"
#include "core/widgets/painted_list.h"
#include "features/chat/presentation/motion/bubble_reveal.h"
#include "features/chat/presentation/motion/message_entrance.h"
#include "features/chat/presentation/widgets/reading_place.h"

namespace zt {

namespace {

// MotionTime counts microseconds here, hence the factor of 1000 on a value in milliseconds.
const MotionTime kLeave{ChatMotion::kLeaveMs * 1000};

// Starts slowly and speeds up: half way through the time only a quarter of the change is done.
double easeInQuad(double t) {
    return t * t;
}

AvatarPainter initialsOf(const QString& name, const ZtTokens& tokens, QImage picture = {}) {
    return circleAvatar(std::move(picture), name, tokens.colors.primaryContainer,
                        tokens.colors.onPrimaryContainer);
}

QFont pillFontFor() {
    QFont font;
    font.setPixelSize(12);
    font.setBold(true);
    return font;
}

}  // namespace

// The character must be in the given list, and a private one counts only for its owner. A public
// character passes for whichever user types.
bool mayTypeAs(const QList<ChatCharacter>& characters, const QString& characterId, const QString& userId) {
    return std::any_of(characters.cbegin(), characters.cend(), [&](const ChatCharacter& c) {
        return c.characterId == characterId && (c.isPublic || c.ownerId == userId);
    });
}

// A presence with its own characterId is shown as that character alone. If the character can't be
// resolved, the code falls through to the person's path instead of giving up, so the row still
// gets an avatar and a label.
Typist chatTypist(const TypingPresence& presence, const TypistSources& sources, const ZtTokens& tokens) {
    if (presence.characterId && sources.character) {
        if (const auto character = sources.character(*presence.characterId)) {
            Typist typist;
            typist.avatar = initialsOf(character->name, tokens, character->picture);
            typist.label = character->name;
            return typist;
        }
    }
    std::optional<ChatParticipant> participant;
    if (presence.userId && sources.participant) {
        participant = sources.participant(*presence.userId);
    }
    // The character shown with a person is looked up only after mayTypeAs agrees; otherwise it
    // stays empty and the person is drawn alone.
    std::optional<TypistCharacter> character;
    if (presence.userId && presence.shownCharacterId && sources.character &&
        mayTypeAs(sources.characters, *presence.shownCharacterId, *presence.userId)) {
        character = sources.character(*presence.shownCharacterId);
    }
    // The avatar's name prefers the participant's username and falls back to the presence's
    // display name when the participant is unknown or the username is empty. The label below uses
    // the display name either way.
    const QString name =
        participant && !participant->username.isEmpty() ? participant->username : presence.displayName;
    QImage picture;
    if (participant && participant->profilePicture && sources.picture) {
        picture = sources.picture(*participant->profilePicture);
    }
    Typist typist;
    typist.avatar = initialsOf(name, tokens, picture);
    if (character) {
        typist.characterAvatar = initialsOf(character->name, tokens, character->picture);
        typist.characterName = character->name;
    }
    typist.label = presence.displayName;
    return typist;
}

QColor typingBubbleColor(const ZtTokens& tokens, double mix) {
    return lerpColor(tokens.colors.bubbleOoc, tokens.colors.bubbleIc, std::clamp(mix, 0.0, 1.0));
}

TypingRowLook TypingRowLook::at(const TypingPresence& presence, MotionTime now, bool still) {
    TypingRowLook look;
    // Without motion a row is either fully there or gone: leaving drops height, scale and opacity
    // to 0 in one step.
    if (still) {
        const double shown = presence.leftAt ? 0.0 : 1.0;
        return TypingRowLook{shown, shown, shown};
    }
    const SpringCurve& spring = ChatSprings::typing();
    // t is the share of the spring's settling time that has passed, not a time: 100 ms into a 400
    // ms settle gives 0.25. Until the presence is armed it stays 0, so the pop waits at its first
    // frame.
    const double t = presence.armed ? std::clamp(static_cast<double>((now - presence.startedAt).count()) /
                                                     static_cast<double>(spring.settle().count()),
                                                 0.0, 1.0)
                                    : 0.0;
    const PopLook pop = PopLook::at(spring, t);
    look = TypingRowLook{pop.grow, pop.scale, pop.opacity};
    // Leaving multiplies the pop's values rather than replacing them, so a row that leaves in
    // mid-pop shrinks from where it stands. Half way through, f is 0.25: opacity and height are at
    // 75% and scale at 87.5% of the pop's values.
    if (presence.leftAt) {
        const double d = std::clamp(
            static_cast<double>((now - *presence.leftAt).count()) / static_cast<double>(kLeave.count()), 0.0,
            1.0);
        const double f = easeInQuad(d);
        look.opacity *= 1 - f;
        look.scale *= 1 - 0.5 * f;
        look.grow *= 1 - f;
    }
    // Keeps the scale above zero, since paint hands it to QPainter::scale and a zero scale can't
    // be inverted.
    look.scale = std::max(look.scale, 0.02);
    return look;
}

bool typingRowMovingAt(const TypingPresence& presence, MotionTime now) {
    if (presence.leftAt) {
        return now < *presence.leftAt + kLeave;
    }
    // An unarmed row counts as moving because its pop is still to come. After the spring settles,
    // only a change of the character typed as can keep it moving.
    if (!presence.armed || now - presence.startedAt < ChatSprings::typing().settle()) {
        return true;
    }
    return presence.isTypingAsMovingAt(now);
}

TypingContentLook TypingContentLook::at(const TypingPresence& presence, const Typist& typist,
                                        MotionTime now) {
    TypingContentLook look;
    look.pop = presence.popTrack.valueAt(now);
    // The character stays for as long as its pop track moves or is above 0.01, even after typingAs
    // ends, so it can animate out instead of vanishing.
    look.withCharacter = static_cast<bool>(typist.characterAvatar) &&
                         (presence.typingAs || presence.popTrack.isMovingAt(now) || look.pop > 0.01);
    look.back = look.withCharacter ? presence.stepBackTrack.valueAt(now) : 0.0;
    // look.back keeps the track's raw value for the avatars; the colour mix and asCharacter get
    // the clamped one, as they need 0 to 1.
    const double clamped = std::clamp(look.back, 0.0, 1.0);
    look.icMix = presence.isAi() ? 1.0 : clamped;
    look.asCharacter = clamped;
    look.label = typist.label;
    // The label changes to the character's name half way through the pop, and back again at the
    // same point on the way out.
    if (look.withCharacter && look.pop >= 0.5 && typist.characterName) {
        look.label = *typist.characterName;
    }
    // A single space keeps the label non-empty, so the pill has some text width besides its
    // padding.
    if (look.label.isEmpty()) {
        look.label = QStringLiteral(" ");
    }
    return look;
}

std::shared_ptr<const TypingFooterRow> TypingFooterRow::of(const ChatMotion& motion,
                                                           const QSet<QString>& blockedUserIds) {
    auto row = std::make_shared<TypingFooterRow>();
    for (const TypingPresence& presence : motion.typing()) {
        // A presence without a user id can't be matched to a blocked user, so it is kept.
        if (!presence.userId || !blockedUserIds.contains(*presence.userId)) {
            row->presences.append(presence);
        }
    }
    return row;
}

QString TypingFooterKind::key() {
    return ReadingPlace::bottomKey();
}

TypingFooterKind::TypingFooterKind(ChatMotion& motion, TypistResolver typist)
    : motion_(&motion), typist_(std::move(typist)) {}

TypingPresence TypingFooterKind::live(const TypingPresence& snapshot) const {
    // Once ChatMotion no longer holds the key, the snapshot stands in, so a row can still be drawn
    // until its data is replaced.
    return motion_->presence(snapshot.key).value_or(snapshot);
}

std::shared_ptr<PaintedRowLayout> TypingFooterKind::layout(const PaintedRow& row,
                                                           const RowLayoutContext& context) const {
    const auto& data = dataAs<TypingFooterRow>(row);
    auto out = std::make_shared<Layout>();
    const ZtTokens tokens = context.tokens ? *context.tokens : ZtTokens{};
    out->pillFont = pillFontFor();
    // The 6 px are the 3 px above and below the text that paintTypingRow takes off again; the two
    // must change together.
    out->pillHeight = QFontMetricsF(out->pillFont).height() + 6;
    // The 4 px are the gap between pill and bubble in paintTypingRow. The taller of the avatar
    // slot and the pill with its bubble decides the height.
    out->rowHeight = std::max(kAvatarSlot, out->pillHeight + 4 + BubbleReveal::kTypingHeight) + kBelow;
    for (const TypingPresence& presence : data.presences) {
        out->keys.append(presence.key);
        if (typist_) {
            out->typists.append(typist_(presence, tokens));
        } else {
            Typist typist;
            typist.avatar = initialsOf(presence.displayName, tokens);
            typist.label = presence.displayName;
            out->typists.append(typist);
        }
        // Reports the full height, not the height shown during the pop.
        motion_->reportTypingHeight(presence.key, out->rowHeight);
    }
    // An empty footer still takes 1 px, here as in estimatedHeight and shownHeight.
    out->height = data.presences.isEmpty() ? 1.0 : out->rowHeight * data.presences.size();
    return out;
}

double TypingFooterKind::estimatedHeight(const PaintedRow& row, int) const {
    const auto& data = dataAs<TypingFooterRow>(row);
    return data.presences.isEmpty() ? 1.0 : 86.0 * data.presences.size();
}

QMargins TypingFooterKind::overhang(const PaintedRow&, const PaintedRowLayout&) const {
    // The person behind a character stands up and to the left of the avatar slot, and rows grow from
    // their bottom edge past the top of the footer while they pop.
    return QMargins(0, 24, 0, 0);
}

double TypingFooterKind::shownHeight(const PaintedRow& row, const PaintedRowLayout& base,
                                     qint64 nowMs) const {
    const auto& data = dataAs<TypingFooterRow>(row);
    const auto& layout = static_cast<const Layout&>(base);
    if (data.presences.isEmpty()) {
        return 1.0;
    }
    const MotionTime now = motion_->timeAt(nowMs);
    double height = 0;
    for (qsizetype i = 0; i < data.presences.size(); ++i) {
        const QString& key = data.presences[i].key;
        // The row is on screen this frame: its pop-in starts now if it had not yet.
        motion_->armTyping(key);
        // Read after arming, so this frame already sees the presence as armed.
        const TypingPresence presence = live(data.presences[i]);
        const TypingContentLook look = TypingContentLook::at(presence, layout.typists.value(i), now);
        motion_->noteTypingLook(key, look.icMix, look.asCharacter);
        // Each row adds only its grown share: with rows of 80 px, one fully grown and one at 0.75
        // give 80 + 60 = 140. paint adds up the same shares, so both must use the same look.
        height += TypingRowLook::at(presence, now, motion_->still()).grow * layout.rowHeight;
    }
    return std::max(1.0, height);
}

bool TypingFooterKind::movingAt(const PaintedRow& row, const PaintedRowLayout&, qint64) const {
    // The dots bounce for as long as anyone is shown typing.
    return !dataAs<TypingFooterRow>(row).presences.isEmpty();
}

void TypingFooterKind::paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& base,
                             const RowPaintContext& context) const {
    const auto& data = dataAs<TypingFooterRow>(row);
    const auto& layout = static_cast<const Layout&>(base);
    if (data.presences.isEmpty() || !context.tokens) {
        return;
    }
    const MotionTime now = motion_->timeAt(context.nowMs);
    const bool still = motion_->still();
    double y = 0;
    for (qsizetype i = 0; i < data.presences.size(); ++i) {
        const TypingPresence presence = live(data.presences[i]);
        const TypingRowLook look = TypingRowLook::at(presence, now, still);
        const double slot = look.grow * layout.rowHeight;
        // The slot is added before the opacity check, so a row that isn't drawn still moves the
        // ones below by its height.
        y += slot;
        if (look.opacity <= 0) {
            continue;
        }
        // The row hangs from its slot's bottom and scales about its bottom-left corner.
        const QRectF box(0, y - layout.rowHeight, context.width, layout.rowHeight);
        painter.save();
        // Multiplies the opacity already set on the painter, so a fade applied from outside is
        // kept.
        painter.setOpacity(painter.opacity() * look.opacity);
        // Moves the corner to the origin, scales, then moves back; in another order the row would
        // drift as it scales.
        painter.translate(box.bottomLeft());
        painter.scale(look.scale, look.scale);
        painter.translate(-box.bottomLeft());
        paintTypingRow(painter, box, presence, layout.typists.value(i), *context.tokens, layout.pillFont,
                       layout.pillHeight, now, still);
        painter.restore();
    }
}

void TypingFooterKind::paintTypingRow(QPainter& painter, const QRectF& box, const TypingPresence& presence,
                                      const Typist& typist, const ZtTokens& tokens, const QFont& pillFont,
                                      double pillHeight, MotionTime now, bool still) {
    const TypingContentLook look = TypingContentLook::at(presence, typist, now);
    // A start time later than now counts as zero, because fmod of a negative value would give a
    // negative phase.
    const double sinceStart = std::max<double>(0.0, static_cast<double>((now - presence.startedAt).count()));
    // The position within the current dot cycle, from 0 up to but not including 1: after 2.25
    // cycles it is 0.25.
    const double phase = std::fmod(sinceStart / (kDotsCycleMs * 1000.0), 1.0);

    // The avatar slot.
    const QRectF slot(box.left() + kSidePadding, box.top(), kAvatarSlot, kAvatarSlot);
    if (look.withCharacter) {
        const QRectF square(slot.center() - QPointF(kDoubleAvatarSize / 2, kDoubleAvatarSize / 2),
                            QSizeF(kDoubleAvatarSize, kDoubleAvatarSize));
        // With motion off the avatars get no phase, while the dots below still receive theirs.
        paintDoubleAvatar(painter, square, typist.avatar, typist.characterAvatar, look.pop, look.back, 0,
                          still ? std::nullopt : std::optional<double>(phase), tokens.colors.surface);
    } else if (typist.avatar) {
        typist.avatar(painter, slot);
    }

    // The name pill.
    const double x = slot.right() + kGap;
    const QFontMetricsF metrics(pillFont);
    // The width is measured at paint time because the label can change in mid-animation; 16 is the
    // 8 px of padding on both sides.
    const QRectF pill(x, box.top(), metrics.horizontalAdvance(look.label) + 16, pillHeight);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(tokens.colors.surface, tokens.isDark() ? 0.35 : 0.55));
    const qreal pillRadius = tokens.borderRadius(10);
    painter.drawRoundedRect(pill, pillRadius, pillRadius);
    painter.setFont(pillFont);
    painter.setPen(tokens.colors.inkMuted);
    painter.drawText(pill.adjusted(8, 3, -8, -3), Qt::AlignLeft | Qt::AlignVCenter, look.label);
    painter.restore();

    // The typing bubble and its dots.
    const QRectF bubble(x, pill.bottom() + 4, BubbleReveal::kTypingWidth, BubbleReveal::kTypingHeight);
    const qreal radius = tokens.borderRadius(12);
    effects::paintBoxShadows(painter, bubble, radius, tokens.shadowSoft());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The bubble's colour follows the same mix that shownHeight passes to noteTypingLook.
    painter.setBrush(typingBubbleColor(tokens, look.icMix));
    painter.drawRoundedRect(bubble, radius, radius);
    painter.restore();
    paintBouncingDots(painter, bubble, phase, tokens.colors.bubbleInk);
}

}  // namespace zt
