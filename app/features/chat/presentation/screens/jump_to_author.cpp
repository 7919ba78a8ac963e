/*
 * Lets the user pick an author from a bottom sheet and then finds that author's latest message.
 * The choice comes first, then a search of the messages already loaded, and only when that finds
 * nothing a lookup through the supplied seam; the result reaches the caller through onFound, or
 * the user through a notice. The sheet builds its widgets once localizations can be reached, and
 * from then on each change of the query rebuilds its rows from the same entry list.
 */
#include "features/chat/presentation/screens/jump_to_author.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "core/errors/app_exception.h"
#include "core/images/instant_image.h"
#include "core/navigation/overlays.h"
#include "core/navigation/route.h"
#include "core/navigation/route_host.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/avatar_size.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/search_field.h"
#include "core/widgets/theme_follow.h"
#include "core/widgets/user_profile_avatar.h"
#include "features/character/presentation/widgets/character_avatar.h"
#include "features/chat/activity/chat_activity.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "l10n/localizations.h"

namespace zt {

// Walks from the back, so the list must run from oldest to newest. Deleted and system messages
// never count: with m1 by A, a deleted m2 by A and m3 by B, asking for A gives m1. For a member
// only userId is compared, so a message that also carries a characterId still counts as theirs.
std::optional<Message> latestLoadedBy(const QList<Message>& messages, const ChatAuthor& author) {
    for (auto it = messages.crbegin(); it != messages.crend(); ++it) {
        if (it->deleted || it->messageType == MessageType::system) {
            continue;
        }
        const bool match = author.isCharacter ? it->characterId == author.id : it->userId == author.id;
        if (match) {
            return *it;
        }
    }
    return std::nullopt;
}

// The ids, entries and callbacks are taken by value because the coroutine keeps using them after
// its caller's statement has ended.
QCoro::Task<> jumpToLastMessageOf(QWidget* context, QString chatId, QList<JumpAuthorEntry> entries,
                                  std::function<void(const QString& messageId)> onFound,
                                  std::function<QList<Message>()> loaded, JumpToAuthorSeams seams) {
    // The widget may be destroyed while the coroutine waits, so this pointer is checked after each
    // wait before the widget or the callbacks are used.
    const QPointer<QWidget> alive(context);
    auto notice =
        seams.notice ? seams.notice : [](QWidget* w, const QString& text) { showTopInfoSnackBar(w, text); };
    std::optional<ChatAuthor> author;
    if (seams.choose) {
        author = co_await seams.choose(context, entries);
    } else {
        author = co_await showJumpToAuthorSheet(context, entries, seams.media);
    }
    // No author means the sheet was dismissed without a choice; that ends quietly, with no notice.
    if (!author || !alive) {
        co_return;
    }
    // Called only after the choice, so messages that arrived while the sheet was open are searched
    // too. A hit here saves the lookup.
    if (const std::optional<Message> found = latestLoadedBy(loaded(), *author)) {
        onFound(found->messageId);
        co_return;
    }
    std::optional<QString> id;
    try {
        // A missing lookup takes the same path as a failing one: the throw lands in the catch
        // below, which logs it and shows the general error.
        if (!seams.lastMessageId) {
            throw std::runtime_error("no chat activity service");
        }
        id = co_await seams.lastMessageId(chatId, *author);
    } catch (...) {
        const std::exception& e = caughtException();
        qWarning().noquote()
            << QStringLiteral("Last message of %1: %2").arg(author->id, QString::fromUtf8(e.what()));
        // The log line is written either way; only the notice needs a living widget.
        if (alive) {
            notice(alive, AppLocalizations::of(alive).somethingWentWrong());
        }
        co_return;
    }
    if (!alive) {
        co_return;
    }
    // The lookup succeeded but knows no message, which is a normal answer and gets its own text
    // with the author's name.
    if (!id) {
        notice(alive, AppLocalizations::of(alive).jumpToLastMessageNever(author->name));
        co_return;
    }
    onFound(*id);
}

// Shows the sheet and waits until it has closed. The choice travels through a shared optional
// rather than the route's result, so it stays empty when the sheet is closed in any other way.
QCoro::Task<std::optional<ChatAuthor>> showJumpToAuthorSheet(QWidget* context, QList<JumpAuthorEntry> entries,
                                                             MediaService* media) {
    // Shared by this coroutine and the slot inside the sheet, so it lives as long as either needs
    // it.
    auto chosen = std::make_shared<std::optional<ChatAuthor>>();
    BottomSheetOptions options;
    options.scrollControlled = true;
    options.showDragHandle = true;
    const async::SharedResult<QVariant> closed = showAppBottomSheet(
        context,
        [entries, chosen, media]() -> QWidget* {
            auto* sheet = new JumpToAuthorSheet(entries, nullptr, media);
            QObject::connect(sheet, &JumpToAuthorSheet::chosen, sheet, [sheet, chosen](const ChatAuthor& a) {
                *chosen = a;
                // Closing comes after the choice is stored, since the close is what lets the
                // waiting coroutine read it.
                closeRoute(sheet);
            });
            return sheet;
        },
        options, QStringLiteral("jump_to_author"));
    co_await closed;
    co_return *chosen;
}

namespace {

// The rows' scroll area asks for its rows' whole height; the sheet's cap decides how much shows.
class RowsArea final : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    // The stock hint of a scroll area is bounded by a size based on the font, which would keep a
    // long list short even where the sheet has room.
    QSize sizeHint() const override {
        const QWidget* rows = widget();
        return rows ? QSize(rows->sizeHint().width(), rows->sizeHint().height()) : QScrollArea::sizeHint();
    }
    // Lets the layout squeeze the area below its content; the rows then scroll instead of pushing
    // the sheet past its cap.
    QSize minimumSizeHint() const override { return {0, 0}; }
};

}  // namespace

