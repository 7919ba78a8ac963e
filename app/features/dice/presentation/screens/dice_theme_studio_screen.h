#pragma once
// The dice studio: the page on which the user sees every dice theme they can roll with, picks one,
// opens a theme to restyle, rename, repaint, hide or delete it, adds dice (painted from words or
// printed from a picture) and buys ready-made sets.
//
//     const std::optional<DiceStudioResult> result = co_await DiceThemeStudioScreen::open(this, u"ruby"_s);
//
// The studio never stores the chosen theme: it answers the catalogue as it last knew it and the
// selection when it closes, whichever way it is closed (the back arrow, Escape, the mouse's back
// button); it answers nothing only when other navigation removes it.
//
// Paid painting jobs run in the app-wide DiceThemePurchaseController, so a job outlives the page.
// The page shows the running job and presents a job's outcome once, and only while it is the top
// route: an outcome that ends under one of its sheets or dialogs waits until that closes. A top-up
// retry follows only an insufficient-credits failure of a generate job, once, without the consent
// question or the balance check. Every step after a wait stops once the page is gone. UI thread only.

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QHash>
#include <QMetaType>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "core/services/dice_theme_catalog.h"
#include "features/dice/presentation/screens/dice_studio_rows.h"
#include "features/dice/presentation/widgets/dice_roll_view.h"

class QLabel;
class QToolButton;

namespace zt {

class CreditsService;
class DiceService;
class DiceThemePurchaseController;
class FeatureDiscoveryService;
class PaintedList;
class PaintedListModel;
class ProgressSpinner;
struct DiceSet;
struct DiceThemeUpdate;
struct NewItemsPage;

struct DiceStudioResult {
    DiceThemeCatalog catalog;
    QString selectedId;  // "" when none was chosen, or the chosen one was hidden or deleted

    bool operator==(const DiceStudioResult&) const = default;
};

// What the studio works with; `fromLocator` takes the registered services and the app's gates.
struct DiceStudioServices {
    DiceService* dice = nullptr;
    DiceThemePurchaseController* purchases = nullptr;
    CreditsService* credits = nullptr;
    FeatureDiscoveryService* discovery = nullptr;
    // The insufficient-credits dialog: true when the user got at least `cost` there.
    std::function<QCoro::Task<bool>(QWidget*, qint64)> insufficientCredits;
    std::function<QCoro::Task<bool>(QWidget*)> aiConsent;
    std::function<bool()> aiOn;
    // One picture picked by the user, scaled to fit 1600 × 1600 and re-encoded; none when cancelled.
    std::function<QCoro::Task<std::optional<QByteArray>>(QWidget*)> pickImage;
    DiceAtlasSource atlases = DiceAtlasSource::cache();

    static DiceStudioServices fromLocator();
};

class DiceThemeStudioScreen : public QWidget {
    Q_OBJECT

public:
    static constexpr double kMaxContentWidth = 1040;
    static constexpr int kMaxDescription = 120;
    static constexpr int kMaxName = 32;
    static constexpr int kPickedSide = 1600;
    static constexpr int kPickedQuality = 92;

    static QCoro::Task<std::optional<DiceStudioResult>> open(QWidget* context,
                                                             QString initialSelectedId = {});
    static QCoro::Task<std::optional<DiceStudioResult>> open(QWidget* context, QString initialSelectedId,
                                                             DiceStudioServices services);
    static const NewItemsPage& studioPage();
    // The file dialog inside AppLock::trip; the picture fitted into 1600 × 1600 and re-encoded at 92.
    static QCoro::Task<std::optional<QByteArray>> pickImageFromFiles(QWidget* context);
    // Fitted into `side` × `side` (never enlarged) and re-encoded (PNG with transparency, else JPEG
    // at `quality`); none when the bytes are no picture.
    static std::optional<QByteArray> fitPicked(const QByteArray& bytes, int side, int quality);

    DiceThemeStudioScreen(QString initialSelectedId, DiceStudioServices services, QWidget* parent = nullptr);
    ~DiceThemeStudioScreen() override;

