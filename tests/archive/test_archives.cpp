#include "archive/test_archives.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

#include "archive/fex.h"

namespace fs = std::filesystem;

namespace test_archives {

namespace {

// CTest runs the cases of one binary side by side in one folder, so each
// process works in a scratch folder of its own, removed when it exits.
struct Scratch {
    Scratch() : root(fs::current_path() / ("tmp-" + std::to_string(getpid()))) {}
    ~Scratch()
    {
        // The overload that takes an error code does not throw on a failed removal, which would
        // end the process if it happened in a destructor.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    fs::path root;
};

Scratch& scratch()
{
    static Scratch instance;
    return instance;
}

} // namespace

std::string scratch_root()
{
    return scratch().root.string();
}

std::string fresh_dir(const std::string& name)
{
    fs::path dir = scratch().root / name;
    // Removing the folder first makes it empty even when the same name is asked for twice.
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

void write_file(const std::string& path, const std::string& bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Equal arguments give equal bytes. The arithmetic wraps at 32 bits, and the letter comes from the
// upper half of state because the low bits of such a generator repeat quickly. Only 'a' to 'h'
// occur, so each byte carries three bits and compresses.
std::string sample_bytes(size_t count, unsigned seed)
{
    std::string bytes(count, '\0');
    uint32_t state = seed * 2654435761u + 1;
    for (size_t i = 0; i < count; ++i) {
        state = state * 1103515245u + 12345u;
        bytes[i] = static_cast<char>('a' + (state >> 16) % 8);
    }
    return bytes;
}

std::string run(const std::string& command, int* status)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        if (status)
            *status = -1;
        return output;
    }
    char block[4096];
    size_t count;
    // The output is read to its end before pclose, so a command that prints a lot does not stall
    // on a full pipe.
    while ((count = fread(block, 1, sizeof block, pipe)) > 0)
        output.append(block, count);
    int result = pclose(pipe);
    // A shell ended by a signal has no exit status and is reported as -1, like a failed popen.
    if (status)
        *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    return output;
}

std::string shell_quote(const std::string& text)
{
    // Nothing is special to the shell inside single quotes except the quote itself, so that one
    // closes the text, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::vector<Listed> fex_listing(const std::string& path, std::string* error)
{
    std::vector<Listed> members;
    fex_t* opened = nullptr;
    fex_err_t failure = fex_open(&opened, path.c_str());
    FexHandle archive(opened);
    // The first failure ends the walk, and the members found before it are still returned.
    while (!failure && !fex_done(archive.get())) {
        failure = fex_stat(archive.get());
        if (failure)
            break;
        members.push_back({fex_name(archive.get()), fex_size(archive.get())});
        failure = fex_next(archive.get());
    }
    *error = fex_err_str(failure);
    return members;
}

void write_zip64_claiming(const std::string& path, const std::string& name, int64_t size)
{
    int status = 0;
    run("python3 " VELMORA_SOURCE_DIR "/tools/archive_fixtures/zip64_claiming.py " +
            shell_quote(path) + " " + shell_quote(name) + " " + std::to_string(size),
        &status);
    if (status != 0)
        fprintf(stderr, "could not write %s\n", path.c_str());
}

const std::vector<TreeFile>& tree_files()
{
    static const std::vector<TreeFile> files = {
        {"a.mod", sample_bytes(5000, 1)},
        {"music/b.mod", sample_bytes(700, 2)},
        {"music/chip/c.sid", sample_bytes(40000, 3)},
        {"music/d.mod", sample_bytes(12345, 4)},
    };
    return files;
}

void write_tree(const std::string& dir)
{
    for (const TreeFile& file : tree_files())
        write_file(dir + "/" + file.name, file.bytes);
}

} // namespace test_archives