JumpToAuthorSheet::JumpToAuthorSheet(QList<JumpAuthorEntry> entries, QWidget* parent, MediaService* media)
    : QWidget(parent), entries_(std::move(entries)), media_(media) {
    setObjectName(QStringLiteral("jump-author-sheet"));
    // Without a parent there may be no localization scope yet; building is then left to event().
    if (LocalizationScope::nearest(this)) {
        build();
    }
}

// Catches up on the build when the sheet gets a parent or is shown. A set area_ marks the sheet as
// built, so the widgets are made only once, and this happens before the base class handles the
// event.
bool JumpToAuthorSheet::event(QEvent* event) {
    if (!area_ && (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) &&
        LocalizationScope::nearest(this)) {
        build();
    }
    return QWidget::event(event);
}

// In a window 1000 high the limit is 800 less the handle's band; a shorter sheet keeps its own
// height. The limit never falls below 0.
int JumpToAuthorSheet::capped(int height) const {
    // At most 80 % of the window, the drag handle's band included.
    const QWidget* screen = window();
    // A sheet that is its own window has no outer height to measure against, so it stays uncapped.
    if (!screen || screen == this) {
        return height;
    }
    return std::min(height, std::max(0, int(0.8 * screen->height()) - SheetPanel::kHandleArea));
}

QSize JumpToAuthorSheet::sizeHint() const {
    QSize hint = QWidget::sizeHint();
    hint.setHeight(capped(hint.height()));
    return hint;
}

// The sheet holds wrapping text, so a layout may ask by width instead of by sizeHint; both must
// apply the same cap. A negative answer means that height does not depend on width and is passed
// on as it is.
int JumpToAuthorSheet::heightForWidth(int width) const {
    const int own = QWidget::heightForWidth(width);
    return own < 0 ? own : capped(own);
}

// Needs a localization scope and must run once. The last step fills the rows, so area_ and none_
// have to exist by then, and a query set earlier takes effect there.
void JumpToAuthorSheet::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 0, 16, 16);
    column->setSpacing(12);
    auto* title = followMadeText(new ClampedText(AppLocalizations::of(this).jumpToLastMessageOf(), 2, 22,
                                                 QFont::Normal, std::nullopt, this),
                                 &AppLocalizations::jumpToLastMessageOf);
    title->setObjectName(QStringLiteral("jump-author-title"));
    column->addWidget(title);
    search_ =
        new SearchField(AppLocalizations::of(this).jumpToLastMessageSearch(), QMargins(0, 0, 0, 0), this);
    followPlaceholder(search_->lineEdit(), &AppLocalizations::jumpToLastMessageSearch);
    search_->setObjectName(QStringLiteral("jump-author-search"));
    search_->setOnChanged([this](const QString& text) {
        query_ = text;
        refill();
    });
    column->addWidget(search_);
    area_ = new RowsArea(this);
    area_->setObjectName(QStringLiteral("jump-author-rows"));
    area_->setFrameShape(QFrame::NoFrame);
    area_->setWidgetResizable(true);
    area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area_->viewport()->setAutoFillBackground(false);
    area_->setAutoFillBackground(false);
    column->addWidget(area_, 1);
    none_ = new QLabel(this);
    followText(none_, &AppLocalizations::jumpToLastMessageNoMatch);
    none_->setObjectName(QStringLiteral("jump-author-none"));
    none_->setAlignment(Qt::AlignCenter);
    none_->setWordWrap(true);
    paintRole(none_, QPalette::WindowText, &ThemeColors::inkMuted);
    column->addWidget(none_);
    refill();
}

// Works before the build as well: the query is just stored, since search_ is still null and
// refill() returns at once.
void JumpToAuthorSheet::setQuery(const QString& query) {
    query_ = query;
    // Skips the write when the field already holds this text.
    if (search_ && search_->text() != query) {
        search_->setText(query);
    }
    refill();
}

