/*
 * A card that shows how much media, links and files a chat holds, with up to four thumbnails, and
 * opens the full history on a click or key. The constructor starts `loadCounts`, which fills the
 * count, the previews and the thumbnail widgets; `heightForWidth`, `place` and `paintEvent` then
 * work from that state. `open` waits for the history page and passes a picked message to the chat.
 * Both coroutines can outlast the widget, so after waiting they check a QPointer before touching
 * members. UI thread only.
 */
#include "features/chat/presentation/media_history/media_history_row.h"

#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include "core/errors/app_exception.h"
#include "core/images/app_images.h"
#include "core/images/instant_image.h"
#include "core/navigation/navigator_utils.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/glyphs.h"
#include "l10n/app_localizations.h"
#include "libs/async/detach.h"
#include "libs/async/shared_result.h"

Q_LOGGING_CATEGORY(lcMediaHistoryRow, "zt.chat.media_history.row")

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// Shared by the height, the painting and the thumbnail positions: the thumbnails begin exactly
// where the title band ends.
constexpr int kTitleHeight = 56;
constexpr int kPadding = 16;

// The picture of a thumbnail: a video's thumbnail, a GIF's thumbnail (else preview, else address),
// an image's address.
QString thumbSource(const Attachment& a) {
    switch (a.type) {
        case AttachmentType::video:
            // A video without a thumbnail gives an empty string, not the video's own address,
            // which is no picture. `loadCounts` then builds the image without a source.
            return a.thumbnailUrl.value_or(QString());
        case AttachmentType::gif:
            // An empty address counts as missing, so the next choice gets its turn.
            if (a.thumbnailUrl && !a.thumbnailUrl->isEmpty()) {
                return *a.thumbnailUrl;
            }
            if (a.previewUrl && !a.previewUrl->isEmpty()) {
                return *a.previewUrl;
            }
            return a.url;
        default:
            return a.url;
    }
}

// The white play circle over a video's thumbnail.
class PlayMark final : public QWidget {
public:
    // Mouse events pass through. The mark has no layout, so it watches the thumbnail's resize
    // events to keep covering it.
    explicit PlayMark(QWidget* thumb) : QWidget(thumb) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        thumb->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            setGeometry(parentWidget()->rect());
        }
        // Never consumes the event: the thumbnail still has to handle its own resize.
        return false;
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF mid = QRectF(rect()).center();
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(QColor(0, 0, 0, 90));
        p.drawEllipse(mid, 14, 14);
        paintGlyph(p, Glyph::play, QRectF(mid - QPointF(10, 10), QSizeF(20, 20)), Qt::white);
    }
};

}  // namespace

MediaHistoryRow::MediaHistoryRow(QString chatId, MediaHistorySources sources, ShowInChat showInChat,
                                 QWidget* parent)
    : QWidget(parent),
      chatId_(std::move(chatId)),
      sources_(std::move(sources)),
      showInChat_(std::move(showInChat)) {
    setObjectName(u"media-history-row"_s);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Comes last because a QCoro task runs at once up to its first suspension, so the chat id and
    // sources must already be in place.
    async::detach(loadCounts(), u"MediaHistoryRow"_s);
}

MediaHistoryRow::~MediaHistoryRow() = default;

double MediaHistoryRow::thumbSide(double width) {
    // The 18 is the three gaps of 6 that `place` leaves between four thumbnails. An inner width of
    // 328 gives (328 - 26) / 4 = 75.5; the limits take hold below 186 and above 410.
    return std::clamp((width - 8 - 18) / 4, 40.0, 96.0);
}

QSize MediaHistoryRow::sizeHint() const {
    return {360, heightForWidth(360)};
}

int MediaHistoryRow::heightForWidth(int width) const {
    const double inner = width - 2 * kPadding;
    // Without previews the row is just the title band, 56. At a width of 360 with previews it is
    // 56 + 76 + 16 = 148, the side rounded up so the thumbnails aren't cut off.
    return kTitleHeight + (previews_.isEmpty() ? 0 : int(std::ceil(thumbSide(inner))) + kPadding);
}

