#pragma once
// The sender header at the top of a message's hold menu: who wrote the message, with its details
// line (messageSenderDetails).
//
//     MessageSenderHeader header{false, name, picture, details, [=] { showProfile(name); }};
//     header.paint(painter, QRectF(card.left(), y, card.width(), MessageSenderHeader::kHeight), scheme,
//                  l10n, font, [&](QPainter& p, const QRectF& circle, const auto& initial) { … });
//
// The AI's messages: the robot at 18 px on a primary-container circle of the small avatar size,
// "Written by AI", the details, no chevron and no tap. Anyone else's: the sender's small avatar (the
// host paints the picture, the header gives it the initial for while there is none), "Sent by " and
// the name, the details and a trailing chevron; the host puts a target keyed `kKey` over the box that
// runs `onTap`. A value with a paint; UI thread only.

#include <QFont>
#include <QLatin1StringView>
#include <QRectF>
#include <QString>
#include <functional>
#include <optional>

class QPainter;

namespace zt {

class AppLocalizations;
struct ColorScheme;

struct MessageSenderHeader {
    static constexpr double kHeight = 60;
    static constexpr QLatin1StringView kKey{"message-sender"};

    using Initial = std::function<void(QPainter&, const QRectF&)>;
    // Paints the sender's picture into `circle` (clipped to it), or `initial` while there is none.
    using Face = std::function<void(QPainter&, const QRectF& circle, const Initial& initial)>;

    bool ai = false;
    QString senderName;
    std::optional<QString> picture;
    QString details;
    std::function<void()> onTap;  // none for the AI's messages

    // Whether the header opens something: never for the AI's messages.
    bool tappable() const { return !ai && bool(onTap); }
    // "Written by AI" or "Sent by " + the name.
    QString title(const AppLocalizations& l10n) const;
    // The avatar circle in a header box.
    static QRectF avatarBox(const QRectF& box);
    void paint(QPainter& painter, const QRectF& box, const ColorScheme& scheme, const AppLocalizations& l10n,
               const QFont& base, const Face& face = {}) const;
};

}  // namespace zt
