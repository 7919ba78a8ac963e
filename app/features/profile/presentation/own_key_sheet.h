#pragma once
// The bottom sheet in which the user enters an API key of an outside model provider and its model (the
// service tests the key when it is saved), or changes the model of the stored key; and the picker of
// the models a provider offers for a key.
//
//     const std::optional<SavedModelKey> saved = co_await OwnKeySheet::show(this, /*changeModel=*/false);
//
// The typed key lives only in the key field (password echo unless shown), leaves the client only in
// the save and list requests, is never logged or stored, and is wiped when the sheet goes away. A
// restricted user gets none at once and sees nothing. UI thread only.

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <optional>

#include "core/ai_features/model_settings.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

namespace zt {

class ModelSettingsService;
class ProgressSpinner;

class OwnKeySheet : public QWidget {
    Q_OBJECT
public:
    OwnKeySheet(ModelSettingsService& service, bool changeModel, QWidget* parent = nullptr);
    ~OwnKeySheet() override;

    // The saved key's summary, or none (dismissed, or a restricted user: nothing is shown then).
    static QCoro::Task<std::optional<SavedModelKey>> show(QWidget* context, bool changeModel);
    static QCoro::Task<std::optional<SavedModelKey>> show(QWidget* context, ModelSettingsService& service,
                                                          bool changeModel);

    const std::optional<QString>& provider() const { return provider_; }
    bool busy() const { return saving_ || listing_; }
    std::optional<QString> problem() const;

    // A provider chosen: the model field follows unless it holds a model of the user's own.
    void onProvider(const QString& id);
    QCoro::Task<void> save();
    QCoro::Task<void> listModels();

    QComboBox* providerBox() const { return providerBox_; }
    QLabel* keysPageLine() const { return keysPage_; }
    QLineEdit* keyField() const { return key_; }
    QToolButton* showKeyButton() const { return eye_; }
    QLineEdit* modelField() const { return model_; }
    QPushButton* showModelsButton() const { return showModels_; }
    QLabel* problemLabel() const { return problem_; }
    QPushButton* saveButton() const { return save_; }

    // Tests: the picker's answer instead of opening it (none: closed without a choice).
    using PickModel = std::function<QCoro::Task<std::optional<QString>>(QWidget*, QStringList)>;
    void setModelPicker(PickModel pick) { pick_ = std::move(pick); }

Q_SIGNALS:
    // The sheet closes with this summary (for the caller of `show`).
    void saved(const zt::SavedModelKey& key);

private:
    void build();
    void refresh();
    void setProblem(std::optional<QString> text);
    void showKeysPage();
    void wipeKey();
    QString problemFor(const std::exception_ptr& failure) const;

    ModelSettingsService& service_;
    bool changeModel_;
    std::optional<QString> provider_;
    bool saving_ = false;
    bool listing_ = false;
    bool showKey_ = false;
    PickModel pick_;

    QComboBox* providerBox_ = nullptr;
    QLabel* keysPage_ = nullptr;
    QLineEdit* key_ = nullptr;
    QToolButton* eye_ = nullptr;
    QLineEdit* model_ = nullptr;
    QPushButton* showModels_ = nullptr;
    ProgressSpinner* listingSpinner_ = nullptr;
    QLabel* problem_ = nullptr;
    QPushButton* save_ = nullptr;
    ProgressSpinner* savingSpinner_ = nullptr;
};

// The models a provider offers, searchable; closes with the tapped id.
class ModelPicker : public QWidget {
    Q_OBJECT
public:
    explicit ModelPicker(QStringList models, QWidget* parent = nullptr);

    // The id tapped, or none when the picker was dismissed.
    static QCoro::Task<std::optional<QString>> pick(QWidget* context, QStringList models);

    QLineEdit* searchField() const { return search_; }
    QListWidget* list() const { return list_; }
    // The ids shown for the query, in the service's order.
    QStringList shown() const;

private:
    void filter(const QString& query);

    QStringList models_;
    QLineEdit* search_;
    QListWidget* list_;
};

}  // namespace zt
