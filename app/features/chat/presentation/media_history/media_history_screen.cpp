/*
 * Builds the three-tab media history page and drives its tabs. Each tab owns a paging state and a
 * list model: a change in the state leads to rebuild(), which chooses between a centred message
 * and the list and hands the model fresh rows. After that, checkScroll() may ask the state for the
 * next page, which brings the next change. Clicks come back from the list as a row index and a
 * part, and open the item or name its message for the chat. Such a message travels through the
 * screen's signal to openMediaHistory(), which closes the page and returns it. Work that waits
 * runs in detached coroutines, which check that the tab still exists before touching it again.
 */
#include "features/chat/presentation/media_history/media_history_screen.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/errors/app_exception.h"
#include "core/images/image_viewer_dialog.h"
#include "core/layout/content_box.h"
#include "core/layout/window_class.h"
#include "core/navigation/navigator.h"
#include "core/navigation/navigator_utils.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/link_safety_dialog.h"
#include "core/widgets/painted_list.h"
#include "core/widgets/painted_list_model.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/theme_follow.h"
#include "features/chat/data/link_preview_service.h"
#include "features/chat/presentation/media_history/media_history_rows.h"
#include "features/chat/presentation/widgets/chat_theme_scope.h"
#include "features/chat/video/video_full_screen.h"
#include "features/chat/video/video_playback.h"
#include "features/chat_list/presentation/list_page_bar.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"

Q_LOGGING_CATEGORY(lcMediaHistoryScreen, "zt.chat.media_history.screen")

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// The screen builds its tabs in this order, and tab() and showTab() then use int(kind) as the
// index. The order here, the tab labels in the constructor and the enum's values therefore have to
// match.
constexpr MediaHistoryKind kKinds[] = {MediaHistoryKind::media, MediaHistoryKind::links,
                                       MediaHistoryKind::files};

QString byline(const Message& m, const AppLocalizations& texts) {
    // A name of nothing but spaces counts as missing. The check trims, but a name that passes is
    // shown as it is.
    const QString name = m.username && !m.username->trimmed().isEmpty() ? *m.username : texts.unknownUser();
    const QLocale locale(texts.localeName());
    // The day is the one in the reader's time zone. The pattern fixes the order of the parts, and
    // only the month's name follows the app's language.
    return name + u" · "_s + locale.toString(m.createdAt.toLocalTime().date(), u"MMM d, yyyy"_s);
}

bool isNetworkAddress(const QUrl& url) {
    // Both the scheme and a host are required, so a "file:" address, an application's own scheme
    // or "https:" with nothing behind it is refused. open() asks this before it hands a file's
    // address to the system.
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == "http"_L1 || scheme == "https"_L1) && !url.host().isEmpty();
}

}  // namespace

// --- one tab -------------------------------------------------------------------------------------

