/*
 * Shows a bottom sheet that lists items not yet in a folder, lets the user search and tick them,
 * and returns the ticked ids. chatPickItems() turns chats into list items, and
 * showAddToFolderSheet() opens the sheet and awaits its result. Inside the sheet candidates_ is
 * fixed at construction, query_ decides which of them rebuild() shows, and selected_ holds the
 * ticked ids apart from the rows. That separation matters because a search deletes the rows and
 * makes new ones, while a tick only updates the existing boxes and the button.
 */
#include "core/widgets/folders/add_to_folder_sheet.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "core/images/app_images.h"
#include "core/images/instant_image.h"
#include "core/navigation/overlays.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/display_text.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/search_field.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// The picture of one chat: a 40 px circle in the container colour with a chat bubble, or the
// chat's thumbnail clipped to it.
class ChatPickThumb : public QWidget {
public:
    // A missing thumbnail and an empty one both leave only the painted bubble. Otherwise the image
    // is a child filling the circle, so it lies over what paintEvent() draws.
    explicit ChatPickThumb(std::optional<QString> thumbnail) {
        setFixedSize(40, 40);
        if (thumbnail && !thumbnail->isEmpty()) {
            InstantImageOptions options;
            options.width = 40;
            options.height = 40;
            image_ = new InstantImage(AppImages::thumbnail(*thumbnail, devicePixelRatioF()), options, this);
            image_->setGeometry(0, 0, 40, 40);
            image_->setAttribute(Qt::WA_TransparentForMouseEvents);
            QPainterPath circle;
            circle.addEllipse(QRectF(0, 0, 40, 40));
            image_->setMask(QRegion(circle.toFillPolygon().toPolygon()));
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const ZtTokens tokens = zt(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tokens.colors.primaryContainer.isValid() ? tokens.colors.primaryContainer
                                                                  : tokens.colors.primary);
        painter.drawEllipse(rect());
        paintGlyph(painter, Glyph::chatBubbleOutline, QRectF(11, 11, 18, 18),
                   tokens.colors.onPrimaryContainer.isValid() ? tokens.colors.onPrimaryContainer
                                                              : tokens.colors.onPrimary);
    }

private:
    InstantImage* image_ = nullptr;
};

QDateTime activityOf(const Chat& chat) {
    return chat.lastMessageAt.value_or(chat.updatedAt);
}

}  // namespace

// Newest activity comes first, and the stable sort keeps chats with equal times in the order
// given. The sort works on a copy.
QList<FolderPickItem> chatPickItems(const QList<Chat>& chats) {
    QList<Chat> sorted = chats;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Chat& a, const Chat& b) { return activityOf(a) > activityOf(b); });
    QList<FolderPickItem> items;
    items.reserve(sorted.size());
    for (const Chat& chat : std::as_const(sorted)) {
        FolderPickItem item;
        item.id = chat.id;
        item.title = chat.title;
        item.description = chat.description;
        const std::optional<QString> thumbnail = chat.thumbnail;
        // Each call makes a new widget, which rebuild() needs as it deletes the old ones with
        // their rows. The lambdas capture copies because they outlive this loop.
        item.thumbnail = [thumbnail]() -> QWidget* { return new ChatPickThumb(thumbnail); };
        const QString title = chat.title;
        const QString owner = chat.ownerName;
        const QString description = chat.description.value_or(QString());
        // One hit among the three texts is enough, so a chat can be found by its owner's name
        // although its row does not display it.
        item.matches = [title, owner, description](const QString& query) {
            return matchesSearch(title, query) || matchesSearch(owner, query) ||
                   matchesSearch(description, query);
        };
        items.append(std::move(item));
    }
    return items;
}

