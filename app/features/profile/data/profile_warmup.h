#pragma once
// Warming people's profiles and pictures before they are shown, in its least form: the public
// profile through the appearance service, then the profile picture (the card's size and the banner
// square) into the image cache. One warm-up runs per user id at a time; warmPeople warms the first 12
// of a list one after another. The profile work completes this class in place. UI thread only.

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

#include "libs/async/shared_result.h"

namespace zt {

class AppearanceService;

class ProfileWarmup {
public:
    static constexpr int kMaxPeople = 12;

    explicit ProfileWarmup(AppearanceService* appearance);

    // Completes when the person's pictures are in the image cache (failures complete it too).
    QCoro::Task<void> warm(QString userId, double pixelRatio, std::optional<QString> picture);
    void warmPeople(const QStringList& userIds, double pixelRatio);

private:
    QCoro::Task<void> run(QString userId, double pixelRatio, std::optional<QString> picture);
    QCoro::Task<void> runPeople(QStringList userIds, double pixelRatio);

    AppearanceService* appearance_;
    QHash<QString, async::SharedResult<void>> running_;
};

}  // namespace zt
