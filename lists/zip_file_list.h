// An archive shown as a folder tree. The constructor reads the member names and
// sizes once; every listing afterwards comes from that record, so a solid
// archive is never decompressed for browsing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "lists/file_list.h"

// One directory inside the archive. A node holds only its own part of the
// path, so the tree's memory grows with the length of the member names, not
// with their depth times their length.
struct ArchiveNode {
    explicit ArchiveNode(std::string name);

    std::string name; // its part of the path with the final '/' (chip/ of music/chip/); "" for the root
    std::vector<int> members; // numbers of the members directly in it, in archive order
    std::vector<std::unique_ptr<ArchiveNode>> children; // in order of creation
    std::unordered_map<std::string, ArchiveNode*> children_by_name;
    ArchiveNode* parent = nullptr;
};

class ZipFileList : public IFileList {
  public:
    // Reads the archive and lists its root. set_busy shows the busy indicator
    // while it reads. When the archive cannot be read it logs "Error: %s\n",
    // IsOpen () is false and the list is empty: the caller should drop it.
    ZipFileList(const char* archive_path, ListFilter filter, MusicPlayer* context);
    ~ZipFileList() override;
    ZipFileList(const ZipFileList&) = delete;
    ZipFileList& operator=(const ZipFileList&) = delete;

    bool IsOpen() const;

    // The directory shown ("" at the root, music/chip/ further down).
    const char* GetDirectory() const override;
    // A directory row opens it (returns 0); a member row returns i and changes
    // nothing; -1 goes up and returns the row of the folder left, or -1 at the
    // root (leave the archive).
    int Enter(int i) override;

    // Lists the directory dir ("" or "/" for the root); an unknown name lists
    // the current directory again.
    void SetDirectory(const std::string& dir);

    int dir_rows = 0; // directory rows at the top of the listing
    std::string archive_path;

  private:
    struct Member {
        std::string name;
        int64_t size;
    };

    bool Scan();
    void AddMember(int number, const std::string& name);
    void FreeTree();
    ArchiveNode* FindNode(const std::string& dir, bool create);
    void List(ArchiveNode* node);

    std::unique_ptr<ArchiveNode> root_;
    ArchiveNode* current_node_ = nullptr;
    std::string directory_; // the path of current_node_
    std::vector<Member> members_;                         // by member number
    bool open_ = false;
};
