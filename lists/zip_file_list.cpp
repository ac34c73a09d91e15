#include "lists/zip_file_list.h"

ArchiveNode::ArchiveNode(std::string node_name) : name(std::move(node_name)) {}

ArchiveNode* ArchiveNode::Find(const std::string&)
{
    return nullptr;
}

void ArchiveNode::Clear()
{
    members.clear();
    children.clear();
}

ZipFileList::ZipFileList(const char* path, ListFilter list_filter, MusicPlayer* context)
    : archive_path(path)
{
    filter = list_filter;
    filter_ctx = context;
}

bool ZipFileList::IsOpen() const
{
    return open_;
}

const char* ZipFileList::GetDirectory() const
{
    return current_node_ ? current_node_->name.c_str() : nullptr;
}

int ZipFileList::Enter(int i)
{
    return i;
}

void ZipFileList::SetDirectory(const std::string&) {}
