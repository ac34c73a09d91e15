#include "plugins/ttaplugin/ffmpeg_log.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/log.h>
}

#include <string>

namespace {

// A component as FFmpeg's own: its AVClass pointer first.
struct Component {
    const AVClass* av_class;
};

const AVClass* tta_class()
{
    static const AVClass tta = [] {
        AVClass c{};
        c.class_name = "tta";
        c.item_name = av_default_item_name;
        c.version = LIBAVUTIL_VERSION_INT;
        return c;
    }();
    return &tta;
}

std::string logged(void (*write)())
{
    testing::internal::CaptureStderr();
    write();
    return testing::internal::GetCapturedStderr();
}

TEST(FfmpegLog, ErrorsBecomeLinesOfThePluginThatCalled)
{
    route_ffmpeg_log("ttaplugin");
    EXPECT_EQ(logged([] {
                  Component tta{tta_class()};
                  av_log(&tta, AV_LOG_ERROR, "Packet corrupt (stream = %d).\n", 0);
              }),
              "ttaplugin:ffmpeg - tta: Packet corrupt (stream = 0).\n");
    route_ffmpeg_log("faadplugin");
    EXPECT_EQ(logged([] { av_log(nullptr, AV_LOG_FATAL, "no memory"); }), "faadplugin:ffmpeg - no memory\n");
}

TEST(FfmpegLog, WarningsAndNoticesStayOut)
{
    route_ffmpeg_log("vgmstreamplugin");
    EXPECT_EQ(logged([] {
                  av_log(nullptr, AV_LOG_WARNING, "Estimating duration from bitrate\n");
                  av_log(nullptr, AV_LOG_INFO, "stream info\n");
                  av_log(nullptr, AV_LOG_ERROR, "\n");
              }),
              "");
}

}  // namespace
