#include "video_plugin/zantu_desktop_video_plugin.h"

#include <gtest/gtest.h>

#include "engine/binary_messenger.h"
#include "testing/support/test_support.h"
#include "video_plugin/zantu_desktop_video_plugin_c_api.h"

namespace zantu_desktop_video {
namespace {

using zt::engine::EncodableValue;
using zt::engine::MethodResponse;
using zt::testing::await;

TEST(ZantuDesktopVideoPluginTest, RegistersBothChannelsAndGoesAwayWithItsRegistrar) {
    zt::engine::MessengerLink link;
    auto registrar = std::make_unique<zt::engine::PluginRegistrar>(
        QStringLiteral("ZantuDesktopVideoPluginCApi"), &link.platform(), nullptr);
    ZantuDesktopVideoPluginCApiRegisterWithRegistrar(registrar->ref());

    zt::engine::MethodChannel video(&link.app(), QString::fromLatin1(kMethodChannelName));
    EXPECT_EQ(await(video.invoke(QStringLiteral("probe"), zt::engine::EncodableMap{{"path", "/x.mp4"}})).kind,
              MethodResponse::Kind::NotImplemented);

    zt::engine::EventChannel compress(&link.app(), QString::fromLatin1(kCompressChannelName));
    EXPECT_TRUE(await(compress.listen(EncodableValue(), {})).isSuccess());
    EXPECT_TRUE(await(compress.cancel()).isSuccess());

    registrar.reset();
    EXPECT_EQ(await(video.invoke(QStringLiteral("probe"))).kind, MethodResponse::Kind::Unavailable);
}

}  // namespace
}  // namespace zantu_desktop_video
