#pragma once
// The rows of the friends lists as kinds of the painted list: people cards (FriendRow: avatar, name,
// subtitle, action buttons under the texts, a trailing button or menu, the person's nameplate) and
// family request cards, laid out in a grid of equal columns (cells at least 440 wide, at most two),
// section labels with a count, hint lines and the room left below the last row.
//
//     FriendsGridRow row;  row.cells = {cell};  model.append({key, kFriendsGridKind, shared(row)});
//     connect(&list, &PaintedList::rowClicked, [&](qsizetype i, int part, QPointF) {
//         const FriendHit hit = FriendHit::of(part); ... });
//
// Painting reads the tokens of the paint context and the pictures of PeoplePictures; the family
// card's tint follows its highlight over 400 ms (at once with reduced motion). UI thread only.

#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "core/widgets/glyphs.h"
#include "core/widgets/painted_list_rows.h"

class QWidget;

namespace zt {

class DressedRows;
class PeoplePictures;

inline constexpr int kFriendsGridKind = 5301;
inline constexpr int kFriendsLabelKind = 5302;
inline constexpr int kFriendsTextKind = 5303;

struct FriendButton {
    enum class Style { filled, outlined, text };
    QString id;
    QString label;
    Style style = Style::filled;
    bool enabled = true;
    bool operator==(const FriendButton&) const = default;
};

struct FriendCell {
    QString key;  // "friend-row-" + id, "family-request-" + id, …
    QString userId;
    QString name;      // as shown (already cleaned)
    QString subtitle;  // may be empty
    std::optional<QString> picture;
    QList<FriendButton> actions;           // under the texts
    std::optional<FriendButton> trailing;  // a button at the end
    bool menu = false;                     // a "more options" button at the end
    std::optional<Glyph> trailingIcon;     // a muted icon at the end; taps on it are the card's
    bool tappable = false;                 // the card reacts to taps
    bool avatarTappable = false;
    // The person whose nameplate the card's content lies on (none: the plain card).
    std::optional<QString> nameplateUserId;
    bool dressedAvatar = false;  // the avatar wears the person's border and effect

    // Family request cards: the two characters instead of the avatar, a suggestion line, the tint.
    bool family = false;
    QString fromCharacter;
    QString toCharacter;
    std::optional<QString> fromCharacterPicture;
    std::optional<QString> toCharacterPicture;
    QString suggestion;
    bool highlighted = false;
    qint64 highlightChangedMs = -1;  // the list's clock when the tint was last switched

    bool operator==(const FriendCell&) const = default;
};

struct FriendsGridRow : PaintedRowData {
    QList<FriendCell> cells;
    int columns = 1;
};

struct FriendsLabelRow : PaintedRowData {
    QString title;
    std::optional<int> count;
};

// A line of text (muted hint, centred "no match"), or empty room of `height`.
struct FriendsTextRow : PaintedRowData {
    QString text;
    bool centred = false;
    double height = 0;
};

// What a click hit: the cell's column and its part.
struct FriendHit {
    enum class Part { none, card, avatar, menu, trailing, action };
    int column = 0;
    Part part = Part::none;
    int action = -1;  // the action's index when part is action

    static int encode(int column, Part part, int action = -1);
    static FriendHit of(int part);
};

// Columns for a width: one per 440 px, at most two.
int friendColumns(double width);
// The cells in grid rows of `columns`.
QList<std::shared_ptr<const FriendsGridRow>> inGridRows(const QList<FriendCell>& cells, int columns);

class FriendsGridKind : public PaintedRowDelegate {
public:
    static constexpr qint64 kTintMs = 400;

    // With `dressed`, avatars wear their owners' borders and effects and cards their nameplates, drawn
    // at the cosmetic clock of the scope above `list`.
    explicit FriendsGridKind(PeoplePictures* pictures, bool reducedMotion = false,
                             DressedRows* dressed = nullptr, const QWidget* list = nullptr);

    std::shared_ptr<PaintedRowLayout> layout(const PaintedRow& row,
                                             const RowLayoutContext& context) const override;
    void paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& layout,
               const RowPaintContext& context) const override;
    double estimatedHeight(const PaintedRow& row, int width) const override;
    int hitTest(const PaintedRow& row, const PaintedRowLayout& layout, QPointF local) const override;
    bool movingAt(const PaintedRow& row, const PaintedRowLayout& layout, qint64 nowMs) const override;
    QMargins overhang(const PaintedRow& row, const PaintedRowLayout& layout) const override;

    static double cellHeight(const FriendCell& cell);

private:
    PeoplePictures* pictures_;
    bool reducedMotion_;
    DressedRows* dressed_;
    const QWidget* list_;
};

class FriendsLabelKind : public PaintedRowDelegate {
public:
    std::shared_ptr<PaintedRowLayout> layout(const PaintedRow& row,
                                             const RowLayoutContext& context) const override;
    void paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& layout,
               const RowPaintContext& context) const override;
    bool selectable(const PaintedRow&) const override { return false; }
};

class FriendsTextKind : public PaintedRowDelegate {
public:
    std::shared_ptr<PaintedRowLayout> layout(const PaintedRow& row,
                                             const RowLayoutContext& context) const override;
    void paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& layout,
               const RowPaintContext& context) const override;
    bool selectable(const PaintedRow&) const override { return false; }
    int hitTest(const PaintedRow&, const PaintedRowLayout&, QPointF) const override { return -1; }
};

}  // namespace zt
