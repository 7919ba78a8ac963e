/*
 * Builds small pictures in memory and lets a test decide when a load ends and with which result. A
 * ManualProvider's load waits on its gate until arrive opens it with a picture or fail makes the
 * load throw, so the state between request and result can be checked. The gate belongs to the
 * provider, so its loads share one outcome.
 */
#pragma once
// Pictures made in the test, a fixed pixel ratio, and a provider whose load the test settles by hand.

#include <qcoro/qcorotask.h>

#include <QImage>
#include <memory>

#include "core/images/app_images.h"
#include "libs/async/shared_result.h"
#include "libs/image_cache/image_pipeline.h"

namespace zt {

inline std::shared_ptr<const image_cache::DecodedImage> tinyPicture(QColor colour = Qt::red,
                                                                    QSize size = {4, 4}) {
    auto image = std::make_shared<image_cache::DecodedImage>();
    QImage frame(size, QImage::Format_ARGB32_Premultiplied);
    frame.fill(colour);
    image->frames.append(frame);
    image->delaysMs.append(100);
    return image;
}

class ScopedPixelRatio {
public:
    explicit ScopedPixelRatio(double ratio) { AppImages::setDevicePixelRatioForTests(ratio); }
    // The override is cleared, not put back to an earlier ratio, so a nested scope ends the outer
    // one's ratio too.
    ~ScopedPixelRatio() { AppImages::setDevicePixelRatioForTests(std::nullopt); }
};

// Loads only when the test says so: `arrive` hands over the picture, `fail` a failure.
class ManualProvider : public image_cache::ImageProvider {
public:
    explicit ManualProvider(QString key) : key_(std::move(key)) {}

    std::optional<QString> immediateKey() const override { return key_; }
    QCoro::Task<std::shared_ptr<const image_cache::DecodedImage>> load() const override {
        ++loads_;
        async::SharedResult<bool> wait = gate_->result();
        const bool ok = co_await wait;
        if (!ok) {
            throw std::runtime_error("broken picture");
        }
        co_return picture_;
    }

    void arrive(std::shared_ptr<const image_cache::DecodedImage> picture = tinyPicture()) const {
        // Set before the gate opens, so that a load resumed by it finds the picture to return.
        picture_ = std::move(picture);
        gate_->complete(true);
    }
    void fail() const { gate_->complete(false); }
    int loads() const { return loads_; }

private:
    QString key_;
    mutable std::shared_ptr<const image_cache::DecodedImage> picture_;
    mutable std::shared_ptr<async::Completer<bool>> gate_ = std::make_shared<async::Completer<bool>>();
    mutable int loads_ = 0;
};

}  // namespace zt