MediaHistoryTabView::MediaHistoryTabView(MediaHistoryKind kind, MediaHistoryTabState::Loader loader,
                                         MediaHistoryScreen* screen, const MediaHistorySources& sources,
                                         QWidget* parent)
    : QWidget(parent),
      kind_(kind),
      screen_(screen),
      sources_(sources),
      state_(std::make_unique<MediaHistoryTabState>(kind, std::move(loader))),
      model_(std::make_unique<PaintedListModel>()) {
    setObjectName(u"media-history-tab-"_s + mediaHistoryKindName(kind));
    // The clock comes from the sources when they bring one. The list and the grid rows' pictures
    // share it, so they move by the same time.
    async::Clock& clock = sources_.clock ? *sources_.clock : async::defaultClock();
    list_ = new PaintedList(clock, this);
    list_->setObjectName(u"media-history-list-"_s + mediaHistoryKindName(kind));
    // Tiles and rows stand on the page, under the same colour as the tab bar above them.
    list_->viewport()->setAutoFillBackground(false);
    const QString tip = AppLocalizations::of(screen).showInChat();
    list_->setDelegate(kMediaGridKind, makeMediaGridKind(clock, list_));
    list_->setDelegate(kMediaLinkKind, makeMediaLinkKind(tip));
    list_->setDelegate(kMediaFileKind, makeMediaFileKind(tip));
    list_->setDelegate(kMediaFooterKind, makeMediaFooterKind());
    list_->setModel(model_.get());
    centre_ = new QWidget(this);
    auto* column = new QVBoxLayout(centre_);
    column->setAlignment(Qt::AlignCenter);
    column->setSpacing(12);
    // rebuild() finds the spinner, icon, text and retry button by their object names and uses the
    // results without a null check. A name changed here has to change there as well.
    auto* spinner = new ProgressSpinner(28, 3, std::nullopt, centre_);
    spinner->setObjectName(u"media-history-spinner"_s);
    auto* icon = new QLabel(centre_);
    icon->setObjectName(u"media-history-icon"_s);
    icon->setAlignment(Qt::AlignCenter);
    auto* text = new QLabel(centre_);
    text->setObjectName(u"media-history-text"_s);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    auto* retry = new QPushButton(AppLocalizations::of(screen).retry(), centre_);
    retry->setObjectName(u"media-history-retry"_s);
    // This button stands in the centre and shows only while no page has loaded, so it repeats the
    // first load. A later page that fails is retried from the list's footer, with load(false).
    connect(retry, &QPushButton::clicked, this,
            [this] { async::detach(state_->load(true), u"MediaHistory"_s); });
    column->addWidget(spinner, 0, Qt::AlignCenter);
    column->addWidget(icon, 0, Qt::AlignCenter);
    column->addWidget(text, 0, Qt::AlignCenter);
    column->addWidget(retry, 0, Qt::AlignCenter);

    connect(state_.get(), &MediaHistoryTabState::changed, this, &MediaHistoryTabView::rebuild);
    connect(list_, &PaintedList::offsetChanged, this, [this] { checkScroll(); });
    connect(list_, &PaintedList::rowClicked, this,
            [this](qsizetype index, int part, QPointF) { clicked(index, part); });
    connect(list_, &PaintedList::rowMenuRequested, this,
            [this](qsizetype index, QPointF local, PaintedList::MenuTrigger) { menu(index, local); });
    // The first build happens before anything was asked for. A state that has neither loaded nor
    // failed counts as loading, so the tab starts out with its spinner.
    rebuild();
}

// Members are destroyed before QWidget deletes its children, so without the explicit delete the
// model would be gone while the list still stood. Deleting the list also takes it off the
// children, so it is not deleted twice.
MediaHistoryTabView::~MediaHistoryTabView() {
    // The list reads the model while it goes.
    delete list_;
}

// Called both when the tab is chosen and when it is shown; whichever comes first starts the load,
// and the flag stops the other. The flag stays set after a failure, so from then on only the retry
// button loads again.
void MediaHistoryTabView::ensureLoaded() {
    if (!started_) {
        started_ = true;
        async::detach(state_->load(true), u"MediaHistory"_s);
    }
}

void MediaHistoryTabView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    ensureLoaded();
}

void MediaHistoryTabView::resizeEvent(QResizeEvent*) {
    list_->setGeometry(rect());
    centre_->setGeometry(rect());
    // Tiles adapt to a new width when they are laid out, so the rows are only built again when the
    // number of tiles in a row changes.
    if (kind_ == MediaHistoryKind::media && columns() != builtColumns_) {
        rebuild();
    }
}

int MediaHistoryTabView::columns() const {
    if (!isWideLayout(this)) {
        return 3;
    }
    // As many columns as keep tiles at most 130 px wide.
    const double inner = std::max(1, width()) - 4 + 2;
    // n tiles of 130 px with their gaps and paddings need 130n + 2(n - 1) + 4 px, hence the
    // division by 132 and the rounding up. 926 px gives 924 / 132 = 7 columns of exactly 130 px;
    // 1040 px gives 7.86, so 8 columns of 127.75 px.
    return std::max(3, int(std::ceil(inner / (130 + 2))));
}

QString MediaHistoryTabView::centreShown() const {
    return centreShown_;
}

