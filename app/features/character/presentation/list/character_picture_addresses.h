#pragma once
// The picture addresses of characters for painted rows, which have no avatar widget to look their
// picture up: the media cache answers at once, else the address is read once per image in the
// background (waiting while the picture is still being processed) and `resolved` tells the host to
// build its rows again. Only an active picture with an address shows; pending, failed and deleted
// ones leave the initial.
//
//     addresses_ = new CharacterPictureAddresses(media, this);
//     connect(addresses_, &CharacterPictureAddresses::resolved, this, [this] { rebuild(); });
//     card.avatarUrl = addresses_->of(character);   // none yet: the initial
//
// A failed read is not retried during the host's life. UI thread only.

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <optional>

namespace zt {

class MediaService;
struct Character;
struct MediaObject;

class CharacterPictureAddresses : public QObject {
    Q_OBJECT

public:
    // `media` may be null (no pictures); it outlives this object.
    explicit CharacterPictureAddresses(MediaService* media, QObject* parent = nullptr);

    std::optional<QString> of(const Character& character);
    // The same for a picture known only by its image id (none or empty: no picture).
    std::optional<QString> ofImage(const std::optional<QString>& imageId);

Q_SIGNALS:
    void resolved(const QString& imageId);

private:
    QCoro::Task<> resolve(QString imageId);
    static bool shows(const MediaObject& object);

    MediaService* media_;
    QHash<QString, QString> urls_;  // image id → address
    QSet<QString> asked_;
};

}  // namespace zt
