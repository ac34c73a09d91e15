#include "archive/fex.h"

#include <archive.h>
#include <archive_entry.h>
#include <locale.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "player/plugin_helpers.h"

namespace {

enum class Kind { Zip, Rar, SevenZip, Gzip };

struct ArchiveFree {
    void operator()(archive* reader) const { archive_read_free(reader); }
};
using Reader = std::unique_ptr<archive, ArchiveFree>;

constexpr size_t kBlockSize = 64 * 1024;

// libarchive converts member names to the current locale's character set and
// gives no name at all when that fails, as it does for any non-ASCII name in
// the C locale the player runs in. While it lives, this makes the thread's
// character set UTF-8, the encoding the file system listings show as well.
class Utf8Names {
  public:
    Utf8Names()
    {
        static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
        previous_ = utf8 ? uselocale(utf8) : locale_t(0);
    }
    ~Utf8Names()
    {
        if (previous_)
            uselocale(previous_);
    }
    Utf8Names(const Utf8Names&) = delete;
    Utf8Names& operator=(const Utf8Names&) = delete;

  private:
    locale_t previous_;
};

// Error texts live as long as the process, so a caller may keep them after the
// archive that produced them is closed.
fex_err_t make_error(const std::string& text)
{
    static std::set<std::string> texts;
    return texts.insert(text).first->c_str();
}

fex_err_t reader_error(archive* reader, const char* fallback)
{
    const char* text = archive_error_string(reader);
    return make_error(text && *text ? text : fallback);
}

bool starts_with(const unsigned char* bytes, size_t count, const char* magic, size_t length)
{
    return count >= length && memcmp(bytes, magic, length) == 0;
}

// The kind of archive in the file at path, from its first bytes.
fex_err_t sniff_kind(const char* path, Kind* kind)
{
    FILE* file = fopen(path, "rb");
    if (!file)
        return make_error(std::string("Couldn't open file ") + path);
    unsigned char head[8];
    size_t count = fread(head, 1, sizeof head, file);
    fclose(file);
    if (starts_with(head, count, "PK\3\4", 4) || starts_with(head, count, "PK\5\6", 4))
        *kind = Kind::Zip;
    else if (starts_with(head, count, "Rar!\x1a\x07", 6))
        *kind = Kind::Rar;
    else if (starts_with(head, count, "7z\xbc\xaf\x27\x1c", 6))
        *kind = Kind::SevenZip;
    else if (starts_with(head, count, "\x1f\x8b", 2))
        *kind = Kind::Gzip;
    else
        return "Not an archive";
    return nullptr;
}

// Known extensions decide the kind; the other archive extensions the browser
// lists are not supported; any other name is identified by its contents.
fex_err_t identify(const char* path, Kind* kind)
{
    if (has_extension(path, ".zip"))
        *kind = Kind::Zip;
    else if (has_extension(path, ".rar"))
        *kind = Kind::Rar;
    else if (has_extension(path, ".7z"))
        *kind = Kind::SevenZip;
    else if (has_extension(path, ".gz")) {
        // libarchive's raw reader takes any data, so check the gzip magic here.
        Kind found;
        fex_err_t error = sniff_kind(path, &found);
        if (error)
            return error;
        if (found != Kind::Gzip)
            return "Not a gzip file";
        *kind = Kind::Gzip;
    } else if (is_archive(path) && !has_extension(path, ".rsn"))
        return "Archive type not supported";
    else
        return sniff_kind(path, kind);
    return nullptr;
}

fex_err_t open_reader(const char* path, Kind kind, Reader* out)
{
    Reader reader(archive_read_new());
    if (!reader)
        return "Out of memory";
    archive* a = reader.get();
    switch (kind) {
    case Kind::Zip:
        // The central directory gives one order and every size up front.
        archive_read_support_format_zip_seekable(a);
        break;
    case Kind::Rar:
        archive_read_support_format_rar(a);
        archive_read_support_format_rar5(a);
        break;
    case Kind::SevenZip:
        archive_read_support_format_7zip(a);
        break;
    case Kind::Gzip:
        archive_read_support_filter_gzip(a);
        archive_read_support_format_raw(a);
        break;
    }
    Utf8Names names;
    if (archive_read_open_filename(a, path, kBlockSize) != ARCHIVE_OK)
        return reader_error(a, "Couldn't open archive");
    *out = std::move(reader);
    return nullptr;
}

// A ".gz" file holds one member named after the file without ".gz".
std::string gzip_member_name(const std::string& path)
{
    std::string name = get_basename(path.c_str());
    if (has_extension(name.c_str(), ".gz"))
        name.erase(name.size() - 3);
    return name;
}

} // namespace

struct fex_t {
    std::string path;
    Kind kind = Kind::Zip;
    Reader reader;
    int number = -1; // of the current member
    bool done = false;
    std::string name;
    int64_t size = -1;
};