void MediaHistoryTabView::rebuild() {
    const AppLocalizations& texts = AppLocalizations::of(screen_);
    items_ = state_->items();
    const MediaHistoryTabState& s = *state_;
    QString shown;
    // An empty `shown` means that the list is visible. Before the first page the centre shows the
    // spinner or the failure; later failures go to the footer, so the items already there stay.
    // "empty" also requires that no cursor is left: a page without items can still have older ones
    // behind it, and then the list stays up and goes on asking.
    if (!s.loaded()) {
        shown = s.failed() ? u"failed"_s : u"loading"_s;
    } else if (items_.isEmpty() && !s.cursor() && !s.loading() && !s.failed()) {
        shown = u"empty"_s;
    }
    centreShown_ = shown;
    centre_->setVisible(!shown.isEmpty());
    list_->setVisible(shown.isEmpty());
    const ZtTokens tokens = zt(this);
    centre_->findChild<QWidget*>(u"media-history-spinner"_s)->setVisible(shown == "loading"_L1);
    auto* icon = centre_->findChild<QLabel*>(u"media-history-icon"_s);
    auto* text = centre_->findChild<QLabel*>(u"media-history-text"_s);
    centre_->findChild<QWidget*>(u"media-history-retry"_s)->setVisible(shown == "failed"_L1);
    icon->setVisible(shown == "failed"_L1 || shown == "empty"_L1);
    text->setVisible(icon->isVisible());
    if (shown == "failed"_L1) {
        setThemedPixmap(icon, Glyph::wifiOff, &ThemeColors::inkMuted, 48);
        followText(text, &AppLocalizations::somethingWentWrong);
    } else if (shown == "empty"_L1) {
        const Glyph glyph = kind_ == MediaHistoryKind::media   ? Glyph::photoLibraryOutline
                            : kind_ == MediaHistoryKind::links ? Glyph::link
                                                               : Glyph::folder;
        setThemedPixmap(icon, glyph, &ThemeColors::inkMuted, 48);
        text->setText(kind_ == MediaHistoryKind::media   ? texts.mediaHistoryNoMedia()
                      : kind_ == MediaHistoryKind::links ? texts.mediaHistoryNoLinks()
                                                         : texts.mediaHistoryNoFiles());
    }

    QList<PaintedRow> rows;
    QList<MediaHistoryItem> askPreview;
    const bool allowed = screen_->canShowInChat();
    if (kind_ == MediaHistoryKind::media) {
        // Remembered for resizeEvent(), which compares it with the count for the new width.
        builtColumns_ = columns();
        for (qsizetype i = 0; i < items_.size(); i += builtColumns_) {
            auto row = std::make_shared<MediaGridRow>();
            // A short last row keeps the full column count, so its tiles are as large as the
            // others: 7 items in 3 columns make rows of 3, 3 and 1.
            row->columns = builtColumns_;
            row->top = i == 0;
            // The key is made of the keys of the row's tiles, so a row keeps its key as long as it
            // holds the same tiles. When a last row with one tile is filled up, or the column
            // count changes, it gets a new one.
            QString key = u"grid:"_s;
            for (qsizetype j = i; j < std::min(items_.size(), i + builtColumns_); ++j) {
                row->items.push_back(items_[j]);
                key += items_[j].key + u'|';
            }
            rows.append({key, kMediaGridKind, row});
        }
    } else if (kind_ == MediaHistoryKind::links) {
        for (const MediaHistoryItem& item : items_) {
            // At most one item of a message is looked up, the one flagged as its first. The
            // message's other links keep their host as the title.
            if (item.firstOfMessage) {
                askPreview.append(item);
            }
            auto row = std::make_shared<MediaLinkRow>();
            row->item = item;
            row->title = previewTitles_.value(item.key, mediaHistoryHost(item.link));
            row->byline = byline(item.message, texts);
            // Link and file rows carry the flag because they paint a button for it. Grid rows have
            // none: their way to the chat is the menu request or the button in the image viewer.
            row->showInChat = allowed;
            rows.append({item.key, kMediaLinkKind, row});
        }
    } else {
        for (const MediaHistoryItem& item : items_) {
            auto row = std::make_shared<MediaFileRow>();
            row->item = item;
            row->byline = byline(item.message, texts);
            row->showInChat = allowed;
            rows.append({item.key, kMediaFileKind, row});
        }
    }
    // The footer is added even when there is nothing to show, so the model is never empty. Its
    // states need a loaded first page, because before that the centre reports loading and failure.
    auto footer = std::make_shared<MediaFooterRow>();
    footer->loading = s.loaded() && s.loading();
    footer->failed = s.loaded() && s.failed();
    footer->retry = texts.retry();
    rows.append({u"footer"_s, kMediaFooterKind, footer});
    model_->update(rows);
    // Only now: a preview already known answers at once and builds the rows again, which must not
    // happen while the items above are being walked.
    for (const MediaHistoryItem& item : askPreview) {
        fetchPreview(item);
    }
    // After the new rows are laid out, a short list asks for more.
    const QPointer<MediaHistoryTabView> self(this);
    // Queued through the event loop, so the call does not run inside the signal that led to this
    // rebuild.
    QTimer::singleShot(0, this, [self] {
        if (self) {
            self->checkScroll();
        }
    });
}

