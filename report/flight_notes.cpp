/*
 * Writes the notes on what looks unusual in a flight: probes that drop out or jump, and a cylinder
 * that newly starts to run hottest. ProbeNotes needs only the flight itself: it sets up a scan per
 * watched column, fills them all in one pass over the samples and then turns each into text.
 * LeaderNotes works across flights, comparing this flight's leading cylinder with those kept in
 * the caller's LeaderHistory and then adding it there. It must therefore be called once per
 * flight, in time order, with the same history for the same engine.
 */
#include "report/flight_notes.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

#include "report/number_text.h"

namespace tarvex::report {

namespace {

bool Watched(Quantity q) {
    return q == Quantity::kEgt || q == Quantity::kCht || q == Quantity::kTit ||
           q == Quantity::kOil || q == Quantity::kCdt || q == Quantity::kOilPressure;
}

// Returns 0 for the watched oil and CDT columns, which turns the jump check off while dropouts are
// still noted.
int ErraticJump(const ColumnInfo& column, char unit) {
    int jump = 0;
    if (column.quantity == Quantity::kEgt || column.quantity == Quantity::kTit) {
        jump = kErraticEgtJumpF;
    } else if (column.quantity == Quantity::kCht) {
        jump = kErraticChtJumpF;
    }
    // A jump is a difference, so it converts without the offset of 32. Multiplying first keeps the
    // integer division from losing everything: 100 °F becomes 500 / 9 = 55 °C.
    return unit == 'C' ? jump * 5 / 9 : jump;
}

std::string At(const FlightSamples& flight, std::size_t sample) {
    return ClockText(SampleTime(flight.start, sample));
}

// What one watched column's samples show, found for every watched column in one pass over the
// samples (a pass per column reads every sample's row again for each).
struct ProbeScan {
    std::size_t column = 0;
    int limit = 0;  // the erratic jump; 0: the column is not looked at for jumps
    // Runs of "not available" samples, kDropoutSamples or longer: the first three, and a count.
    std::array<std::pair<std::size_t, std::size_t>, 3> runs{};
    // Goes on counting past the three runs kept, so it can exceed runs.size().
    std::size_t longRuns = 0;
    bool inRun = false;
    std::size_t runStart = 0;
    std::size_t jumps = 0, firstAt = 0;
    int biggest = 0;
    // While this is false, before holds no usable value.
    bool have = false;
    std::int32_t before = 0;

