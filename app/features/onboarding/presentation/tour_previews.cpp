/*
 * Paints the tour's sample screens in coordinates of one fixed width, with heights that follow the
 * wrapped, localised text. tourPreview picks a class by kind, and that class's paint draws
 * everything and returns the height it used. A card's background has to be drawn at full height
 * before its contents, so each paint measures first and then draws with a y position moving down.
 * The three procedure previews leave this to steps, which calls their lambda twice per card,
 * without a box to measure and with one to draw. Nothing is kept between paints, so each height
 * sum must match the y steps of its drawing code.
 */
#include "features/onboarding/presentation/tour_previews.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "core/widgets/glyphs.h"
#include "features/chat/domain/message.h"
#include "features/chat/presentation/widgets/conversation_cards.h"
#include "features/onboarding/presentation/tour_stage.h"
#include "features/world/domain/world_values.h"
#include "l10n/app_localizations.h"

namespace zt {

namespace {

using namespace tour_paint;
// The horizontal layout is worked out from this one width: cards end at W, and text columns get
// what remains after margins, pictures and buttons. Changing it alters how text wraps, and so the
// returned heights.
constexpr double W = TourScale::kDesignWidth;
// Listed in the same left-to-right order as the three overlapping avatars on the welcome card. The
// chat header shows the same line under its title.
const QString kCast = QStringLiteral("Elara, Corin, Bram");

// Clips to a rounded card, paints `body` inside, and draws the card behind it first.
template <typename Body>
void inCard(TourCanvas& c, const QRectF& box, Body body, double radius = 18) {
    // The card is painted before the clip is set, so the clip limits only what `body` draws.
    // `body` runs once, before this function returns, so callers can capture their locals by
    // reference.
    card(c, box, radius);
    QPainter& p = c.painter;
    p.save();
    QPainterPath clip;
    // The clip takes its corner radius through the theme tokens, while card() is handed the
    // unconverted value.
    const double r = c.tokens.borderRadius(radius);
    clip.addRoundedRect(box, r, r);
    // IntersectClip narrows any clip already on the painter instead of replacing it, so a card
    // cannot draw outside an area the caller has set.
    p.setClipPath(clip, Qt::IntersectClip);
    body();
    // Ends the clip and also undoes any pen, brush or font that `body` left set.
    p.restore();
}

// The ring is a larger filled disc under the picture, not a stroked outline, so it extends outside
// `box` and the caller must leave room for it. A 34-wide box with the default ring width of 2 gets
// a disc 38 across. Without a colour no disc is drawn.
void avatar(TourCanvas& c, const QString& asset, const QRectF& box, const std::optional<QColor>& ring = {},
            double ringWidth = 2) {
    if (ring) {
        QPainter& p = c.painter;
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(*ring);
        p.drawEllipse(box.adjusted(-ringWidth, -ringWidth, ringWidth, ringWidth));
        p.restore();
    }
    TourPicture::paint(c, asset, box, true);
}

// The glyph is inset by a fixed 8 on each side, not in proportion: a 34-wide box leaves 18 for it,
// and a box of 16 or less would leave nothing.
void narratorAvatar(TourCanvas& c, const QRectF& box) {
    QPainter& p = c.painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(c.tokens.colors.bubbleNarrator);
    p.drawEllipse(box);
    p.restore();
    paintGlyph(p, Glyph::menuBook, box.adjusted(8, 8, -8, -8), c.tokens.colors.primary);
}

// ---- the chat lines: the conversation's own sample message ----

struct SampleMessage {
    TourMessage::Fields fields;
    // Receives the canvas as an argument instead of capturing it, so a message can be built
    // without being tied to one canvas. The box comes from TourMessage while it paints.
    std::function<void(TourCanvas&, const QRectF&)> avatar;
};

// Must be given the same width as the matching paintMessage call. Callers fix the card height from
// this value and then advance by what paintMessage returns, so the two have to agree or the
// content below drifts from its reserved place.
double messageHeight(TourCanvas& c, double width, const SampleMessage& m) {
    return TourMessage::heightFor(m.fields, width, c.base);
}

// Returns the height used, which the chat preview adds to its y position. The adapter lambda
// ignores the painter it is passed, because the avatar function needs the whole canvas. It holds
// `m` by reference, so `m` must live until the call ends.
double paintMessage(TourCanvas& c, const QPointF& at, double width, const SampleMessage& m) {
    return TourMessage::paint(
        c.painter, at, width, m.fields, [&c, &m](QPainter&, const QRectF& box) { m.avatar(c, box); },
        c.tokens, c.texts, c.base);
}

auto pictureAvatar(const QString& asset) {
    // Captures the path by value, because the returned function is stored in a SampleMessage and
    // called after the argument may be gone.
    return [asset](TourCanvas& c, const QRectF& box) { TourPicture::paint(c, asset, box, true); };
}

// ---- TourWelcomePreview ----

class WelcomePreview final : public TourPreview {
public:
    double paint(TourCanvas& c) const override {
        const QString tagline = c.texts.tourSampleChatTagline();
        // The width, font and line spacing of 1.3 must be the same as in the text() call below.
        // Otherwise the tagline could wrap differently from what was measured and run into the
        // avatar row.
        const double taglineHeight = measure(c, W - 28, tagline, c.font(12, QFont::Normal, true), 0, 1.3);
        // Picture, gap, tagline, gap, avatar row, bottom margin. With a tagline 16 high this gives
        // 280: the row starts at 204 + 16 + 12 = 232, ends at 266 and leaves the margin of 14.
        const double height = 190 + 14 + taglineHeight + 12 + 34 + 14;
        QPainter& p = c.painter;
        inCard(c, QRectF(0, 0, W, height), [&] {
            const QRectF header(0, 0, W, 190);
            TourPicture::paint(c, tour_assets::lanternInn, header, false);
            QLinearGradient shade(header.topLeft(), header.bottomLeft());
            // The picture stays untouched down to 45% of its height, then darkens to about 70%
            // black (178 of 255) at the bottom edge, so the white title stays readable on it.
            shade.setColorAt(0.45, QColor(0, 0, 0, 0));
            shade.setColorAt(1.0, QColor(0, 0, 0, 178));
            p.fillRect(header, shade);
            line(c, QRectF(16, 190 - 12 - 24, W - 32, 24), c.texts.tourSampleChatTitle(),
                 c.font(18, QFont::Bold), Qt::white);
            text(c, QRectF(14, 204, W - 28, taglineHeight + 4), tagline, c.font(12, QFont::Normal, true),
                 c.tokens.colors.primary, 0, 1.3);
            const double rowY = 204 + taglineHeight + 12;
            const QString casts[] = {tour_assets::elara, tour_assets::corin, tour_assets::bram};
            for (int i = 0; i < 3; ++i) {
                // Avatars are 34 wide but only 24 apart, so each one covers part of the one
                // before. The surface-coloured ring is what separates the faces. The group spans 2
                // * 24 + 34 = 82, the figure used for the names below.
                avatar(c, casts[i], QRectF(14 + 24 * i, rowY, 34, 34), c.tokens.colors.surface);
            }
            const QString genre = genreLabel(QStringLiteral("mystery"));
            const QFont small = c.font(10.5);
            // Measured before the names are drawn, because the genre keeps its full width at the
            // right edge and the names get the rest, less a gap of 8.
            const double genreWidth = QFontMetricsF(small).horizontalAdvance(genre) + 2;
            line(c, QRectF(14 + 82 + 10, rowY, W - 28 - 82 - 10 - genreWidth - 8, 34), kCast,
                 c.font(12, QFont::DemiBold), c.tokens.colors.ink);
            line(c, QRectF(W - 14 - genreWidth, rowY, genreWidth, 34), genre, small, c.tokens.colors.inkMuted,
                 Qt::AlignRight);
        });
        return height;
    }
};

// ---- TourCharacterPreview ----

class CharacterPreview final : public TourPreview {
public:
    double paint(TourCanvas& c) const override {
        const ThemeColors& colors = c.tokens.colors;
        const QString background = c.texts.tourSampleElaraBackground();
        const double backgroundHeight = measure(c, W - 32, background, c.font(12), 0, 1.35);
        // The terms follow the order of the y steps below and add up to 368 plus the background
        // text. Drawing reaches 318 plus that text at the relationship row, whose avatar takes 34
        // and leaves 16 at the bottom. Add or resize a row in both places.
        const double height =
            128 + 26 + 18 + 10 + 22 + 16 + 16 + 6 + 26 + 14 + 16 + 6 + backgroundHeight + 14 + 34 + 16;
        QPainter& p = c.painter;
        inCard(c, QRectF(0, 0, W, height), [&] {
            p.fillRect(QRectF(0, 0, W, 76), c.tokens.brandGradient(QRectF(0, 0, W, 76)));
            // The portrait runs from 30 to 122, so its centre lies on the lower edge of the
            // 76-high band and half of it hangs below. The ring of 4 ends at 126, just above the
            // name at 128.
            avatar(c, tour_assets::elara, QRectF(W / 2 - 46, 30, 92, 92), colors.surface, 4);
            double y = 128;
            line(c, QRectF(16, y, W - 32, 26), QStringLiteral("Elara Voss"), c.font(17, QFont::Bold),
                 colors.ink, Qt::AlignHCenter);
            y += 26;
            line(c, QRectF(16, y, W - 32, 18), c.texts.tourSampleElaraTagline(), c.font(12), colors.inkMuted,
                 Qt::AlignHCenter);
            y += 18 + 10;
            const QFont pillFont = c.font(11, QFont::DemiBold);
            const QString written = c.texts.tourSamplePlayedByYou();
            // The pill's width is worked out here only to centre it: pill() takes a top-left
            // point, so half the width is subtracted from the middle. The 20 stands for the
            // padding at both ends.
            const double pillWidth = QFontMetricsF(pillFont).horizontalAdvance(written) + 20;
            pill(c, QPointF(W / 2 - pillWidth / 2, y), 22, written, pillFont, colors.primaryContainer,
                 colors.onPrimaryContainer);
            y += 22 + 16;
            QFont label = c.font(10, QFont::Bold);
            label.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
            line(c, QRectF(16, y, W - 32, 16), c.texts.personality().toUpper(), label, colors.primary);
            y += 16 + 6;
            double x = 16;
            const QColor chip = container(c.tokens, colors.secondary, 0.3);
            for (const QString& trait : {c.texts.tourSampleTraitCurious(), c.texts.tourSampleTraitStubborn(),
                                         c.texts.tourSampleTraitKind()}) {
                // pill() returns the width it drew, so the next chip starts 6 after this one,
                // whatever the length of the translated word. The height sum reserves a single row
                // of 26 for the chips.
                x += pill(c, QPointF(x, y), 26, trait, c.font(11.5), chip, colors.ink) + 6;
            }
            y += 26 + 14;
            line(c, QRectF(16, y, W - 32, 16), c.texts.background().toUpper(), label, colors.primary);
            y += 16 + 6;
            // Uses the same width, font and spacing as the measurement at the top. The y position
            // then moves on by the measured height, not by the slightly taller box given here.
            text(c, QRectF(16, y, W - 32, backgroundHeight + 2), background, c.font(12), colors.ink, 0, 1.35);
            y += backgroundHeight + 14;
            avatar(c, tour_assets::corin, QRectF(16, y, 34, 34));
            line(c, QRectF(60, y, W - 76, 18), QStringLiteral("Corin"), c.font(12.5, QFont::Bold),
                 colors.ink);
            line(c, QRectF(60, y + 17, W - 76, 16), c.texts.tourSampleRelationship(), c.font(10.5),
                 colors.inkMuted);
        });
        return height;
    }
};

// ---- TourChatPreview ----

class ChatPreview final : public TourPreview {
public:
    double paint(TourCanvas& c) const override {
        const ThemeColors& colors = c.tokens.colors;
        // Built on each paint so that the sentences follow the canvas's current language. The same
        // list is measured and then drawn, which keeps the two passes in step.
        const QList<SampleMessage> messages = {
            {{MessageType::narrator, QStringLiteral("Theo"), QStringLiteral("21:04"),
              c.texts.tourSampleNarrator()},
             [](TourCanvas& canvas, const QRectF& box) { narratorAvatar(canvas, box); }},
            {{MessageType::ic, QStringLiteral("Bram"), QStringLiteral("21:05"), c.texts.tourSampleBram()},
             pictureAvatar(tour_assets::bram)},
            {{MessageType::ic, QStringLiteral("Elara"), QStringLiteral("21:06"), c.texts.tourSampleElara(),
              true},
             pictureAvatar(tour_assets::elara)},
            {{MessageType::ooc, QStringLiteral("Mira"), QStringLiteral("21:06"), c.texts.tourSampleMiraOoc()},
             [](TourCanvas& canvas, const QRectF& box) {
                 initial(canvas, box, QStringLiteral("Mira"),
                         container(canvas.tokens, canvas.tokens.colors.warning, 0.45));
             }},
        };
        const double inner = W - 28;
        // The 9 is the 4 above the divider plus the 5 after it. With four messages of 50 each, the
        // content is 47 + 4 * 58 + 40 = 319 and the card 347. Drawing then goes from 14 to 61, 293
        // and 295, and the composer ends at 333, leaving 14.
        double contentHeight = 38 + 9;
        for (const SampleMessage& m : messages) {
            contentHeight += messageHeight(c, inner, m) + 8;
        }
        contentHeight += 2 + 38;
        const double height = contentHeight + 28;
        QPainter& p = c.painter;
        inCard(c, QRectF(0, 0, W, height), [&] {
            double y = 14;
            paintGlyph(p, Glyph::arrowBack, QRectF(14, y + 7, 24, 24), colors.ink);
            TourPicture::paint(c, tour_assets::lanternInn, QRectF(44, y + 4, 30, 30), true);
            line(c, QRectF(82, y + 2, inner - 70, 18), c.texts.tourSampleChatTitle(), c.font(13, QFont::Bold),
                 colors.ink);
            line(c, QRectF(82, y + 19, inner - 70, 16), kCast, c.font(10.5), colors.inkMuted);
            y += 38 + 4;
            p.fillRect(QRectF(14, y, inner, 1), colors.line);
            y += 5;
            for (const SampleMessage& m : messages) {
                // Advances by the painted height plus the same gap of 8 that was added for each
                // message while measuring.
                y += paintMessage(c, QPointF(14, y), inner, m) + 8;
            }
            y += 2;
            composer(
                c, QRectF(14, y, inner, 38),
                [&c](const QRectF& box) { TourPicture::paint(c, tour_assets::elara, box, true); }, false,
                c.texts.composerHintAs(QStringLiteral("Elara")));
        });
        return height;
    }
};

// ---- TourWorldPreview ----

struct WorldCard {
    QString picture;
    QString title;
    QString tagline;
    QString seats;
    // A genre code, which genreLabel turns into display text when the card is drawn. `seats`, by
    // contrast, is shown exactly as written.
    QString genre;
    QString host;
};

class WorldPreview final : public TourPreview {
public:
    explicit WorldPreview(QString webHost) : webHost_(std::move(webHost)) {}

