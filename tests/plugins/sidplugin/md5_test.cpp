#include "plugins/sidplugin/md5.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "plugins/sidplugin/psid_fixtures.h"

namespace {

using namespace sidplugin;

std::string md5_hex(const uint8_t* bytes, size_t length, size_t piece = 0)
{
    MD5Context context;
    MD5Init(&context);
    if (piece == 0)
        piece = length ? length : 1;
    for (size_t at = 0; at < length; at += piece)
        MD5Update(&context, bytes + at, std::min(piece, length - at));
    uint8_t digest[16];
    MD5Final(digest, &context);
    std::string text;
    char byte[3];
    for (uint8_t b : digest) {
        std::snprintf(byte, sizeof byte, "%02x", b);
        text += byte;
    }
    return text;
}

std::string md5_hex(const std::string& text)
{
    return md5_hex(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

std::string md5sum_of(const std::string& path)
{
    const std::string command = "md5sum '" + path + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return "no md5sum";
    char line[256] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    pclose(pipe);
    return read ? std::string(line).substr(0, 32) : "no output";
}

TEST(Md5, TestSuiteOfTheRfc)
{
    const struct {
        const char* message;
        const char* digest;
    } vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& v : vectors)
        EXPECT_EQ(md5_hex(v.message), v.digest) << '"' << v.message << '"';
}

// Lengths around the padding boundaries (55, 56, 63, 64 ...), fed whole and
// in uneven pieces, against the system's md5sum.
TEST(Md5, AgreesWithMd5sumOnEveryLengthAroundTheBlockSize)
{
    std::vector<uint8_t> bytes(300);
    for (size_t i = 0; i < bytes.size(); i++)
        bytes[i] = uint8_t(i * 7 + 3);
    const std::string path = "md5_lengths.bin";
    for (size_t length = 0; length <= 200; length++) {
        {
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(length));
        }
        const std::string expected = md5sum_of(path);
        EXPECT_EQ(md5_hex(bytes.data(), length), expected) << length;
        EXPECT_EQ(md5_hex(bytes.data(), length, 7), expected) << length;
        EXPECT_EQ(md5_hex(bytes.data(), length, 64), expected) << length;
    }
    std::remove(path.c_str());
}

TEST(Md5, AgreesWithMd5sumOnTheFixtures)
{
    for (const char* name : {"tones_v1.sid", "tones_v2_pal.sid", "tones_v2_ntsc.sid"}) {
        const std::vector<uint8_t> file = read_fixture(name);
        ASSERT_FALSE(file.empty()) << name;
        EXPECT_EQ(md5_hex(file.data(), file.size()), md5sum_of(kFixtures + name)) << name;
    }
}

}  // namespace
