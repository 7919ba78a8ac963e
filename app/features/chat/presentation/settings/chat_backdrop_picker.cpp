/*
 * Lets the user choose the backdrop a chat or channel wears in the chat list, with a preview row
 * and a grid of tiles. ChatBackdropPicker turns the stored nameplate into one string, the choice,
 * which marks the selected tile, feeds the preview and is what a tap hands to pick. pick marks the
 * save as running, rebuilds, sends the choice and rebuilds again with the outcome. Outside data
 * comes through BackdropServices, whose functions may be empty and are tested before use. Tiles
 * are placed by hand, so their number per row follows the width.
 */
#include "features/chat/presentation/settings/chat_backdrop_picker.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "core/cosmetics/cosmetics_shop_service.h"
#include "core/cosmetics/nameplate_decoration.h"
#include "core/errors/app_exception.h"
#include "core/images/app_images.h"
#include "core/images/instant_image.h"
#include "core/services/chat_service.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/backdrop.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/theme_follow.h"
#include "features/chat/data/repositories/chat_repository.h"
#include "features/chat/roles/presentation/roles_ui.h"
#include "features/chat_list/presentation/chat_row_parts.h"
#include "features/cosmetics/presentation/customize_screen.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"
#include "libs/locator/locator.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr double kGap = 8;
// The width one tile and its gap should at least have; tileLayout divides by it to get the number
// per row.
constexpr double kRunWidth = 104;

// The chat's round picture in the preview (the placeholder without one).
class PreviewPicture : public QWidget {
public:
    PreviewPicture(const std::optional<QString>& url, QWidget* parent) : QWidget(parent) {
        setFixedSize(48, 48);
        // Without an address no image is made, and paintEvent draws the placeholder.
        if (url && !url->isEmpty()) {
            InstantImageOptions options;
            options.fit = ImageFit::cover;
            image_ = new InstantImage(AppImages::thumbnail(*url), options, this);
            image_->setGeometry(rect());
            QPainterPath circle;
            circle.addEllipse(QRectF(rect()));
            image_->setClipPath(circle);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // The placeholder shows until the image has a picture, so the circle is not blank while it
        // loads.
        if (image_ && image_->hasPicture()) {
            return;
        }
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintChatRowThumbnail(p, QRectF(rect()), nullptr, zt(this));
    }

private:
    InstantImage* image_ = nullptr;
};

}  // namespace

// --- BackdropServices -------------------------------------------------------------------------------

BackdropServices BackdropServices::app(ChatRepository* repository, ChatService* chatService) {
    // Fills in only what the locator has registered. The functions for a missing service stay
    // empty, and the picker then works without a catalogue or without owned items.
    locator::Locator& registry = locator::locator();
    BackdropServices s;
    s.repository = repository;
    s.chatService = chatService;
    if (registry.isRegistered<CosmeticsCatalog>()) {
        CosmeticsCatalog* catalog = &registry.get<CosmeticsCatalog>();
        // The catalogue is captured as a plain pointer, so it has to outlive the services made
        // here.
        s.backdrops = [catalog] { return catalog->ofKind(CosmeticKind::nameplate); };
    }
    if (registry.isRegistered<CosmeticsShopService>()) {
        // The shop is held by a guarded pointer; once it is gone, nothing counts as owned.
        QPointer<CosmeticsShopService> shop(&registry.get<CosmeticsShopService>());
        s.owned = [shop] { return shop ? shop->owned() : QSet<QString>(); };
        s.watchOwned = [shop](QObject* context, std::function<void()> changed) {
            if (shop) {
                // Tied to context, so the connection ends when that object is destroyed.
                QObject::connect(shop, &CosmeticsShopService::ownedChanged, context,
                                 [changed] { changed(); });
            }
        };
    }
    s.getMore = [](QWidget* context) {
        async::detach(openCustomizeScreen(context, std::nullopt, CosmeticKind::nameplate),
                      u"BackdropGetMore"_s);
    };
    return s;
}

// --- BackdropTile ------------------------------------------------------------------------------------