void MediaHistoryTabView::checkScroll() {
    // A hidden tab does not page on, and the first page is left to ensureLoaded().
    if (!isVisible() || !state_->loaded()) {
        return;
    }
    // Rows may have changed since the last layout. Without this the height would be the old one,
    // and the test below could ask for a page too many or too few.
    list_->layoutNow();
    // The height still below the visible part: 3000 of content, scrolled to 1800, with 700 visible
    // leaves 500. A list shorter than its viewport gives a negative number. After a page arrives,
    // rebuild() leads back here, so a short list goes on loading until wantsMore() declines.
    const double remaining = list_->contentHeight() - list_->offset() - list_->viewportHeight();
    if (state_->wantsMore(remaining)) {
        async::detach(state_->load(false), u"MediaHistory"_s);
    }
}

void MediaHistoryTabView::fetchPreview(const MediaHistoryItem& item) {
    if (!sources_.previews || previewAsked_.contains(item.key)) {
        return;
    }
    // Marked before the lookup starts, because the answer calls rebuild(), which comes back here
    // with the same items. The mark is what ends that loop. It also stays after a failed lookup,
    // so one tab asks about an item once.
    previewAsked_.insert(item.key);
    ++previewLookups_;
    const QPointer<MediaHistoryTabView> self(this);
    // The lambda captures nothing and takes its data as parameters, which are copied into the
    // coroutine. Captures would belong to the temporary lambda and be gone after the first wait.
    // The preview service is only a raw pointer, so it has to be alive when the lookup begins.
    async::detach(
        [](QPointer<MediaHistoryTabView> view, LinkPreviewService* previews,
           MediaHistoryItem asked) -> QCoro::Task<> {
            std::optional<LinkPreview> preview;
            try {
                QCoro::Task<std::optional<LinkPreview>> looking = previews->preview(asked.link.toString());
                preview = co_await std::move(looking);
            } catch (...) {
                co_return;  // the host stays the title
            }
            // The tab may have been closed during the lookup, which leaves `view` null. An answer
            // without a title changes nothing, and the host stays.
            if (view && preview && !preview->title.isEmpty()) {
                view->previewTitles_.insert(asked.key, preview->title);
                view->rebuild();
            }
        }(self, sources_.previews, item),
        u"MediaHistoryPreview"_s);
}

void MediaHistoryTabView::clicked(qsizetype index, int part) {
    // The index comes from the list and is checked against the model as it is now.
    if (index < 0 || index >= model_->size()) {
        return;
    }
    const PaintedRow& row = model_->at(index);
    switch (row.kind) {
        case kMediaGridKind: {
            const auto& grid = dataAs<MediaGridRow>(row);
            // Grid parts are the column plus 1, so part 2 opens items[1]. The upper limit covers a
            // last row with fewer tiles than columns.
            if (part >= 1 && part <= int(grid.items.size())) {
                async::detach(open(grid.items[size_t(part - 1)]), u"MediaHistoryOpen"_s);
            }
            break;
        }
        case kMediaLinkKind:
        case kMediaFileKind: {
            // Copied, not referenced: showInChat() can end with the page being closed, and the
            // rows belong to the model.
            const MediaHistoryItem item =
                row.kind == kMediaLinkKind ? dataAs<MediaLinkRow>(row).item : dataAs<MediaFileRow>(row).item;
            if (part == kMediaPartShowInChat && screen_->canShowInChat()) {
                screen_->showInChat(item.message);
            } else if (part == kMediaPartRow) {
                async::detach(open(item), u"MediaHistoryOpen"_s);
            }
            break;
        }
        case kMediaFooterKind:
            // The footer reacts only in its failed state. load(false) asks for the next page and
            // does not start over as the centred retry button does.
            if (dataAs<MediaFooterRow>(row).failed) {
                async::detach(state_->load(false), u"MediaHistory"_s);
            }
            break;
        default:
            break;
    }
}

