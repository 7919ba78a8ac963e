#pragma once
// The screen on which the signed-in user dresses their profile, or one of their characters: border,
// avatar effect, profile effect, card frame, bubble and backdrop, the banner and the bio.
//
//     co_await openCustomizeScreen(this);                                   // the user's own look
//     co_await openCustomizeScreen(this, character, CosmeticKind::bubble);  // a character, on its bubbles
//
// Picks, the show-banner switch and the bio are unsaved choices until Save, which first unlocks
// what is not owned and then sends only what changed; banner changes and the bubble-on-characters
// switch take effect at once. Leaving with unsaved choices asks first. Effects are shown here even
// where the user hides them elsewhere. UI thread only.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "core/cosmetics/appearance.h"
#include "core/cosmetics/cosmetics_catalog.h"
#include "features/character/domain/character.h"
#include "features/cosmetics/presentation/customize_state.h"
#include "features/cosmetics/presentation/unlock_to_save.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace zt {

class AppearanceService;
class AuthBloc;
class CharacterBloc;
class CharacterRepository;
class CosmeticsShopService;
class CreditsService;
class MediaService;
class PickedFile;
struct User;

namespace locator {
class Locator;
}

struct CustomizeServices {
    CosmeticsCatalog* catalog = nullptr;
    CosmeticsShopService* shop = nullptr;
    AppearanceService* appearance = nullptr;
    CharacterRepository* characters = nullptr;
    CreditsService* credits = nullptr;
    MediaService* media = nullptr;
    // The signed-in user, and a way to hear when it changes.
    std::function<std::optional<User>()> user;
    std::function<QMetaObject::Connection(QObject* context, std::function<void()> changed)> onUserChanged;
    // Tells the character lists to load again.
    std::function<void()> refreshCharacters;
    // One picture from the user's files (inside an app-lock trip); none when cancelled.
    std::function<QCoro::Task<std::optional<PickedFile>>(QWidget* context)> pickPicture;
    // The items still new on the customize page (marks them seen).
    std::function<QSet<QString>()> visitNewItems;
    // The profile editing sheet; the shop on the shelf of a kind.
    std::function<QCoro::Task<void>(QWidget* context)> editProfile;
    std::function<void(QWidget* context, CosmeticKind kind)> openShop;
    // Unlock-to-save and unlocking (the standard flows by default).
    std::function<QCoro::Task<bool>(QWidget*, QList<CosmeticItem>, CosmeticPreview)> confirmUnlock;
    std::function<QCoro::Task<bool>(QWidget*, QList<CosmeticItem>)> unlock;
    // Refusal dialogs.
    std::function<QCoro::Task<void>(QWidget* context)> pictureNotAllowed;
    std::function<QCoro::Task<bool>(QWidget* context, qint64 cost)> insufficientCredits;

    // The shell's services over the auth state and the registered services.
    static CustomizeServices forApp(locator::Locator& registry, AuthBloc& auth, CharacterBloc& characters);
    // What `openCustomizeScreen` uses; set by the shell.
    static std::shared_ptr<CustomizeServices>& installed();
};

class CustomizeScreen : public QWidget {
    Q_OBJECT

public:
    static inline const QString kRouteName = QStringLiteral("CustomizeScreen");
    static constexpr double kLargeCap = 1360;
    static constexpr double kCompactCap = 720;
    static constexpr double kPreviewColumn = 420;
    static constexpr double kBioLimit = 190;
    static constexpr qint64 kPreviewFadeMs = 160;

    CustomizeScreen(CustomizeServices services, std::optional<Character> character = std::nullopt,
                    std::optional<CosmeticKind> initialKind = std::nullopt, QWidget* parent = nullptr);
    ~CustomizeScreen() override;

    const CustomizeChoices& choices() const { return choices_; }
    bool dirty() const { return choices_.dirty(); }
    int category() const { return category_; }
    const QSet<CosmeticKind>& visited() const { return visited_; }
    const std::optional<CosmeticItem>& toBuy() const { return toBuy_; }
    bool saving() const { return saving_; }
    bool bannerBusy() const { return bannerBusy_; }
    const std::optional<Character>& character() const { return character_; }
    bool largeLayout() const { return large_; }
    // The preview's key: the kind's wire name for bubble and backdrop, "card" for the others.
    const QString& previewKey() const { return previewKey_; }
    // The items a category lists now.
    QList<CosmeticItem> itemsOf(CosmeticKind kind) const;
    QString name() const;