BackdropTile::BackdropTile(double width, const QString& label, bool selected, bool busy, QWidget* sample,
                           QWidget* parent)
    : QAbstractButton(parent), width_(width), label_(label), busy_(busy), sample_(sample) {
    // The constructor takes over sample by making it a child. A null sample is allowed and leaves
    // the area above the label blank.
    setCheckable(true);
    setChecked(selected);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(label);
    setText(label);
    QFont f = font();
    f.setPixelSize(12);
    f.setBold(selected);
    setFont(f);
    if (sample_) {
        sample_->setParent(this);
        // The sample and the spinner let mouse events through, so a click on them reaches the
        // button.
        sample_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    if (busy_) {
        spinner_ = new ProgressSpinner(18, 2, std::nullopt, this);
        spinner_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Comes after setFont, because sizeHint measures the label's height with the tile's font.
    setFixedSize(sizeHint());
}

QSize BackdropTile::sizeHint() const {
    // From top to bottom: 6 px, the sample, 4 px, the label, 6 px; paintEvent and resizeEvent
    // count on the same sums. The width is rounded down, 109.33 to 109, so that a row does not
    // grow wider than its space.
    return QSize(int(std::floor(width_)), 6 + kSampleHeight + 4 + QFontMetrics(font()).height() + 6);
}

void BackdropTile::resizeEvent(QResizeEvent*) {
    const QRect area(0, 6, width(), kSampleHeight);
    if (sample_) {
        // QRect::center() lies half a pixel low for even sizes, hence the + 1: in a tile 100 px
        // wide the centre is 49, and a sample 88 px wide lands at 49 - 44 + 1 = 6, with 6 px left
        // on each side.
        sample_->move(area.center().x() - sample_->width() / 2 + 1,
                      area.center().y() - sample_->height() / 2 + 1);
    }
    if (spinner_) {
        spinner_->move(area.center().x() - spinner_->width() / 2 + 1,
                       area.center().y() - spinner_->height() / 2 + 1);
        // The spinner has to lie above the sample.
        spinner_->raise();
    }
}

void BackdropTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ZtTokens tokens = zt(this);
    const qreal r = tokens.borderRadius(12);
    const bool on = isChecked();
    QColor fill = on ? tokens.colors.primary : tokens.colors.surfaceMuted;
    fill.setAlphaF(on ? 0.10f : 0.5f);
    p.setBrush(fill);
    p.setPen(QPen(on ? tokens.colors.primary : tokens.colors.line, on ? 2 : 1));
    // Half the pen's width, so the whole outline falls inside the tile and is not cut off at its
    // edge.
    const qreal inset = on ? 1 : 0.5;
    p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), r, r);
    p.setPen(tokens.colors.ink);
    p.setFont(font());
    // Starts below the sample, at the offset sizeHint leaves for it; a long name is shortened at
    // its end to fit.
    const QRect labelBox(4, 6 + kSampleHeight + 4, width() - 8, QFontMetrics(font()).height());
    p.drawText(labelBox, Qt::AlignHCenter | Qt::AlignVCenter,
               QFontMetrics(font()).elidedText(label_, Qt::ElideRight, labelBox.width()));
}

// --- BackdropPreview ---------------------------------------------------------------------------------

BackdropPreview::BackdropPreview(const Chat& chat, std::optional<QString> backdropId, QWidget* parent)
    : QWidget(parent), backdropId_(std::move(backdropId)) {
    setObjectName(u"chat-backdrop-preview"_s);
    const ZtTokens tokens = zt(parent ? parent : this);
    // Built without a parent and handed to the Backdrop below, which shows it as its content.
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(12, 10, 12, 10);
    line->setSpacing(12);
    line->addWidget(new PreviewPicture(chat.thumbnail, row));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new ElidedLabel(chat.title, 15, QFont::DemiBold, tokens.colors.ink, row);
    title->setObjectName(u"chat-backdrop-preview-title"_s);
    texts->addWidget(title);
    // A missing or empty description gets no label, so the title stands alone in the row.
    if (chat.description && !chat.description->isEmpty()) {
        QColor muted = tokens.colors.ink;
        muted.setAlphaF(0.7f);
        auto* description = new ElidedLabel(*chat.description, 12, QFont::Normal, muted, row);
        description->setObjectName(u"chat-backdrop-preview-description"_s);
        texts->addWidget(description);
        description_ = description;
    }
    line->addLayout(texts, 1);
    auto* behind = new Backdrop(backdropId_, row, QMarginsF(), tokens.borderRadius(12), true, this);
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(behind);
}

