#pragma once
// The rows of the participants list of the chat settings, as a kind of the painted list: the
// person's round picture, the name on one line (struck through when the viewer blocked them, "You"
// after the viewer's own), under it either the role tags and the activity line or one small line
// (the role label and the activity, or "Blocked"), and a menu button at the end when the viewer may
// act on them.
//
//     model.append({u"participant-" + id, kParticipantRowKind, std::make_shared<ParticipantRow>(row)});
//     connect(&list, &PaintedList::rowClicked, [&](qsizetype i, int part, QPointF) {
//         if (part == ParticipantRowKind::kMenuPart) openMenu(i); else openProfile(i); });
//
// Every text is drawn as plain text. Paint reads the tokens of the paint context and the pictures
// of PeoplePictures. UI thread only.

#include <QColor>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "core/widgets/painted_list_rows.h"

class QWidget;

namespace zt {

class DressedRows;
class PeoplePictures;

inline constexpr int kParticipantRowKind = 5001;
inline constexpr int kParticipantNoteKind = 5002;

struct ParticipantTag {
    QString name;
    QColor fill;
    QColor ink;
    bool operator==(const ParticipantTag&) const = default;
};

struct ParticipantRow : PaintedRowData {
    QString userId;
    QString name;  // already cleaned
    std::optional<QString> picture;
    bool you = false;
    QString youLabel;
    bool blocked = false;
    // Under the name: the tags (with `line` under them, may be empty), or `line` alone.
    QList<ParticipantTag> tags;
    QString line;
    bool lineIsError = false;  // "Blocked"
    bool hasActivity = false;  // the line holds an activity text
    bool menu = false;
};

// A muted line of text (no match, nobody else), centred when asked.
struct ParticipantNoteRow : PaintedRowData {
    QString text;
    bool error = false;
};

class ParticipantRowKind : public PaintedRowDelegate {
public:
    static constexpr int kMenuPart = 1;
    static constexpr double kAvatar = 40;
    static constexpr double kMenuSize = 36;

    // With `dressed`, a participant the viewer has not blocked wears their border and effect and lies
    // on their nameplate, drawn at the cosmetic clock of the scope above `list`.
    explicit ParticipantRowKind(PeoplePictures* pictures, DressedRows* dressed = nullptr,
                                const QWidget* list = nullptr)
        : pictures_(pictures), dressed_(dressed), list_(list) {}

    std::shared_ptr<PaintedRowLayout> layout(const PaintedRow& row,
                                             const RowLayoutContext& context) const override;
    void paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& layout,
               const RowPaintContext& context) const override;
    double estimatedHeight(const PaintedRow& row, int width) const override;
    int hitTest(const PaintedRow& row, const PaintedRowLayout& layout, QPointF local) const override;
    QMargins overhang(const PaintedRow& row, const PaintedRowLayout& layout) const override;

private:
    PeoplePictures* pictures_;
    DressedRows* dressed_;
    const QWidget* list_;
};

class ParticipantNoteKind : public PaintedRowDelegate {
public:
    std::shared_ptr<PaintedRowLayout> layout(const PaintedRow& row,
                                             const RowLayoutContext& context) const override;
    void paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& layout,
               const RowPaintContext& context) const override;
    bool selectable(const PaintedRow&) const override { return false; }
    int hitTest(const PaintedRow&, const PaintedRowLayout&, QPointF) const override { return -1; }
};

}  // namespace zt