    // State, as the page shows it.
    const DiceThemeCatalog& catalog() const { return catalog_; }
    const QString& selectedId() const { return selectedId_; }
    QString effectiveSelectedId() const;
    bool loading() const { return loading_; }
    const std::optional<QString>& error() const { return error_; }
    bool updateRequired() const { return updateRequired_; }
    bool busy() const { return busy_; }
    const std::optional<QString>& buyingSetId() const { return buyingSetId_; }
    const std::optional<bool>& hasNewSets() const { return hasNewSets_; }
    bool generating() const;
    bool paintingNewSet() const;
    bool isPainting(const QString& id) const;
    // Which page shows: the spinner, the error view or the content.
    enum class View { loading, error, content };
    View view() const;
    // The page's content: rows of the painted list, the grids' tiles in them.
    PaintedList* list() const { return list_; }
    const QList<DiceStudioCell>& diceCells() const { return diceCells_; }
    const QList<DiceStudioCell>& setCells() const { return setCells_; }
    // The tile keyed `key` ("dice-tile-<id>", "dice-painting", "dice-add", "dice-set-<id>") as shown.
    std::optional<DiceStudioCell> cell(const QString& key) const;
    // The tile's middle in the list's viewport, its row scrolled to the top first; none without it.
    std::optional<QPoint> cellCentre(const QString& key);
    const DiceStudioSwatches& swatches() const { return *swatches_; }
    QToolButton* menuButton() const { return menu_; }

    // The operations of the page, its sheets and dialogs.
    QCoro::Task<> load();
    void close();
    void presentPendingOutcome();
    QCoro::Task<bool> ensureCredits(qint64 cost);
    QCoro::Task<> restoreStarters();
    QCoro::Task<> openDie(DiceThemeSpec theme);
    void select(const QString& id);
    QCoro::Task<> recolor(DiceThemeSpec theme, std::optional<QRgb> colour);
    QCoro::Task<> restyle(DiceThemeSpec theme, std::optional<DiceFinish> finish,
                          std::optional<DiceGlyph> glyph);
    QCoro::Task<> rename(DiceThemeSpec theme);
    QCoro::Task<> repaint(DiceThemeSpec theme);
    QCoro::Task<> hide(DiceThemeSpec theme);
    QCoro::Task<> remove(DiceThemeSpec theme);
    QCoro::Task<> removeTheme(DiceThemeSpec theme, QString doneText, QString failedText);
    QCoro::Task<> openAdd();
    QCoro::Task<> openGenerate();
    QCoro::Task<> generate(QString prompt, bool isRetry = false);
    QCoro::Task<> pickAndUpload();
    QCoro::Task<> openSet(DiceSet set);
    QCoro::Task<bool> takeSet(DiceSet set);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool gone() const;
    void onCellClicked(qsizetype index, int part);
    bool isTopRoute() const;
    void rebuild();
    void onPurchaseChanged();
    QCoro::Task<> topUpAndRetry();
    QCoro::Task<> applyUpdate(DiceThemeSpec asOpened, DiceThemeUpdate update);
    bool ownsTheme(const QString& id) const;

    DiceStudioServices services_;
    DiceThemeCatalog catalog_;
    QString selectedId_;
    bool loading_ = true;
    std::optional<QString> error_;
    bool updateRequired_ = false;
    bool retrying_ = false;
    bool busy_ = false;
    std::optional<QString> buyingSetId_;
    std::optional<bool> hasNewSets_;
    bool closing_ = false;

    QToolButton* menu_ = nullptr;
    QWidget* body_ = nullptr;
    ProgressSpinner* spinner_ = nullptr;
    QWidget* errorView_ = nullptr;
    QLabel* errorText_ = nullptr;
    QWidget* errorIcon_ = nullptr;
    QWidget* updateIcon_ = nullptr;  // in place of the error icon when only an update helps
    QWidget* retry_ = nullptr;
    std::unique_ptr<PaintedListModel> model_;
    std::unique_ptr<DiceStudioSwatches> swatches_;
    PaintedList* list_ = nullptr;
    QList<DiceStudioCell> diceCells_;
    QList<DiceStudioCell> setCells_;
    QHash<QString, QString> rowOfCell_;  // tile key → the key of its grid row
    int columns_ = 0;
};

}  // namespace zt

Q_DECLARE_METATYPE(zt::DiceStudioResult)