    // Stacks separate cards instead of filling a single one, so y carries on across them and the
    // result is the bottom edge of the last card.
    double paint(TourCanvas& c) const override {
        const ThemeColors& colors = c.tokens.colors;
        const WorldCard cards[] = {
            {tour_assets::lanternInn, c.texts.tourSampleChatTitle(), c.texts.tourSampleChatTagline(),
             QStringLiteral("3/5"), QStringLiteral("mystery"), QStringLiteral("Theo")},
            {tour_assets::hollowKeep, c.texts.tourSampleKeepTitle(), c.texts.tourSampleKeepTagline(),
             QStringLiteral("2/4"), QStringLiteral("fantasy"), QStringLiteral("Mira")},
        };
        const QFont joinFont = c.font(11.5, QFont::Bold);
        // The Join label is translated, so its width is measured first and the text column takes
        // what is left. The column ends 8 before the button.
        const double joinWidth = QFontMetricsF(joinFont).horizontalAdvance(c.texts.worldJoin()) + 24;
        const double columnWidth = W - 24 - 52 - 10 - 8 - joinWidth;
        double y = 0;
        for (const WorldCard& world : cards) {
            const double taglineHeight =
                measure(c, columnWidth, world.tagline, c.font(11.5, QFont::Normal, true), 0, 1.3);
            // The text block sets the height, with the 52-high picture as a lower limit, and 24 is
            // added for the padding. A tagline 30 high gives 87 + 24 = 111, where the host line
            // runs from 82 to 97 within the card.
            const double height = qMax(52.0, 18 + 16 + 4 + taglineHeight + 4 + 15) + 24;
            const QRectF box(0, y, W, height);
            inCard(c, box, [&] {
                TourPicture::paint(c, world.picture, QRectF(12, y + 12, 52, 52), true);
                const double x = 12 + 52 + 10;
                line(c, QRectF(x, y + 12, columnWidth, 18), world.title, c.font(13, QFont::Bold), colors.ink);
                // Both cards show the language of the page itself, so the sample feed looks native
                // to the reader. Only the genre differs between them.
                const QString facts = world.seats + QStringLiteral(" · ") + languageLabel(c.language) +
                                      QStringLiteral(" · ") + genreLabel(world.genre);
                line(c, QRectF(x, y + 30, columnWidth, 16), facts, c.font(10.5), colors.inkMuted);
                text(c, QRectF(x, y + 48, columnWidth, taglineHeight + 2), world.tagline,
                     c.font(11.5, QFont::Normal, true), colors.primary, 0, 1.3);
                line(c, QRectF(x, y + 52 + taglineHeight, columnWidth, 15),
                     c.texts.worldBy() + u' ' + world.host, c.font(10.5), colors.inkMuted);
                pill(c, QPointF(W - 12 - joinWidth, y + 14), 28, c.texts.worldJoin(), joinFont,
                     colors.primary, colors.onPrimary);
            });
            y += height + 10;
        }
        // Together with the 10 left after the last card this makes a gap of 14 before the link.
        // Two cards 111 high put the link at 246, and the preview returns 292.
        y += 4;
        const QRectF link(0, y, W, 46);
        inCard(c, link, [&] {
            paintGlyph(c.painter, Glyph::link, QRectF(14, y + 12, 22, 22), colors.primary);
            // The host comes from the options given when the preview was built. With default
            // options it is empty, and the text starts at the slash.
            line(c, QRectF(44, y, W - 44 - 44, 46), webHost_ + QStringLiteral("/chats/lantern-inn/join"),
                 c.font(12, QFont::DemiBold), colors.primary);
            paintGlyph(c.painter, Glyph::share, QRectF(W - 36, y + 12, 22, 22), colors.inkMuted);
        });
        return y + 46;
    }

private:
    QString webHost_;
};

// ---- numbered steps ----

// A column of three steps; each card is laid out by `step(i, box)` which also answers the content
// height when `box` is null (measuring).
template <typename Step>
double steps(TourCanvas& c, Step step) {
    // The first card starts 8 in from the top and left because its number sticks out by 8 on both
    // sides. The number's corner then falls exactly at 0, 0, within the preview.
    double y = 8;
    const double x = 8;
    const double width = W - x;
    for (int i = 1; i <= 3; ++i) {
        // First of two calls: with no box the lambda must draw nothing and only return its height.
        // The card's size depends on that value, so the call has to come before inCard.
        const double content = step(i, std::optional<QRectF>());
        const QRectF box(x, y, width, content + 24);
        // The inset of 12 on each side matches the 24 added to the height, so the box passed to
        // the lambda is exactly as tall as the height it reported. The value returned by this
        // second call is ignored.
        inCard(c, box, [&] { step(i, std::optional<QRectF>(box.adjusted(12, 12, -12, -12))); });
        // Drawn after inCard has ended its clip. Inside the clip, the part of the number that
        // sticks out over the card's corner would be cut off.
        stepNumber(c, QPointF(box.left() - 8, box.top() - 8), i, c.tokens.colors.primary);
        y += box.height() + 14;
    }
    // Takes off the gap added after the last card. Contents of 38, 74 and 112 give cards of 62, 98
    // and 136, y ends at 346 and the result is 332.
    return y - 14;
}

void pickerHeader(TourCanvas& c, const QRectF& box, const QString& title, bool unselect) {
    const QFont unselectFont = c.font(11.5, QFont::DemiBold);
    // Width kept free for the translated unselect label plus a gap of 8, so the title cannot run
    // under it. Without the label this is 0 and the title gets the full width.
    const double end =
        unselect ? QFontMetricsF(unselectFont).horizontalAdvance(c.texts.speakerUnselect()) + 8 : 0;
    line(c, QRectF(box.left(), box.top(), box.width() - end, 20), title, c.font(12.5, QFont::Bold),
         c.tokens.colors.ink);
    if (unselect) {
        line(c, QRectF(box.right() - end, box.top(), end, 20), c.texts.speakerUnselect(), unselectFont,
             c.tokens.colors.primary, Qt::AlignRight);
    }
}

// Draws the background first, then the leading picture, then the label. `leading` gets a 32-wide
// box centred vertically. Passing a label colour also makes the text bold, which lets an action
// row stand out without being chosen.
void pickerRow(TourCanvas& c, const QRectF& box, const std::function<void(const QRectF&)>& leading,
               const QString& label, bool chosen, const std::optional<QColor>& labelColour) {
    QPainter& p = c.painter;
    if (chosen) {
        QColor fill = container(c.tokens, c.tokens.colors.secondary, 0.3);
        fill.setAlphaF(0.55);
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(box, 12, 12);
        p.restore();
        paintGlyph(p, Glyph::checkCircle, QRectF(box.right() - 30, box.center().y() - 11, 22, 22),
                   c.tokens.colors.primary);
    }
    leading(QRectF(box.left() + 6, box.center().y() - 16, 32, 32));
    const bool bold = chosen || labelColour.has_value();
    // A chosen row gives up 34 on the right: the tick starts 30 from the edge, so the label stops
    // 4 before it. Other rows keep only a margin of 4.
    line(c, QRectF(box.left() + 48, box.top(), box.width() - 48 - (chosen ? 34 : 4), box.height()), label,
         c.font(12.5, bold ? QFont::Bold : QFont::Normal), labelColour.value_or(c.tokens.colors.ink));
}

// The glyph is inset by 22% per side, so it scales with the circle: about 18 wide in a 32 box and
// about 21 in a 38 box.
void roundIcon(TourCanvas& c, const QRectF& box, const QColor& fill, Glyph glyph, const QColor& ink) {
    QPainter& p = c.painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(box);
    p.restore();
    paintGlyph(
        p, glyph,
        box.adjusted(box.width() * 0.22, box.height() * 0.22, -box.width() * 0.22, -box.height() * 0.22),
        ink);
}

class AddCharacterPreview final : public TourPreview {
public:
    double paint(TourCanvas& c) const override {
        const ThemeColors& colors = c.tokens.colors;
        // Each step returns the same height whether or not it has a box, and draws only when it
        // has one. An edit to a drawing branch therefore needs the matching change in the sum
        // returned after it.
        return steps(c, [&](int i, std::optional<QRectF> box) -> double {
            if (i == 1) {
                if (box) {
                    composer(
                        c, QRectF(box->left(), box->top(), box->width(), 38),
                        [&c](const QRectF& face) {
                            initial(c, face, c.texts.tourSampleYou(),
                                    container(c.tokens, c.tokens.colors.secondary, 0.35));
                        },
                        true, c.texts.composerHintOoc());
                }
                return 38;
            }
            if (i == 2) {
                if (box) {
                    pickerHeader(c, *box, c.texts.speakingAsYourself(), false);
                    const QRectF tile(box->left(), box->top() + 22, box->width(), 52);
                    QPainter& p = c.painter;
                    // Painted before the tile, so the tile lies on top of it. The radius of 12 is
                    // the same as the tile's, which keeps the corners aligned.
                    highlight(c, tile, 12);
                    p.save();
                    p.setRenderHint(QPainter::Antialiasing);
                    p.setPen(Qt::NoPen);
                    p.setBrush(colors.primaryContainer);
                    p.drawRoundedRect(tile, 12, 12);
                    p.restore();
                    roundIcon(c, QRectF(tile.left() + 10, tile.center().y() - 16, 32, 32), colors.primary,
                              Glyph::personAdd, colors.onPrimary);
                    line(c, QRectF(tile.left() + 52, tile.top() + 8, tile.width() - 80, 18),
                         c.texts.addYourCharacter(), c.font(12.5, QFont::Bold), colors.onPrimaryContainer);
                    line(c, QRectF(tile.left() + 52, tile.top() + 26, tile.width() - 80, 16),
                         c.texts.addYourCharacterSubtitle(), c.font(10.5), colors.onPrimaryContainer);
                    paintGlyph(p, Glyph::chevronRight,
                               QRectF(tile.right() - 28, tile.center().y() - 10, 20, 20),
                               colors.onPrimaryContainer);
                }
                return 22 + 52;
            }
            if (box) {
                pickerHeader(c, *box, c.texts.speakingAs(QStringLiteral("Elara Voss")), true);
                pickerRow(
                    c, QRectF(box->left(), box->top() + 24, box->width(), 42),
                    [&c](const QRectF& face) { TourPicture::paint(c, tour_assets::elara, face, true); },
                    QStringLiteral("Elara Voss"), true, std::nullopt);
                // The second row starts 46 below the first: its height of 42 plus a gap of 4. It
                // is 42 narrower than the box, leaving room for the 34-wide narrator button and a
                // gap of 8.
                const QRectF row(box->left(), box->top() + 24 + 46, box->width() - 34 - 8, 42);
                pickerRow(
                    c, row,
                    [&c](const QRectF& face) {
                        roundIcon(c, face, container(c.tokens, c.tokens.colors.primary, 0.18), Glyph::add,
                                  c.tokens.colors.primary);
                    },
                    c.texts.addCharacterTooltip(), false, colors.primary);
                const QRectF narrator(box->right() - 34, row.center().y() - 17, 34, 34);
                QPainter& p = c.painter;
                p.save();
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(Qt::NoPen);
                // A flat shadow drawn 1.5 lower than the button, which is painted over it next, so
                // only a thin lower edge shows. It is stronger on dark themes, where a faint black
                // would hardly be visible.
                p.setBrush(QColor(0, 0, 0, c.tokens.isDark() ? 70 : 30));
                p.drawRoundedRect(narrator.translated(0, 1.5), 12, 12);
                p.setBrush(colors.primaryContainer);
                p.drawRoundedRect(narrator, 12, 12);
                p.restore();
                paintGlyph(p, Glyph::menuBook, narrator.adjusted(8, 8, -8, -8), colors.onPrimaryContainer);
            }
            return 24 + 46 + 42;
        });
    }
};

class AiPreview final : public TourPreview {
public:
    double paint(TourCanvas& c) const override {
        const ThemeColors& colors = c.tokens.colors;
        // Built once outside the lambda, because the third step needs the same message for
        // measuring and for painting.
        const SampleMessage reply{{MessageType::ic, QStringLiteral("Bram"), QStringLiteral("21:12"),
                                   c.texts.tourSampleBramAi(), false, true},
                                  pictureAvatar(tour_assets::bram)};
        // The explicit return type is required: two branches return whole numbers and the last a
        // double, which a lambda cannot reconcile by deduction.
        return steps(c, [&](int i, std::optional<QRectF> box) -> double {
            if (i == 1) {
                if (box) {
                    paintGlyph(c.painter, Glyph::smartToyOutline, QRectF(box->left(), box->top() + 7, 24, 24),
                               colors.primary);
                    line(c, QRectF(box->left() + 34, box->top(), box->width() - 34 - 52, 20),
                         c.texts.allowAiCharacters(), c.font(12.5, QFont::Bold), colors.ink);
                    line(c, QRectF(box->left() + 34, box->top() + 19, box->width() - 34 - 52, 16),
                         c.texts.aiCharactersSubtitle(), c.font(10.5), colors.inkMuted);
                    switchAt(c, QRectF(box->right() - 48, box->top() + 3, 48, 32), true);
                }
                return 38;
            }
            if (i == 2) {
                if (box) {
                    TourPicture::paint(c, tour_assets::bram, QRectF(box->left(), box->top() + 2, 34, 34),
                                       true);
                    line(c, QRectF(box->left() + 44, box->top(), box->width() - 44 - 52, 20),
                         QStringLiteral("Bram"), c.font(12.5, QFont::Bold), colors.ink);
                    paintGlyph(c.painter, Glyph::smartToyOutline,
                               QRectF(box->left() + 44, box->top() + 21, 13, 13), colors.inkMuted);
                    line(c, QRectF(box->left() + 60, box->top() + 19, box->width() - 60 - 52, 16),
                         c.texts.aiControlledDescription(), c.font(10.5), colors.inkMuted);
                    switchAt(c, QRectF(box->right() - 48, box->top() + 3, 48, 32), true);
                }
                return 38;
            }
            // The inner width of a step card: W less the 8 on the left and 12 of padding on each
            // side. It is worked out from constants because there is no box yet while measuring,
            // and it must equal the box's width for the message to wrap alike in both passes.
            const double messageWidth = W - 8 - 24;
            if (box) {
                // Starts 6 below the top of the box to make room for the count badge, which rises
                // by that much. The badge also goes 6 past the right edge, still within the card's
                // padding of 12 and so not clipped.
                const QRectF robot(box->right() - 40, box->top() + 6, 40, 40);
                QPainter& p = c.painter;
                highlight(c, robot, 12);
                p.save();
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(Qt::NoPen);
                p.setBrush(colors.primaryContainer);
                p.drawRoundedRect(robot, 12, 12);
                p.restore();
                paintGlyph(p, Glyph::smartToyOutline, robot.adjusted(9, 9, -9, -9),
                           colors.onPrimaryContainer);
                const QRectF badge(robot.right() - 12, robot.top() - 6, 18, 16);
                p.save();
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(Qt::NoPen);
                p.setBrush(colors.primary);
                p.drawRoundedRect(badge, 8, 8);
                p.setFont(c.font(10, QFont::Bold));
                p.setPen(colors.onPrimary);
                p.drawText(badge, Qt::AlignCenter, QStringLiteral("1"));
                p.restore();
                paintMessage(c, QPointF(box->left(), robot.bottom() + 4), messageWidth, reply);
            }
            // Room for the badge, the button, a gap and the message, which starts at 50. A message
            // 60 high gives 110.
            return 6 + 40 + 4 + messageHeight(c, messageWidth, reply);
        });
    }
};

class WorldFiltersPreview final : public TourPreview {
public:
    explicit WorldFiltersPreview(bool sessions) : sessions_(sessions) {}

