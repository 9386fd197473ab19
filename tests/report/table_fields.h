// The table file's fields by their heading, for tests that read one row of it.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace tarvex::report::testing {

// Fields are split at commas outside quotes and keep their quotes ("\"2 5 1\"").
inline std::map<std::string, std::string> FieldsOf(const std::string& heading,
                                                   const std::string& row) {
    auto split = [](const std::string& line) {
        std::vector<std::string> out(1);
        bool quoted = false;
        for (char c : line) {
            if (c == '"') quoted = !quoted;
            if (c == ',' && !quoted) {
                out.emplace_back();
            } else if (c != '\r' && c != '\n') {
                out.back() += c;
            }
        }
        return out;
    };
    const std::vector<std::string> names = split(heading), values = split(row);
    std::map<std::string, std::string> out;
    for (std::size_t i = 0; i < names.size() && i < values.size(); ++i) out[names[i]] = values[i];
    return out;
}

}  // namespace tarvex::report::testing
