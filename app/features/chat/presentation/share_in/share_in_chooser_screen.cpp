/*
 * Shows a page of shared pictures and possible chats, and hands the chat the user taps back
 * through a coroutine. `showShareInChooser` pushes the page and waits for its route to close.
 * Inside the page, a change in the sources or the query leads to a full `rebuild`, which asks the
 * sources again, filters and sorts through `shareInDestinations`, and fills `offered_` and the
 * list model in the same order. A tapped row index is looked up in `offered_`, so the two must
 * stay in step.
 */
#include "features/chat/presentation/share_in/share_in_chooser_screen.h"

#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/layout/content_box.h"
#include "core/navigation/navigator.h"
#include "core/navigation/route.h"
#include "core/share_in/share_in_coordinator.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/display_text.h"
#include "core/utils/username_rules.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/painted_list.h"
#include "core/widgets/painted_list_model.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/search_field.h"
#include "core/widgets/theme_follow.h"
#include "features/chat_list/presentation/chat_row_parts.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/clock.h"

namespace zt {

namespace {

constexpr int kChatKind = 1;
constexpr double kMaxWidth = 720;
constexpr int kThumb = 72;

QDateTime activityOf(const Chat& chat) {
    return chat.lastMessageAt ? *chat.lastMessageAt : chat.updatedAt;
}

struct ChatRowData : PaintedRowData {
    QString title;
    QString picture;  // the chat's thumbnail, or the other person's picture in a direct chat; "" when none
};

// One offered chat: a round avatar of radius 22 with the chat's picture (the title's initial until it
// arrives, or when there is none), and the title on one line.
class ChatRowKind final : public PaintedRowDelegate {
public:
    explicit ChatRowKind(ChatRowPictures* pictures) : pictures_(pictures) {}

    // The row height is fixed, so `estimatedHeight` has to give the same 64; change both together.
    std::shared_ptr<PaintedRowLayout> layout(const PaintedRow&, const RowLayoutContext&) const override {
        auto layout = std::make_shared<PaintedRowLayout>();
        layout->height = 64;
        return layout;
    }
    double estimatedHeight(const PaintedRow&, int) const override { return 64; }
    std::optional<Qt::CursorShape> cursorAt(const PaintedRow&, const PaintedRowLayout&,
                                            QPointF) const override {
        return Qt::PointingHandCursor;
    }
    void paint(QPainter& p, const PaintedRow& row, const PaintedRowLayout& layout,
               const RowPaintContext& context) const override {
        const ThemeColors& colors = context.tokens->colors;
        const ChatRowData& data = dataAs<ChatRowData>(row);
        const QString& title = data.title;
        p.setRenderHint(QPainter::Antialiasing);
        if (context.hovered || context.current) {
            p.fillRect(QRectF(0, 0, context.width, layout.height), colors.surfaceMuted);
        }
        const QRectF avatar(16, (layout.height - 44) / 2, 44, 44);
        p.setPen(Qt::NoPen);
        p.setBrush(colors.primaryContainer);
        p.drawEllipse(avatar);
        QFont initialFont = p.font();
        initialFont.setPixelSize(18);
        initialFont.setBold(true);
        p.setFont(initialFont);
        p.setPen(colors.onPrimaryContainer);
        // The initial goes down first: it stays visible while there is no picture, and a picture
        // that has arrived is painted over it.
        p.drawText(avatar, Qt::AlignCenter, initialOf(title, QStringLiteral("?")));
        if (const QImage picture =
                pictures_ ? pictures_->picture(data.picture, int(avatar.width()), context.pixelRatio)
                          : QImage();
            !picture.isNull()) {
            paintChatRowThumbnail(p, avatar, &picture, *context.tokens);
        }
        QFont titleFont = p.font();
        titleFont.setPixelSize(15);
        titleFont.setBold(false);
        titleFont.setWeight(QFont::Medium);
        p.setFont(titleFont);
        p.setPen(colors.ink);
        // Starts 14 past the avatar and ends 16 short of the right edge: in a row 400 wide the
        // text runs from 74 to 384, and a title wider than those 310 is cut with an ellipsis.
        const QRectF text(avatar.right() + 14, 0, context.width - avatar.right() - 30, layout.height);
        p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetricsF(titleFont).elidedText(title, Qt::ElideRight, text.width()));
    }

private:
    QPointer<ChatRowPictures> pictures_;
};

// A 72 × 72 rounded thumbnail of a shared picture, decoded at 72 × the pixel ratio; a plain box
// with a picture icon when it cannot be decoded (the copy went away).
class Thumbnail final : public QWidget {
public:
    Thumbnail(QString path, QWidget* parent) : QWidget(parent), path_(std::move(path)) {
        setFixedSize(kThumb, kThumb);
        setObjectName(QStringLiteral("share-in-thumb-") + path_);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const ZtTokens tokens = zt(this);
        // Decoding waits for the first paint, so a thumbnail that is never painted costs none.
        // `tried_` is set before the read, so a file that fails is not opened again on each
        // repaint.
        if (image_.isNull() && !tried_) {
            tried_ = true;
            QImageReader reader(path_);
            const QSize full = reader.size();
            const int width = qRound(kThumb * devicePixelRatioF());
            // The picture is scaled as part of the read: 4000 × 3000 at pixel ratio 2 comes out as
            // 144 × 108. A very wide one, 10000 × 20 at ratio 1, would round to height 0, hence
            // the minimum of 1. When the size is not known beforehand, the picture is read
            // unscaled.
            if (full.isValid() && full.width() > 0) {
                reader.setScaledSize(
                    QSize(width, qMax(1, qRound(double(full.height()) * width / full.width()))));
            }
            image_ = reader.read();
        }
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), tokens.borderRadius(12), tokens.borderRadius(12));
        p.setClipPath(clip);
        if (image_.isNull()) {
            p.fillRect(rect(), tokens.colors.surfaceMuted);
            paintGlyph(p, Glyph::imageOutline, QRectF(24, 24, 24, 24), tokens.colors.inkMuted);
            return;
        }
        // Takes the largest centred square so that nothing is stretched: from 144 × 108 that is
        // 108 × 108, starting at x = 18.
        const double side = std::min(image_.width(), image_.height());
        const QRectF source((image_.width() - side) / 2, (image_.height() - side) / 2, side, side);
        p.drawImage(QRectF(rect()), image_, source);
    }

