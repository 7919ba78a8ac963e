#pragma once
// The dice tray: a sheet in which the user builds a roll (dice, modifier, label, theme) and rolls it.
//
//     const std::optional<DiceRollRequest> roll = co_await DiceTraySheet::show(this, chatId, u"2d6"_s);
//
// Answers nothing when the tray is closed without rolling; then nothing is stored. Rolling stores the
// chat's last notation and theme (DiceThemeStorage) before the sheet closes. The tray neither rolls
// nor sends: the composer sends what it answers.
//
// While open it follows the app's paid dice job (DiceThemePurchaseController): the studio tile shows
// the running job, and a job's outcome is presented once, when the tray is the top route (while the
// studio lies on top the outcome waits for it). Every step after a wait stops once the tray is
// closed. UI thread only.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "core/services/dice_theme_catalog.h"
#include "features/dice/domain/entities/dice_notation.h"
#include "features/dice/domain/entities/dice_roll.h"
#include "features/dice/presentation/widgets/dice_roll_view.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace zt::prefs {
class Preferences;
}

namespace zt {

class DiceNotationBar;
class DiceService;
class DiceShapeChip;
class DiceThemePurchaseController;
class DiceThemeStorage;
class DiceThemeStrip;
class DiceThemeSwatch;
class FeatureDiscoveryService;
class ProgressSpinner;
struct DiceStudioResult;
struct NewItemsLead;

// What the tray works with; `fromLocator` takes the registered ones (a missing discovery service is
// tolerated).
struct DiceTrayServices {
    prefs::Preferences* preferences = nullptr;
    DiceService* dice = nullptr;
    DiceThemePurchaseController* purchases = nullptr;
    FeatureDiscoveryService* discovery = nullptr;
    // Opens the studio with the tray's selection; default DiceThemeStudioScreen::open.
    std::function<QCoro::Task<std::optional<DiceStudioResult>>(QWidget*, QString)> openStudio;
    DiceAtlasSource atlases = DiceAtlasSource::cache();

    static DiceTrayServices fromLocator();
};

class DiceTraySheet : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSides[] = {4, 6, 8, 10, 12, 20, 100};
    static constexpr int kMaxLabel = 40;

    static QCoro::Task<std::optional<DiceRollRequest>> show(QWidget* context, QString chatId,
                                                            std::optional<QString> initialText);
    static QCoro::Task<std::optional<DiceRollRequest>> show(QWidget* context, QString chatId,
                                                            std::optional<QString> initialText,
                                                            DiceTrayServices services);
    // The lead from the studio tile to the studio's new sets.
    static const NewItemsLead& trayLead();

    DiceTraySheet(QString chatId, std::optional<QString> initialText, DiceTrayServices services,
                  QWidget* parent = nullptr);
    ~DiceTraySheet() override;

    // The state, as the sheet shows it.
    const QList<DiceGroup>& groups() const { return groups_; }
    int modifier() const { return modifier_; }
    int diceCount() const;
    // "2d6+1d20+3": every count written, the modifier with a hyphen-minus; "" without dice.
    QString notation() const;
    QString label() const;
    const QString& selectedThemeId() const { return selectedId_; }
    const DiceThemeCatalog& catalog() const { return catalog_; }
    bool loading() const { return loading_; }
    bool studioDot() const { return studioDot_; }
    // The theme the header shows: the chat's stored one.
    DiceThemeSpec headerTheme() const;

    // The actions of the sheet's controls.
    void addDie(int sides);
    void removeDie(int sides);
    void clear();
    void lowerModifier();
    void raiseModifier();
    void selectTheme(const QString& id);
    QCoro::Task<> roll();
    QCoro::Task<> openStudio();
    // Takes and shows the controller's outcome, when the tray is shown and the top route.
    void presentPendingOutcome();

    DiceNotationBar* notationBar() const { return bar_; }
    DiceShapeChip* chip(int sides) const;
    DiceThemeStrip* strip() const { return strip_; }
    QPushButton* rollButton() const { return rollButton_; }
    QPushButton* clearButton() const { return clearButton_; }
    QLineEdit* labelField() const { return labelField_; }
    QLabel* maxNote() const { return maxNote_; }
    QLabel* modifierValue() const { return modifierValue_; }
    QToolButton* minusButton() const { return minus_; }
    QToolButton* plusButton() const { return plus_; }

private:
    void seedFrom(const QString& text);
    QCoro::Task<> loadThemes();
    void onPurchaseChanged();
    bool gone() const;
    bool isTopRoute() const;
    void rebuild();
    void finish(DiceRollRequest request);
    QString errorText(const DiceParseResult& parsed) const;

    QString chatId_;
    DiceTrayServices services_;
    std::unique_ptr<DiceThemeStorage> storage_;
    QList<DiceGroup> groups_;
    int modifier_ = 0;
    QString selectedId_;
    DiceThemeCatalog catalog_;
    bool loading_ = true;
    bool studioDot_ = false;
    bool closed_ = false;
    std::shared_ptr<std::optional<DiceRollRequest>> outcome_;

    DiceThemeSwatch* header_ = nullptr;
    QPushButton* clearButton_ = nullptr;
    DiceNotationBar* bar_ = nullptr;
    QList<DiceShapeChip*> chips_;
    QLabel* maxNote_ = nullptr;
    QLabel* modifierValue_ = nullptr;
    QToolButton* minus_ = nullptr;
    QToolButton* plus_ = nullptr;
    QLineEdit* labelField_ = nullptr;
    ProgressSpinner* themesSpinner_ = nullptr;
    DiceThemeStrip* strip_ = nullptr;
    QPushButton* rollButton_ = nullptr;
};

}  // namespace zt