// Paints the card itself; the Backdrop is a child and so is drawn on top of it.
void BackdropPreview::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ZtTokens tokens = zt(this);
    const qreal r = tokens.borderRadius(12);
    if (tokens.isDark()) {
        // A slight elevation instead of the outline.
        QColor shade = Qt::black;
        shade.setAlphaF(0.25f);
        p.setPen(Qt::NoPen);
        p.setBrush(shade);
        p.drawRoundedRect(QRectF(rect()).adjusted(0, 1, 0, 0), r, r);
        p.setBrush(tokens.colors.surface);
        // One pixel shorter than the shade, which therefore shows as a thin line along the bottom.
        p.drawRoundedRect(QRectF(rect()).adjusted(0, 0, 0, -1), r, r);
    } else {
        p.setPen(QPen(tokens.colors.line, 1));
        p.setBrush(tokens.colors.surface);
        // Half a pixel in on each side, so the 1 px line falls on whole pixels.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
    }
}

// --- FollowBadge -------------------------------------------------------------------------------------

FollowBadge::FollowBadge(QWidget* parent) : QWidget(parent) {
    setObjectName(u"chat-backdrop-follow-badge"_s);
    setFixedSize(20, 20);
    // The badge must not swallow clicks meant for the tile under it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void FollowBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ZtTokens tokens = zt(this);
    QColor ground = tokens.colors.surface;
    ground.setAlphaF(0.85f);
    p.setPen(Qt::NoPen);
    p.setBrush(ground);
    p.drawEllipse(QRectF(rect()));
    paintGlyph(p, Glyph::link, QRectF(3, 3, 14, 14), tokens.colors.ink);
}

// --- ChatBackdropPicker ------------------------------------------------------------------------------

const QString& ChatBackdropPicker::followMain() {
    // Stands for "same as the main chat" among the choices. An empty string already means no
    // backdrop, and the leading null character keeps this value apart from an item whose id is
    // "main".
    static const QString reserved = QString(QChar(0)) + u"main"_s;
    return reserved;
}

// Fits as many tiles as the width allows, but at least three. kGap is added because the last tile
// in a row has no gap after it. Width 344: 352 / 104 gives 3 tiles of (344 - 16) / 3 = 109.33 with
// samples of 97.33. Width 500: 508 / 104 gives 4 tiles of 119. Width 200 would give 2 and is
// raised to 3 tiles of 61.33.
ChatBackdropPicker::TileLayout ChatBackdropPicker::tileLayout(double width) {
    TileLayout l;
    l.perRun = std::max(3, int(std::floor((width + kGap) / kRunWidth)));
    l.tileWidth = (width - (l.perRun - 1) * kGap) / l.perRun;
    l.sampleWidth = l.tileWidth - 12;
    return l;
}

ChatBackdropPicker::ChatBackdropPicker(Chat chat, std::optional<QString> mainNameplate,
                                       BackdropServices services, std::function<void(const Chat&)> onChanged,
                                       QWidget* parent)
    : QWidget(parent),
      chat_(std::move(chat)),
      mainNameplate_(std::move(mainNameplate)),
      services_(std::move(services)),
      onChanged_(std::move(onChanged)) {
    setObjectName(u"chat-backdrop-picker"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 4, 16, 12);
    column->setSpacing(12);
    // Registered once, with the picker as context; when the owned items change, the list of tiles
    // has to be made again.
    if (services_.watchOwned) {
        services_.watchOwned(this, [this] { rebuild(); });
    }
    rebuild();
}

void ChatBackdropPicker::setChat(const Chat& chat, std::optional<QString> mainNameplate) {
    // An equal chat leaves the widgets alone, which spares a rebuild on refreshes that bring
    // nothing new.
    if (chat == chat_ && mainNameplate == mainNameplate_) {
        return;
    }
    chat_ = chat;
    mainNameplate_ = std::move(mainNameplate);
    rebuild();
}