public:
    bool decoded() const { return !image_.isNull(); }

private:
    QString path_;
    QImage image_;
    bool tried_ = false;
};

}  // namespace

QList<Chat> shareInDestinations(const QSet<QString>& archived, const QList<Chat>& chats,
                                const QList<Chat>& directChats, const QString& query,
                                const std::function<QString(const Chat&)>& titleOf) {
    const QString wanted = query.trimmed();
    QList<Chat> offered;
    for (const Chat& chat : chats) {
        // Archived chats are left out while browsing but can be found by a query. A query of
        // spaces counts as browsing, since it was trimmed above.
        if (wanted.isEmpty() && archived.contains(chat.id)) {
            continue;
        }
        offered.append(chat);
    }
    for (const Chat& chat : directChats) {
        // A direct chat without its `direct` facts is kept; it is dropped when the facts are there
        // and say hidden or not open to messages. Unlike the archive rule, this holds during a
        // search too.
        if (chat.direct && (chat.direct->hidden || !chat.direct->canMessage)) {
            continue;
        }
        offered.append(chat);
    }
    if (!wanted.isEmpty()) {
        QList<Chat> matching;
        for (const Chat& chat : offered) {
            // The screen passes its own `titleOf`, so a direct chat is found by the name its row
            // shows; without a function the stored title is compared.
            if (matchesSearch(titleOf ? titleOf(chat) : chat.title, wanted)) {
                matching.append(chat);
            }
        }
        offered = matching;
    }
    // Stable, so chats with equal times keep their input order, group chats ahead of direct ones.
    std::stable_sort(offered.begin(), offered.end(),
                     [](const Chat& a, const Chat& b) { return activityOf(a) > activityOf(b); });
    return offered;
}

