#pragma once
// The row kinds of the media history's painted lists: grid rows of square tiles, link rows, file
// rows (voice messages embed their bubble) and the footer (a spinner or "Retry").

#include <QString>
#include <memory>
#include <vector>

#include "core/images/instant_image.h"
#include "core/widgets/painted_list_rows.h"
#include "features/chat/presentation/media_history/media_history_tab.h"

namespace zt {

namespace async {
class Clock;
}

enum MediaHistoryRowKind { kMediaGridKind = 1, kMediaLinkKind, kMediaFileKind, kMediaFooterKind };

struct MediaGridRow : PaintedRowData {
    std::vector<MediaHistoryItem> items;
    int columns = 3;
    bool top = false;  // the first grid row (the outer padding)
};
struct MediaLinkRow : PaintedRowData {
    MediaHistoryItem item;
    QString title;
    QString byline;
    bool showInChat = false;
};
struct MediaFileRow : PaintedRowData {
    MediaHistoryItem item;
    QString byline;
    bool showInChat = false;
};
struct MediaFooterRow : PaintedRowData {
    bool loading = false;
    bool failed = false;
    QString retry;
};

// Parts a click reports: a grid cell is its column + 1; rows answer these.
constexpr int kMediaPartRow = 1;
constexpr int kMediaPartShowInChat = 2;

// The picture a tile shows: a video's thumbnail, a GIF's preview (else thumbnail, else address), an
// image's address.
QString mediaTileSource(const Attachment& attachment);

std::shared_ptr<PaintedRowDelegate> makeMediaGridKind(async::Clock& clock, class PaintedList* list);
std::shared_ptr<PaintedRowDelegate> makeMediaLinkKind(const QString& showInChatTip);
std::shared_ptr<PaintedRowDelegate> makeMediaFileKind(const QString& showInChatTip);
std::shared_ptr<PaintedRowDelegate> makeMediaFooterKind();

}  // namespace zt
