/*
 * Checks wildcard matching on single names, then the expansion of patterns into the names that
 * exist. Expansion asks a FolderLister for folder contents, for the existence of a path and for
 * case folding, so a fake one made from a map lets Windows paths be tested on any system. The
 * table tests pair each pattern with its expected result, and an empty list means that the pattern
 * matched nothing or held no wildcard.
 */
#include "platform/wildcards.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace tarvex {
namespace {

TEST(Wildcards, ANameMatchesWholeWithStarsAndOneCharacterPerQuestionMark) {
    // With "*a" and "aaa" the star has to take two characters, so stopping at the first possible
    // match would fail.
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    } cases[] = {
        {"*.DAT", "R1.DAT", true},
        {"*.DAT", "R1.DATA", false},
        {"*.DAT", "R1.DAT_old", false},
        {"*.DAT", "R1.DAT.DAT", true},
        {"R?.DAT", "R12.DAT", false},
        {"a*b*c", "aXXbYc", true},
        {"a*b*c", "aXXbYcd", false},
        {"*a", "aaa", true},
        {"**", "", true},
        {"", "x", false},
        {"?", "\xC3\xA9", true},  // one character of two bytes
        {"??", "\xC3\xA9", false},
        {"Vol ?t?.DAT", "Vol \xC3\xA9t\xC3\xA9.DAT", true},
        {"*\xC3\xA9.DAT", "\xC3\xA9\xC3\xA9.DAT", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MatchesWildcard(c.pattern, c.name), c.matches) << c.pattern << " / " << c.name;
    }
}

// Folders by the prefix that leads to them, / and \ alike; case folded in ASCII.
class FakeFolders final : public FolderLister {
  public:
    std::map<std::string, std::vector<FolderEntry>> folders;

    // False means that there is no such folder; an existing but empty one gives true and no
    // entries.
    bool List(const std::string& prefix, std::vector<FolderEntry>& entries) override {
        const auto found = folders.find(Key(prefix));
        if (found == folders.end()) return false;
        entries = found->second;
        return true;
    }
    bool Exists(const std::string& path) override {
        for (const auto& [prefix, entries] : folders) {
            for (const FolderEntry& entry : entries) {
                if (Key(prefix + entry.name) == Key(path)) return true;
            }
        }
        return false;
    }
    std::string Folded(std::string_view text) override {
        std::string folded(text);
        // Bytes outside a to z stay as they are, so the two bytes of an accented letter are never
        // changed.
        for (char& c : folded) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
        return folded;
    }

  private:
    // A run of separators is one, as on Windows (but for the two of \\server).
    static std::string Key(std::string path) {
        std::replace(path.begin(), path.end(), '/', '\\');
        const auto doubled = [](char a, char b) { return a == '\\' && b == '\\'; };
        if (path.size() > 2) {
            // The search for doubles starts at the third character, which keeps a leading pair of
            // separators. So "Nowhere//x" and "Nowhere\x" give the same key.
            path.erase(std::unique(path.begin() + 2, path.end(), doubled), path.end());
        }
        return path;
    }
};

TEST(Wildcards, PatternsExpandInEveryNameToTheLongNamesInNameOrder) {
    // Split in two because a hex escape takes every hex digit that follows, and the "e" of "es"
    // would become part of it.
    const std::string data =
        "Donn\xC3\xA9"
        "es";
    const std::string accented = "Vol \xC3\xA9t\xC3\xA9.DAT";
    FakeFolders system;
    system.folders[""] = {{"R030315.DAT"}, {"R030315.DATA"}, {"R030315.DAT_old"},
                          {"flight.data"}, {"r2.dat"},       {accented},
                          {data, true},    {"out", true},    {"notes.txt"}};
    system.folders[data + "\\"] = {{"R1.DAT"}, {"R1.DATA"}};
    system.folders["out\\"] = {};
    system.folders["C:\\Vols\\"] = {{"R5.DAT"}};
    // The question mark in this prefix is part of the path and no wildcard, so a full name behind
    // it must not be expanded.
    system.folders["\\\\?\\C:\\Vols\\"] = {{"R5.DAT"}};
    system.folders["\\\\server\\share\\"] = {{"R6.DAT"}};
    struct Case {
        std::string pattern;
        std::vector<std::string> expanded;
    } cases[] = {
        {"*.DAT", {"R030315.DAT", accented, "r2.dat"}},
        {"*.dat", {"R030315.DAT", accented, "r2.dat"}},
        {"R030315.DAT*", {"R030315.DAT", "R030315.DATA", "R030315.DAT_old"}},
        {"?2.DAT", {"r2.dat"}},
        {"*\\R1.DAT", {data + "\\R1.DAT"}},  // out\R1.DAT is not there
        {"Donn*\\*.DAT", {data + "\\R1.DAT"}},
        {"donn*//R1.*", {data + "//R1.DAT", data + "//R1.DATA"}},
        {"*\\", {data + "\\", "out\\"}},  // folders only
        {"C:\\Vols\\*.DAT", {"C:\\Vols\\R5.DAT"}},
        {"\\\\?\\C:\\Vols\\R?.DAT", {"\\\\?\\C:\\Vols\\R5.DAT"}},
        {"\\\\server\\share\\*", {"\\\\server\\share\\R6.DAT"}},
        // None: the name stays as given.
        {"\\\\?\\C:\\Vols\\R5.DAT", {}},
        {"R030315.DAT", {}},
        {"Nothing*.DAT", {}},
        {"Nowhere\\*.DAT", {}},
        {"*\\R9.DAT", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpandPattern(c.pattern, system), c.expanded) << c.pattern;
}

}  // namespace
}  // namespace tarvex
