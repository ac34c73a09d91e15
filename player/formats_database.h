// A sorted list of file extensions read from one section of "formats.db".
// Loaded on the main thread at registration, then only read.
#pragma once

#include <string>
#include <vector>

class FormatsDatabase {
  public:
    // Reads the list line that follows the first line beginning with
    // `identifier` (e.g. "[UADE]"). False when the file cannot be opened or the
    // section is missing; an earlier list is replaced on success.
    bool Load(const char* identifier, const char* path);
    // True when `extension` (without its dot) is in the list; case-sensitive.
    bool Contains(const char* extension) const;
    const std::vector<std::string>& entries() const { return entries_; }

  private:
    std::vector<std::string> entries_;
};
