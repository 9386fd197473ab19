// Flights converted side by side write their CSV files on channels of their own at the same
// time: this writes a file on every CSV channel at once, each from its own thread, the way the
// workers do (lines gathered past a block, the header patched at the end, then closed).
#pragma once

#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"

namespace tarvex::testing {

inline std::string CsvChannelFileName(int k) {
    return "F" + std::to_string(10000 + k) + ".CSV";
}

// The content the file of CsvChannel(k) must hold afterwards.
inline std::string CsvChannelContent(int k) {
    std::string content = "Duration " + std::to_string(10 + k) + "\r\n";
    for (int line = 0; line < 3000; ++line) {
        content += std::to_string(k) + "," + std::to_string(line) + ",1234,5678\r\n";
    }
    return content;
}

// Returns, per channel, the first failure code met (0 when every call succeeded).
inline std::vector<unsigned> WriteOnEveryCsvChannelAtOnce(FileSystem& files) {
    std::vector<unsigned> failures(kCsvChannelCount, 0);
    std::vector<std::thread> workers;
    for (int k = 0; k < kCsvChannelCount; ++k) {
        workers.emplace_back([&files, &failures, k] {
            const Channel channel = CsvChannel(k);
            const std::string content = CsvChannelContent(k);
            const std::string placeholder = "Duration ??\r\n";
            auto note = [&failures, k](Failure code) {
                if (failures[k] == 0) failures[k] = FailureNumber(code);
            };
            note(files.CreateNew(channel, CsvChannelFileName(k)));
            note(files.Write(channel, placeholder));
            for (std::size_t at = placeholder.size(); at < content.size(); at += 37) {
                note(files.Write(channel, content.substr(at, 37)));
            }
            note(files.MoveWritePosition(channel, 9));
            note(files.Write(channel, content.substr(9, 2)));
            note(files.Close(channel));
        });
    }
    for (std::thread& worker : workers) worker.join();
    return failures;
}

}  // namespace tarvex::testing
