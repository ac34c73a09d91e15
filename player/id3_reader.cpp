/*
 * Turns ID3 frames into label and value pairs through libid3tag. read_id3_info opens the file and
 * asks id3_frame_text for one frame after another, which converts the text to Latin-1. Missing
 * files, tags and frames all come back as empty text, so the caller needs no error path.
 */
#include "player/id3_reader.h"

#include <id3tag.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "player/plugin_helpers.h"

namespace {

std::string latin1(const id3_ucs4_t* ucs4)
{
    if (!ucs4)
        return {};
    // libid3tag allocates this copy for the caller, so it is freed once the string holds the text.
    id3_latin1_t* text = id3_ucs4_latin1duplicate(ucs4);
    if (!text)
        return {};
    std::string result(reinterpret_cast<const char*>(text));
    free(text);
    return result;
}

struct FileCloser {
    void operator()(id3_file* file) const { id3_file_close(file); }
};

} // namespace

std::string id3_frame_text(const id3_tag* tag, const char* id)
{
    if (!tag)
        return {};
    id3_frame* frame = id3_tag_findframe(tag, id, 0);
    if (!frame)
        return {};
    // A comment frame keeps its full text in field 3, after encoding, language and short
    // description.
    if (strcmp(id, "COMM") == 0)
        return latin1(id3_field_getfullstring(id3_frame_field(frame, 3)));

    // Text frames hold a list of strings in field 1; the first one that is not empty wins.
    const id3_field* strings = id3_frame_field(frame, 1);
    if (!strings)
        return {};
    const unsigned count = id3_field_getnstrings(strings);
    for (unsigned i = 0; i < count; ++i) {
        std::string text = latin1(id3_field_getstrings(strings, i));
        if (!text.empty())
            return text;
    }
    return {};
}

int read_id3_info(const char* path, std::string* keys, std::string* values, int max)
{
    // The tag belongs to the open file, so this must outlive every use of tag.
    std::unique_ptr<id3_file, FileCloser> file(id3_file_open(path, ID3_FILE_MODE_READONLY));
    const id3_tag* tag = file ? id3_file_tag(file.get()) : nullptr;
    int n = 0;
    auto add = [&](const char* key, std::string value) {
        keys[n] = key;
        values[n] = std::move(value);
        ++n;
    };

    // The first pair is added without looking at max, hence max >= 1. Track "7" and title "Intro"
    // give "7. Intro".
    const std::string title = id3_frame_text(tag, "TIT2");
    if (!title.empty()) {
        const std::string track = id3_frame_text(tag, "TRCK");
        add("Title", track.empty() ? title : track + ". " + title);
    } else {
        add("File", after_last_slash(path));
    }
    if (n < max) {
        const std::string album = id3_frame_text(tag, "TALB");
        if (!album.empty()) {
            const std::string year = id3_frame_text(tag, "TDRC");
            add("Album", year.empty() ? album : album + " (" + year + ")");
        }
    }
    static const struct {
        const char* key;
        const char* frame;
    } kRest[] = {{"Artist", "TPE1"}, {"Genre", "TCON"}, {"Comment", "COMM"}};
    for (const auto& item : kRest) {
        if (n >= max)
            break;
        std::string text = id3_frame_text(tag, item.frame);
        if (!text.empty())
            add(item.key, std::move(text));
    }
    return n;
}