// A main chat has an id or an empty string. A channel has three states: no nameplate of its own
// gives followMain(), an empty one means none, and an id is its own choice.
QString ChatBackdropPicker::choice() const {
    if (!isChannel()) {
        return Backdrop::drawable(chat_.nameplate).value_or(QString());
    }
    const std::optional<QString>& own = chat_.channel->nameplate;
    if (!own) {
        return followMain();
    }
    if (own->isEmpty()) {
        return QString();
    }
    // An id that cannot be drawn is kept as it is; turning it into an empty string would mark the
    // "none" tile as selected.
    return Backdrop::drawable(own).value_or(*own);
}

// The backdrop of the main chat, as far as it can be told. A channel that follows carries the main
// chat's in its own nameplate; once it has its own choice that no longer holds, so without
// mainNameplate_ the result is empty and the tile shows a link sign.
std::optional<QString> ChatBackdropPicker::mainBackdrop() const {
    if (mainNameplate_) {
        return Backdrop::drawable(mainNameplate_);
    }
    if (!isChannel() || !chat_.channel->nameplate) {
        return Backdrop::drawable(chat_.nameplate);
    }
    return std::nullopt;
}

std::optional<QString> ChatBackdropPicker::wornBy(const QString& choice) const {
    if (choice == followMain()) {
        // The reserved value is resolved to a real backdrop here, so it does not reach the preview
        // as an id.
        return Backdrop::drawable(mainNameplate_ ? mainNameplate_ : chat_.nameplate);
    }
    if (choice.isEmpty()) {
        return std::nullopt;
    }
    return choice;
}

QList<CosmeticItem> ChatBackdropPicker::listed() const {
    const QSet<QString> owned = services_.owned ? services_.owned() : QSet<QString>();
    const QString current = choice();
    QList<CosmeticItem> out;
    for (const CosmeticItem& item : services_.backdrops ? services_.backdrops() : QList<CosmeticItem>()) {
        // The current item is listed even when it is not owned, so the grid can still show what is
        // selected.
        if (owned.contains(item.id) || item.id == current) {
            out.append(item);
        }
    }
    return out;
}

void ChatBackdropPicker::rebuild() {
    const ZtTokens tokens = zt(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    auto* column = static_cast<QVBoxLayout*>(layout());
    // The layout items are deleted here, while their widgets are retired. The tiles are children
    // of tileBox_ and go with it, so the list is just cleared.
    while (QLayoutItem* item = column->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            retireWidget(w);
        }
        delete item;
    }
    tiles_.clear();
    noneOwned_ = nullptr;
    tileBox_ = nullptr;

    hintRow_ = new QWidget(this);
    auto* hint = new QHBoxLayout(hintRow_);
    hint->setContentsMargins(0, 0, 0, 0);
    hint->setSpacing(8);
    hint->addWidget(new GlyphIcon(Glyph::publicOutline, 18, tokens.colors.inkMuted, hintRow_), 0,
                    Qt::AlignTop);
    QLabel* words = plainLabel(isChannel() ? texts.backdropChannelHint() : texts.backdropChatHint(), 12,
                               QFont::Normal, tokens.colors.inkMuted, hintRow_);
    words->setWordWrap(true);
    hint->addWidget(words, 1);
    column->addWidget(hintRow_);

    preview_ = new BackdropPreview(chat_, wornBy(shownChoice()), this);
    column->addWidget(preview_);

    // A channel gets the tiles even with no items to list, because "same as main" and "none" can
    // still be chosen. A main chat without items sees a sentence instead.
    if (!listed().isEmpty() || isChannel()) {
        tileBox_ = new QWidget(this);
        tileBox_->setObjectName(u"chat-backdrop-tiles"_s);
        column->addWidget(tileBox_);
        // Resets the remembered width; otherwise rebuildTiles would take the tiles for up to date
        // and leave the new box empty.
        builtWidth_ = -1;
        rebuildTiles();
    } else {
        noneOwned_ = followMadeText(
            plainLabel(texts.backdropNoneOwned(), 13, QFont::Normal, tokens.colors.inkMuted, this),
            &AppLocalizations::backdropNoneOwned);
        noneOwned_->setObjectName(u"chat-backdrop-none-owned"_s);
        noneOwned_->setWordWrap(true);
        column->addWidget(noneOwned_);
    }

    auto* more =
        followMadeText(kindButton(texts.backdropGetMore(), "text", this), &AppLocalizations::backdropGetMore);
    more->setObjectName(u"chat-backdrop-get-more"_s);
    setThemedIcon(more, Glyph::storefront, &ThemeColors::primary, 18);
    connect(more, &QPushButton::clicked, this, [this] {
        if (services_.getMore) {
            services_.getMore(this);
        }
    });
    column->addWidget(more, 0, Qt::AlignLeft);
    getMore_ = more;
}

