// File-name patterns expanded by the programs themselves, for a system whose shells hand them
// over unexpanded (Windows): paths in Windows' syntax, \ or / between the names. * stands for
// any run of characters, ? for one character; a pattern may have them in any of its names
// (Donn*\*.DAT), as a POSIX shell takes them. Only the names themselves are matched: Windows'
// own search also matches the generated short (8.3) names, so that *.DAT would take
// "flight.data" (short name FLIGHT~1.DAT).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvex {

bool HasWildcard(std::string_view text);

// Whether a whole name matches a pattern of one name, character by character (a ? takes a
// whole UTF-8 sequence). Both are compared as given: case is the lister's to fold.
bool MatchesWildcard(std::string_view pattern, std::string_view name);

struct FolderEntry {
    std::string name;
    bool isFolder = false;
};

// What the expansion needs of the system.
class FolderLister {
  public:
    virtual ~FolderLister() = default;
    // The entries of the folder that prefix leads to ("" is the working folder, else a path
    // that ends in a separator, or a drive such as "C:"), without "." and "..". false when it
    // cannot be listed.
    virtual bool List(const std::string& prefix, std::vector<FolderEntry>& entries) = 0;
    virtual bool Exists(const std::string& path) = 0;
    // The text in the one case names are compared in (names that differ only in case are one
    // name on Windows).
    virtual std::string Folded(std::string_view text) = 0;
};

// The paths that pattern matches, in name order, each with the pattern's own separators and
// the names as listed. None when nothing matches, and none for a pattern whose names hold no
// wildcard (a ? of a \\?\ prefix is none).
std::vector<std::string> ExpandPattern(const std::string& pattern, FolderLister& lister);

}  // namespace tarvex
