// Whole data files of made-up but plausible flights, as a monitor would download them: the
// header lines, one block per flight and the closing line. The same options and seed always
// give the same bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "decoding/header_lines.h"

namespace tarvex::sample {

// A flight block may not reach the four 32,700-byte buffers (130,800 bytes) or it overruns.
inline constexpr std::size_t kMaxBytesPerFlight = 130000;
// Room for the 15-byte flight header and the first record, which sets every channel.
inline constexpr std::size_t kMinBytesPerFlight = 128;
inline constexpr int kMaxGeneratedFlights = 129;
// The longest aircraft identification whose header line a reader takes whole: the line adds
// "$U," before it and "*", two check digits, CR and LF after it.
inline constexpr std::size_t kLongestAircraftId = kMaxHeaderLineLength - 8;

struct GeneratorOptions {
    int flights = 3;                    // 0..129
    std::size_t bytesPerFlight = 4000;  // approximate block length, 128..130,000
    bool twinEngine = false;            // monitor model 760 and the twin-engine channels
    std::uint64_t seed = 1;
    std::uint16_t firstFlightNumber = 1;
    bool fuelFlow = true;
    // Every fourth flight from the second on crosses a limit, in turn: a hot cylinder, an oil
    // temperature rise with an oil pressure drop, shock cooling on the descent.
    bool exceedances = false;
    std::string aircraftId = "N4471T";
    // The first flight's start (a year from 1900 to 2027, as a flight header holds it); later
    // flights start a few hours apart, on over the ends of months and years. The "T" line
    // holds the download time, which follows the last flight.
    int month = 3, day = 15, year = 2003;
    int hour = 8, minute = 30;
    // Slow drifts of the first engine across an aircraft's flights, set by the flight number so
    // that files made with later --first-flight numbers go on where earlier ones stopped:
    // flight N runs (N - 1) x rate above flight 1. By cylinder, the cruise CHT in degrees F.
    std::array<double, 6> chtTrendPerFlight{};
    double oilPressureTrendPerFlight = 0;  // psi, in every phase
    // A lean test in the cruise: the fuel flow falls steadily by kLeanSweepTenths and the
    // cylinders' EGTs peak in this order (cylinder numbers 1..6, each once), the first
    // kLeanFirstPeakTenths below the fuel flow the sweep starts from and each next one
    // kLeanPeakStepTenths leaner. Empty: no lean test. A twin's right engine peaks in
    // rightLeanOrder, or in leanOrder when that is empty.
    std::vector<int> leanOrder, rightLeanOrder;
    int leanFlight = 0;  // the flight number that has the lean test; 0: every flight
};

// The shape of a generated lean test, in tenths of the fuel flow unit (GPH).
inline constexpr int kLeanSweepTenths = 26;
inline constexpr int kLeanSweepSamples = 36;  // six seconds each
inline constexpr int kLeanFirstPeakTenths = 8;
inline constexpr int kLeanPeakStepTenths = 2;
inline constexpr int kLeanStartCruiseSamples = 60;  // into the cruise: settled
// The largest drift rates taken, per flight: beyond them a few dozen flights leave any engine's
// range.
inline constexpr double kMostChtTrendPerFlight = 10;
inline constexpr double kMostOilPressureTrendPerFlight = 2;

// Throws std::invalid_argument when an option is out of its range.
std::string GenerateDataFile(const GeneratorOptions& options);

}  // namespace tarvex::sample