AddToFolderSheet::AddToFolderSheet(ChatFolder folder, QList<FolderPickItem> items, ChatFolderSet set,
                                   Texts texts, QWidget* context)
    : QWidget(nullptr), folder_(std::move(folder)), set_(std::move(set)), texts_(std::move(texts)) {
    setObjectName(u"add-to-folder-sheet"_s);
    const AppLocalizations& l10n = AppLocalizations::of(context);
    const ZtTokens tokens = zt(context);
    tokens_ = tokens;
    // Items already in the folder are dropped once, here, so later searches need not test for
    // them.
    const QSet<QString> held(folder_.chatIds.cbegin(), folder_.chatIds.cend());
    for (FolderPickItem& item : items) {
        if (!held.contains(item.id)) {
            candidates_.append(std::move(item));
        }
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(20, 0, 20, 4);
    header->setSpacing(10);
    header->addWidget(new GlyphIcon(Glyph::folder, 24, tokens.colors.primary, this));
    auto* title = followMadeText(
        new ClampedText(l10n.addToFolderTitle(folder_.name), 1, 20, QFont::Normal, tokens.colors.ink, this),
        [a = folder_.name](const AppLocalizations& t) { return t.addToFolderTitle(a); });
    title->setObjectName(u"add-to-folder-title"_s);
    header->addWidget(title, 1);
    column->addLayout(header);
    search_ = new SearchField(texts_.searchHint, QMargins(16, 12, 16, 8), this);
    search_->setObjectName(u"add-to-folder-search"_s);
    search_->setOnChanged([this](const QString& text) { setQuery(text); });
    search_->setOnClear([this] {
        search_->setText(QString());
        setQuery(QString());
    });
    column->addWidget(search_);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list takes the room the sheet's fixed height leaves and scrolls in it; asking for the
    // height of all its rows would push the sheet past that room and the button out of sight.
    scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    // The rows stand on the sheet's own fill.
    scroll->viewport()->setAutoFillBackground(false);
    list_ = new QWidget;
    rows_ = new QVBoxLayout(list_);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    scroll->setWidget(list_);
    // This has to follow setWidget(), which turns the widget's background filling on.
    list_->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
    confirm_ = new QPushButton(this);
    confirm_->setObjectName(u"add-to-folder-confirm"_s);
    confirm_->setMinimumHeight(48);
    // selected_ becomes the sheet's result, which showAddToFolderSheet() reads back as a string
    // list. The check keeps an empty list from being returned as a choice.
    connect(confirm_, &QPushButton::clicked, this, [this] {
        if (!selected_.isEmpty()) {
            closeRoute(this, selected_);
        }
    });
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(16, 8, 16, 12);
    bottom->addWidget(confirm_);
    column->addLayout(bottom);
    l10n_ = &l10n;
    rebuild();
    followText(confirm_, [a = 0](const AppLocalizations& t) { return t.addToFolderButton(a); });
    confirm_->setEnabled(false);
}

QList<FolderPickItem> AddToFolderSheet::shown() const {
    return matchingItems(candidates_, query_);
}

// Only the rows change. A ticked item that the new query hides stays in selected_ and is returned
// on confirm: tick A, search for B, tick B, and both come back.
void AddToFolderSheet::setQuery(const QString& query) {
    query_ = query;
    rebuild();
}

// Ids are kept in the order they were ticked: b, then a, gives b, a, and unticking b and ticking
// it again moves it to the end. The rows are not rebuilt here, because the call can come from a
// checkbox's own signal and rebuild() deletes the checkboxes at once.
void AddToFolderSheet::toggle(const QString& id) {
    if (selected_.contains(id)) {
        selected_.removeAll(id);
    } else {
        selected_.append(id);
    }
    followText(confirm_,
               [n = selected_.size()](const AppLocalizations& t) { return t.addToFolderButton(n); });
    confirm_->setEnabled(!selected_.isEmpty());
    for (QCheckBox* box : list_->findChildren<QCheckBox*>()) {
        const QString boxId = box->property("itemId").toString();
        // Without the blocker, a box whose state differs from selected_ would emit toggled when
        // corrected, call toggle() again and undo the change.
        const QSignalBlocker block(box);
        box->setChecked(selected_.contains(boxId));
    }
}

void AddToFolderSheet::rebuild() {
    // takeAt() passes ownership to the caller, so both the widget and the item are deleted. A
    // stretch has no widget, and deleting null does nothing. rows_ holds only widgets and
    // stretches, so no nested layout is left behind.
    while (QLayoutItem* item = rows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const ZtTokens tokens = tokens_;
    const QList<FolderPickItem> items = shown();
    // The two empty cases differ in their message: no candidates at all gives nothingLeft whatever
    // the query, while candidates that all fail the search give noMatch.
    if (candidates_.isEmpty() || items.isEmpty()) {
        auto* empty = new ClampedText(candidates_.isEmpty() ? texts_.nothingLeft : texts_.noMatch, 4, 14,
                                      QFont::Normal, tokens.colors.inkMuted);
        empty->setObjectName(u"add-to-folder-empty"_s);
        auto* box = new QWidget;
        auto* centre = new QHBoxLayout(box);
        centre->setContentsMargins(32, 32, 32, 32);
        centre->addStretch(1);
        centre->addWidget(empty);
        centre->addStretch(1);
        rows_->addWidget(box);
        rows_->addStretch(1);
        return;
    }
    for (const FolderPickItem& item : items) {
        auto* row = new QWidget(list_);
        row->setObjectName(u"add-to-folder-"_s + item.id);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(16, 6, 16, 6);
        line->setSpacing(16);
        // Both the factory and the widget it returns may be absent. Parenting makes the row own
        // the picture, which goes with it on the next rebuild.
        if (item.thumbnail) {
            if (QWidget* thumb = item.thumbnail()) {
                thumb->setParent(row);
                line->addWidget(thumb);
            }
        }
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        // The lines stand together in the middle of the row, a title alone too.
        texts->addStretch(1);
        auto* title = new ClampedText(item.title, 1, 15, QFont::Normal, tokens.colors.ink, row);
        title->setObjectName(u"add-to-folder-title-"_s + item.id);
        texts->addWidget(title);
        // An item that sits in a folder shows that folder's name in place of its description. It
        // can be ticked like the others.
        const std::optional<ChatFolder> other = set_.folderOf(item.id);
        if (other) {
            auto* in = new QHBoxLayout;
            in->setSpacing(4);
            in->addWidget(new GlyphIcon(Glyph::folder, 14, tokens.colors.primary, row));
            auto* name = new ClampedText(followedCatalogue(this).chatInFolder(other->name), 1, 13,
                                         QFont::Normal, tokens.colors.primary, row);
            name->setObjectName(u"add-to-folder-in-"_s + item.id);
            in->addWidget(name, 1);
            texts->addLayout(in);
        } else if (item.description && !item.description->isEmpty()) {
            // simplified() turns line breaks and runs of spaces into single spaces, so more of a
            // long description fits on the one line.
            texts->addWidget(new ClampedText(item.description->simplified(), 1, 13, QFont::Normal,
                                             tokens.colors.inkMuted, row));
        }
        texts->addStretch(1);
        line->addLayout(texts, 1);
        auto* box = new QCheckBox(row);
        box->setProperty("itemId", item.id);
        // Restores the tick after a search. It comes before connect(), since a change made
        // afterwards would call toggle() and drop the id from selected_.
        box->setChecked(selected_.contains(item.id));
        const QString id = item.id;
        connect(box, &QCheckBox::toggled, this, [this, id] { toggle(id); });
        line->addWidget(box);
        rows_->addWidget(row);
    }
    // Takes the spare height, so a few rows stay at the top instead of spreading out.
    rows_->addStretch(1);
}

QCoro::Task<std::optional<QStringList>> showAddToFolderSheet(QWidget* context, ChatFolder folder,
                                                             ChatFolderSet set, QList<FolderPickItem> items,
                                                             AddToFolderSheet::Texts texts) {
    const QPointer<QWidget> guard(context);
    BottomSheetOptions options;
    options.showDragHandle = true;
    options.heightFactor = 0.78;
    options.scrollControlled = true;
    async::SharedResult<QVariant> closed = showAppBottomSheet(
        context, [=]() -> QWidget* { return new AddToFolderSheet(folder, items, set, texts, guard.data()); },
        options, u"add_to_folder"_s);
    const QVariant chosen = co_await closed;
    // An invalid variant means the sheet closed without a confirmed choice. A confirmed one holds
    // at least one id, so callers get either no value or a list that is not empty.
    if (!chosen.isValid()) {
        co_return std::nullopt;
    }
    co_return chosen.toStringList();
}

// Runs showAddToFolderSheet() with chats as the items and passes its result on unchanged,
// including no value when nothing was confirmed.
QCoro::Task<std::optional<QStringList>> showAddChatsToFolderSheet(QWidget* context, QList<Chat> chats,
                                                                  ChatFolder folder, ChatFolderSet set) {
    const AppLocalizations& l10n = AppLocalizations::of(context);
    AddToFolderSheet::Texts texts{l10n.searchChats(), l10n.addToFolderNothing(), l10n.addToFolderNoMatch()};
    QCoro::Task<std::optional<QStringList>> shown =
        showAddToFolderSheet(context, std::move(folder), std::move(set), chatPickItems(chats), texts);
    co_return co_await std::move(shown);
}

}  // namespace zt
