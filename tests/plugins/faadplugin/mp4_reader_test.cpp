#include "plugins/faadplugin/mp4_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "plugins/codec_test_support.h"

namespace {

struct CountedFile {
    FILE* file;
    int calls;
};

uint32_t read_counted(void* user, void* buffer, uint32_t length)
{
    CountedFile* f = static_cast<CountedFile*>(user);
    ++f->calls;
    return static_cast<uint32_t>(fread(buffer, 1, length, f->file));
}

// Takes the low 32 bits of the position, as the AAC plug-in's does.
uint32_t seek_counted(void* user, uint64_t position)
{
    CountedFile* f = static_cast<CountedFile*>(user);
    ++f->calls;
    return static_cast<uint32_t>(fseek(f->file, static_cast<long>(position & 0xFFFFFFFFu), SEEK_SET));
}

struct Opened {
    mp4ff_t* mp4;
    int calls;
};

Opened open_counted(const std::string& name)
{
    FILE* file = fopen(codec_test::fixture("plugins/faadplugin/fixtures/" + name).c_str(), "rb");
    EXPECT_NE(file, nullptr) << name;
    static CountedFile counted;
    static mp4ff_callback_t callbacks;
    counted = CountedFile{file, 0};
    callbacks = mp4ff_callback_t{read_counted, nullptr, seek_counted, nullptr, &counted};
    mp4ff_t* mp4 = file ? mp4ff_open_read(&callbacks) : nullptr;
    return Opened{mp4, counted.calls};
}

TEST(Mp4Reader, TrackTableAndSamplesOfAFile)
{
    Opened opened = open_counted("stereo_tagged.m4a");
    ASSERT_NE(opened.mp4, nullptr);
    EXPECT_EQ(mp4ff_total_tracks(opened.mp4), 1);
    EXPECT_EQ(mp4ff_time_scale(opened.mp4, 0), 44100);
    int samples = mp4ff_num_samples(opened.mp4, 0);
    EXPECT_GT(samples, 20);
    unsigned char* buffer = nullptr;
    unsigned size = 0;
    EXPECT_EQ(mp4ff_get_decoder_config(opened.mp4, 0, &buffer, &size), 0);
    ASSERT_GE(size, 2u);  // AAC LC, 44100 Hz, stereo: 0x12 0x10
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer[0], 0x12);
    EXPECT_EQ(buffer[1], 0x10);
    free(buffer);
    EXPECT_EQ(mp4ff_get_decoder_config(opened.mp4, 1, &buffer, &size), -1);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_NE(mp4ff_read_sample(opened.mp4, 0, samples - 1, &buffer, &size), 0);
    EXPECT_GT(size, 0u);
    free(buffer);
    for (int index : {-1, samples, samples + 1000})
        EXPECT_EQ(mp4ff_read_sample(opened.mp4, 0, index, &buffer, &size), 0) << index;
    EXPECT_EQ(mp4ff_read_sample(opened.mp4, 3, 0, &buffer, &size), 0);
    char* text = nullptr;
    ASSERT_EQ(mp4ff_meta_get_album(opened.mp4, &text), 1);
    EXPECT_STREQ(text, "Disc");
    free(text);
    EXPECT_EQ(mp4ff_meta_get_track(opened.mp4, &text), 0);
    mp4ff_close(opened.mp4);
}

// A file without its moov box is refused after a few reads: the reader tells
// the demuxer the file's size and refuses seeks past it, so a search far
// past the end (which the 32-bit seek would wrap into the file) never starts.
TEST(Mp4Reader, FileWithoutMoovIsRefusedQuickly)
{
    Opened opened = open_counted("no_moov.mp4");
    EXPECT_EQ(opened.mp4, nullptr);
    EXPECT_LT(opened.calls, 1000);
}

}  // namespace
