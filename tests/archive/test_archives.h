// Helpers for tests that build archives at run time with Debian's tools.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test_archives {

struct Listed {
    std::string name;
    int64_t size;
    bool operator==(const Listed& other) const { return name == other.name && size == other.size; }
};

// A fresh empty folder in this process's scratch folder, which lies in the
// test's working directory and is removed when the process exits.
std::string fresh_dir(const std::string& name);
// The scratch folder itself, relative to the working directory.
std::string scratch_root();
void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);
// Deterministic bytes that compress a little.
std::string sample_bytes(size_t count, unsigned seed);
// Runs a shell command and returns its standard output; *status gets its exit status.
std::string run(const std::string& command, int* status = nullptr);
// Quotes text for the shell.
std::string shell_quote(const std::string& text);

// Every member of the archive as the fex_* calls list it. *error gets the
// first error text ("" for none).
std::vector<Listed> fex_listing(const std::string& path, std::string* error);

// Writes a zip whose one stored member, name, claims size bytes (zip64) while
// the file holds only a few of them: enough to list, not to read
// (tools/archive_fixtures/zip64_claiming.py).
void write_zip64_claiming(const std::string& path, const std::string& name, int64_t size);

// The members of the tree used by several tests, in the order they are added
// to the archives, with their contents.
struct TreeFile {
    std::string name;
    std::string bytes;
};
const std::vector<TreeFile>& tree_files();
// Writes tree_files () below dir.
void write_tree(const std::string& dir);

} // namespace test_archives
