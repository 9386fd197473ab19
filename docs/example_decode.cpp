// De-compresses one data file into one CSV file per flight with the decoding library alone:
//   example_decode R031231.DAT      writes F00012.CSV and so on into the current folder
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "decoding/tarvex_decoding.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<std::uint8_t> file(std::istreambuf_iterator<char>(in), {});
    const tarvex::DataFileLayout layout = tarvex::ReadDataFileLayout(file);
    const std::chrono::year_month_day today{
        std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now())};
    const tarvex::CsvHeaderFields fields = tarvex::CsvHeaderFieldsOf(
        layout.values, static_cast<unsigned>(today.month()), static_cast<unsigned>(today.day()),
        static_cast<int>(today.year()), "");
    tarvex::FlightObserver quiet;  // no screen: nothing to show per record
    for (const tarvex::FlightBlock& block : layout.flights) {
        tarvex::FlightDecoder decoder(block.loaded, block.flightLength);
        tarvex::StringSink csv;
        if (!tarvex::DecodeFlightToCsv(decoder, layout.values, fields, csv, quiet).headerPassed) {
            continue;
        }
        char name[16];
        std::snprintf(name, sizeof name, "F%05u.CSV", unsigned{decoder.Header().flightNumber});
        std::ofstream(name, std::ios::binary) << csv.Bytes();
    }
    return layout.dataFileIncomplete ? 1 : 0;
}
