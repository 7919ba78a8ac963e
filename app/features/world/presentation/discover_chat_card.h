#pragma once
// One public chat of the World feed as a row kind of the painted list: its picture, title, facts,
// tagline, owner, threads and next session, one action (Yours, Open, a progress ring, Cancel
// Request, Full or Join) and, while boosted, a warm highlight and the compact Boosted mark. The
// card calls no service: its host makes the row values (texts computed once per build with the time
// of that build) and answers the parts clicked.
//
//     list.setDelegate(DiscoverChatCard::kKind, std::make_shared<DiscoverChatCardKind>(&list, clock));
//     model.update({DiscoverChatCard::row(DiscoverChatCard::make(listing, inputs, texts, filter))});
//     connect(&list, &PaintedList::rowClicked, [&](qsizetype i, int part, QPointF) { … part … });
//
// Rows are values: a change of busy, requested, the threads line or the listing is a new row. A
// boost that ends while a card is on screen keeps its highlight until the card is built again.

#include <QColor>
#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/cosmetics/plate_bakes.h"
#include "core/widgets/painted_list_rows.h"
#include "core/widgets/row_fills.h"
#include "features/world/domain/discover_chat.h"
#include "features/world/presentation/world_threads_line.h"

namespace zt {

class AppLocalizations;
class ContentFilterService;
class PaintedList;
struct ColorScheme;
namespace async {
class Clock;
}

// The action a card offers, in the order it is chosen.
enum class CardAction { yours, open, busy, cancelRequest, full, join };

// The theme colours a card reads beyond the tokens (taken from the toolkit theme by the host).
struct CardColors {
    QColor tertiary;
    QColor secondaryContainer, onSecondaryContainer;
    QColor errorContainer, onErrorContainer;
    QColor outlineVariant;
    bool dark = false;
    static CardColors of(const ColorScheme& scheme, bool dark);
    bool operator==(const CardColors&) const = default;
};

struct DiscoverChatCardData : PaintedRowData {
    DiscoverChat chat;
    bool busy = false;
    bool requested = false;
    // Computed when the row is made.
    QString title;                   // filtered for World
    std::optional<QString> tagline;  // masked always; none when blank
    QString facts;                   // "3/10 · English · Fantasy"
    QString owner;                   // "by mira"
    QString matureText;
    bool boosted = false;
    QString boostedText;
    QString boostedTip;               // shown while the pointer rests on the Boosted mark
    std::optional<QString> backdrop;  // the nameplate that can be drawn
    std::optional<WorldThreadsLine::Snapshot> threads;
    bool sessionShown = false;
    bool sessionLive = false;
    QString sessionText;
    std::optional<QString> rsvpText;  // the RSVP button, while the session is ahead
    bool going = false;
    CardAction action = CardAction::join;
    QString actionText;
    CardColors colors;
};

struct DiscoverChatCard {
    static constexpr int kKind = 55;
    // Parts of a click.
    enum Part { tap = 0, action = 1, rsvp = 2, threadsHeader = 3, threadOpen = 100 };
    static constexpr double kThumbnail = 48;

    struct Inputs {
        bool busy = false;
        bool requested = false;
        bool threadsOn = false;
        bool sessionsOn = false;
        const WorldThreadsLine* threads = nullptr;  // the card's line, when the chat has threads
        QDateTime now;
        CardColors colors;
    };
    // The row values of a listing; `filter` none: texts unmasked.
    static std::shared_ptr<DiscoverChatCardData> make(const DiscoverChat& chat, const Inputs& inputs,
                                                      const AppLocalizations& texts,
                                                      ContentFilterService* filter);
    static CardAction actionOf(const DiscoverChat& chat, bool busy, bool requested);
    static QString keyFor(const QString& chatId) { return QStringLiteral("world-card-") + chatId; }
    static PaintedRow row(std::shared_ptr<DiscoverChatCardData> data);
};

class DiscoverChatCardKind : public PaintedRowDelegate {
public:
    // `list` is asked to repaint a row when its picture arrives; `clock` times the pictures' fades.
    DiscoverChatCardKind(PaintedList* list, async::Clock& clock);

    std::shared_ptr<PaintedRowLayout> layout(const PaintedRow& row,
                                             const RowLayoutContext& context) const override;
    void paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& layout,
               const RowPaintContext& context) const override;
    double estimatedHeight(const PaintedRow& row, int width) const override;
    int hitTest(const PaintedRow& row, const PaintedRowLayout& layout, QPointF local) const override;
    double shownHeight(const PaintedRow& row, const PaintedRowLayout& layout, qint64 nowMs) const override;
    bool movingAt(const PaintedRow& row, const PaintedRowLayout& layout, qint64 nowMs) const override;
    bool selectable(const PaintedRow& row) const override;
    QString toolTipAt(const PaintedRow& row, const PaintedRowLayout& layout, QPointF local) const override;

    // The open chat id of a thread-open part (`part` − threadOpen is the thread's index).
    static std::optional<QString> threadChatOf(const PaintedRow& row, int part);
    // Makes a laid-out card `height` tall (never shorter): its frame reaches down to the same margin
    // below, its content stays where it is. Cards side by side in a grid row share the tallest height.
    static void stretchTo(PaintedRowLayout& layout, double height);
    // The card's frame in its layout.
    static QRectF frameOf(const PaintedRowLayout& layout);
    // The frame of a card whose backdrop moves on the cosmetic clock (its list repaints it on every
    // step of that clock, see world_feed_tab.h); none for a still card.
    static std::optional<QRectF> movingFrameOf(const PaintedRowLayout& layout);

    // Whether a card on a moving plate lays its fill under the plate and what it shows over the plate
    // from images drawn once (on by default; off paints them at every step, as reference for tests
    // and benchmarks).
    static void setKeepsContent(bool keeps);

private:
    // Everything the card shows over its frame and plate.
    void paintContent(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& layout,
                      const RowPaintContext& context, const ZtTokens& tokens) const;
    // Lays `content` (the veil, outline and content over the plate) from the image kept in the layout,
    // drawn first when its inputs (the veil's and outline's colours among them) changed; false where
    // the painter would not draw the image one to one.
    static bool layContent(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& layout,
                           const RowPaintContext& context, const ZtTokens& tokens,
                           const std::function<void(QPainter&)>& content, QRgb veil, QRgb outline);

    PaintedList* list_;
    async::Clock& clock_;
    // The cards' plates baked for their size; the list repaints when one arrives.
    std::unique_ptr<BakedPlates> plates_;
    // The fills under the cards' plates, and the veils and outlines over them where the content is
    // not kept, which stay put while the plates move: a grid's columns and rows fall on a few dozen
    // places within a pixel, some 17 MB of them at ratio 2.
    mutable KeptFrames frames_{24 << 20};
};

}  // namespace zt
