#pragma once
// The page where the user picks a colour theme for the whole app, or for one chat, and unlocks paid
// themes with credits. Tapping an owned theme applies it; tapping one not owned previews it on the
// whole app and shows a bar with the price and the unlock button. Leaving the page ends any preview.
//
//     async::detach(ThemeShopScreen::open(this), u"ThemeShop"_s);               // the app's theme
//     async::detach(ThemeShopScreen::open(this, std::nullopt, chatId), u"…"_s); // one chat's theme
//
// Opening refreshes ownership (without waiting), marks "themes.row" and "themes.tab" seen and takes
// the themes new since the last visit for their dots. A featured theme is previewed when not owned
// and scrolled into view. Cards lay out with a maximum width of 200, 12 apart, at 0.82 width to
// height, each grown by ThemePreviewCard::stackedExtra of the text scale.

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace zt {

class ChatThemes;
class CreditsService;
class FeatureDiscoveryService;
class Navigator;
class ThemeCubit;
class ThemePreviewCard;
class ThemeShopService;
struct ThemeSpec;
struct ThemeState;

class ThemeShopScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMaxExtent = 200;
    static constexpr double kSpacing = 12;
    static constexpr double kAspect = 0.82;
    static constexpr int kRevealFrames = 12;

    explicit ThemeShopScreen(std::optional<QString> featuredThemeId = std::nullopt,
                             std::optional<QString> chatId = std::nullopt, QWidget* parent = nullptr);
    ~ThemeShopScreen() override;

    static QCoro::Task<void> open(QWidget* context, std::optional<QString> featuredThemeId = std::nullopt,
                                  std::optional<QString> chatId = std::nullopt);

    bool busy() const { return busy_; }
    bool chatMode() const { return chatId_.has_value(); }
    const QSet<QString>& newDots() const { return newDots_; }
    QScrollArea* scrollArea() const { return scroll_; }
    ThemePreviewCard* featuredCard() const;
    // Frames the featured reveal took (0 before it ran).
    int revealFrames() const { return revealFrames_; }

    // Columns and card height for a grid `width` wide at `textScale`.
    static int columnsFor(double width);
    // The grid's width in a page `viewportWidth` wide: within the 1040 content, 16 in from each side.
    static double gridWidthIn(int viewportWidth);
    // The columns the grids show now.
    int columns() const { return columnsFor(gridWidthIn(builtWidth_)); }
    static double cardHeight(double width, double textScale);

    // What a tap does: apply an owned theme, preview one not owned.
    void tap(const QString& themeId);
    void unlock(const QString& themeId);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    QWidget* grid(const QList<ThemeSpec>& themes, const std::optional<QString>& current,
                  const std::optional<QString>& highlighted);
    QWidget* automaticTile(bool selected);
    QWidget* previewBar(const ThemeSpec& spec);
    QCoro::Task<void> apply(QString themeId);
    QCoro::Task<void> runUnlock(QString themeId);
    void reveal(int attempt);

    std::optional<QString> featuredThemeId_;
    std::optional<QString> chatId_;
    ThemeShopService* shop_ = nullptr;
    ThemeCubit* cubit_ = nullptr;
    CreditsService* credits_ = nullptr;
    ChatThemes* chatThemes_ = nullptr;
    bool busy_ = false;
    QSet<QString> newDots_;
    QPointer<ThemePreviewCard> featured_;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QWidget* bar_ = nullptr;
    QWidget* balance_ = nullptr;
    int revealFrames_ = 0;
    int builtWidth_ = -1;
    bool watching_ = false;
    bool left_ = false;
};

// The event link's page: the theme shop featuring "hallows_eve", the only page above the root.
void openThemeShopFrom(Navigator& navigator);

}  // namespace zt