ShareInChooserScreen::ShareInChooserScreen(ShareInPending* files, ShareInChooserSources sources,
                                           QWidget* parent)
    : QWidget(parent), files_(files), sources_(std::move(sources)) {
    setObjectName(QStringLiteral("share-in-chooser"));
    // Qt no longer clears the widget before painting, so `paintEvent` has to fill the whole of it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    const AppLocalizations& texts = AppLocalizations::of(parent ? parent : this);
    auto* column = new QWidget(this);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto* bar = new QWidget(column);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 8, 16, 8);
    row->setSpacing(8);
    auto* close = new QToolButton(bar);
    close_ = close;
    close->setObjectName(QStringLiteral("share-in-close"));
    close->setAutoRaise(true);
    close->setIconSize(QSize(24, 24));
    close->setFixedSize(40, 40);
    followToolTip(close, &AppLocalizations::cancel);
    close->setCursor(Qt::PointingHandCursor);
    connect(close, &QToolButton::clicked, this, &ShareInChooserScreen::closeRequested);
    row->addWidget(close);
    auto* title = new QLabel(bar);
    followText(title, &AppLocalizations::shareInChooseChat);
    title->setTextFormat(Qt::PlainText);
    QFont titleFont = title->font();
    titleFont.setPixelSize(20);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    row->addWidget(title, 1);
    stack->addWidget(bar);

    preview_ = new QWidget(column);
    preview_->setObjectName(QStringLiteral("share-in-preview"));
    auto* strip = new QHBoxLayout(preview_);
    strip->setContentsMargins(16, 4, 16, 4);
    strip->setSpacing(8);
    stack->addWidget(preview_);

    search_ = followMadeText(new SearchField(texts.searchChats(), QMargins(16, 12, 16, 8), column),
                             &AppLocalizations::searchChats);
    followPlaceholder(search_->lineEdit(), &AppLocalizations::searchChats);
    search_->setOnChanged([this](const QString& text) { setQuery(text); });
    stack->addWidget(search_);

    list_ = new PaintedList(async::defaultClock(), column);
    list_->setObjectName(QStringLiteral("share-in-chats"));
    model_ = new PaintedListModel(this);
    pictures_ = new ChatRowPictures(this);
    connect(pictures_, &ChatRowPictures::arrived, list_, [this] { list_->viewport()->update(); });
    list_->setDelegate(kChatKind, std::make_shared<ChatRowKind>(pictures_));
    list_->setModel(model_);
    // The row index counts through `offered_`; the range check drops an index that no longer fits
    // it.
    connect(list_, &PaintedList::rowActivated, this, [this](qsizetype index) {
        if (index >= 0 && index < offered_.size()) {
            choose(offered_.at(index));
        }
    });
    stack->addWidget(list_, 1);

    empty_ = new QLabel(column);
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setTextFormat(Qt::PlainText);
    // The list, this text and the spinner take the stretch in the same place; `rebuild` shows
    // exactly one of them at a time.
    stack->addWidget(empty_, 1);
    spinner_ = new ProgressSpinner(28, 3, std::nullopt, column);
    stack->addWidget(spinner_, 1, Qt::AlignCenter);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new ContentBox(kMaxWidth, column, this));

    if (files_) {
        listening_.append(connect(files_, &ShareInPending::changed, this, [this] { rebuildPreview(); }));
    }
    // The callback holds `this`, and `changes` decides how it is connected, so the returned
    // connections are kept for the destructor to cut.
    if (sources_.changes) {
        listening_.append(sources_.changes([this] { rebuild(); }));
    }
    applyTheme();
    rebuildPreview();
    rebuild();
}

// The screen is often built before it is placed in the window, so its colours are read again once it
// is there and whenever the theme changes.
void ShareInChooserScreen::applyTheme() {
    const ZtTokens tokens = zt(this);
    setThemedIcon(close_, Glyph::clear, &ThemeColors::ink, 24);
    paintRole(empty_, QPalette::WindowText, &ThemeColors::inkMuted);
}

void ShareInChooserScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) {
        applyTheme();
    }
}

// Sources may outlive the page; cutting the connections before the members go keeps them from
// calling `rebuild` on a destroyed object.
ShareInChooserScreen::~ShareInChooserScreen() {
    for (const QMetaObject::Connection& connection : std::as_const(listening_)) {
        QObject::disconnect(connection);
    }
}

// An unset `userId` gives an empty user, and a missing other member goes in as no name, with the
// localized unknown-user text as the fallback. A direct chat never gets as far as the thread title
// or its own stored title.
QString ShareInChooserScreen::titleOf(const Chat& chat) const {
    if (chat.kind == ChatKind::direct) {
        const QString user = sources_.userId ? sources_.userId() : QString();
        const std::optional<ChatMember> other = chat.direct ? chat.direct->otherFor(user) : std::nullopt;
        return sanitizeUsername(other ? std::optional(other->name) : std::nullopt,
                                AppLocalizations::of(this).unknownUser());
    }
    if (sources_.threadTitle) {
        if (const std::optional<QString> thread = sources_.threadTitle(chat, AppLocalizations::of(this))) {
            return *thread;
        }
    }
    return chat.title;
}

QString ShareInChooserScreen::pictureOf(const Chat& chat) const {
    if (chat.kind == ChatKind::direct) {
        const QString user = sources_.userId ? sources_.userId() : QString();
        const std::optional<ChatMember> other = chat.direct ? chat.direct->otherFor(user) : std::nullopt;
        return other && other->picture ? *other->picture : QString();
    }
    return chat.thumbnail.value_or(QString());
}