    // What the controls run (tests call them too).
    void setCategory(int index);
    void pick(CosmeticKind kind, std::optional<CosmeticItem> item);
    void setBannerShown(bool shown);
    void setBio(const QString& bio);
    QCoro::Task<void> save();
    QCoro::Task<bool> buy(CosmeticItem item);
    QCoro::Task<void> setBubbleOnCharacters(bool value);
    QCoro::Task<void> changeBanner();
    QCoro::Task<void> repositionBanner();
    QCoro::Task<void> removeBanner();
    // Leaving: true when the page may go (clean, or the user chose Discard).
    QCoro::Task<bool> confirmLeave();
    void openShop(CosmeticKind kind);

    // Uploads a picked picture as the banner (the framing screen's confirm for animated ones).
    QCoro::Task<bool> uploadBanner(PickedFile file, std::optional<BannerFraming> framing,
                                   std::function<void()> refused);

    QSize sizeHint() const override { return {900, 700}; }

Q_SIGNALS:
    // Every change of state (tests and the previews listen).
    void changed();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QCoro::Task<void> loadMine(QString userId);
    QCoro::Task<bool> unlockAll(QList<CosmeticItem> items);
    QCoro::Task<bool> bannerAction(std::function<QCoro::Task<void>()> action, std::function<void()> refused);
    QCoro::Task<void> frameNewBanner(PickedFile file);
    void adopt(const ProfileAppearance& appearance);
    void characterChanged(const Character& character);
    QWidget* avatar(double radius) const;
    QWidget* bannerFallback() const;
    QWidget* card(QWidget* banner, std::optional<bool> bannerHidden) const;
    QWidget* cardPreview() const;
    QWidget* previewFor(double width) const;
    QWidget* nameplatePreview(double width) const;
    QWidget* bubblePreview(double width) const;
    QWidget* thumbnail(const CosmeticItem& item) const;
    QWidget* profileChoices();
    QWidget* kindChoices(CosmeticKind kind);

    void build();
    void rebuild();
    void rebuildPreview();
    void rebuildPage(int index);
    void rebuildBars();
    void stateChanged();

    CustomizeServices services_;
    std::optional<Character> character_;
    CustomizeChoices choices_;
    std::optional<CosmeticItem> toBuy_;
    bool saving_ = false;
    int saves_ = 0;  // saves started: a read begun before one is older than what it saved
    bool buying_ = false;
    bool bannerBusy_ = false;
    bool bubbleBusy_ = false;
    struct Pending {
        std::optional<BannerFraming> framing;
        QImage image;
    };
    std::optional<Pending> pendingBanner_;
    struct Uploaded {
        QImage image;
        QString url;
    };
    std::optional<Uploaded> uploadedBanner_;
    QSet<QString> newDots_;
    QSet<CosmeticKind> visited_;
    int category_ = 0;
    bool large_ = false;
    bool leaving_ = false;

    QWidget* bar_ = nullptr;
    QLabel* title_ = nullptr;
    QPushButton* save_ = nullptr;
    QWidget* body_ = nullptr;
    QWidget* previewHost_ = nullptr;
    QWidget* categoryBar_ = nullptr;
    QList<QToolButton*> tabs_;
    QStackedWidget* pages_ = nullptr;
    QWidget* buyBar_ = nullptr;
    QPlainTextEdit* bioField_ = nullptr;
    QString previewKey_;
    // The last pick of each kind (by the kind's number): the chosen id before it and when it was made.
    struct Pick {
        std::optional<QString> previous;
        qint64 atMs = -1;
    };
    QMap<int, Pick> picks_;
    QList<QMetaObject::Connection> connections_;
};

// Opens the customize screen under "CustomizeScreen" with the installed services; completes when
// it closes.
QCoro::Task<void> openCustomizeScreen(QWidget* context, std::optional<Character> character = std::nullopt,
                                      std::optional<CosmeticKind> initialKind = std::nullopt);

}  // namespace zt
