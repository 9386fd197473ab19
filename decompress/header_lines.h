// Header lines of a data file: the line checksum, the fields and the values of each letter.
#pragma once

#include <cstdint>
#include <string_view>

namespace tarvex {

struct ProgramState;

// Sets lineBody (when the line has a "$"), recordLetter and xorChecksum (0 = passed,
// 255 = malformed) from lineText.
void CheckHeaderLine(ProgramState& ps);
// Fills lineFields 0..7 from lineBody, consuming it.
void SplitHeaderFields(ProgramState& ps);
// Stores the values of the current line by recordLetter (a "D" line adds a flight).
void TakeHeaderValues(ProgramState& ps);

// The numeric value of a field: decimal text with leading blanks, sign, fraction and exponent;
// 0 when the field does not start with a number.
double NumericFieldValue(std::string_view field);

}  // namespace tarvex
