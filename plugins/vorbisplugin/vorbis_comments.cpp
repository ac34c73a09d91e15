#include "plugins/vorbisplugin/vorbis_comments.h"

#include <cstring>
#include <strings.h>
#include <utility>

#include "player/plugin_helpers.h"

namespace vorbis_comments {

namespace {

struct FieldSlot {
    const char* field;  // with its '='
    std::string CommentSlots::*slot;
};

const FieldSlot kFields[] = {
    {"name=", &CommentSlots::title},
    {"title=", &CommentSlots::title},
    {"performer=", &CommentSlots::performer},
    {"artist=", &CommentSlots::artist},
    {"album=", &CommentSlots::album},
    {"genre=", &CommentSlots::genre},
    {"track=", &CommentSlots::track},
    {"tracknumber=", &CommentSlots::track},
    {"description=", &CommentSlots::description},
    {"comment=", &CommentSlots::description},
    {"copyright=", &CommentSlots::copyright},
    {"date=", &CommentSlots::date},
    {"version=", &CommentSlots::version},
    {"location=", &CommentSlots::location},
};

}  // namespace

void add_comment(CommentSlots& slots, const char* text, size_t length)
{
    for (const FieldSlot& field : kFields) {
        size_t field_length = strlen(field.field);
        if (length <= field_length || strncasecmp(text, field.field, field_length) != 0)
            continue;
        slots.*field.slot = std::string(text + field_length, length - field_length);
        return;
    }
}

int build_info(const CommentSlots& slots, const char* path, const char* format,
               std::string* keys, std::string* values)
{
    const int kBeforeFormat = 4;
    int n = 0;
    auto add = [&](const char* key, const std::string& value) {
        keys[n] = key;
        values[n] = value;
        ++n;
    };

    bool has_title = !slots.title.empty();
    if (has_title)
        add("Title", slots.version.empty() ? slots.title : slots.title + " (" + slots.version + ")");
    else
        add("File", after_last_slash(path));

    if (!slots.album.empty())
        add("Album", slots.album);
    if (!slots.artist.empty())
        add("Artist", slots.artist);
    if (!slots.performer.empty())
        add("Performer", slots.performer);
    if (n < kBeforeFormat && !slots.genre.empty())
        add("Genre", slots.genre);

    if (!slots.track.empty()) {
        if (n < kBeforeFormat)
            add("Track", slots.track);
        else if (has_title)
            values[0] = slots.track + " - " + values[0];
    }

    const std::pair<const char*, const std::string*> extras[] = {
        {"Description", &slots.description},
        {"Copyright", &slots.copyright},
        {"Date", &slots.date},
        {"Location", &slots.location},
    };
    for (const auto& [key, value] : extras)
        if (n < kBeforeFormat && !value->empty())
            add(key, *value);

    add("Format", format);
    return n;
}

}  // namespace vorbis_comments