    double paint(TourCanvas& c) const override {
        const ThemeColors& colors = c.tokens.colors;
        // One pair for the whole paint: the page's language is shown as the selected chip and the
        // other as an unselected choice beside it.
        const auto [current, other] = tourLanguageChips(c.language);
        return steps(c, [&](int i, std::optional<QRectF> box) -> double {
            if (i == 1) {
                if (box) {
                    // Left 38 free on both sides although only the right has a button, so that the
                    // title stays centred on the card.
                    line(c, QRectF(box->left() + 38, box->top(), box->width() - 76, 38), c.texts.world(),
                         c.font(14, QFont::Bold), colors.ink, Qt::AlignHCenter);
                    const QRectF tune(box->right() - 38, box->top(), 38, 38);
                    highlight(c, tune, 19);
                    roundIcon(c, tune, colors.surfaceMuted, Glyph::tune, colors.ink);
                    QStringList tabs{c.texts.worldHot()};
                    if (sessions_) {
                        tabs << c.texts.worldUpcoming();
                    }
                    tabs << c.texts.worldRecents() << c.texts.worldRandom();
                    // Tabs share the width equally, so a fourth one narrows all the others: a box
                    // 300 wide gives 100 each for three tabs and 75 for four.
                    const double tabWidth = box->width() / tabs.size();
                    for (int t = 0; t < tabs.size(); ++t) {
                        const QRectF tab(box->left() + t * tabWidth, box->top() + 44, tabWidth, 20);
                        const bool selected = t == 0;
                        QFont font = c.font(11.5, selected ? QFont::Bold : QFont::Normal);
                        const double wanted = QFontMetricsF(font).horizontalAdvance(tabs.at(t));
                        if (wanted > tabWidth - 4) {
                            // Shrinks a long translated label in proportion until it fits,
                            // rounding down, but never below 6 pixels. For a tab 60 wide, a label
                            // measuring 70 at 12 pixels becomes 12 * 56 / 70 = 9.6, so 9. This
                            // relies on a font sized in pixels, since Qt reports -1 for one sized
                            // in points.
                            font.setPixelSize(qMax(6, int(font.pixelSize() * (tabWidth - 4) / wanted)));
                        }
                        line(c, tab, tabs.at(t), font, selected ? colors.primary : colors.inkMuted,
                             Qt::AlignHCenter);
                        if (selected) {
                            c.painter.fillRect(QRectF(tab.center().x() - 14, tab.bottom() + 3, 28, 3),
                                               colors.primary);
                        }
                    }
                }
                // Tabs start at 44 and are 20 high. The selection bar begins 3 lower and is 3
                // thick, so it ends at exactly 70.
                return 44 + 26;
            }
            if (i == 2) {
                if (box) {
                    double y = box->top();
                    line(c, QRectF(box->left(), y, box->width(), 18), c.texts.worldFilters(),
                         c.font(12.5, QFont::Bold), colors.ink);
                    y += 22;
                    line(c, QRectF(box->left(), y, box->width(), 16), c.texts.worldSettingLanguage(),
                         c.font(10.5), colors.inkMuted);
                    y += 18;
                    chips(c, QPointF(box->left(), y),
                          {{c.texts.worldAny(), false},
                           {languageLabel(current), true},
                           {languageLabel(other), false}});
                    y += 26 + 8;
                    line(c, QRectF(box->left(), y, box->width(), 16), c.texts.worldSettingGenre(),
                         c.font(10.5), colors.inkMuted);
                    y += 18;
                    chips(c, QPointF(box->left(), y),
                          {{c.texts.worldAny(), false},
                           {genreLabel(QStringLiteral("fantasy")), false},
                           {genreLabel(QStringLiteral("mystery")), true}});
                    y += 26 + 8;
                    const QFont applyFont = c.font(11.5, QFont::Bold);
                    const double applyWidth =
                        QFontMetricsF(applyFont).horizontalAdvance(c.texts.worldApplyFilters()) + 28;
                    const QRectF apply(box->right() - applyWidth, y, applyWidth, 30);
                    highlight(c, apply, 15);
                    pill(c, apply.topLeft(), 30, c.texts.worldApplyFilters(), applyFont, colors.primary,
                         colors.onPrimary);
                }
                // Title 22, then a label of 18 and a chip row of 26 + 8 for each of the two
                // filters, then the button of 30. That makes 156, the point where the y steps
                // above end.
                return 22 + 18 + 34 + 18 + 34 + 30;
            }
            if (box) {
                paintGlyph(c.painter, Glyph::explicitContent, QRectF(box->left(), box->top() + 7, 24, 24),
                           colors.inkMuted);
                line(c, QRectF(box->left() + 34, box->top(), box->width() - 34 - 52, 20),
                     c.texts.worldShowMature(), c.font(12.5, QFont::Bold), colors.ink);
                line(c, QRectF(box->left() + 34, box->top() + 19, box->width() - 34 - 52, 16),
                     c.texts.worldShowMatureSubtitle(), c.font(10.5), colors.inkMuted);
                switchAt(c, QRectF(box->right() - 48, box->top() + 3, 48, 32), false);
            }
            return 38;
        });
    }

private:
    // Lays the chips out in one row from left to right, 6 apart. Selected ones are filled by
    // pill(), which reports its own width. The others are outlined here, with a width of text plus
    // 20, so a label 40 wide takes 60 and the next chip starts 66 further on.
    static void chips(TourCanvas& c, const QPointF& at, const QList<std::pair<QString, bool>>& items) {
        const ThemeColors& colors = c.tokens.colors;
        double x = at.x();
        for (const auto& [label, selected] : items) {
            const QFont font = c.font(11.5, selected ? QFont::Bold : QFont::Normal);
            if (selected) {
                x += pill(c, QPointF(x, at.y()), 26, label, font, colors.primaryContainer,
                          colors.onPrimaryContainer) +
                     6;
                continue;
            }
            const double width = QFontMetricsF(font).horizontalAdvance(label) + 20;
            QPainter& p = c.painter;
            p.save();
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(colors.line, 1));
            p.setBrush(Qt::NoBrush);
            // The half-unit inset keeps the 1-wide outline inside the chip's 26-high area, as a
            // pen is centred on its path. Drawn on the full rectangle, half of the line would fall
            // outside.
            p.drawRoundedRect(QRectF(x + 0.5, at.y() + 0.5, width - 1, 25), 13, 13);
            p.restore();
            line(c, QRectF(x, at.y(), width, 26), label, font, colors.ink, Qt::AlignHCenter);
            x += width + 6;
        }
    }

