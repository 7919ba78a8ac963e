#pragma once
// What the user sees of the update gate, over the whole app: a dismissible banner at the top while
// an update is recommended, and a screen that blocks all use while one is required. Both offer
// "Update", which opens the product's download page in the browser (StoreUpdater). The overlay
// decides nothing itself: it rebuilds on every `UpdateGate::changed`.
//
//     auto* overlay = new UpdateGateOverlay(gate, navigator, StoreUpdater(webBase, launcher), root);
//
// The child stays usable under and around the banner; the required screen covers it whole and has
// no way to close it (no close button, no back action): it goes only when the requirement drops.

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include "core/services/auth/browser_sign_in.h"

class QLabel;
class QPushButton;

namespace zt {

class UpdateGate;

// Opens "/download" on the product's web site (WEB_APP_URL) in the external browser. A failure to
// open it is logged ("⚠️ Could not open the store: …") and has no other effect.
class StoreUpdater {
public:
    StoreUpdater(QUrl webBase, UrlLauncher launcher);

    QUrl downloadPage() const;
    QCoro::Task<void> update() const;

private:
    QUrl webBase_;
    UrlLauncher launcher_;
};

// The raised card of a recommended update: icon, text, "Later" and "Update". Key "update-banner".
class UpdateBanner final : public QWidget {
    Q_OBJECT
public:
    UpdateBanner(std::function<void()> onUpdate, std::function<void()> onLater, QWidget* parent = nullptr);

    QPushButton* laterButton() const { return later_; }
    QPushButton* updateButton() const { return update_; }
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyTexts();

    QLabel* text_;
    QPushButton* later_;
    QPushButton* update_;
};

// The opaque screen of a required update. `message` none: the catalogue's text.
class UpdateRequiredScreen final : public QWidget {
    Q_OBJECT
public:
    UpdateRequiredScreen(std::optional<QString> message, std::function<void()> onUpdate,
                         QWidget* parent = nullptr);

    QPushButton* updateButton() const { return update_; }
    QString messageText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void applyTexts();

    std::optional<QString> message_;
    QLabel* title_;
    QLabel* body_;
    QPushButton* update_;
};

class UpdateGateOverlay final : public QWidget {
    Q_OBJECT
public:
    UpdateGateOverlay(UpdateGate& gate, QWidget* child, StoreUpdater updater, QWidget* parent = nullptr);

    QWidget* child() const { return child_; }
    // The banner or the screen when shown, else null.
    UpdateBanner* banner() const { return banner_; }
    UpdateRequiredScreen* requiredScreen() const { return required_; }

    // Reads the gate's requirement again and shows what it calls for.
    void rebuild();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();
    void openStore();

    QPointer<UpdateGate> gate_;
    QPointer<QWidget> child_;
    StoreUpdater updater_;
    QPointer<UpdateBanner> banner_;
    QPointer<UpdateRequiredScreen> required_;
};

}  // namespace zt
