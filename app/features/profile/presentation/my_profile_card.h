#pragma once
// The signed-in user's own card at the top of the profile tab: the shared profile card (banner,
// dressed avatar, effect, frame) sized to the page, with the name, the e-mail, the bio and the way to
// customize the look and to the cosmetics shop. It keeps no state: the profile screen hands it new
// inputs whenever the own appearance, the shop or the sign-in state changes.
//
//     auto* card = new MyProfileCard(catalog, page);
//     MyProfileCard::Inputs in;  in.name = "Mira";  in.onCustomize = [=] { ... };
//     card->setInputs(in);
//
// Worn ids are drawn only when the catalogue knows them for their kind. Without a name (nobody
// signed in) the body holds at most the bio. Without `onShop` only the customize button shows.

#include <QWidget>
#include <functional>
#include <optional>

#include "core/cosmetics/appearance.h"

class QPushButton;

namespace zt {

class CosmeticsCatalog;
class PageProfileCard;
class ProfileCard;

// The shop and customize buttons: side by side (shop at its natural width, customize filling the
// rest) when both labels fit with 148 to spare, else stacked with customize on top.
class ShopAndCustomize : public QWidget {
    Q_OBJECT
public:
    static constexpr double kButtonsExtra = 140 + 8;

    ShopAndCustomize(std::function<void()> onShop, std::function<void()> onCustomize,
                     QWidget* parent = nullptr);

    // Whether labels of these widths stack in `available` (a width that cannot be compared stacks).
    static bool stacks(double shopLabel, double customizeLabel, double available);
    // The width of `text` on one line in the large label style at the current text scale.
    double labelWidth(const QString& text) const;
    bool stacked() const { return stacked_; }
    QPushButton* shopButton() const { return shop_; }
    QPushButton* customizeButton() const { return customize_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool stacksAt(int width) const;
    void place();

    QPushButton* shop_;
    QPushButton* customize_;
    bool stacked_ = false;
};

class MyProfileCard : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        std::optional<ProfileAppearance> appearance;  // none while not loaded
        // The plain avatar and the banner's placeholder photo: the display name and the picture.
        QString displayName;
        std::optional<QString> picture;
        std::function<void()> onAvatarTap;  // empty: nobody signed in
        std::optional<QString> name;        // none: nobody signed in
        std::optional<QString> email;
        std::function<void()> onCustomize;
        std::function<void()> onShop;  // empty: the shop is off
    };

    explicit MyProfileCard(CosmeticsCatalog* catalog, QWidget* parent = nullptr);

    void setInputs(Inputs inputs);
    const Inputs& inputs() const { return inputs_; }
    // The card as built at the page's width.
    ProfileCard* card() const;
    PageProfileCard* page() const { return page_; }

    // Border, avatar effect, profile effect and card frame, each kept only when `catalog` knows it.
    struct Worn {
        std::optional<QString> border;
        std::optional<QString> avatarEffect;
        std::optional<QString> profileEffect;
        std::optional<QString> cardFrame;
        bool operator==(const Worn&) const = default;
    };
    static Worn wornOf(const std::optional<ProfileAppearance>& appearance, const CosmeticsCatalog* catalog);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ProfileCard* build(double width);

    CosmeticsCatalog* catalog_;
    PageProfileCard* page_;
    Inputs inputs_;
};

}  // namespace zt
