#pragma once
// The speaker picker's rows on the app's painted list: the header ("Speaking as …" with "Unselect"),
// a character, a player's heading, the "Add Your Character" tile, the "Add character" row, the
// loading box, the empty state and the room kept under the rows for the narrator button.
//
//     list.setDelegate(SpeakerRows::kCharacter, kind);   // one SpeakerRowKind serves every kind
//     model.update({SpeakerRows::header(headerData), SpeakerRows::character(rowData), ...});
//
// Rows carry everything they paint, texts already in the reader's language and the picker's colours,
// so a row is replaced only when what it shows changed (`operator==` of the data). Heights are fixed
// per kind except the empty state's, which wraps its texts at the row's width. Parts: the header's
// "Unselect" and the empty state's button answer 1, the rows that can be tapped as a whole 0, the
// rest -1 (not tappable). UI thread only.

#include <QColor>
#include <QFont>
#include <QString>
#include <memory>
#include <optional>

#include "core/widgets/painted_list_rows.h"

namespace zt {

class DressedRowTicker;
class DressedRows;
class PaintedList;

// The picker's colours and font, read from its theme when the rows are made.
struct SpeakerRowLook {
    QColor ink;       // on-surface
    QColor inkMuted;  // on-surface-variant
    QColor primary;
    QColor onPrimary;
    QColor primaryContainer;
    QColor onPrimaryContainer;
    QColor selected;     // secondary container at 0.55
    QColor placeholder;  // high surface container
    QColor surface;
    QFont font;
    bool operator==(const SpeakerRowLook&) const = default;
};

// The rows' data compare by their own fields (the base carries none).
struct SpeakerRowData : PaintedRowData {
    bool operator==(const SpeakerRowData&) const { return true; }
};

struct SpeakerHeaderRowData : SpeakerRowData {
    QString label;
    QString unselect;  // empty: no "Unselect"
    SpeakerRowLook look;
    bool operator==(const SpeakerHeaderRowData&) const = default;
};

struct SpeakerCharacterRowData : SpeakerRowData {
    QString characterId;
    QString title;  // the name, or "Loading..." while the character is not loaded
    bool loaded = false;
    std::optional<QString> avatarUrl;  // none: the initial (loaded) or the placeholder
    bool selected = false;
    bool holdable = false;             // a long press opens the character's card
    std::optional<QString> nameplate;  // a nameplate the catalogue knows: the row stands on it
    SpeakerRowLook look;
    bool operator==(const SpeakerCharacterRowData&) const = default;
};

struct SpeakerPlayerRowData : SpeakerRowData {
    QString name;
    bool known = false;  // a known participant shows their small avatar
    std::optional<QString> pictureUrl;
    SpeakerRowLook look;
    bool operator==(const SpeakerPlayerRowData&) const = default;
};

// The "Add Your Character" tile (with its subtitle) and the "Add character" row (without).
struct SpeakerActionRowData : SpeakerRowData {
    QString title;
    QString subtitle;
    bool selected = false;
    int endInset = 0;  // kept free at the row's end (the narrator button)
    SpeakerRowLook look;
    bool operator==(const SpeakerActionRowData&) const = default;
};

struct SpeakerEmptyRowData : SpeakerRowData {
    QString title;
    QString body;    // empty: none (direct chats)
    QString button;  // empty: no action
    int bottomInset = 0;
    SpeakerRowLook look;
    bool operator==(const SpeakerEmptyRowData&) const = default;
};

struct SpeakerLookRowData : SpeakerRowData {
    SpeakerRowLook look;
    bool operator==(const SpeakerLookRowData&) const = default;
};

struct SpeakerRows {
    enum Kind { kHeader = 351, kCharacter, kPlayer, kAction, kLoading, kEmpty, kEnd };
    static constexpr double kHeaderHeight = 44;
    static constexpr double kCharacterHeight = 60;
    static constexpr double kPlayerHeight = 44;
    static constexpr double kTileHeight = 68;
    static constexpr double kAddHeight = 60;
    static constexpr double kLoadingHeight = 72;
    static constexpr double kEndHeight = 60;
    static constexpr double kAvatar = 48;  // the medium avatar
    static constexpr double kSmallAvatar = 32;

    static QString characterKey(const QString& id) { return QStringLiteral("speaker_") + id; }
    static QString playerKey(const QString& ownerId) { return QStringLiteral("speaker_player_") + ownerId; }
    static inline const QString kHeaderKey = QStringLiteral("speaker_header");
    static inline const QString kAddYourCharacterKey = QStringLiteral("speaker_add_your_character");
    static inline const QString kAddCharacterKey = QStringLiteral("speaker_add_character");
    static inline const QString kLoadingKey = QStringLiteral("speaker_loading");
    static inline const QString kEmptyKey = QStringLiteral("speaker_empty");
    static inline const QString kEndKey = QStringLiteral("speaker_end");

    static PaintedRow header(std::shared_ptr<const SpeakerHeaderRowData> data);
    static PaintedRow character(std::shared_ptr<const SpeakerCharacterRowData> data);
    static PaintedRow player(const QString& ownerId, std::shared_ptr<const SpeakerPlayerRowData> data);
    static PaintedRow addYourCharacter(std::shared_ptr<const SpeakerActionRowData> data);
    static PaintedRow addCharacter(std::shared_ptr<const SpeakerActionRowData> data);
    static PaintedRow loading(std::shared_ptr<const SpeakerLookRowData> data);
    static PaintedRow empty(std::shared_ptr<const SpeakerEmptyRowData> data);
    static PaintedRow end();

    // Whether two rows show the same (same key, kind and equal data).
    static bool same(const PaintedRow& a, const PaintedRow& b);
    // The empty state's height at `width`.
    static double emptyHeight(const SpeakerEmptyRowData& data, double width);
    // Where the header's "Unselect" and the empty state's button stand, in row coordinates.
    static QRectF unselectBox(const SpeakerHeaderRowData& data, double width);
    static QRectF emptyButtonBox(const SpeakerEmptyRowData& data, double width);
};

// Lays out and paints every kind above; `list` gives the pictures their clock (null: initials only),
// `dressed` keeps the nameplates' painters and `ticker` their time (null: no backdrops).
class SpeakerRowKind : public PaintedRowDelegate {
public:
    explicit SpeakerRowKind(PaintedList* list, DressedRows* dressed = nullptr,
                            const DressedRowTicker* ticker = nullptr)
        : list_(list), dressed_(dressed), ticker_(ticker) {}

    std::shared_ptr<PaintedRowLayout> layout(const PaintedRow& row,
                                             const RowLayoutContext& context) const override;
    void paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& layout,
               const RowPaintContext& context) const override;
    double estimatedHeight(const PaintedRow& row, int width) const override;
    bool movingAt(const PaintedRow& row, const PaintedRowLayout& layout, qint64 nowMs) const override;
    int hitTest(const PaintedRow& row, const PaintedRowLayout& layout, QPointF local) const override;
    std::optional<Qt::CursorShape> cursorAt(const PaintedRow& row, const PaintedRowLayout& layout,
                                            QPointF local) const override;
    bool selectable(const PaintedRow& row) const override;

private:
    PaintedList* list_;
    DressedRows* dressed_;
    const DressedRowTicker* ticker_;
};

}  // namespace zt
