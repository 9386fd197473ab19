#include "decoding/data_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "generator/flight_encoder.h"

namespace tarvex {
namespace {

bool LooksLikeDataFile(const std::string& bytes) {
    return tarvex::LooksLikeDataFile(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// A file is taken for a data file when a line that passes its check ends within its first
// kDataFileProbeBytes bytes.
TEST(LooksLikeDataFileTest, WantsOneSoundHeaderLineAtTheStart) {
    const std::string sound = sample::HeaderLine("U,N12345");  // ends with CR LF
    const std::string damaged = "$U,N12345*00\r\n";
    const std::string csv = "\"Tarvex     03-15-2003\"\r\n\"TIME\",\"E1\"\r\n\"08:30:10\",1400\r\n";
    auto padded = [](std::size_t before, const std::string& line) {
        return std::string(before - 1, 'x') + "\n" + line;
    };
    struct Case {
        const char* name;
        std::string bytes;
        bool dataFile;
    };
    const Case cases[] = {
        {"sound first line", sound + std::string(9000, '\0'), true},
        {"damaged lines around a sound one", damaged + damaged + sound + damaged, true},
        {"sound line without its line end at the file's end", "$U,AB*7A", true},
        {"only damaged lines", damaged + damaged + damaged, false},
        {"a CSV file", csv + csv, false},
        {"empty", "", false},
        {"zero bytes", std::string(5000, '\0'), false},
        {"sound line ending at the last byte looked at",
         padded(kDataFileProbeBytes - sound.size(), sound), true},
        {"sound line whose check digits lie past it",
         padded(kDataFileProbeBytes - sound.size() + 3, sound), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LooksLikeDataFile(c.bytes), c.dataFile) << c.name;
    }
}

}  // namespace
// A file read a few bytes at a time, with a damaged line longer than any block and a directory
// listing one flight more than it holds, is laid out as the whole file is, line by line.
TEST(ReadDataFileLayoutTest, AFileReadInPiecesIsLaidOutAsTheWholeFileIsAndEachLineIsSeen) {
    std::string bytes =
        sample::HeaderLine("U,N" + std::string(9000, '7')) + sample::HeaderLine("C,700,1,2,3,1.23");
    for (int i = 1; i <= kMaxFlights + 1; ++i) {
        bytes += sample::HeaderLine("D," + std::to_string(i) + "," + std::to_string(i % 5));
    }
    bytes += sample::HeaderLine("L,0") + std::string(100, 'x');
    const std::span<const std::uint8_t> file(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                             bytes.size());
    const DataFileLayout whole = ReadDataFileLayout(file);

    std::size_t pos = 0;
    std::size_t piece = 0;
    const DataFileBlocks inPieces = [&](std::span<std::uint8_t> into) {
        const std::size_t take = std::min({into.size(), bytes.size() - pos, 1 + piece++ % 7});
        std::copy_n(file.data() + pos, take, into.data());
        pos += take;
        return take;
    };
    std::string seen;
    const DataFileLayout streamed =
        ReadDataFileLayout(inPieces, {}, [&seen](const HeaderLineTaken& taken) {
            seen += taken.line.recordLetter + (taken.directoryWasFull ? "!" : "");
            if (taken.line.xorChecksum != 0) seen += "?";
        });

    EXPECT_EQ(seen, "U?C" + std::string(kMaxFlights, 'D') + "D!L!");
    EXPECT_LT(pos, bytes.size());  // what follows the "L" line is not read
    ASSERT_TRUE(streamed.headerComplete);
    EXPECT_EQ(streamed.badHeaderLines, 1);
    EXPECT_EQ(streamed.values.aircraftId, whole.values.aircraftId);
    EXPECT_EQ(streamed.values.monitorModel, "700");
    ASSERT_EQ(streamed.flights.size(), static_cast<std::size_t>(kMaxFlights));
    ASSERT_EQ(whole.flights.size(), streamed.flights.size());
    for (std::size_t i = 0; i < whole.flights.size(); ++i) {
        EXPECT_EQ(streamed.flights[i].flightLength, whole.flights[i].flightLength);
        EXPECT_EQ(streamed.flights[i].start, whole.flights[i].start);
        EXPECT_EQ(whole.flights[i].loaded.data(),
                  file.data() + std::min<std::size_t>(whole.flights[i].start, bytes.size()));
    }
    EXPECT_EQ(whole.flights[0].start, bytes.size() - 100);
    EXPECT_TRUE(whole.dataFileIncomplete);  // 129 flights of up to 8 bytes do not fit in 100
    EXPECT_FALSE(streamed.dataFileIncomplete);
}

}  // namespace tarvex