void ShareInChooserScreen::setQuery(const QString& query) {
    query_ = query;
    rebuild();
}

void ShareInChooserScreen::choose(const Chat& chat) {
    Q_EMIT chosen(chat);
}

// Empties the strip and builds it anew, so files that stayed also get new thumbnails and are
// decoded again when painted. The trailing stretch is taken out as well; it has no widget, and
// deleting a null pointer does nothing.
void ShareInChooserScreen::rebuildPreview() {
    auto* strip = static_cast<QHBoxLayout*>(preview_->layout());
    while (QLayoutItem* item = strip->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QList<PastedFile> files = files_ ? files_->files() : QList<PastedFile>();
    for (const PastedFile& file : files) {
        strip->addWidget(new Thumbnail(file.path, preview_));
    }
    strip->addStretch(1);
    preview_->setVisible(!files.isEmpty());
}

void ShareInChooserScreen::rebuild() {
    const QList<Chat> chats = sources_.chats ? sources_.chats() : QList<Chat>();
    const QList<Chat> direct = sources_.directChats ? sources_.directChats() : QList<Chat>();
    const QSet<QString> archived = sources_.archived ? sources_.archived() : QSet<QString>();
    offered_ = shareInDestinations(archived, chats, direct, query_,
                                   [this](const Chat& chat) { return titleOf(chat); });
    QList<PaintedRow> rows;
    for (const Chat& chat : offered_) {
        auto data = std::make_shared<ChatRowData>();
        data->title = titleOf(chat);
        data->picture = pictureOf(chat);
        // The key comes from the chat id, not the position, so a chat keeps it when sorting or
        // filtering moves its row.
        rows.append(PaintedRow{QStringLiteral("share-in-chat-") + chat.id, kChatKind, data});
    }
    model_->update(rows);
    const bool none = offered_.isEmpty();
    // Asked when nothing is offered, so chats already found stay visible while more load. A search
    // without matches likewise shows the spinner until loading ends, and then the text.
    const bool loading = none && sources_.loading && sources_.loading();
    const AppLocalizations& texts = AppLocalizations::of(this);
    empty_->setText(query_.trimmed().isEmpty() ? texts.chatsEmptyTitle() : texts.chatsNoneFound());
    list_->setVisible(!none);
    spinner_->setVisible(loading);
    empty_->setVisible(none && !loading);
}

void ShareInChooserScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), zt(this).colors.bg);
}

QCoro::Task<std::optional<Chat>> showShareInChooser(Navigator* navigator, ShareInPending* files,
                                                    ShareInChooserSources sources) {
    if (!navigator) {
        co_return std::nullopt;
    }
    // Shared by this coroutine and the page's handlers, as the page may be gone when the value is
    // read. The route's own result is not used.
    auto picked = std::make_shared<std::optional<Chat>>();
    // The route's callback builds the page, not this function, so guarded pointers are kept: they
    // turn null if the navigator or the pending files go first.
    const QPointer<Navigator> host(navigator);
    const QPointer<ShareInPending> pending(files);
    auto route = std::make_unique<PageRoute>(
        RouteSettings{QStringLiteral("share_in_chooser"), {}}, [host, pending, sources, picked] {
            auto* page = new ShareInChooserScreen(pending.data(), sources, host);
            // Pops when the page is on top. With another page above it a pop would close that one,
            // so the route is removed by itself instead. Without a route or navigator there is
            // nothing to leave.
            auto leave = [page] {
                Route* own = Route::of(page);
                if (!own || !own->navigator()) {
                    return;
                }
                if (own->isCurrent() && own->navigator()->canPop()) {
                    own->navigator()->pop();
                } else {
                    own->navigator()->removeRoute(own);
                }
            };
            // The first tap wins: once `picked` is set, a second tap while the page closes neither
            // changes the chat nor leaves again. It is set before leaving because the end of the
            // route lets the waiting coroutine go on to read it.
            QObject::connect(page, &ShareInChooserScreen::chosen, page, [picked, leave](const Chat& chat) {
                if (!*picked) {
                    *picked = chat;
                    leave();
                }
            });
            // Closing leaves `picked` untouched, so without an earlier tap the caller gets no
            // chat.
            QObject::connect(page, &ShareInChooserScreen::closeRequested, page, leave);
            return page;
        });
    const async::SharedResult<QVariant> closed = navigator->push(std::move(route));
    co_await closed;
    co_return *picked;
}

}  // namespace zt