void MediaHistoryTabView::menu(qsizetype index, QPointF local) {
    if (!screen_->canShowInChat() || index < 0 || index >= model_->size()) {
        return;
    }
    const PaintedRow& row = model_->at(index);
    // Only tiles use the menu request; link and file rows have a button for the same purpose.
    if (row.kind != kMediaGridKind) {
        return;
    }
    const PaintedRowLayout* layout = list_->layoutOf(index);
    // Without a layout the tile under the pointer cannot be found, so the request is dropped.
    // Otherwise the grid's own hit test decides, and it follows the same part numbers as a click.
    const int part = layout ? list_->delegateFor(row.kind)->hitTest(row, *layout, local) : -1;
    const auto& grid = dataAs<MediaGridRow>(row);
    if (part >= 1 && part <= int(grid.items.size())) {
        screen_->showInChat(grid.items[size_t(part - 1)].message);
    }
}

// The item is a copy: it is read after the viewer closes, long after the row that asked is gone.
QCoro::Task<void> MediaHistoryTabView::open(MediaHistoryItem item) {
    // This is a coroutine, and the tab can be destroyed during any wait below. After a co_await it
    // may only be reached through `self`.
    const QPointer<MediaHistoryTabView> self(this);
    if (kind_ == MediaHistoryKind::links) {
        co_await openLinkSafely(this, item.link);
        co_return;
    }
    const Attachment a = *item.attachment;
    if (a.type == AttachmentType::audio) {
        co_return;  // its bubble plays it
    }
    if (a.type == AttachmentType::video) {
        const QString id = u"media-history/"_s + item.message.messageId + u'/' + a.id;
        QCoro::Task<void> opening = VideoPlayback::instance().open(id, a.url);
        co_await std::move(opening);
        // Opening can take a while. If the tab was closed or hidden in the meantime, the
        // full-screen player is not brought up over another page.
        if (self && self->isVisible()) {
            co_await showVideoFullScreen(self, id, a);
        }
        co_return;
    }
    if (a.type == AttachmentType::image || a.type == AttachmentType::gif) {
        ImageViewerOptions options;
        options.imageUrl = a.url;
        options.generated = a.generated;
        if (!a.generated && !a.fileName.isEmpty()) {
            options.caption = a.fileName;
        }
        // Shared between this coroutine and the button's handler. The click only notes the wish
        // and closes the viewer; the jump to the message follows below, once the viewer has
        // finished.
        auto picked = std::make_shared<bool>(false);
        if (screen_->canShowInChat()) {
            auto* show =
                new QPushButton(glyphIcon(Glyph::chatBubbleOutline, zt(this).colors.onPrimaryContainer, 20),
                                AppLocalizations::of(this).showInChat());
            setThemedIcon(show, Glyph::chatBubbleOutline, &ThemeColors::onPrimaryContainer, 20);
            show->setObjectName(u"media-viewer-show-in-chat"_s);
            QObject::connect(show, &QPushButton::clicked, show, [show, picked] {
                *picked = true;
                // The button is made before the viewer exists, so the handler cannot hold a
                // pointer to it. By the time it is clicked it sits somewhere inside the viewer,
                // and walking up the parents finds it.
                for (QWidget* up = show; up; up = up->parentWidget()) {
                    if (auto* viewer = qobject_cast<ImageViewerDialog*>(up)) {
                        viewer->close();
                        return;
                    }
                }
            });
            options.footer = show;
        }
        QCoro::Task<void> viewing = openImageViewer(this, options);
        co_await std::move(viewing);
        // `self` comes first: with the tab gone, its screen must not be touched either.
        if (self && *picked) {
            self->screen_->showInChat(item.message);
        }
        co_return;
    }
    // Files open in another application, over http(s) only.
    const QUrl url(a.url, QUrl::StrictMode);
    // Stays false when the address is refused, when the launcher reports failure and when it
    // throws. The three cases end in the same message, and only the exception is logged as well.
    bool opened = false;
    if (isNetworkAddress(url)) {
        try {
            opened = sources_.launch ? sources_.launch(url) : QDesktopServices::openUrl(url);
        } catch (...) {
            const std::exception& error = caughtException();
            qCWarning(lcMediaHistoryScreen).noquote()
                << u"⚠️ Could not open the file: "_s + QString::fromUtf8(error.what());
        }
    }
    if (!opened && self) {
        showTopErrorSnackBar(self, AppLocalizations::of(self).somethingWentWrong());
    }
}

