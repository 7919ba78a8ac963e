#pragma once
// Why a World listing (or a change to a listed chat) was refused, and why a character may not join a
// listed chat; the small mature-content badge.
//
//     const auto [body, title] = listingRefusalText(texts, refusal, /*edit=*/true, false, false);
//     if (co_await showListingRefusalDialog(this, refusal, canMarkMature)) … list it as mature …
//
// Every "NSFW" before "18+" or "(18+)" is joined to it by a no-break space (the catalogue's texts).

#include <qcoro/qcorotask.h>

#include <QPair>
#include <QWidget>

#include "features/chat/domain/content_refusal.h"

namespace zt {

class AppLocalizations;

// (body, title) of a refused listing. `ownChannel` and `ownRole` name a refused channel or role name
// as the one being edited.
QPair<QString, QString> listingRefusalText(const AppLocalizations& texts, const ContentRefusal& refusal,
                                           bool edit, bool ownChannel, bool ownRole);
// (body, title) of a refused character join; `ownsChat` offers making the chat 18+, `plural` speaks
// of several characters.
QPair<QString, QString> characterRefusalText(const AppLocalizations& texts, const ContentRefusal& refusal,
                                             bool ownsChat, bool plural);

// True only when the user chose "List as NSFW (18+)", which is offered when `canMarkMature` holds and
// the refusal needs 18+; any other way of closing is false.
QCoro::Task<bool> showListingRefusalDialog(QWidget* context, ContentRefusal refusal, bool canMarkMature,
                                           bool edit = false, bool ownChannel = false, bool ownRole = false);

// "NSFW 18+" in bold small letters on the error container colour, corners of radius 6.
class MatureBadge : public QWidget {
    Q_OBJECT

public:
    explicit MatureBadge(QWidget* parent = nullptr);

    QString text() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The badge's font and painting, shared with painted rows.
    static QFont badgeFont(const QFont& base);
    static QSizeF naturalSize(const QString& text, const QFont& base);
    static void paint(QPainter& painter, const QRectF& box, const QString& text, const QFont& base,
                      const QColor& fill, const QColor& ink);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace zt
