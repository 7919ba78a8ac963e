#pragma once
// The dialog that explains a content refusal of a World listing or of an edit to a listed chat
// (its least form: the edit wording, which the role editor and the channels panel use), and the
// small mature-content badge.
//
//     co_await showListingRefusalDialog(this, refusal, /*offerMature=*/false, /*edit=*/true,
//                                       /*ownChannel=*/false, /*ownRole=*/true);

#include <qcoro/qcorotask.h>

#include <QWidget>

#include "features/chat/domain/content_refusal.h"

namespace zt {

// True only when the confirming button was pressed; any dismissal is false. `ownRole` and
// `ownChannel` name the refused field as the role's or the channel's own name.
QCoro::Task<bool> showListingRefusalDialog(QWidget* context, ContentRefusal refusal, bool offerMature,
                                           bool edit, bool ownChannel, bool ownRole);

// "NSFW 18+" in bold small letters on the error container colour, corners of radius 6.
class MatureBadge : public QWidget {
    Q_OBJECT

public:
    explicit MatureBadge(QWidget* parent = nullptr);

    QString text() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont badgeFont() const;
};

}  // namespace zt