// --- the screen ----------------------------------------------------------------------------------

MediaHistoryScreen::MediaHistoryScreen(QString chatId, bool canShowInChat, MediaHistorySources sources,
                                       QWidget* parent)
    : QWidget(parent),
      chatId_(std::move(chatId)),
      canShowInChat_(canShowInChat),
      sources_(std::move(sources)) {
    setObjectName(u"media-history"_s);
    const AppLocalizations& texts = AppLocalizations::of(parent ? parent : this);
    const ZtTokens tokens = zt(parent ? parent : this);
    setAutoFillBackground(true);
    paintRole(this, QPalette::Window, &ThemeColors::bg);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(listPageBar(this, texts.mediaLinksFiles(), u"media-history"_s, kMaxWidth));
    tabBar_ = new QWidget(this);
    auto* tabsRow = new QHBoxLayout(tabBar_);
    tabsRow->setContentsMargins(8, 0, 8, 0);
    tabsRow->setSpacing(0);
    const QString labels[] = {texts.mediaTabMedia(), texts.mediaTabLinks(), texts.mediaTabFiles()};
    stack_ = new QStackedWidget(this);
    for (int i = 0; i < 3; ++i) {
        const MediaHistoryKind kind = kKinds[i];
        auto* button = new QPushButton(labels[i], tabBar_);
        button->setObjectName(u"media-tab-"_s + mediaHistoryKindName(kind));
        button->setCheckable(true);
        button->setFlat(true);
        button->setMinimumHeight(44);
        connect(button, &QPushButton::clicked, this, [this, kind] { showTab(kind); });
        tabButtons_.append(button);
        // The loader gets copies of the chat id and the load function, so it never reaches back
        // into the screen.
        const QString id = chatId_;
        const auto load = sources_.load;
        auto* tab = new MediaHistoryTabView(
            kind,
            [id, load](MediaHistoryKind k, std::optional<qint64> before,
                       int limit) -> QCoro::Task<MediaHistoryPage> {
                if (!load) {
                    // The lambda is no coroutine; it passes on the task that `load` returns.
                    // Without a load function the exception therefore leaves the call itself and
                    // not a later co_await.
                    throw std::runtime_error("no media history here");
                }
                return load(id, k, before, limit);
            },
            this, sources_, stack_);
        // tabs_, the stack and the buttons are filled in step, so one index serves all three.
        tabs_.append(tab);
        stack_->addWidget(tab);
    }
    placeTabs();
    column->addWidget(new ContentAppBar(kMaxWidth, tabBar_, std::nullopt, this));
    auto* line = new QWidget(this);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    paintRole(line, QPalette::Window, &ThemeColors::line);
    column->addWidget(line);
    // The content is capped at 1040 px, centred.
    auto* body = new QWidget(this);
    auto* centred = new QHBoxLayout(body);
    centred->setContentsMargins(0, 0, 0, 0);
    stack_->setParent(body);
    stack_->setMaximumWidth(int(kMaxWidth));
    stack_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    centred->addStretch(1);
    // The factor of 1000 against 1 on either side gives the stack practically the whole width
    // until it reaches its maximum. Beyond that the side stretches share the rest: a 1440 px
    // window leaves about 200 px on each side.
    centred->addWidget(stack_, 1000);
    centred->addStretch(1);
    column->addWidget(body, 1);
    // The first tab starts to load during construction. The other two wait until they are chosen
    // or shown.
    showTab(MediaHistoryKind::media);
}