namespace {

// Moves to the next member: a regular file or a directory entry (its name
// ends in '/'); links and other entries take no number. Errors end the walk.
fex_err_t advance(fex_t* archive)
{
    Utf8Names names;
    for (;;) {
        archive_entry* entry = nullptr;
        int result = archive_read_next_header(archive->reader.get(), &entry);
        if (result == ARCHIVE_EOF || result < ARCHIVE_WARN) {
            archive->done = true;
            archive->name.clear();
            archive->size = -1;
            return result == ARCHIVE_EOF ? nullptr
                                         : reader_error(archive->reader.get(), "Damaged archive");
        }
        const mode_t type = archive_entry_filetype(entry);
        if (type != AE_IFREG && type != AE_IFDIR)
            continue;
        ++archive->number;
        if (archive->kind == Kind::Gzip) {
            archive->name = gzip_member_name(archive->path);
        } else {
            const char* name = archive_entry_pathname(entry);
            if (!name)
                name = archive_entry_pathname_utf8(entry);
            archive->name = name ? name : "";
            if (type == AE_IFDIR && !archive->name.empty() && archive->name.back() != '/')
                archive->name += '/';
        }
        archive->size = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : -1;
        return nullptr;
    }
}

// Reads the whole current member of a second reader to learn its size.
fex_err_t measure(const fex_t* archive, int64_t* size)
{
    fex_t copy;
    copy.path = archive->path;
    copy.kind = archive->kind;
    fex_err_t error = open_reader(copy.path.c_str(), copy.kind, &copy.reader);
    while (!error && !copy.done && copy.number < archive->number)
        error = advance(&copy);
    if (error)
        return error;
    if (copy.done)
        return "Archive member not found";
    std::vector<char> block(kBlockSize);
    int64_t total = 0;
    for (;;) {
        la_ssize_t count = archive_read_data(copy.reader.get(), block.data(), block.size());
        if (count < 0)
            return reader_error(copy.reader.get(), "Damaged archive member");
        if (count == 0)
            break;
        total += count;
    }
    *size = total;
    return nullptr;
}

// What tells one state of a file from another: rewriting it changes at least
// its size or its modification time.
struct FileStamp {
    dev_t device;
    ino_t inode;
    off_t bytes;
    int64_t seconds;
    long nanoseconds;
    bool operator==(const FileStamp& other) const
    {
        return device == other.device && inode == other.inode && bytes == other.bytes &&
               seconds == other.seconds && nanoseconds == other.nanoseconds;
    }
};

bool stamp_file(const std::string& path, FileStamp* stamp)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return false;
    *stamp = {info.st_dev, info.st_ino, info.st_size, static_cast<int64_t>(info.st_mtim.tv_sec),
              info.st_mtim.tv_nsec};
    return true;
}

struct MeasuredSize {
    FileStamp stamp;
    int64_t size;
};

// Sizes found by reading members out (a ".gz" member), by archive path and
// member number. While the file stays the same, later opens take the size from
// here, so a song start or a playlist entry does not read the member twice.
std::map<std::pair<std::string, int>, MeasuredSize>& measured_sizes()
{
    static std::map<std::pair<std::string, int>, MeasuredSize> sizes;
    return sizes;
}

fex_err_t measure_once(fex_t* archive)
{
    FileStamp stamp;
    if (!stamp_file(archive->path, &stamp))
        return measure(archive, &archive->size);
    const auto key = std::make_pair(archive->path, archive->number);
    auto& sizes = measured_sizes();
    auto known = sizes.find(key);
    if (known != sizes.end() && known->second.stamp == stamp) {
        archive->size = known->second.size;
        return nullptr;
    }
    fex_err_t error = measure(archive, &archive->size);
    if (!error)
        sizes[key] = {stamp, archive->size};
    return error;
}

} // namespace

fex_err_t fex_open(fex_t** out, const char* path)
{
    *out = nullptr;
    auto archive = std::make_unique<fex_t>();
    archive->path = path;
    fex_err_t error = identify(path, &archive->kind);
    if (!error)
        error = open_reader(path, archive->kind, &archive->reader);
    if (!error)
        error = advance(archive.get());
    if (error)
        return error;
    *out = archive.release();
    return nullptr;
}

void fex_close(fex_t* archive)
{
    delete archive;
}

bool fex_done(const fex_t* archive)
{
    return archive->done;
}

fex_err_t fex_next(fex_t* archive)
{
    return archive->done ? nullptr : advance(archive);
}

const char* fex_name(const fex_t* archive)
{
    return archive->name.c_str();
}

fex_err_t fex_stat(fex_t* archive)
{
    if (archive->done)
        return "No current archive member";
    if (archive->size >= 0)
        return nullptr;
    return measure_once(archive);
}

int64_t fex_size(const fex_t* archive)
{
    return archive->size;
}

fex_err_t fex_read(fex_t* archive, void* out, int64_t count)
{
    if (archive->done)
        return "No current archive member";
    char* dest = static_cast<char*>(out);
    while (count > 0) {
        size_t want = static_cast<size_t>(std::min<int64_t>(count, 1 << 30));
        la_ssize_t got = archive_read_data(archive->reader.get(), dest, want);
        if (got < 0)
            return reader_error(archive->reader.get(), "Damaged archive member");
        if (got == 0)
            return "Short read: the archive member is smaller than asked";
        dest += got;
        count -= got;
    }
    return nullptr;
}

fex_err_t fex_read_some(fex_t* archive, void* out, int64_t count, int64_t* got)
{
    *got = 0;
    if (archive->done)
        return "No current archive member";
    const size_t want = static_cast<size_t>(std::clamp<int64_t>(count, 0, 1 << 30));
    const la_ssize_t read = archive_read_data(archive->reader.get(), out, want);
    if (read < 0)
        return reader_error(archive->reader.get(), "Damaged archive member");
    *got = read;
    return nullptr;
}

const char* fex_err_str(fex_err_t error)
{
    return error ? error : "";
}