void ChatBackdropPicker::rebuildTiles() {
    if (!tileBox_) {
        return;
    }
    // The 32 are the column's left and right margins of 16: a picker 376 px wide leaves 344. The
    // lower bound covers the time before the first layout.
    const double available = std::max(1, contentsRect().width() - 32);
    const TileLayout l = tileLayout(available);
    // The samples are made for one width, so the tiles are replaced only when that width changes.
    if (l.tileWidth == builtWidth_) {
        return;
    }
    builtWidth_ = l.tileWidth;
    for (BackdropTile* old : tiles_) {
        retireWidget(old);
    }
    tiles_.clear();
    const AppLocalizations& texts = AppLocalizations::of(this);
    const ZtTokens tokens = zt(this);
    const QString shown = shownChoice();
    const QPointer<ChatBackdropPicker> self(this);
    // add is used within this function only and may capture by reference. The click handler
    // outlives it and so holds copies.
    auto add = [&](const QString& key, const QString& label, const QString& value, QWidget* sample) {
        auto* tile = new BackdropTile(l.tileWidth, label, shown == value, saving_ && savingId_ == value,
                                      sample, tileBox_);
        tile->setObjectName(key);
        connect(tile, &QAbstractButton::clicked, this, [self, value, tile] {
            // The tile's look follows the choice, not the click.
            tile->setChecked(!tile->isChecked());
            if (self) {
                async::detach(self->pick(value), u"BackdropPick"_s);
            }
        });
        // A child added to a parent that is already visible stays hidden until it is shown.
        tile->show();
        tiles_.append(tile);
    };
    if (isChannel()) {
        QWidget* sample = nullptr;
        if (const std::optional<QString> main = mainBackdrop()) {
            auto* holder = new QWidget;
            // The holder joins the sample and the badge into the one widget a tile accepts. The
            // badge sits 2 px from the top right corner: in a holder 97 px wide, at 97 - 20 - 2 =
            // 75.
            holder->setFixedSize(int(l.sampleWidth), BackdropTile::kSampleHeight);
            auto* plate = new NameplateSample(main, l.sampleWidth, BackdropTile::kSampleHeight,
                                              shown == followMain(), holder);
            plate->move(0, 0);
            auto* badge = new FollowBadge(holder);
            badge->move(holder->width() - badge->width() - 2, 2);
            badge->raise();
            sample = holder;
        } else {
            sample = new GlyphIcon(Glyph::link, 22, tokens.colors.inkMuted);
        }
        add(u"chat-backdrop-follow-main"_s, texts.backdropSameAsMain(), followMain(), sample);
    }
    add(u"chat-backdrop-none"_s, texts.none(), QString(),
        new GlyphIcon(Glyph::block, 22, tokens.colors.inkMuted));
    for (const CosmeticItem& item : listed()) {
        add(u"chat-backdrop-"_s + item.id, item.name, item.id,
            new NameplateSample(item.id, l.sampleWidth, BackdropTile::kSampleHeight, shown == item.id));
    }
    placeTiles();
}