QCoro::Task<void> MediaHistoryRow::loadCounts() {
    // Taken before the first wait, while the widget certainly exists.
    const QPointer<MediaHistoryRow> self(this);
    if (!sources_.load) {
        co_return;
    }
    try {
        // The three first pages at the same time.
        QCoro::Task<MediaHistoryPage> mediaAsk =
            sources_.load(chatId_, MediaHistoryKind::media, std::nullopt, 60);
        QCoro::Task<MediaHistoryPage> linksAsk =
            sources_.load(chatId_, MediaHistoryKind::links, std::nullopt, 60);
        QCoro::Task<MediaHistoryPage> filesAsk =
            sources_.load(chatId_, MediaHistoryKind::files, std::nullopt, 60);
        // All three requests are under way before the first wait, so awaiting them in turn costs
        // about as long as the slowest, not the sum.
        async::SharedResult<MediaHistoryPage> media = async::shared(std::move(mediaAsk));
        async::SharedResult<MediaHistoryPage> links = async::shared(std::move(linksAsk));
        async::SharedResult<MediaHistoryPage> files = async::shared(std::move(filesAsk));
        const MediaHistoryPage mediaPage = co_await media;
        const MediaHistoryPage linksPage = co_await links;
        const MediaHistoryPage filesPage = co_await files;
        // The row may have been destroyed during the waits. The coroutine's own variables are
        // still valid then, but no member is.
        if (!self) {
            co_return;
        }
        // Collected in locals and stored only after all three pages arrived, so a failed page
        // never leaves a partial count.
        int count = 0;
        QList<Attachment> previews;
        for (const MessageModel& m : mediaPage.messages) {
            for (const Attachment& a : m.attachments) {
                // A message can hold attachments of other kinds too, so each is checked. Counting
                // goes on after the four previews are full.
                if (mediaHistoryHolds(MediaHistoryKind::media, a.type)) {
                    ++count;
                    if (previews.size() < 4) {
                        previews.append(a);
                    }
                }
            }
        }
        for (const MessageModel& m : linksPage.messages) {
            // Counts links, not messages: one message with three links adds 3.
            count += int(linksIn(m).size());
        }
        for (const MessageModel& m : filesPage.messages) {
            for (const Attachment& a : m.attachments) {
                count += mediaHistoryHolds(MediaHistoryKind::files, a.type) ? 1 : 0;
            }
        }
        count_ = count;
        // One page with more to fetch is enough to make the count a lower bound, shown as "75+"
        // for 75 items found.
        more_ = mediaPage.nextBefore || linksPage.nextBefore || filesPage.nextBefore;
        previews_ = previews;
        // The row is their parent and would keep the old thumbnails on screen if only the list
        // were cleared.
        for (InstantImage* t : thumbs_) {
            delete t;
        }
        thumbs_.clear();
        for (const Attachment& a : previews_) {
            const QString source = thumbSource(a);
            InstantImageOptions options;
            options.fit = ImageFit::cover;
            auto* thumb = new InstantImage(source.isEmpty() ? nullptr : AppImages::attachment(source, 200),
                                           options, this);
            // Clicks on a thumbnail fall through to the row, which opens the history.
            thumb->setAttribute(Qt::WA_TransparentForMouseEvents);
            thumb->setObjectName(u"media-history-thumb"_s);
            if (a.type == AttachmentType::video) {
                new PlayMark(thumb);
            }
            // Qt doesn't show a child by itself when it is added to a parent that is already
            // visible.
            thumb->show();
            thumbs_.push_back(thumb);
        }
        loaded_ = true;
        // Needs the new thumbnails in the list. After it the layout is told of the changed height,
        // and a repaint brings in the count, which is painted and not a child widget.
        place();
        updateGeometry();
        update();
    } catch (...) {
        const std::exception& error = caughtException();
        qCWarning(lcMediaHistoryRow).noquote()
            << u"⚠️ Media history counts failed: "_s + failureText(error);
        // The log line above uses no member, so it is fine even when the row is gone. A failure
        // leaves count and previews as they were, and the row can still be opened.
        if (self) {
            self->loaded_ = true;
        }
    }
}

