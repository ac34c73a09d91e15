// Archives found by fuzzing the archive listing, from fixtures/bad, listed
// under the sanitizers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "lists/test_filters.h"
#include "lists/zip_file_list.h"

// The sanitizer's count of heap bytes in use (its own allocator interface).
#if defined(__SANITIZE_ADDRESS__)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#define VELMORA_HEAP_BYTES() __sanitizer_get_current_allocated_bytes()
#endif

namespace {

std::string bad_fixture(const char* name)
{
    return std::string(VELMORA_TEST_DIR) + "/fixtures/bad/" + name;
}

// One member 4000 folders deep (8000 bytes of name): the tree once kept each
// folder's whole path, 32 MB for these 16 KB and gigabytes for a member name
// of 64 KB.
TEST(BadArchiveTest, DeepFoldersTakeMemoryInProportionToTheName)
{
    const std::string path = bad_fixture("deep_folders.zip");
#ifdef VELMORA_HEAP_BYTES
    const size_t before = VELMORA_HEAP_BYTES();
#endif
    ZipFileList list(path.c_str(), test_zip_filter, nullptr);
    ASSERT_TRUE(list.IsOpen());
#ifdef VELMORA_HEAP_BYTES
    EXPECT_LT(VELMORA_HEAP_BYTES() - before, size_t(4) << 20);
#endif
    for (int level = 0; level < 4000; ++level)
        ASSERT_EQ(list.Enter(0), 0) << level;
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_STREQ(list.GetName(0), "x.mod");
    EXPECT_EQ(list.GetArchiveIndex(0), 0);
    EXPECT_EQ(std::strlen(list.GetDirectory()), 8000u);
    list.SetDirectory(std::string(list.GetDirectory()).substr(0, 4000));
    EXPECT_EQ(std::strlen(list.GetDirectory()), 4000u);
    EXPECT_STREQ(list.GetName(0), "a/");
}

} // namespace