QWidget* JumpToAuthorSheet::header(const QString& text, bool characters, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    followText(label, characters ? &AppLocalizations::mentionTabCharacters : &AppLocalizations::participants);
    label->setTextFormat(Qt::PlainText);
    label->setProperty("jumpAuthorHeader", true);
    QFont f = label->font();
    f.setPixelSize(14);
    f.setWeight(QFont::Medium);
    label->setFont(f);
    label->setContentsMargins(0, 12, 0, 4);
    paintRole(label, QPalette::WindowText, &ThemeColors::inkMuted);
    return label;
}

// Makes one clickable row. The button has no text of its own, so the accessible name carries the
// author's name.
QWidget* JumpToAuthorSheet::row(const JumpAuthorEntry& entry, int index, QWidget* parent) {
    const ChatAuthor& a = entry.author;
    auto* row = new QPushButton(parent);
    row->setObjectName(
        (a.isCharacter ? QStringLiteral("jump-author-character-") : QStringLiteral("jump-author-member-")) +
        a.id);
    row->setAccessibleName(a.name);
    row->setCursor(Qt::PointingHandCursor);
    row->setFlat(true);
    row->setMinimumHeight(48);
    setThemedStyleSheet(row, [](const ZtTokens& t) {
        QColor hover = t.colors.ink;
        hover.setAlphaF(0.08f);
        // The colour is written with its alpha, because the plain RGB form would drop the 8 % and
        // paint a solid block.
        return QStringLiteral(
                   "QPushButton { border: none; border-radius: 8px; padding: 0; text-align: left; }"
                   " QPushButton:hover, QPushButton:focus { background: %1; }")
            .arg(hover.name(QColor::HexArgb));
    });
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(4, 8, 8, 8);
    line->setSpacing(16);
    if (a.isCharacter) {
        auto* avatar = new MediaAvatar(media_, row);
        avatar->setAvatar({a.name, entry.avatarImageId, AvatarSize::small});
        // Avatar and name let the mouse through, so a click or hover anywhere on the row reaches
        // the button beneath.
        avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(avatar);
    } else {
        auto* avatar = new UserProfileAvatar(AvatarSize::small, row);
        avatar->setUser(a.name, entry.picture);
        avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(avatar);
    }
    auto* name = new ClampedText(a.name, 1, 16, QFont::Normal, std::nullopt, row);
    name->setObjectName(QStringLiteral("jump-author-name"));
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(name, 1);
    // The index counts in entries_, not in the visible rows. With member Ann, character Bo and
    // member Cy the rows read Ann, Cy, Bo but carry 0, 2 and 1.
    connect(row, &QPushButton::clicked, this, [this, index] {
        if (index >= 0 && index < entries_.size()) {
            Q_EMIT chosen(entries_.at(index).author);
        }
    });
    return row;
}

// Rebuilds the whole list for the current query: members first, then characters, each group in the
// order of entries_. shown_ is refilled alongside and mirrors headings and names in display order.
void JumpToAuthorSheet::refill() {
    if (!area_) {
        return;
    }
    const AppLocalizations& texts = AppLocalizations::of(this);
    QList<ChatAuthor> authors;
    for (const JumpAuthorEntry& e : entries_) {
        authors.append(e.author);
    }
    const QList<ChatAuthor> kept = authorsMatching(authors, query_);
    // Authors are one per id and kind, whatever name they carry.
    auto isKept = [&kept](const ChatAuthor& a) { return kept.contains(a); };
    // Created without a parent; the scroll area takes ownership when the widget is set below.
    auto* rows = new QWidget;
    rows->setObjectName(QStringLiteral("jump-author-list"));
    auto* column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    shown_.clear();
    for (const bool characters : {false, true}) {
        bool headed = false;
        for (qsizetype i = 0; i < entries_.size(); ++i) {
            const ChatAuthor& a = entries_.at(i).author;
            if (a.isCharacter != characters || !isKept(a)) {
                continue;
            }
            // The heading is added with the group's first match, so a group with no match leaves
            // no heading, and shown_ is empty exactly when no author matched.
            if (!headed) {
                const QString text = characters ? texts.mentionTabCharacters() : texts.participants();
                column->addWidget(header(text, characters, rows));
                shown_.append(text);
                headed = true;
            }
            column->addWidget(row(entries_.at(i), int(i), rows));
            shown_.append(a.name);
        }
    }
    // Takes up spare height below, so that a few rows stay together at the top.
    column->addStretch(1);
    area_->setWidget(rows);  // the previous rows go with their widget
    // The scroll area gives its widget a fill of its own; the rows stand on the sheet.
    rows->setAutoFillBackground(false);
    const bool empty = shown_.isEmpty();
    area_->setVisible(!empty);
    none_->setVisible(empty);
    // The size hint depends on the rows, so the parent layout is told to ask again.
    updateGeometry();
}

QStringList JumpToAuthorSheet::shownRows() const {
    return shown_;
}

}  // namespace zt
