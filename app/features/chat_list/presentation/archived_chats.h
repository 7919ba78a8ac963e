#pragma once
// The archive: archived chats leave the chat list but stay the user's chats. The list shows one
// entry row with their number ("archived-chats-entry", a row kind of the painted list), which opens
// ArchivedChatsScreen: the archived chats by recent activity, each a chat row whose hold menu can
// bring it back. The archived ids belong to ChatPlacesService; this only reads them.

#include <QList>
#include <QSet>
#include <QWidget>
#include <memory>

#include "core/widgets/painted_list_rows.h"
#include "features/chat/domain/chat.h"
#include "features/chat_list/presentation/chat_list_context.h"

class QLabel;

namespace zt {

class ChatListRows;
class PaintedList;

// The chats whose id is archived, most recent activity first (the last message, else the last
// update); no further tie-break.
ChatList archivedAmong(const ChatList& chats, const QSet<QString>& archivedIds);

struct ArchivedChatsEntryData : PaintedRowData {
    int count = 0;
    QString label;  // "Archived"
};

struct ArchivedChatsEntry {
    static constexpr int kKind = 41;
    static inline const QString kKey = QStringLiteral("archived-chats-entry");
    static PaintedRow row(int count, QString label);
};

class ArchivedChatsEntryKind : public PaintedRowDelegate {
public:
    std::shared_ptr<PaintedRowLayout> layout(const PaintedRow& row,
                                             const RowLayoutContext& context) const override;
    void paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& layout,
               const RowPaintContext& context) const override;
    double estimatedHeight(const PaintedRow&, int) const override { return 84; }
};

class ArchivedChatsScreen : public QWidget {
    Q_OBJECT
public:
    // `from` is the widget it was opened from: its catalogue and theme dress the page being built.
    ArchivedChatsScreen(ChatListContext context, QWidget* from, QWidget* parent = nullptr);
    ~ArchivedChatsScreen() override;

    PaintedList* list() const { return list_; }
    ChatListRows* rows() const { return rows_.get(); }
    QWidget* emptyView() const { return empty_; }

protected:
    bool event(QEvent* event) override;

private:
    void show();

    ChatListContext context_;
    PaintedList* list_ = nullptr;
    std::unique_ptr<ChatListRows> rows_;
    QWidget* empty_ = nullptr;
};

// Pushes the archive over the screen of `context`.
void openArchivedChats(QWidget* context, const ChatListContext& env);

}  // namespace zt
