#pragma once
// The avatar of a character in a row of the painted list (the characters tab's cards, the selection
// page's rows): its picture as an instant image on the list's clock, and the round face that paints
// it, or the character's initial while it is not there and when there is none.
//
//     layout->picture = characterRowPicture(list, card.avatarUrl, 40, context.pixelRatio, row.key);
//     paintCharacterFace(painter, avatarBox, layout.picture.get(), card.name, context.nowMs, tokens);
//
// UI thread only.

#include <QRectF>
#include <QString>
#include <memory>
#include <optional>

class QPainter;

namespace zt {

class InstantImagePaint;
class PaintedList;
struct ZtTokens;

// None without a list or a usable address; the row is repainted as the picture arrives.
std::shared_ptr<InstantImagePaint> characterRowPicture(PaintedList* list, const std::optional<QString>& url,
                                                       double size, double pixelRatio, const QString& rowKey);

void paintCharacterFace(QPainter& painter, const QRectF& box, const InstantImagePaint* picture,
                        const QString& name, qint64 nowMs, const ZtTokens& tokens);

}  // namespace zt