void MediaHistoryRow::place() {
    const double inner = width() - 2 * kPadding;
    const double side = thumbSide(inner);
    for (size_t i = 0; i < thumbs_.size(); ++i) {
        // At a width of 360 the side is 75.5 and the step 81.5, so the thumbnails start at 16,
        // 97.5, 179 and 260.5.
        const QRectF box(kPadding + i * (side + 6), kTitleHeight, side, side);
        thumbs_[i]->setGeometry(box.toAlignedRect());
        // The clip is in the thumbnail's own coordinates, hence the origin at 0, 0, and has to be
        // rebuilt whenever the side changes.
        QPainterPath clip;
        const double radius = 8 * zt(this).radiusScale;
        clip.addRoundedRect(QRectF(QPointF(0, 0), box.size()), radius, radius);
        thumbs_[i]->setClipPath(clip);
    }
}

void MediaHistoryRow::resizeEvent(QResizeEvent*) {
    place();
}

void MediaHistoryRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ZtTokens t = zt(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    QPainterPath card;
    // The half-pixel inset puts the 1 px border on whole pixels; on the edge itself it would be
    // blurred and half cut off.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    p.fillPath(card, t.colors.surface);
    p.setPen(QPen(t.colors.line, 1));
    p.drawPath(card);
    paintGlyph(p, Glyph::photoLibraryOutline, QRectF(kPadding, (kTitleHeight - 24) / 2.0, 24, 24),
               t.colors.primary);
    QFont f = font();
    f.setPixelSize(15);
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    p.setPen(t.colors.ink);
    const double left = kPadding + 24 + 16;
    QString countText;
    // Neither an unfinished or failed load nor a count of 0 shows a number.
    if (count_ && *count_ >= 1) {
        countText = QString::number(*count_) + (more_ ? u"+"_s : QString());
    }
    QFont small = f;
    small.setWeight(QFont::Normal);
    // The extra 12 is the gap to the title: the count is drawn right-aligned in this width, so the
    // spare room falls on its left.
    const double countWidth =
        countText.isEmpty() ? 0 : QFontMetricsF(small).horizontalAdvance(countText) + 12;
    const double right = width() - kPadding - 24 - countWidth;
    p.drawText(QRectF(left, 0, right - left, kTitleHeight),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, texts.mediaLinksFiles());
    if (!countText.isEmpty()) {
        p.setFont(small);
        p.setPen(t.colors.inkMuted);
        p.drawText(QRectF(right, 0, countWidth, kTitleHeight), Qt::AlignRight | Qt::AlignVCenter, countText);
    }
    paintGlyph(p, Glyph::chevronRight, QRectF(width() - kPadding - 24, (kTitleHeight - 24) / 2.0, 24, 24),
               t.colors.inkMuted);
}

void MediaHistoryRow::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing outside the row cancels the click, as with a button.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        async::detach(open(), u"MediaHistoryRowOpen"_s);
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void MediaHistoryRow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        async::detach(open(), u"MediaHistoryRowOpen"_s);
        return;
    }
    QWidget::keyPressEvent(event);
}

QCoro::Task<void> MediaHistoryRow::open() {
    const QPointer<MediaHistoryRow> self(this);
    QCoro::Task<std::optional<Message>> history =
        openMediaHistory(this, chatId_, bool(showInChat_), sources_);
    const std::optional<Message> picked = co_await std::move(history);
    // The page may close without a choice, or the row may have gone while it was open; either way
    // there is nothing to show.
    if (!self || !picked || !self->showInChat_) {
        co_return;
    }
    // A copy, because closing the settings page can destroy this row and its callback with it. The
    // copy and the picked message live in the coroutine and stay valid for the call after the pop.
    const ShowInChat show = self->showInChat_;
    // The settings page closes before the chat shows the message.
    NavigatorUtils::popIfCurrent(self);
    show(*picked);
}

}  // namespace zt
