#include "features/chat/presentation/screens/jump_to_author.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QSet>
#include <QVBoxLayout>

#include "core/navigation/navigator.h"
#include "core/navigation/route.h"
#include "core/utils/top_snackbar.h"
#include "features/chat/activity/chat_activity.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "l10n/localizations.h"

namespace zt {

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

QCoro::Task<> jumpToLastMessageOf(QWidget* context, QString chatId, QList<JumpAuthorEntry> entries,
                                  std::function<void(const QString& messageId)> onFound,
                                  std::function<QList<Message>()> loaded, JumpToAuthorSeams seams) {
    const QPointer<QWidget> alive(context);
    auto notice =
        seams.notice ? seams.notice : [](QWidget* w, const QString& text) { showTopInfoSnackBar(w, text); };
    std::optional<ChatAuthor> author;
    if (seams.choose) {
        author = co_await seams.choose(context, entries);
    } else {
        author = co_await showJumpToAuthorSheet(context, entries);
    }
    if (!author || !alive) {
        co_return;
    }
    if (const std::optional<Message> found = latestLoadedBy(loaded(), *author)) {
        onFound(found->messageId);
        co_return;
    }
    std::optional<QString> id;
    try {
        if (!seams.lastMessageId) {
            throw std::runtime_error("no chat activity service");
        }
        id = co_await seams.lastMessageId(chatId, *author);
    } catch (const std::exception& e) {
        qWarning().noquote()
            << QStringLiteral("Last message of %1: %2").arg(author->id, QString::fromUtf8(e.what()));
        if (alive) {
            notice(alive, AppLocalizations::of(alive).somethingWentWrong());
        }
        co_return;
    }
    if (!alive) {
        co_return;
    }
    if (!id) {
        notice(alive, AppLocalizations::of(alive).jumpToLastMessageNever(author->name));
        co_return;
    }
    onFound(*id);
}

QCoro::Task<std::optional<ChatAuthor>> showJumpToAuthorSheet(QWidget* context,
                                                             QList<JumpAuthorEntry> entries) {
    Navigator* navigator = Navigator::of(context);
    if (!navigator) {
        co_return std::nullopt;
    }
    auto chosen = std::make_shared<std::optional<ChatAuthor>>();
    auto route = std::make_unique<BottomSheetRoute>(
        RouteSettings{QStringLiteral("jump_to_author"), {}}, [entries, chosen, navigator]() -> QWidget* {
            auto* sheet = new JumpToAuthorSheet(entries);
            QObject::connect(sheet, &JumpToAuthorSheet::chosen, sheet,
                             [chosen, navigator](const ChatAuthor& a) {
                                 *chosen = a;
                                 navigator->pop();
                             });
            return sheet;
        });
    const async::SharedResult<QVariant> closed = navigator->push(std::move(route));
    co_await closed;
    co_return *chosen;
}

JumpToAuthorSheet::JumpToAuthorSheet(QList<JumpAuthorEntry> entries, QWidget* parent)
    : QWidget(parent), entries_(std::move(entries)) {
    setObjectName(QStringLiteral("jump-author-sheet"));
    if (LocalizationScope::nearest(this)) {
        build();
    }
}

bool JumpToAuthorSheet::event(QEvent* event) {
    if (!rows_ && (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) &&
        LocalizationScope::nearest(this)) {
        build();
    }
    return QWidget::event(event);
}

void JumpToAuthorSheet::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(12);
    auto* title = new QLabel(this);
    followText(title, &AppLocalizations::jumpToLastMessageOf);
    QFont f = title->font();
    f.setPointSizeF(f.pointSizeF() * 1.3);
    title->setFont(f);
    column->addWidget(title);
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("jump-author-search"));
    followPlaceholder(search_, &AppLocalizations::jumpToLastMessageSearch);
    search_->setClearButtonEnabled(true);
    column->addWidget(search_);
    rows_ = new QListWidget(this);
    rows_->setFrameShape(QFrame::NoFrame);
    column->addWidget(rows_, 1);
    none_ = new QLabel(this);
    followText(none_, &AppLocalizations::jumpToLastMessageNoMatch);
    none_->setObjectName(QStringLiteral("jump-author-none"));
    none_->setAlignment(Qt::AlignCenter);
    column->addWidget(none_);
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { setQuery(text); });
    connect(rows_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const int at = item->data(Qt::UserRole).toInt();
        if (at >= 0 && at < entries_.size()) {
            Q_EMIT chosen(entries_.at(at).author);
        }
    });
    refill();
}

void JumpToAuthorSheet::setQuery(const QString& query) {
    query_ = query;
    if (search_ && search_->text() != query) {
        search_->setText(query);
    }
    refill();
}

void JumpToAuthorSheet::refill() {
    if (!rows_) {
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
    rows_->clear();
    for (const bool characters : {false, true}) {
        bool headed = false;
        for (qsizetype i = 0; i < entries_.size(); ++i) {
            const ChatAuthor& a = entries_.at(i).author;
            if (a.isCharacter != characters || !isKept(a)) {
                continue;
            }
            if (!headed) {
                auto* header = new QListWidgetItem(
                    characters ? texts.mentionTabCharacters() : texts.participants(), rows_);
                header->setFlags(Qt::NoItemFlags);
                header->setData(Qt::UserRole, -1);
                headed = true;
            }
            auto* row = new QListWidgetItem(a.name, rows_);
            row->setData(Qt::UserRole, int(i));
            const QString key = (characters ? QStringLiteral("jump-author-character-")
                                            : QStringLiteral("jump-author-member-")) +
                                a.id;
            row->setData(Qt::AccessibleDescriptionRole, key);
        }
    }
    const bool empty = rows_->count() == 0;
    rows_->setVisible(!empty);
    none_->setVisible(empty);
}

QStringList JumpToAuthorSheet::shownRows() const {
    QStringList out;
    if (!rows_ || rows_->count() == 0) {
        return out;
    }
    for (int i = 0; i < rows_->count(); ++i) {
        out.append(rows_->item(i)->text());
    }
    return out;
}

}  // namespace zt
