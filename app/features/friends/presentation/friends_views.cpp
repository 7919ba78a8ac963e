/*
 * Turns epoch seconds into short localized dates and builds the empty state and list page of the
 * friends screens. The list page is a stack of three pages, and showSpinner, showEmpty and
 * showRows each fill or pick one of them. Rows go from showRows into the model, and the painted
 * list draws them through the delegate of their kind. Looks and pictures that arrive later only
 * repaint the viewport. A resize that alters the column count is announced by signal, and the
 * receiver has to supply new rows.
 */
#include "features/friends/presentation/friends_views.h"

#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QResizeEvent>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/theme/zt_style.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/dressed_views.h"
#include "core/widgets/painted_list.h"
#include "core/widgets/painted_list_model.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/theme_follow.h"
#include "features/friends/presentation/friend_rows.h"
#include "features/friends/presentation/people_pictures.h"
#include "l10n/app_localizations.h"

namespace zt {

QString friendsDate(const AppLocalizations& texts, qint64 seconds) {
    const QLocale locale(texts.localeName());
    // The date is taken in the machine's local time zone, so one instant can show as different
    // days on two machines; 0 gives 1 January 1970, or the day before west of Greenwich.
    const QDate date = QDateTime::fromSecsSinceEpoch(seconds).date();
    return locale.toString(date, abbreviatedDatePattern(locale));
}

QString abbreviatedDatePattern(const QLocale& locale) {
    // Month-first languages write "Mar 5, 2024"; East Asian ones the year first; the rest day first.
    switch (locale.language()) {
        // Only the language is tested, not the territory, so British English also gets the month
        // first.
        case QLocale::English:
            return QStringLiteral("MMM d, yyyy");
        case QLocale::Japanese:
        case QLocale::Chinese:
            // The single M and d are not padded: 5 March 2024 becomes 2024年3月5日.
            return QStringLiteral("yyyy年M月d日");
        case QLocale::Korean:
            return QStringLiteral("yyyy. M. d.");
        default:
            return QStringLiteral("d MMM yyyy");
    }
}

// ---- FriendsEmptyState ----

FriendsEmptyState::FriendsEmptyState(Glyph icon, const QString& title, const QString& body, QWidget* parent)
    : QWidget(parent) {
    const ZtTokens t = zt(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->addStretch(1);
    auto* box = new QWidget(this);
    box->setMaximumWidth(360);
    column_ = new QVBoxLayout(box);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(12);
    auto* circle = new QLabel(box);
    circle->setFixedSize(88, 88);
    circle->setAlignment(Qt::AlignCenter);
    setThemedPixmap(circle, icon, &ThemeColors::primary, 40);
    // The radius is half the label's 88 px side, which makes the square a circle; change the two
    // together.
    setThemedStyleSheet(circle, [](const ZtTokens& tokens) {
        return QStringLiteral("background:%1;border-radius:44px;").arg(tokens.colors.surfaceMuted.name());
    });
    column_->addWidget(circle, 0, Qt::AlignHCenter);
    title_ = new QLabel(title, box);
    title_->setObjectName(QStringLiteral("friends-empty-title"));
    // Plain text stops QLabel from detecting markup, so angle brackets in a text show as typed.
    title_->setTextFormat(Qt::PlainText);
    title_->setWordWrap(true);
    title_->setAlignment(Qt::AlignCenter);
    QFont f = title_->font();
    f.setPixelSize(17);
    f.setWeight(QFont::DemiBold);
    title_->setFont(f);
    column_->addWidget(title_);
    // With an empty body no label is made and body() returns null.
    if (!body.isEmpty()) {
        body_ = new QLabel(body, box);
        body_->setObjectName(QStringLiteral("friends-empty-body"));
        body_->setTextFormat(Qt::PlainText);
        body_->setWordWrap(true);
        body_->setAlignment(Qt::AlignCenter);
        paintRole(body_, QPalette::WindowText, &ThemeColors::inkMuted);
        column_->addWidget(body_);
    }
    outer->addWidget(box, 0, Qt::AlignHCenter);
    outer->addStretch(1);
}

QPushButton* FriendsEmptyState::setAction(Glyph icon, const QString& label, bool filled,
                                          std::function<void()> onPressed) {
    // Deleting the old button also takes it out of the layout; a pointer returned by an earlier
    // call is dead from here on. On the first call action_ is null and this does nothing.
    delete action_;
    const ZtTokens t = zt(this);
    action_ =
        new QPushButton(glyphIcon(icon, filled ? t.colors.onPrimary : t.colors.primary, 18), label, this);
    action_->setProperty(ZtStyle::kButtonKind,
                         filled ? QStringLiteral("filled") : QStringLiteral("outlined"));
    // An empty callback is accepted: the button then does nothing, where calling it unchecked
    // would throw.
    connect(action_, &QPushButton::clicked, this, [onPressed = std::move(onPressed)] {
        if (onPressed) {
            onPressed();
        }
    });
    column_->addSpacing(4);
    column_->addWidget(action_, 0, Qt::AlignHCenter);
    return action_;
}

// ---- FriendsListPage ----

FriendsListPage::FriendsListPage(async::Clock& clock, PeoplePictures* pictures, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget(this);
    column->addWidget(stack_);

    // The order in which the pages are added fixes their indices, which the show methods and
    // shown() rely on, so a new page belongs at the end. QStackedWidget starts on the first page
    // added, so the spinner shows until another is picked.
    auto* spinnerPage = new QWidget(stack_);
    auto* spinnerColumn = new QVBoxLayout(spinnerPage);
    spinnerColumn->addStretch(1);
    spinnerColumn->addWidget(new ProgressSpinner(32, 3, std::nullopt, spinnerPage), 0, Qt::AlignHCenter);
    spinnerColumn->addStretch(1);
    stack_->addWidget(spinnerPage);

    emptyHolder_ = new QWidget(stack_);
    auto* emptyColumn = new QVBoxLayout(emptyHolder_);
    emptyColumn->setContentsMargins(0, 0, 0, 0);
    stack_->addWidget(emptyHolder_);

    listPage_ = new QWidget(stack_);
    listColumn_ = new QVBoxLayout(listPage_);
    listColumn_->setContentsMargins(0, 0, 0, 0);
    listColumn_->setSpacing(0);
    list_ = new PaintedList(clock, listPage_);
    list_->setObjectName(QStringLiteral("friends-list"));
    list_->setFrameShape(QFrame::NoFrame);
    // The page's own background shows between the cards.
    list_->viewport()->setAutoFillBackground(false);
    list_->setAutoFillBackground(false);
    model_ = new PaintedListModel(list_);
    dressed_ = new DressedRows(DressedLooks::fromLocator(), this);
    connect(dressed_, &DressedRows::lookChanged, list_, [this] { list_->viewport()->update(); });
    list_->setDelegate(kFriendsGridKind, std::make_shared<FriendsGridKind>(pictures, false, dressed_, list_));
    list_->setDelegate(kFriendsLabelKind, std::make_shared<FriendsLabelKind>());
    list_->setDelegate(kFriendsTextKind, std::make_shared<FriendsTextKind>());
    list_->setModel(model_);
    listColumn_->addWidget(list_, 1);
    stack_->addWidget(listPage_);
    // Pictures are optional. The connection has list_ as its context, so it ends with the list
    // even if the pictures live longer.
    if (pictures) {
        connect(pictures, &PeoplePictures::arrived, list_, [this] { list_->viewport()->update(); });
    }

    auto* f5 = new QShortcut(QKeySequence::Refresh, this);
    // The shortcut fires only while the focus is on this page or inside it, so several such pages
    // in one window don't compete for the key.
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, &FriendsListPage::refresh);
}

// The header must not be null and becomes a child of the list page. The list has the stretch, so
// it takes the height the header leaves.
void FriendsListPage::setHeader(QWidget* header) {
    header_ = header;
    header->setParent(listPage_);
    listColumn_->insertWidget(0, header);
}

void FriendsListPage::showSpinner() {
    stack_->setCurrentIndex(0);
}

void FriendsListPage::showEmpty(QWidget* empty) {
    // Passing the widget already held only switches the page; without this test it would be
    // deleted and then used.
    if (empty_ != empty) {
        delete empty_;
        empty_ = empty;
        empty->setParent(emptyHolder_);
        emptyHolder_->layout()->addWidget(empty);
    }
    stack_->setCurrentIndex(1);
}

void FriendsListPage::showRows(QList<PaintedRow> rows) {
    auto room = std::make_shared<FriendsTextRow>();
    room->height = 96;
    // The extra row is added even to an empty list, so the model gets one row more than the caller
    // passed: 5 become 6.
    rows.append(PaintedRow{QStringLiteral("room-below"), kFriendsTextKind, room});
    model_->update(rows);
    stack_->setCurrentIndex(2);
}

void FriendsListPage::refresh() {
    if (refresh_) {
        refresh_();
    }
}

int FriendsListPage::shown() const {
    return stack_->currentIndex();
}

int FriendsListPage::columns() const {
    // The page's own width, as the resize that tells of a new count reads it: the list inside is only
    // laid out while it is the page shown, so before the first rows its width is a stale default.
    return friendColumns(width());
}

void FriendsListPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int now = friendColumns(event->size().width());
    // The count starts at 1, so a first layout one column wide emits nothing, while one that fits
    // two emits once. Further resizes within the same count stay silent.
    if (now != columns_) {
        // Stored before the signal, so a resize caused by a receiver is compared with the new
        // count.
        columns_ = now;
        Q_EMIT columnsChanged();
    }
}

}  // namespace zt
