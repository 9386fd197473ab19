// The one copy rule and flight identity every program counts repeated flights by.
#include "decoding/repeated_flights.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tarvex {
namespace {

struct CopyFacts {
    const char* file;
    bool sound;
    std::size_t samples;
    std::size_t bytes;
};

FlightCopy CopyOf(const CopyFacts& facts, std::uint16_t number = 1) {
    FlightCopy copy;
    copy.identity = {"N4471T", number, 103, 3, 15, 8, 30, 28};
    copy.fileName = facts.file;
    copy.sound = facts.sound;
    copy.samples = facts.samples;
    copy.bytes = facts.bytes;
    return copy;
}

// The file and place of the copy a flight of copies in the given order is counted by.
std::string UsedOf(const std::vector<FlightCopy>& copies) {
    const std::vector<std::size_t> used = CopiesUsed(copies);
    EXPECT_TRUE(std::all_of(used.begin(), used.end(), [&](std::size_t u) { return u == used[0]; }))
        << "copies of one flight counted by different copies";
    return copies[used[0]].fileName + "@" + std::to_string(used[0]);
}

// Copies of one flight: the copy used, and (where the files' names differ) the same copy when
// the files are given the other way round.
TEST(CopiesUsed, ASoundCopyThenMoreSamplesThenMoreBytesThenTheFirstFileByName) {
    struct Case {
        const char* what;
        std::vector<CopyFacts> copies;
        std::string used;  // the file of the copy used
    };
    const Case cases[] = {
        {"sound over a damaged copy with more samples",
         {{"R1.DAT", false, 90, 9000}, {"R2.DAT", true, 50, 5000}},
         "R2.DAT"},
        {"whole over cut short",
         {{"R1.DAT", true, 60, 6000}, {"R2.DAT", false, 40, 4000}},
         "R1.DAT"},
        {"none sound: more samples",
         {{"R1.DAT", false, 10, 9000}, {"R2.DAT", false, 30, 3000}, {"R3.DAT", false, 20, 2000}},
         "R2.DAT"},
        {"as many samples: more bytes",
         {{"R1.DAT", false, 30, 3000}, {"R2.DAT", false, 30, 3100}},
         "R2.DAT"},
        {"the same bytes: the file first by name",
         {{"R030316.DAT", true, 30, 3000}, {"R030315.DAT", true, 30, 3000}},
         "R030315.DAT"},
        {"damaged alike: the file first by name",
         {{"R2.DAT", false, 29, 3000}, {"R1.DAT", false, 29, 3000}, {"R3.DAT", false, 29, 3000}},
         "R1.DAT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<FlightCopy> copies;
        for (const CopyFacts& facts : c.copies) copies.push_back(CopyOf(facts));
        const std::string forward = UsedOf(copies);
        EXPECT_EQ(forward.substr(0, forward.find('@')), c.used);
        std::reverse(copies.begin(), copies.end());
        const std::string backward = UsedOf(copies);
        EXPECT_EQ(backward.substr(0, backward.find('@')), c.used);
    }
    // Alike in all but their place (one file given twice, or a flight twice in a file): the
    // first found.
    const std::vector<FlightCopy> twice = {CopyOf({"R1.DAT", true, 30, 3000}),
                                           CopyOf({"R1.DAT", true, 30, 3000})};
    EXPECT_EQ(UsedOf(twice), "R1.DAT@0");
}

FlightIdentity Identity(std::string aircraft, std::uint8_t year, std::uint8_t second = 28) {
    return {std::move(aircraft), 7, year, 12, 31, 23, 59, second};
}

TEST(FlightIdentity, BlanksAroundTheAircraftAndTheCenturyDoNotCount) {
    struct Case {
        const char* what;
        FlightIdentity a, b;
        bool same;
    };
    const Case cases[] = {
        {"blanks around the aircraft", Identity("N4471T", 99), Identity(" N4471T  ", 99), true},
        {"the year by its two digits, as a CSV file shows it", Identity("N1", 103),
         Identity("N1", 3), true},
        {"blanks inside the aircraft count", Identity("N 1", 99), Identity("N1", 99), false},
        {"letters' case counts", Identity("n1", 99), Identity("N1", 99), false},
        {"another year", Identity("N1", 99), Identity("N1", 98), false},
        {"another second", Identity("N1", 99, 1), Identity("N1", 99, 2), false},
        {"an aircraft of blanks is none", Identity("   ", 99), Identity("", 99), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a == c.b, c.same) << c.what;
        EXPECT_EQ(!(c.a < c.b) && !(c.b < c.a), c.same) << c.what;
    }
}

// Copies of several flights: one counted per flight, in the order each flight is first found;
// another aircraft or another start is another flight.
TEST(CopiesCountedOnce, OnePerFlightInTheOrderFirstFound) {
    std::vector<FlightCopy> copies = {CopyOf({"R1.DAT", false, 1, 100}, 2),
                                      CopyOf({"R1.DAT", true, 1, 100}, 1),
                                      CopyOf({"R2.DAT", true, 1, 100}, 2)};
    EXPECT_EQ(CopiesCountedOnce(copies), (std::vector<std::size_t>{2, 1}));
    FlightCopy other = CopyOf({"R2.DAT", true, 1, 100}, 1);
    other.identity.aircraft = "N2215K";
    copies.push_back(other);
    FlightCopy later = CopyOf({"R2.DAT", true, 1, 100}, 1);
    later.identity.second = 29;
    copies.push_back(later);
    EXPECT_EQ(CopiesCountedOnce(copies), (std::vector<std::size_t>{2, 1, 3, 4}));
}

}  // namespace
}  // namespace tarvex
