// FFmpeg is loaded when something first needs it, not at start, and a free
// before that loads nothing. One test per process: the libraries stay loaded.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

namespace {

bool mapped(const std::string& library)
{
    std::ifstream maps("/proc/self/maps");
    const std::string text((std::istreambuf_iterator<char>(maps)),
                           std::istreambuf_iterator<char>());
    return text.find(library) != std::string::npos;
}

TEST(FfmpegOnDemand, LoadedAtTheFirstCallOnly)
{
    EXPECT_FALSE(mapped("libavformat.so"));
    AVFrame* none = nullptr;
    av_frame_free(&none);
    avformat_close_input(nullptr);
    EXPECT_FALSE(mapped("libavformat.so"));
    EXPECT_NE(av_find_input_format("mov"), nullptr);
    EXPECT_TRUE(mapped("libavformat.so"));
    EXPECT_TRUE(mapped("libswresample.so"));
    AVFrame* frame = av_frame_alloc();
    ASSERT_NE(frame, nullptr);
    av_frame_free(&frame);
    EXPECT_EQ(frame, nullptr);
}

} // namespace