void ChatBackdropPicker::placeTiles() {
    if (!tileBox_ || tiles_.isEmpty()) {
        return;
    }
    // Has to be the same width rebuildTiles uses, or the positions would not match the tiles'
    // size.
    const double available = std::max(1, contentsRect().width() - 32);
    const TileLayout l = tileLayout(available);
    const int tileHeight = tiles_.first()->height();
    int rows = 0;
    for (int i = 0; i < tiles_.size(); ++i) {
        // With 3 per row, tile 4 is in row 1, column 1, at x = 109.33 + 8 = 117.33, rounded to
        // 117.
        const int run = i / l.perRun;
        const int at = i % l.perRun;
        double x = at * (l.tileWidth + kGap);
        if (layoutDirection() == Qt::RightToLeft) {
            // Mirrored for right-to-left languages: at width 344 the first tile starts at 344 -
            // 109.33 = 234.67.
            x = available - x - l.tileWidth;
        }
        tiles_[i]->move(int(std::round(x)), int(run * (tileHeight + kGap)));
        rows = run + 1;
    }
    // Tiles placed by hand give the box no size of its own, so its height is fixed here: two rows
    // take two tile heights and one gap.
    tileBox_->setFixedHeight(int(rows * tileHeight + (rows - 1) * kGap));
}

void ChatBackdropPicker::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // rebuildTiles may return early when the tile width is unchanged, so the placing is run
    // separately afterwards.
    rebuildTiles();
    placeTiles();
}

// Takes value as a copy, because the tile that supplied it is replaced by the rebuild below. A tap
// on the current choice, or during a save, does nothing.
QCoro::Task<> ChatBackdropPicker::pick(QString value) {
    if (saving_ || value == choice()) {
        co_return;
    }
    const QPointer<ChatBackdropPicker> self(this);
    saving_ = true;
    savingId_ = value;
    // Runs after both fields are set, so the new tile for this value is made with a spinner.
    rebuild();
    // A copy, since setChat may replace chat_ during the request, and the result has to build on
    // the chat that was sent.
    const Chat chat = chat_;
    std::optional<Chat> result;
    try {
        if (!chat.channel) {
            if (!services_.repository) {
                throw std::runtime_error("no chat repository");
            }
            ChatUpdate update;
            // For a main chat the choice travels as a setting, an empty string meaning no
            // backdrop.
            update.settings = QJsonObject{{u"nameplate"_s, value}};
            QCoro::Task<Chat> saving = services_.repository->updateChat(chat.id, update);
            result = co_await std::move(saving);
        } else {
            if (!services_.chatService) {
                throw std::runtime_error("no chat service");
            }
            // The reserved value stays inside the picker: following is sent as no value, "none" as
            // an empty string, and the rest as the item's id.
            const std::optional<QString> sent =
                value == followMain() ? std::nullopt : std::optional<QString>(value);
            const std::optional<QString> mainId = mainNameplate_ ? mainNameplate_ : chat.nameplate;
            QCoro::Task<void> saving =
                services_.chatService->setChannelBackdrop(chat.channel->parentId, chat.id, sent);
            co_await std::move(saving);
            // The channel's answer carries no chat: the changed one is made here.
            const std::optional<QString> worn = !sent ? mainId : (sent->isEmpty() ? std::nullopt : sent);
            Chat::Changes changes;
            changes.nameplate = worn;
            // Worn is the main chat's backdrop when following, nothing for "none", otherwise the
            // id. The flag states a removal outright instead of leaving it to an absent value.
            changes.clearNameplate = !worn;
            changes.channel = chat.channel->withNameplate(sent);
            result = chat.copyWith(changes);
        }
    } catch (...) {
        qInfo().noquote() << u"[BackdropPicker] not saved: "_s + caughtFailureText();
    }
    if (!self) {
        co_return;
    }
    // Cleared on success and failure alike, and before the callback, so a rebuild started from it
    // no longer shows a spinner.
    self->saving_ = false;
    self->savingId_.clear();
    if (result) {
        // Stored before onChanged_ runs, so a setChat that brings back the same chat and main
        // nameplate returns early.
        self->chat_ = *result;
        if (self->onChanged_) {
            // Called through a copy, as the callback may delete the picker that holds the
            // original; hence also the second check of self below.
            const auto changed = self->onChanged_;
            changed(*result);
        }
    } else {
        showTopErrorSnackBar(self, AppLocalizations::of(self).worldSettingSaveFailed());
    }
    if (self) {
        // Needed after a failure too: chat_ is unchanged then, and the rebuild removes the spinner
        // and marks the earlier choice.
        self->rebuild();
    }
}

}  // namespace zt
