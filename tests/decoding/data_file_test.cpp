#include "decoding/data_file.h"

#include <gtest/gtest.h>

#include <string>

#include "sample/flight_encoder.h"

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
}  // namespace tarvex
