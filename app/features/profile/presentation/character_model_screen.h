#pragma once
// Where the user chooses the model that writes their AI characters' replies and manages their own API
// key: the row of the settings that names the model in use, and the page behind it (the notes about
// restrictions, the models with their prices, the own-key section). Both follow the settings of the
// reply-model service and hold none of their own.
//
//     list->addWidget(new AiFeature(new CharacterModelTile(service)));   // shown while AI is on
//
// UI thread only.

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>
#include <optional>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace zt {

class ModelSettingsService;
struct ModelSettings;

// A settings row: robot icon, "Model for AI Characters", what is in use, a chevron. Opens the screen.
class CharacterModelTile : public QWidget {
    Q_OBJECT
public:
    explicit CharacterModelTile(ModelSettingsService& service, QWidget* parent = nullptr);
    // With the registered service.
    explicit CharacterModelTile(QWidget* parent = nullptr);

    QString subtitle() const;
    QLabel* titleLabel() const { return title_; }
    QLabel* subtitleLabel() const { return subtitle_; }
    // "Your own key: <provider>", else the picked model's name, else "Standard".
    static QString subtitleFor(const ModelSettings& settings, QWidget* context);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void build();
    void open();

    ModelSettingsService& service_;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
};

class CharacterModelScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 720;

    explicit CharacterModelScreen(ModelSettingsService& service, QWidget* parent = nullptr);
    // With the registered service.
    explicit CharacterModelScreen(QWidget* parent = nullptr);
    ~CharacterModelScreen() override;

    static void open(QWidget* context);

    bool busy() const { return busy_; }
    // The row of a model ("" the standard model) by its value, or null.
    QRadioButton* row(const QString& value) const;
    // The visible note with that test key ("character_model_restricted", "own_key_restricted", …).
    QLabel* note(const QString& key) const;
    QPushButton* addKeyButton() const { return addKey_; }
    QPushButton* changeModelButton() const { return changeModel_; }
    QPushButton* removeKeyButton() const { return removeKey_; }
    QLabel* keyRowTitle() const { return keyTitle_; }
    QLabel* keyRowSubtitle() const { return keySubtitle_; }
    QProgressBar* progress() const { return progress_; }

    QCoro::Task<void> refreshSettings();
    QCoro::Task<void> pick(QString value);
    QCoro::Task<void> editKey(bool changeModel);
    QCoro::Task<void> removeKey();

    // Tests: the removal question's answer instead of the dialog.
    using Confirm = std::function<QCoro::Task<bool>(QWidget*)>;
    void setRemoveConfirm(Confirm confirm) { confirm_ = std::move(confirm); }

private:
    void build();
    void rebuild();
    void setBusy(bool busy);
    QLabel* addNote(const QString& text, const QString& key, bool emphasized, bool small);

    ModelSettingsService& service_;
    bool busy_ = false;
    Confirm confirm_;
    QProgressBar* progress_ = nullptr;
    QWidget* body_ = nullptr;
    QVBoxLayout* list_ = nullptr;
    QButtonGroup* group_ = nullptr;
    QPushButton* addKey_ = nullptr;
    QPushButton* changeModel_ = nullptr;
    QPushButton* removeKey_ = nullptr;
    QLabel* keyTitle_ = nullptr;
    QLabel* keySubtitle_ = nullptr;
};

}  // namespace zt
