#include "lists/zip_file_list.h"

#include "archive/read_zip.h"
#include "hw/busy.h"

namespace {

// The busy indicator is on while it lives.
struct BusyScope {
    BusyScope() { set_busy(1); }
    ~BusyScope() { set_busy(0); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
};

// How often a long scan redraws the busy indicator: members 511, 1023, ...
constexpr int kBusyRefreshMask = 511;

} // namespace

ArchiveNode::ArchiveNode(std::string node_name) : name(std::move(node_name)) {}

ZipFileList::ZipFileList(const char* path, ListFilter list_filter, MusicPlayer* context)
    : archive_path(path)
{
    filter = list_filter;
    filter_ctx = context;
    // Covers the scan and the listing, and switches the indicator off on the early return too.
    BusyScope busy;
    open_ = Scan();
    if (!open_) {
        // Scan can fail halfway, so the partly built tree and member records are dropped, and the
        // cursor it may have set to 0 becomes -1.
        FreeTree();
        members_.clear();
        cursor = -1;
        return;
    }
    List(root_.get());
}

ZipFileList::~ZipFileList()
{
    FreeTree();
}

// Frees the tree without recursion: a long member path makes a deep tree.
void ZipFileList::FreeTree()
{
    current_node_ = nullptr;
    directory_.clear();
    std::vector<std::unique_ptr<ArchiveNode>> pending;
    pending.push_back(std::move(root_));
    while (!pending.empty()) {
        std::unique_ptr<ArchiveNode> node = std::move(pending.back());
        pending.pop_back();
        if (node)
            for (auto& child : node->children)
                pending.push_back(std::move(child));
    }
}

bool ZipFileList::Scan()
{
    fex_t* opened = nullptr;
    fex_err_t error = fex_open(&opened, archive_path.c_str());
    FexHandle archive(opened);
    if (!check_fex_error(error))
        return false;
    set_busy(1);
    cursor = 0;
    root_ = std::make_unique<ArchiveNode>("");
    // number counts members in archive order and equals the index in members_; List hands it out
    // as archive_index.
    for (int number = 0; !fex_done(archive.get()); ++number) {
        if ((number & kBusyRefreshMask) == kBusyRefreshMask)
            set_busy(1);
        if (!check_fex_error(fex_stat(archive.get())))
            return false;
        members_.push_back({fex_name(archive.get()), fex_size(archive.get())});
        AddMember(number, members_.back().name);
        if (!check_fex_error(fex_next(archive.get())))
            return false;
    }
    return true;
}

void ZipFileList::AddMember(int number, const std::string& name)
{
    size_t slash = name.rfind('/');
    ArchiveNode* node =
        slash == std::string::npos ? root_.get() : FindNode(name.substr(0, slash + 1), true);
    node->members.push_back(number);
}

// The node of dir (music/chip/), walked down from the root one part at a time.
// With create, missing folders are made on the way; without, a missing folder
// or a dir that does not end in '/' gives NULL.
ArchiveNode* ZipFileList::FindNode(const std::string& dir, bool create)
{
    ArchiveNode* node = root_.get();
    size_t begin = 0;
    for (size_t slash = dir.find('/'); slash != std::string::npos;
         begin = slash + 1, slash = dir.find('/', begin)) {
        std::string part = dir.substr(begin, slash + 1 - begin);
        auto found = node->children_by_name.find(part);
        if (found != node->children_by_name.end()) {
            node = found->second;
            continue;
        }
        if (!create)
            return nullptr;
        node->children.push_back(std::make_unique<ArchiveNode>(part));
        ArchiveNode* child = node->children.back().get();
        child->parent = node;
        node->children_by_name.emplace(std::move(part), child);
        node = child;
    }
    return begin == dir.size() ? node : nullptr;
}

bool ZipFileList::IsOpen() const
{
    return open_;
}

const char* ZipFileList::GetDirectory() const
{
    return current_node_ ? directory_.c_str() : nullptr;
}

void ZipFileList::SetDirectory(const std::string& dir)
{
    if (!root_)
        return;
    ArchiveNode* node = dir.empty() || dir == "/" ? root_.get() : FindNode(dir, false);
    List(node ? node : current_node_);
}

void ZipFileList::List(ArchiveNode* node)
{
    current_node_ = node;
    std::vector<const ArchiveNode*> path;
    for (const ArchiveNode* n = node; n; n = n->parent)
        path.push_back(n);
    directory_.clear();
    for (auto n = path.rbegin(); n != path.rend(); ++n)
        directory_ += (*n)->name;
    entries.clear();
    for (const auto& child : node->children) {
        FileEntry row;
        row.name = child->name;
        entries.push_back(std::move(row));
    }
    dir_rows = static_cast<int>(node->children.size());
    for (int number : node->members) {
        const Member& member = members_[number];
        size_t slash = member.name.rfind('/');
        std::string shown =
            slash == std::string::npos ? member.name : member.name.substr(slash + 1);
        if (filter && !filter(filter_ctx, shown.c_str()))
            continue;
        FileEntry row;
        row.name = shown;
        row.path = archive_path;
        row.size = member.size;
        row.archive_index = number;
        entries.push_back(std::move(row));
    }
}

int ZipFileList::Enter(int i)
{
    if (!current_node_ || i < -1 || i >= GetCount())
        return cursor;
    if (i >= dir_rows)
        return i;
    if (i >= 0) {
        List(current_node_->children[i].get());
        return 0;
    }
    // Kept because List replaces current_node_; the folder just left is then looked up among its
    // parent's children, where its index is its row.
    ArchiveNode* left = current_node_;
    if (!left->parent)
        return -1;
    List(left->parent);
    for (size_t row = 0; row < left->parent->children.size(); ++row)
        if (left->parent->children[row].get() == left)
            return static_cast<int>(row);
    return 0;
}