    bool sessions_;
};

}  // namespace

// The comparison is exact, and the current code is passed through unchecked. "en" gives en and es,
// "de" gives de and en, and an unlisted or empty code is paired with en.
std::pair<QString, QString> tourLanguageChips(const QString& currentCode) {
    static const char* const order[] = {"en", "es", "pt", "fr", "de", "it", "ru", "ja", "ko", "zh"};
    for (const char* code : order) {
        const QString other = QString::fromLatin1(code);
        if (other != currentCode) {
            return {currentCode, other};
        }
    }
    return {currentCode, QStringLiteral("en")};
}

// Builds a new object on each call. Only the two World kinds read the options, and they copy what
// they need, so a later change to the options takes effect only in a newly built preview.
std::shared_ptr<const TourPreview> tourPreview(TourPreviewKind kind, const TourPreviewOptions& options) {
    switch (kind) {
        case TourPreviewKind::welcome:
            return std::make_shared<WelcomePreview>();
        case TourPreviewKind::character:
            return std::make_shared<CharacterPreview>();
        case TourPreviewKind::chat:
            return std::make_shared<ChatPreview>();
        case TourPreviewKind::addCharacter:
            return std::make_shared<AddCharacterPreview>();
        case TourPreviewKind::ai:
            return std::make_shared<AiPreview>();
        case TourPreviewKind::world:
            return std::make_shared<WorldPreview>(options.webHost);
        case TourPreviewKind::worldFilters:
            return std::make_shared<WorldFiltersPreview>(options.sessions);
    }
    // Reached only for a value outside the enumeration. The switch has no default, so compilers
    // can warn when a new kind is added without a case here.
    return nullptr;
}

}  // namespace zt
