#pragma once
// Where the user narrows the World feed: language and genre chips, adult chats, their own chats, only
// chats they are in. The sheet edits a copy of the filter and gives it back only on Apply.
//
//     const std::optional<DiscoveryFilter> applied = co_await DiscoveryFilterSheet::show(this, current);
//
// A chip only selects (tapping the selected one keeps it). Adult chats may be turned on only by people
// known to be 18 or older: when no age is known the sheet asks for the date of birth first. The query
// is passed back as it came. UI thread only.

#include <qcoro/qcorotask.h>

#include <QDate>
#include <QHash>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "features/world/presentation/discovery_filter.h"

class QAbstractButton;

namespace zt {

class ContentFilterService;
class ZtSwitch;

struct DiscoveryFilterSheetServices {
    ContentFilterService* contentFilter = nullptr;
    // The date-of-birth picker (showBirthdatePicker).
    std::function<QCoro::Task<std::optional<QDate>>(QWidget* context)> pickBirthdate;

    static DiscoveryFilterSheetServices fromLocator();
};

class DiscoveryFilterSheet : public QWidget {
    Q_OBJECT
public:
    DiscoveryFilterSheet(DiscoveryFilter filter, DiscoveryFilterSheetServices services,
                         QWidget* parent = nullptr);

    static QCoro::Task<std::optional<DiscoveryFilter>> show(QWidget* context, DiscoveryFilter filter);
    static QCoro::Task<std::optional<DiscoveryFilter>> show(QWidget* context, DiscoveryFilter filter,
                                                            DiscoveryFilterSheetServices services);

    // The filter Apply gives back now.
    DiscoveryFilter edited() const;
    // A chip's tap: "" for Any.
    void chooseLanguage(const QString& code);
    void chooseGenre(const QString& key);
    void clear();
    void apply();
    // The adult switch turned by the user.
    void toggleMature(bool on);

    QAbstractButton* languageChip(const QString& code) const { return languageChips_.value(code); }
    QAbstractButton* genreChip(const QString& key) const { return genreChips_.value(key); }
    ZtSwitch* matureSwitch() const { return mature_; }
    ZtSwitch* ownSwitch() const { return own_; }
    ZtSwitch* onlyMineSwitch() const { return onlyMineSwitch_; }

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> turnMatureOn();
    void sync();

    DiscoveryFilter filter_;
    DiscoveryFilterSheetServices services_;
    std::optional<QString> language_;
    std::optional<QString> genre_;
    bool includeMature_ = false;
    bool includeOwn_ = false;
    bool onlyMine_ = false;
    std::shared_ptr<std::optional<DiscoveryFilter>> outcome_;
    QHash<QString, QAbstractButton*> languageChips_;
    QHash<QString, QAbstractButton*> genreChips_;
    ZtSwitch* mature_ = nullptr;
    ZtSwitch* own_ = nullptr;
    ZtSwitch* onlyMineSwitch_ = nullptr;
};

}  // namespace zt