MediaHistoryScreen::~MediaHistoryScreen() = default;

MediaHistoryTabView* MediaHistoryScreen::tab(MediaHistoryKind kind) const {
    return tabs_.value(int(kind));
}

void MediaHistoryScreen::showTab(MediaHistoryKind kind) {
    current_ = kind;
    stack_->setCurrentIndex(int(kind));
    for (int i = 0; i < tabButtons_.size(); ++i) {
        const bool on = i == int(kind);
        // The buttons are checkable but not exclusive, so a click on the current tab unchecks it.
        // Setting the state of each button here puts that right.
        tabButtons_[i]->setChecked(on);
        setThemedStyleSheet(tabButtons_[i], [on](const ZtTokens& tokens) {
            // An inactive tab keeps a transparent border of the same 2 px, so its text does not
            // move when the tab becomes active.
            return u"QPushButton { border: none; border-bottom: 2px solid %1; color: %2; font-weight: %3; padding: 0 20px; }"_s
                .arg(on ? tokens.colors.primary.name() : u"transparent"_s,
                     (on ? tokens.colors.primary : tokens.colors.inkMuted).name(), on ? u"600"_s : u"400"_s);
        });
    }
    tabs_[int(kind)]->ensureLoaded();
}

void MediaHistoryScreen::placeTabs() {
    auto* row = static_cast<QHBoxLayout*>(tabBar_->layout());
    // Runs on every resize, so the row is emptied first; otherwise the side stretches would pile
    // up. takeAt() passes ownership of the layout item, hence the delete.
    while (row->count() > 0) {
        delete row->takeAt(0);  // the item only: its button is laid again below
    }
    // Wide windows: the tabs sit together in the middle; narrow ones share the width.
    const bool wide = isWideLayout(this);
    if (wide) {
        row->addStretch(1);
    }
    for (QPushButton* b : tabButtons_) {
        // With a factor of 1 the buttons share a narrow row evenly. With 0 they keep their own
        // width, and the two stretches beside them take the rest.
        row->addWidget(b, wide ? 0 : 1);
    }
    if (wide) {
        row->addStretch(1);
    }
}

void MediaHistoryScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeTabs();
}

void MediaHistoryScreen::showInChat(const Message& message) {
    // The permission is tested here once more, so a caller that did not ask canShowInChat() first
    // has no effect.
    if (canShowInChat_) {
        Q_EMIT pickedForChat(message);
    }
}

QCoro::Task<std::optional<Message>> openMediaHistory(QWidget* context, QString chatId, bool canShowInChat,
                                                     MediaHistorySources sources) {
    // Shared between the page's handler and this coroutine. It stays empty when the user leaves
    // without picking, and the caller then gets std::nullopt.
    auto picked = std::make_shared<std::optional<Message>>();
    const QPointer<QWidget> from(context);
    const async::SharedResult<QVariant> shown =
        NavigatorUtils::pushPage(context, u"media_history"_s, [from, chatId, canShowInChat, sources, picked] {
            // `from` is null if the calling widget has gone by the time the page is built; the
            // screen then uses itself for the texts and colours.
            auto* screen = new MediaHistoryScreen(chatId, canShowInChat, sources, from.data());
            QObject::connect(screen, &MediaHistoryScreen::pickedForChat, screen,
                             [screen, picked](const Message& m) {
                                 *picked = m;
                                 // The message is stored before the pop, because the end of the
                                 // page is what lets the co_await below go on and read it.
                                 if (Navigator* navigator = Navigator::of(screen)) {
                                     navigator->pop();
                                 }
                             });
            // The history keeps the chat's colours.
            return ChatThemeScope::carry(from.data(), screen);
        });
    // The page's own result is not used; the answer comes through `picked`.
    co_await shown;
    co_return *picked;
}

}  // namespace zt
