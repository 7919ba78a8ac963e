#pragma once
// A user's plain avatar (no border or effect): the picture, else the name's initial, at one of the
// avatar sizes. Dressed avatars wrap it.

#include <QWidget>
#include <optional>

#include "core/widgets/avatar_size.h"

namespace zt {

class CharacterAvatar;

class UserProfileAvatar : public QWidget {
    Q_OBJECT
public:
    explicit UserProfileAvatar(AvatarSize size = AvatarSize::medium, QWidget* parent = nullptr);

    void setUser(const QString& name, const std::optional<QString>& picture);
    const std::optional<QString>& picture() const { return picture_; }

    QSize sizeHint() const override;

private:
    AvatarSize size_;
    std::optional<QString> picture_;
    CharacterAvatar* face_;
};

}  // namespace zt
