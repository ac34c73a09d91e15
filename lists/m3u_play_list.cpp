#include "lists/m3u_play_list.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>

#include <strings.h>

#include "player/plugin_helpers.h"

namespace {

// atoi without overflow: the leading number of text, clamped to +-1e9.
long long leading_number(const char* text)
{
    // strtoll saturates on overflow and gives 0 for text without a leading number. The bound of
    // 1e9 then lets parse_time multiply by 60000 (6e13) without overflowing long long.
    long long value = strtoll(text, nullptr, 10);
    return value > 1000000000LL ? 1000000000LL : value < -1000000000LL ? -1000000000LL : value;
}

int to_int(long long value)
{
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

int parse_number(const std::string& text)
{
    return to_int(leading_number(text.c_str()));
}

// Reads the next line without its line end (LF or CRLF).
bool read_line(std::istream& in, std::string* line)
{
    if (!std::getline(in, *line))
        return false;
    if (!line->empty() && line->back() == '\r')
        line->pop_back();
    return true;
}

// The text after the key's '=' of a "Key=value" line; false without one or
// when the value is empty.
bool line_value(const std::string& line, std::string* value)
{
    size_t equals = line.find('=');
    // A line ending right at its first '=' has no value, and *value keeps what it held before.
    if (equals == std::string::npos || equals + 1 == line.size())
        return false;
    *value = line.substr(equals + 1);
    return true;
}

// Splits a PLS key such as "File12" (any case) into its field ("file",
// "title" or "length") and entry number; false for other keys.
bool pls_key(const std::string& line, std::string* field, int* number)
{
    static const char* const kFields[] = {"file", "title", "length"};
    const std::string key = line.substr(0, line.find('='));
    for (const char* name : kFields) {
        const size_t length = strlen(name);
        if (key.size() <= length || strncasecmp(key.c_str(), name, length) != 0)
            continue;
        const std::string digits = key.substr(length);
        if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
            return false;
        *field = name;
        *number = atoi(digits.c_str());
        return true;
    }
    return false;
}

// Steps over a UTF-8 byte-order mark at the start of the file.
void skip_byte_order_mark(std::istream& in)
{
    char mark[3] = {};
    if (!in.read(mark, 3) || memcmp(mark, "\xEF\xBB\xBF", 3) != 0) {
        in.clear();
        in.seekg(0);
    }
}

class Parser {
  public:
    Parser(const std::string& playlist, M3uPlayList* list) : list_(list)
    {
        // The slash stays in base_, so Join can simply concatenate: lists/a.m3u gives lists/.
        // Without a slash base_ is empty and paths stay as written.
        size_t slash = playlist.rfind('/');
        if (slash != std::string::npos)
            base_ = playlist.substr(0, slash + 1);
    }

    // A path relative to the playlist's directory unless it begins with '/'.
    std::string Join(const std::string& value) const
    {
        return !value.empty() && value[0] == '/' ? value : base_ + value;
    }

    void SimpleM3u(std::istream& in)
    {
        std::string line;
        while (read_line(in, &line)) {
            if (line.empty())
                continue;
            AddPlainFile(line);
            AddTitleFromPath();
            list_->lengths.push_back(-1);
        }
    }

    // "#EXTINF:length,title" describes the path on a following line; a path
    // without one takes its title from the file name.
    void ExtendedM3u(std::istream& in)
    {
        std::string line, title;
        // title and length are carried from an #EXTINF line to the next path line and reset there,
        // so one description never spreads to a second path.
        int length = -1;
        while (read_line(in, &line)) {
            if (line.empty())
                continue;
            if (line[0] == '#') {
                size_t colon = line.find(':');
                size_t comma = line.find(',');
                // Lines such as #EXTM3U are skipped here and leave a pending title and length as
                // they are.
                if (colon == std::string::npos || comma == std::string::npos)
                    continue;
                // The first comma ends the time, so a title may hold further commas:
                // #EXTINF:185,One, Two gives 185000 ms and the title "One, Two". A comma ahead of
                // the colon leaves the time empty and the length -1.
                std::string time = colon < comma ? line.substr(colon + 1, comma - colon - 1) : "";
                length = time.empty() ? -1 : parse_time(time.c_str());
                title = line.substr(comma + 1);
                continue;
            }
            AddPlainFile(line);
            if (title.empty())
                AddTitleFromPath();
            else
                list_->titles.push_back(title);
            list_->lengths.push_back(length);
            title.clear();
            length = -1;
        }
    }

    // PLS: "FileN=", "TitleN=" and "LengthN=" (keys in any case) describe
    // entry N; entries come out in the order of their numbers. An entry
    // without a title takes its file name, one without a length gets -1.
    void Pls(std::istream& in)
    {
        struct PlsEntry {
            std::string file, title;
            int length = -1;
        };
        std::map<int, PlsEntry> entries;
        std::string line, value, field;
        int number = 0;
        while (read_line(in, &line)) {
            if (!line_value(line, &value) || !pls_key(line, &field, &number))
                continue;
            PlsEntry& entry = entries[number];
            if (field == "file")
                entry.file = value;
            else if (field == "title")
                entry.title = value;
            else
                entry.length = parse_time(value.c_str());
        }
        for (const auto& [n, entry] : entries) {
            if (entry.file.empty())
                continue;
            AddPlainFile(entry.file);
            if (entry.title.empty())
                AddTitleFromPath();
            else
                list_->titles.push_back(entry.title);
            list_->lengths.push_back(entry.length);
        }
    }

    void Vpl(std::istream& in)
    {
        std::string line, value;
        while (read_line(in, &line)) {
            size_t equals = line.find('=');
            if (equals == std::string::npos)
                continue;
            value = line.substr(equals + 1);
            // An empty value still fills its column, so the values after it
            // stay with their own entries.
            switch (line[0]) {
            case 'F':
                if (value.empty())
                    continue;
                // An entry is closed by the next path or by the end of the file. Its title may
                // come before its path, as in the files PlayList::Save writes, so titles can
                // already be one ahead here.
                CompleteEntry();
                AddPath(value);
                break;
            case 'T':
                list_->titles.push_back(value.empty() ? "Noname" : value);
                break;
            case 'I':
                list_->archive_indices.push_back(value.empty() ? -1 : parse_number(value));
                break;
            case 'L':
                list_->lengths.push_back(value.empty() ? -1 : parse_time(value.c_str()));
                break;
            case 'S':
                list_->subtunes.push_back(value.empty() ? -1 : parse_number(value));
                break;
            }
        }
        CompleteEntry();
    }

  private:
    void AddPath(const std::string& value) { list_->paths.push_back(Join(value)); }

    // A path of an M3U or PLS file: a plain file with no subtune.
    void AddPlainFile(const std::string& value)
    {
        AddPath(value);
        list_->archive_indices.push_back(-1);
        list_->subtunes.push_back(-1);
    }

    void AddTitleFromPath()
    {
        const std::string& path = list_->paths.back();
        size_t slash = path.rfind('/');
        list_->titles.push_back(slash == std::string::npos ? path : path.substr(slash + 1));
    }

    // Fills the columns the entry before has no value in.
    void CompleteEntry()
    {
        // Each column gets at most one filler, which is enough because Vpl calls this before every
        // new path and once at the end. Comparing with < leaves alone a title that was read ahead
        // of its path.
        size_t count = list_->paths.size();
        if (list_->lengths.size() < count)
            list_->lengths.push_back(-1);
        if (list_->titles.size() < count)
            list_->titles.push_back("Noname");
        if (list_->archive_indices.size() < count)
            list_->archive_indices.push_back(-1);
        if (list_->subtunes.size() < count)
            list_->subtunes.push_back(-1);
    }

    M3uPlayList* list_;
    std::string base_;
};

} // namespace

M3uPlayList::M3uPlayList(const std::string& path)
{
    fprintf(stderr, "M3uPlayList::M3uPlayList - Opening %s\n", path.c_str());
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        fprintf(stderr, "M3uPlayList::M3uPlayList - Couldn't open file %s\n", path.c_str());
        return;
    }
    Parser parser(path, this);
    skip_byte_order_mark(in);
    const std::streampos start = in.tellg();
    if (has_extension(path.c_str(), ".m3u")) {
        std::string first;
        if (!read_line(in, &first))
            return;
        // Both forms read the first line again: it may already be an #EXTINF.
        in.clear();
        in.seekg(start);
        if (!first.empty() && first[0] == '#')
            parser.ExtendedM3u(in);
        else
            parser.SimpleM3u(in);
    } else if (has_extension(path.c_str(), ".pls")) {
        parser.Pls(in);
    } else if (has_extension(path.c_str(), ".vpl")) {
        parser.Vpl(in);
    }
    size_t count = paths.size();
    if (titles.size() != count || archive_indices.size() != count || lengths.size() != count ||
        subtunes.size() != count) {
        fprintf(stderr, "M3uPlayList::M3uPlayList - Mismatch, (P:T:I:L:S) (%d:%d:%d:%d:%d)\n",
                static_cast<int>(count), static_cast<int>(titles.size()),
                static_cast<int>(archive_indices.size()), static_cast<int>(lengths.size()),
                static_cast<int>(subtunes.size()));
        paths.clear();
        titles.clear();
        archive_indices.clear();
        lengths.clear();
        subtunes.clear();
    }
    fprintf(stderr, "M3uPlayList::M3uPlayList - Done, %d valid entries\n", GetCount());
}

int M3uPlayList::GetCount() const
{
    return static_cast<int>(paths.size());
}

void M3uPlayList::PopFront()
{
    if (paths.empty())
        return;
    paths.pop_front();
    titles.pop_front();
    archive_indices.pop_front();
    lengths.pop_front();
    subtunes.pop_front();
}

int parse_time(const char* text)
{
    std::string kept;
    size_t after_colon = 0;
    for (const char* p = text; *p; ++p) {
        if (*p == '-' || (*p >= '0' && *p <= '9') || *p == ':') {
            kept += *p;
            if (*p == ':')
                after_colon = kept.size();
        }
    }
    // True for text without digits, '-' or ':' (0 >= 0) and for "3:", where after_colon and the
    // size are both 2.
    if (after_colon >= kept.size())
        return -1;
    if (after_colon == 0)
        return to_int(leading_number(kept.c_str()) * 1000);
    // For 3:05 after_colon is 2: the first conversion stops at the ':' and gives 3, the second
    // starts behind it and gives 5, so the result is 180000 + 5000 = 185000.
    return to_int(leading_number(kept.c_str()) * 60000 +
                  leading_number(kept.c_str() + after_colon) * 1000);
}
