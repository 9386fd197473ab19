#include "platform/wildcards.h"

#include <algorithm>

namespace tarvex {

namespace {

constexpr std::size_t kNone = std::string_view::npos;

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The bytes of the UTF-8 character that starts at `at`.
std::size_t CharacterLength(std::string_view text, std::size_t at) {
    std::size_t n = 1;
    while (at + n < text.size() && (static_cast<unsigned char>(text[at + n]) & 0xC0U) == 0x80U) {
        ++n;
    }
    return n;
}

std::size_t SkipSeparators(std::string_view path, std::size_t at) {
    while (at < path.size() && IsSeparator(path[at])) ++at;
    return at;
}

std::size_t SkipNames(std::string_view path, std::size_t at, int count) {
    for (int i = 0; i < count && at < path.size(); ++i) {
        while (at < path.size() && !IsSeparator(path[at])) ++at;
        at = SkipSeparators(path, at);
    }
    return at;
}

bool IsUncWord(std::string_view text) {
    return text.size() == 3 && (text[0] == 'U' || text[0] == 'u') &&
           (text[1] == 'N' || text[1] == 'n') && (text[2] == 'C' || text[2] == 'c');
}

// The part of a path that names a drive, a share or a device namespace, with the separators
// after it: it is never matched (the ? of \\?\ is no wildcard, a share is no folder to list).
std::size_t RootLength(std::string_view path) {
    const auto separatorAt = [&](std::size_t i) { return i < path.size() && IsSeparator(path[i]); };
    if (separatorAt(0) && separatorAt(1)) {
        const bool device = path.size() > 3 && (path[2] == '?' || path[2] == '.') && separatorAt(3);
        if (!device) return SkipNames(path, 2, 2);  // \\server\share\ .
        const bool unc = IsUncWord(path.substr(4, 3)) && separatorAt(7);
        return SkipNames(path, 4, unc ? 3 : 1);  // \\?\UNC\server\share\ or \\?\C:\ .
    }
    if (path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == ':') {
        return SkipSeparators(path, 2);
    }
    return SkipSeparators(path, 0);
}

struct PathName {
    std::string_view name;
    std::string_view separators;  // those after it, as typed; none after the last name
};

std::vector<PathName> SplitNames(std::string_view path) {
    std::vector<PathName> names;
    std::size_t at = 0;
    while (at < path.size()) {
        std::size_t end = at;
        while (end < path.size() && !IsSeparator(path[end])) ++end;
        const std::size_t next = SkipSeparators(path, end);
        names.push_back({path.substr(at, end - at), path.substr(end, next - end)});
        at = next;
    }
    return names;
}

std::string Joined(const std::string& prefix, std::string_view name, std::string_view separators) {
    std::string path = prefix;
    path.append(name).append(separators);
    return path;
}

// Each path of prefixes followed by the names of its folder that `part` matches. A name with
// separators after it leads further down: only folders match it.
std::vector<std::string> Extend(const std::vector<std::string>& prefixes, const PathName& part,
                                FolderLister& lister) {
    std::vector<std::string> extended;
    if (!HasWildcard(part.name)) {
        for (const std::string& prefix : prefixes) {
            extended.push_back(Joined(prefix, part.name, part.separators));
        }
        return extended;
    }
    const std::string wanted = lister.Folded(part.name);
    for (const std::string& prefix : prefixes) {
        std::vector<FolderEntry> entries;
        if (!lister.List(prefix, entries)) continue;
        for (const FolderEntry& entry : entries) {
            if (!part.separators.empty() && !entry.isFolder) continue;
            if (MatchesWildcard(wanted, lister.Folded(entry.name))) {
                extended.push_back(Joined(prefix, entry.name, part.separators));
            }
        }
    }
    return extended;
}

}  // namespace

bool HasWildcard(std::string_view text) {
    return text.find_first_of("*?") != kNone;
}

bool MatchesWildcard(std::string_view pattern, std::string_view name) {
    std::size_t p = 0;
    std::size_t n = 0;
    // Where the last * was and where its run of characters ends for now: a mismatch later lets
    // it take one more character.
    std::size_t afterStar = kNone;
    std::size_t starEnd = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            afterStar = ++p;
            starEnd = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            n += CharacterLength(name, n);
        } else if (p < pattern.size() && pattern[p] == name[n]) {
            ++p;
            ++n;
        } else if (afterStar != kNone) {
            starEnd += CharacterLength(name, starEnd);
            n = starEnd;
            p = afterStar;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

std::vector<std::string> ExpandPattern(const std::string& pattern, FolderLister& lister) {
    const std::size_t root = RootLength(pattern);
    const std::vector<PathName> names = SplitNames(std::string_view(pattern).substr(root));
    if (std::none_of(names.begin(), names.end(),
                     [](const PathName& part) { return HasWildcard(part.name); })) {
        return {};
    }
    std::vector<std::string> paths{pattern.substr(0, root)};
    for (const PathName& part : names) paths = Extend(paths, part, lister);
    // A plain last name was taken as it stands: it has to be there.
    if (!HasWildcard(names.back().name)) {
        std::erase_if(paths, [&](const std::string& path) { return !lister.Exists(path); });
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

}  // namespace tarvex
