#include "conversion/output_naming.h"

#include <gtest/gtest.h>

#include "common/error_handler.h"
#include "decoding/name_suffix.h"
#include "platform/failure_codes.h"
#include "support/test_platform.h"

namespace tarvex {
namespace {

struct NamingFixture : testing::TestPlatform {
    std::uint16_t flight;
    CsvFileChoice choice;

    explicit NamingFixture(std::uint16_t flightNumber = 12) : flight(flightNumber) {}
    // In the flight's turn, through the failure handler; ahead of it, reporting nothing.
    std::string Name(Channel channel = Channel::Csv, bool inTurn = true) {
        choice = MakeCsvFileName(
            files, channel, flight,
            inTurn ? FailurePolicy::InTurn(session.failures) : FailurePolicy::Ahead());
        return choice.csvFileName;
    }
    void Present(const std::string& suffixes) {
        for (char c : suffixes) files.files[std::string("F00012") + c + ".CSV"] = "old";
    }
};

TEST(MakeCsvFileNameTest, PlainNameWithFiveDigits) {
    for (auto [flight, name] : {std::pair<int, const char*>{12, "F00012.CSV"},
                                {7, "F00007.CSV"},
                                {4321, "F04321.CSV"},
                                {65535, "F65535.CSV"}}) {
        NamingFixture f(static_cast<std::uint16_t>(flight));
        EXPECT_EQ(f.Name(), name);
        EXPECT_EQ(f.choice.csvSuffix, "");
        EXPECT_TRUE(f.choice.Created());
        EXPECT_TRUE(f.files.IsOpen(Channel::Csv));
        EXPECT_EQ(f.files.files.count(name), 1U);
    }
}

TEST(MakeCsvFileNameTest, TakesTheFirstFreeSuffix) {
    NamingFixture f;
    EXPECT_EQ(f.Name(), "F00012.CSV");
    EXPECT_EQ(f.Name(), "F00012A.CSV");
    EXPECT_EQ(f.Name(), "F00012B.CSV");
    EXPECT_EQ(f.choice.csvSuffix, "B");
    f.files.files.erase("F00012A.CSV");  // a freed name is used again
    EXPECT_EQ(f.Name(), "F00012A.CSV");
    f.files.files["F00012.CSV"] = "old";
    f.Present("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    EXPECT_EQ(f.Name(), "F00012AA.CSV");
    EXPECT_EQ(f.choice.csvSuffix, "AA");
    EXPECT_EQ(f.files.files["F00012Z.CSV"], "old");
}

TEST(MakeCsvFileNameTest, NameTakenAfterItsProbeIsPassedOver) {
    NamingFixture f;
    f.files.createFailures["F00012.CSV"] = failure::kFileExists;
    EXPECT_EQ(f.Name(), "F00012A.CSV");
    EXPECT_TRUE(f.choice.Created());
}

TEST(MakeCsvFileNameTest, AllNamesTakenLeavesTheFlightWithoutAFile) {
    NamingFixture f;
    f.files.files["F00012.CSV"] = "old";
    f.Present("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    for (char c = 'A'; c <= 'Z'; ++c) f.files.files[std::string("F00012A") + c + ".CSV"] = "old";
    const auto before = f.files.files;
    EXPECT_EQ(f.Name(), "F00012AZ.CSV");
    EXPECT_EQ(f.choice.outcome, NameOutcome::AllTaken);
    EXPECT_FALSE(f.files.IsOpen(Channel::Csv));
    EXPECT_EQ(f.files.files, before);
    EXPECT_EQ(NamesUsedUpRows(12, "R990315.DAT"),
              (std::array<std::string, 2>{"Remove Multiple Flight Files named: F00012$$.CSV",
                                          " then Re-process DataFile named: R990315.DAT"}));
}

// Ahead of its turn a flight is named on its own channel; whatever is not a free or a taken
// name stops the search with nothing created and nothing reported.
TEST(MakeCsvFileNameTest, AheadOfItsTurnTheSearchStopsAtAnythingUnusual) {
    const Channel channel = CsvChannel(3);
    {
        NamingFixture f;
        f.Present("AB");
        f.files.files["F00012.CSV"] = "old";
        EXPECT_EQ(f.Name(channel, false), "F00012C.CSV");
        EXPECT_TRUE(f.choice.Created());
        EXPECT_EQ(f.choice.csvSuffix, "C");
        EXPECT_TRUE(f.files.IsOpen(channel));
        EXPECT_FALSE(f.files.IsOpen(Channel::Csv));
    }
    NamingFixture taken;
    taken.files.files["F00012.CSV"] = "old";
    taken.Present("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    for (char c = 'A'; c <= 'Z'; ++c) {
        taken.files.files[std::string("F00012A") + c + ".CSV"] = "old";
    }
    NamingFixture cannotCreate;
    cannotCreate.files.everyCreateFails = failure::kDiskFull;
    for (NamingFixture* f : {&taken, &cannotCreate}) {
        const auto before = f->files.files;
        f->Name(channel, false);
        EXPECT_EQ(f->choice.outcome, NameOutcome::Stopped);
        EXPECT_FALSE(f->files.IsOpen(channel));
        EXPECT_EQ(f->files.files, before);
        EXPECT_TRUE(f->console.lineLog.empty());
    }
}

TEST(MakeCsvFileNameTest, CreateFailureEndsTheProgram) {
    NamingFixture f;
    f.files.everyCreateFails = failure::kDiskFull;
    EXPECT_THROW(f.Name(), ProgramEnd);
}

// Named from one listing, a flight gets the name the looking would give: every listed name of
// its number in any form is taken, names of other forms take nothing, a name the run made or
// found is taken, one it gave back is free; 53 taken names stop the naming.
TEST(NameBookTest, ReservesWhatTheLookingWouldFind) {
    NamingFixture f;
    f.files.files["F00012.CSV"] = "old";
    f.files.folders.insert("F00012A.CSV");
    f.files.unopenable["F00012B.CSV"] = failure::kWriteProtected;
    for (const char* other : {"f00012c.csv", "F00012C.CSV.bak", "F0012C.CSV", "F00012BA.CSV",
                              "F00012c.CSV", "F70012C.CSV", ".F00012C.CSV"}) {
        f.files.files[other] = "other";
    }
    NameBook book;
    ASSERT_TRUE(book.Listed(f.files));
    const CsvFileChoice first = ReserveCsvFileName(book, 12);
    EXPECT_EQ(first.csvFileName, "F00012C.CSV");
    EXPECT_EQ(first.csvSuffix, "C");
    EXPECT_EQ(first.outcome, NameOutcome::Reserved);
    EXPECT_EQ(f.Name(), "F00012C.CSV");  // the looking agrees, and creates it
    EXPECT_EQ(ReserveCsvFileName(book, 12).csvFileName, "F00012D.CSV");
    f.files.files["F00012E.CSV"] = "made since the listing";
    book.Note("F00012E.CSV");
    EXPECT_EQ(ReserveCsvFileName(book, 12).csvFileName, "F00012F.CSV");
    book.Forget("F00012D.CSV");
    EXPECT_EQ(ReserveCsvFileName(book, 12).csvFileName, "F00012D.CSV");
    EXPECT_EQ(ReserveCsvFileName(book, 13).csvFileName, "F00013.CSV");
    EXPECT_EQ(ReserveCsvFileName(book, 65535).csvFileName, "F65535.CSV");
    for (int i = 0; i < kNamesPerFlight; ++i) book.Note("F00014" + NameSuffix(i) + ".CSV");
    EXPECT_EQ(ReserveCsvFileName(book, 14).outcome, NameOutcome::Stopped);
    EXPECT_TRUE(f.console.lineLog.empty());
}

// The names the looking finds in a flight's turn go into a listed book, so that the flights
// named from it after pass them over.
TEST(NameBookTest, LearnsWhatTheTurnFinds) {
    NamingFixture f;
    NameBook book;
    ASSERT_TRUE(book.Listed(f.files));
    f.files.files["F00012.CSV"] = "made since the listing";
    f.files.createFailures["F00012A.CSV"] = failure::kFileExists;  // made between look and create
    f.choice = MakeCsvFileName(f.files, Channel::Csv, 12, FailurePolicy::InTurn(f.session.failures),
                               &book);
    EXPECT_EQ(f.choice.csvFileName, "F00012B.CSV");
    EXPECT_EQ(ReserveCsvFileName(book, 12).csvFileName, "F00012C.CSV");
}

TEST(NameBookTest, AFolderThatCannotBeListedIsNotListed) {
    NamingFixture f;
    f.files.listFailure = failure::kWriteProtected;
    NameBook book;
    EXPECT_FALSE(book.Listed(f.files));
    f.files.listFailure = failure::kNone;
    EXPECT_FALSE(book.Listed(f.files));  // it is asked once
}

}  // namespace
}  // namespace tarvex