    // end is the first sample after the run: one starting at 100 and ended by a value at 112 has
    // 12 samples, 100 to 111. Shorter runs are dropped without being counted.
    void EndRun(std::size_t end) {
        inRun = false;
        if (end - runStart < kDropoutSamples) return;
        if (longRuns < runs.size()) runs[longRuns] = {runStart, end};
        ++longRuns;
    }
    // Must be called in sample order, as each value is compared with the one taken just before.
    // The first value of the flight, or after a gap, has nothing to compare with and counts as no
    // jump.
    void Take(std::int32_t v, std::size_t s) {
        if (inRun) EndRun(s);
        const int jump = have ? std::abs(v - before) : 0;
        if (limit != 0 && jump > limit) {
            if (jumps == 0) firstAt = s;
            ++jumps;
            biggest = std::max(biggest, jump);
        }
        before = v;
        have = true;
    }
    void Miss(std::size_t s) {
        have = false;  // a gap is a dropout, not a jump
        if (!inRun) {
            inRun = true;
            runStart = s;
        }
    }
};

void ScanProbes(const FlightSamples& flight, std::vector<ProbeScan>& scans) {
    const std::size_t n = flight.SampleCount();
    const std::size_t columns = flight.columns.size();
    for (std::size_t s = 0; s < n; ++s) {
        // Samples lie row by row, one value per column: with 20 columns, sample 3 starts at index
        // 60. The availability flags have the same layout.
        const std::int32_t* values = flight.values.data() + s * columns;
        const std::uint8_t* notAvailable = flight.notAvailable.data() + s * columns;
        for (ProbeScan& scan : scans) {
            if (notAvailable[scan.column] != 0) {
                scan.Miss(s);
            } else {
                scan.Take(values[scan.column], s);
            }
        }
    }
    // A probe that is still out at the end of the flight never meets the value that would end its
    // run, so the run is closed here at the sample count.
    for (ProbeScan& scan : scans) {
        if (scan.inRun) scan.EndRun(n);
    }
}

void NoteDropouts(const FlightSamples& flight, const ProbeScan& scan,
                  std::vector<FlightNote>& notes) {
    if (scan.longRuns == 0) return;
    std::string runs;
    for (std::size_t r = 0; r < std::min(scan.longRuns, scan.runs.size()); ++r) {
        const auto [start, end] = scan.runs[r];
        // The stored end is one past the run, hence end - 1 for the last missing sample's time.
        runs += std::string(r > 0 ? ", " : "") + At(flight, start) + "-" + At(flight, end - 1) +
                " (" + std::to_string(end - start) + " samples)";
    }
    // The 3 has to match the size of ProbeScan::runs: with five long runs, three are written out
    // and "and 2 more" follows.
    if (scan.longRuns > 3) runs += " and " + std::to_string(scan.longRuns - 3) + " more";
    notes.push_back({flight.columns[scan.column].heading + " probe dropped out: " + runs +
                     ". Rule: not available for " + std::to_string(kDropoutSamples) +
                     " samples (1 min) or more in a row."});
}

void NoteErratic(const FlightSamples& flight, const ProbeScan& scan,
                 std::vector<FlightNote>& notes) {
    if (scan.jumps == 0) return;
    const std::string unit = std::string("\u00B0") + flight.engineUnit;
    notes.push_back(
        {flight.columns[scan.column].heading + " erratic: " + std::to_string(scan.jumps) +
         (scan.jumps == 1 ? " jump" : " jumps") + " from one sample to the next, the largest " +
         std::to_string(scan.biggest) + " " + unit + ", first at " + At(flight, scan.firstAt) +
         ". Rule: a change of more than " + std::to_string(scan.limit) + " " + unit +
         " within 6 s."});
}

// A leader of 0 means no cylinder led clearly. It gives no note but is still recorded, so it
// counts as a flight and breaks a running lead. engineName goes directly before "cyl", so it has
// to bring its own trailing space.
void NoteLeader(const char* what, int leader, const std::string& margin, std::deque<int>& recent,
                const char* engineName, std::vector<FlightNote>& notes) {
    const auto flights = static_cast<int>(recent.size());
    const auto times = static_cast<int>(std::count(recent.begin(), recent.end(), leader));
    // Testing for an empty history first matters, as back() on an empty deque is undefined. A
    // cylinder that also led the flight before is not starting to lead and is not noted again.
    const bool starts = recent.empty() || recent.back() != leader;
    // times * 5 < flights is "under one in five" without rounding: in 10 flights, one earlier lead
    // passes (5 < 10) and two do not (10 < 10).
    if (leader != 0 && starts && flights >= kLeaderHistoryFlights && times * 5 < flights) {
        notes.push_back({std::string(engineName) + "cyl " + std::to_string(leader) +
                         " had the highest " + what + " peak, which it had in " +
                         std::to_string(times) + " of the " + std::to_string(flights) +
                         " flights before. Rule: a cylinder starting to lead (by " + margin +
                         " or more over the next) that led in under one in five of the "
                         "last " +
                         std::to_string(kLeaderWindow) + " flights (at least " +
                         std::to_string(kLeaderHistoryFlights) + ")."});
    }
    // Recorded only after the count, so the current flight is not among "the flights before". One
    // entry is added per call, so removing one is enough to hold the window.
    recent.push_back(leader);
    if (recent.size() > kLeaderWindow) recent.pop_front();
}

// Rounds up for Celsius: 10 °F gives (50 + 8) / 9 = 6 °C. The note's text and the test in
// LeadingCylinder both use this value, so the rule shown is the rule applied.
int Margin(char unit) {
    return unit == 'C' ? (kLeaderMarginF * 5 + 8) / 9 : kLeaderMarginF;
}

}  // namespace

std::vector<FlightNote> ProbeNotes(const FlightSamples& flight) {
    std::vector<ProbeScan> scans;
    for (std::size_t c = 0; c < flight.columns.size(); ++c) {
        if (!Watched(flight.columns[c].quantity)) continue;
        ProbeScan scan;
        scan.column = c;
        scan.limit = ErraticJump(flight.columns[c], flight.engineUnit);
        scans.push_back(scan);
    }
    ScanProbes(flight, scans);
    std::vector<FlightNote> notes;
    // Notes follow the column order, a column's dropouts before its jumps.
    for (const ProbeScan& scan : scans) {
        NoteDropouts(flight, scan, notes);
        NoteErratic(flight, scan, notes);
    }
    return notes;
}

// Returns the cylinder number counted from 1, or 0 when no peak is present or the lead is under
// the margin. One pass keeps the leader and the next highest: for 380, 400, 395 the leader moves
// to cylinder 2 with next 380, then next rises to 395, a lead of 5.
int LeadingCylinder(const std::array<Peak, kMaxCylinders>& peaks, char unit) {
    int leader = 0;
    std::int32_t next = 0;
    bool hasNext = false;
    for (int c = 0; c < kMaxCylinders; ++c) {
        const Peak& p = peaks[static_cast<std::size_t>(c)];
        if (!p.present) continue;
        if (leader == 0) {
            leader = c + 1;
            continue;
        }
        const std::int32_t best = peaks[static_cast<std::size_t>(leader - 1)].raw;
        if (p.raw > best) {
            next = best;
            leader = c + 1;
        } else if (!hasNext || p.raw > next) {
            // The second peak found is taken as next whatever its value, because the starting 0 is
            // not a reading and would hide a negative one.
            next = p.raw;
        }
        hasNext = true;
    }
    if (leader == 0) return 0;
    const std::int32_t best = peaks[static_cast<std::size_t>(leader - 1)].raw;
    // A cylinder that is the only one with a peak leads without a margin test, as next was never
    // set.
    return hasNext && best - next < Margin(unit) ? 0 : leader;
}

// CHT and EGT leads are kept in separate lists, so a cylinder can be noted for one and not the
// other.
std::vector<FlightNote> LeaderNotes(const EngineStatistics& engine, const char* engineName,
                                    char unit, LeaderHistory& history) {
    std::vector<FlightNote> notes;
    const std::string margin = std::to_string(Margin(unit)) + " \u00B0" + unit;
    NoteLeader("CHT", LeadingCylinder(engine.chtByCylinder, unit), margin, history.chtLeaders,
               engineName, notes);
    NoteLeader("EGT", LeadingCylinder(engine.egtByCylinder, unit), margin, history.egtLeaders,
               engineName, notes);
    return notes;
}

}  // namespace tarvex::report
