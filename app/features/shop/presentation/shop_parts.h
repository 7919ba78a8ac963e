#pragma once
// The parts every shop screen is made of: the tile height rule, the date, kind and name texts, the
// tag and price labels, the item and pack tiles with their common frame, the still thumbnail of an
// item, the pack art, the seasonal banner and the balance button of the app bars. None of them
// holds state or calls a service; they show entries of the shop listing.
//
//     auto* tile = new ShopItemTile(entry, [this, id] { openShopItem(this, id); }, row);
//     tile->setFixedSize(148, int(ShopTileSize::height(TextScale::of(this))));
//
// Thumbnails never animate (profile effects and card frames are taken once as still pictures,
// avatar decorations draw their still picture); only the seasonal banner's art animates.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/widgets/card_button.h"
#include "features/shop/domain/shop_listing.h"

namespace zt {

class AppLocalizations;
class CharacterAvatar;
class CreditsService;

struct ShopTileSize {
    // 1.45 × s(14) + 110 + 1.4 × s(12) + 6 + 1.45 × s(14) + 12, s scaling a font size (185.4 at 1).
    static double height(double textScale);
};

// Day and month: "d MMMM" in English, else the locale's own month-and-day form (the "MMMMd"
// skeleton of the full locale).
QString shopDate(const QString& localeName, const QDate& date);
QString shopDate(const QWidget* context, const QDateTime& date);

QString shopKindName(const AppLocalizations& l10n, CosmeticKind kind);
QString shopKindPlural(const AppLocalizations& l10n, CosmeticKind kind);

// Who the previews dress: the signed-in user as the root tells it.
struct ShopMe {
    std::optional<QString> name;
    std::optional<QString> username;
    std::optional<QString> pictureUrl;

    // The root fills it; empty or answering none: nobody signed in.
    static std::function<std::optional<ShopMe>()>& source();
};

// The user's name as plain text: name, else username, sanitized with "?" as the fallback, any name
// frame taken off and styled letters made plain (the sanitized name when that leaves it blank).
QString shopMyName();
QString shopMyName(const std::optional<ShopMe>& me);
std::optional<QString> shopPictureUrl();
// The user's plain avatar at `radius`.
CharacterAvatar* shopMyPicture(double radius, QWidget* parent = nullptr);

enum class ShopTone { plain, season, owned };

// A fully rounded pill with one line of small bold text.
class ShopTag : public QWidget {
    Q_OBJECT
public:
    ShopTag(QString text, ShopTone tone, QWidget* parent = nullptr);
    const QString& text() const { return text_; }
    ShopTone tone() const { return tone_; }
    // The tone's background and text colours.
    static std::pair<QColor, QColor> colorsOf(ShopTone tone, const QWidget* context);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    ShopTone tone_;
};

// A diamond and the credits in bold primary; a higher former price follows struck through.
class ShopPrice : public QWidget {
    Q_OBJECT
public:
    ShopPrice(int credits, std::optional<int> former = std::nullopt, QWidget* parent = nullptr);
    int credits() const { return credits_; }
    // The former price shown: only when it is above the credits.
    std::optional<int> shownFormer() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int credits_;
    std::optional<int> former_;
};

// An item drawn still, never animated, hidden from accessibility.
class CosmeticThumb : public QWidget {
    Q_OBJECT
public:
    CosmeticThumb(const CosmeticItem& item, double size, QWidget* parent = nullptr);
    QSize sizeHint() const override;

private:
    QSize natural_;
};

// The first border, avatar effect and nameplate of a pack on the user's avatar(s).
class PackArt : public QWidget {
    Q_OBJECT
public:
    PackArt(const ShopPackEntry& entry, double height, std::optional<double> width, bool animate,
            QWidget* parent = nullptr);
    int avatarCount() const { return avatars_; }
    bool hasPlate() const { return plate_; }
    QSize sizeHint() const override;

private:
    QSize natural_;
    int avatars_ = 1;
    bool plate_ = false;
};

// The frame of both tiles: a rounded bordered card, the thumbnail on a tinted panel (a tag at its
// top-left), the title, the subtitle and the bottom part. The whole card is one button, read by
// its semantic label.
class ShopTileFrame : public CardButton {
    Q_OBJECT
public:
    ShopTileFrame(QWidget* thumbnail, const QString& title, const QString& subtitle, QWidget* bottom,
                  ShopTag* tag, std::function<void()> onTap, const QString& semanticLabel,
                  QWidget* parent = nullptr);
    ShopTag* tag() const { return tag_; }
    QString title() const;
    QString subtitle() const;
    const QString& semanticLabel() const { return label_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* panel_;
    QWidget* thumbnail_;
    ShopTag* tag_;
    QWidget* title_;
    QWidget* subtitle_;
    QString label_;
};

// Key "shop-item-" + id.
class ShopItemTile : public ShopTileFrame {
    Q_OBJECT
public:
    ShopItemTile(const ShopItemEntry& entry, std::function<void()> onTap, QWidget* parent = nullptr);
    // The tag an item shows: "Until …" while its offer has an end day, else "New", else none.
    static std::optional<std::pair<QString, ShopTone>> tagOf(const ShopItemEntry& entry,
                                                             const QWidget* context);
};

// Key "shop-pack-" + id.
class ShopPackTile : public ShopTileFrame {
    Q_OBJECT
public:
    ShopPackTile(const ShopPackEntry& entry, std::function<void()> onTap, QWidget* parent = nullptr);
    // "3 pieces", or "3 pieces, 1 owned" while some but not all are owned.
    static QString piecesText(const AppLocalizations& l10n, const ShopPackEntry& entry);
};

// The seasonal pack on the primary container colour: its art (animated), the season tag, the
// title, the pieces and the price. Key "shop-season-banner". Read as one element (a button when it
// has a tap): the title, the end day and, while pieces are missing, the price.
class SeasonBanner : public CardButton {
    Q_OBJECT
public:
    SeasonBanner(const ShopPackEntry& entry, std::function<void()> onTap, QWidget* parent = nullptr);
    const QString& semanticLabel() const { return label_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString label_;
};

// The balance pill at the end of the shop's app bars; opens the credits purchase screen. Follows
// the credits service's balance (absent shows 0). Key "shop-balance". One button for assistive
// technology: "Your credits: " and the balance, with "Get more credits" as its hint.
class ShopBalanceButton : public CardButton {
    Q_OBJECT
public:
    explicit ShopBalanceButton(CreditsService* credits, QWidget* parent = nullptr);
    // The locator's credits service.
    explicit ShopBalanceButton(QWidget* parent = nullptr);
    qint64 balance() const { return balance_; }
    QSize sizeHint() const override;

    // Opens the purchase screen over `context` (default: PurchaseCreditsScreen::open).
    static std::function<void(QWidget* context)>& opener();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showBalance(std::optional<qint64> balance);

    qint64 balance_ = 0;
};

}  // namespace zt
