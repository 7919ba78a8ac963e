#pragma once
// The interface language: the device's language or one of the catalogue's ten, each row with its
// native name (the same in every language) and its name in the current language, the chosen one
// marked. A tap hands the row's language to LocaleCubit::setLocale (which stores it for the account
// and switches every text at once); the page stays open and the mark follows the new state.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

class QVBoxLayout;

namespace zt {

class AppLocalizations;
class LocaleCubit;

class LanguageSettingsScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMaxWidth = 720;

    struct Option {
        std::optional<QString> locale;  // none: the device's language
        QString nativeName;
        QString localizedName;
    };
    // The eleven options in order, the localized names in `l10n`'s language.
    static QList<Option> languages(const AppLocalizations& l10n);
    // Whether `option` is the marked row for the chosen `state` (codes compared canonically; none
    // matches only none).
    static bool marks(const std::optional<QString>& option, const std::optional<QString>& state);

    explicit LanguageSettingsScreen(LocaleCubit& locale, QWidget* parent = nullptr);
    static QCoro::Task<void> open(QWidget* context, LocaleCubit& locale);

    // The index of the marked row; -1 when none is.
    int markedRow() const;
    QWidget* row(int index) const;
    void choose(int index);

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuild();

    LocaleCubit& locale_;
    QVBoxLayout* list_ = nullptr;
    QList<QWidget*> rows_;
    int marked_ = -1;
};

}  // namespace zt
