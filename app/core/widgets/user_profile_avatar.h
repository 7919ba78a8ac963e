#pragma once
// A user's plain avatar (no border or effect): the picture, else the name's initial, at one of the
// avatar sizes. Dressed avatars wrap it. Given a smaller box than its size (a profile card's 100 px
// avatar), the face shrinks to fit the box rather than being cut.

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

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showFace();

    AvatarSize size_;
    QString name_;
    std::optional<QString> picture_;
    CharacterAvatar* face_;
};

}  // namespace zt
