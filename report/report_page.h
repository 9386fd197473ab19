// The report page: one self-contained HTML file (inline style and SVG, nothing fetched) with an
// engine history across every flight of every data file, then per data file its header, the
// flights table with the values beyond the alarm limits marked, the damaged data and the charts
// of its flights.
//
// The page is made while the data files are decoded: each flight is summarised and its charts
// section made as it comes (its samples can go at once); what comes before the sections on the
// page (the history and the tables) is made from the summaries at the end.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "report/flight_charts.h"
#include "report/flight_notes.h"
#include "report/flight_samples.h"
#include "report/flight_statistics.h"

namespace tarvex::report {

struct PageOptions {
    bool allCharts = false;
    // Without allCharts, the flights charted besides those with an exceedance, a note on a
    // probe or damage: the last ones of each data file.
    int lastCharted = 3;
};

// What the page needs of one flight once its samples are gone.
struct FlightSummary {
    std::size_t fileIndex = 0;
    int index = 0;
    int number = 0;
    int month = 0, day = 0, year = 0;
    ClockTime start;
    char engineUnit = 'F';
    char oatUnit = 'F';
    std::size_t sampleCount = 0;
    double durationHours = 0;
    FlightDamage damage;
    FlightStatistics stats;
    AlarmLimits limits{};  // in the flight's own unit
    bool judged = true;    // false: damaged, so nothing is judged against the limits
    std::vector<FlightNote> notes;
    bool charted = false;
    int firstCopyFile = -1;  // a repeat of a flight already read from this file; -1: none
    int firstCopyIndex = 0;

    bool HasSamples() const { return sampleCount > 0; }
    bool Counted() const { return HasSamples() && firstCopyFile < 0; }
    bool AnyBeyond() const;
};

struct DataFileReport {
    DataFileInfo info;
    char limitUnit = 'F';  // the unit of the monitor's limits: that of its first good flight
    bool limitUnitKnown = false;
    std::vector<FlightSummary> flights;

    bool LimitsUnverified() const;
};

// A flight summarised and its charts section made: the work that needs no other flight.
struct PreparedFlight {
    FlightSummary summary;
    char limitUnit = 'F';                    // the unit the limits were taken in
    std::string sectionHead, sectionCharts;  // the notes go between them
};

class ReportBuilder {
  public:
    explicit ReportBuilder(PageOptions options = {}) : options_(options) {}

    void StartFile(const DataFileInfo& info);
    // Summarises a flight of the current file and makes its section when it is charted. Any
    // number may run at once, and beside TakeFlight (it reads only the file's header values),
    // but not beside StartFile.
    PreparedFlight Prepare(const FlightSamples& flight) const;
    // Adds the flight to the current file, in the file's order: a repeat of a flight already
    // read counts once, the cylinder notes look at the flights before. Returns its charts
    // section, empty when the flight is not charted.
    std::string TakeFlight(PreparedFlight&& prepared, const FlightSamples& flight);
    std::string TakeFlight(const FlightSamples& flight) {
        return TakeFlight(Prepare(flight), flight);
    }
    // The file's values found only at its end (shorter than its directory).
    void FinishFile(const DataFileInfo& info);

    std::string PageStart() const;                  // up to and including the engine history
    std::string FileStart(std::size_t file) const;  // the file's header, table and damage
    static std::string FileEnd();
    static std::string PageEnd();

    const std::vector<DataFileReport>& Files() const { return files_; }

  private:
    PreparedFlight PrepareIn(const FlightSamples& flight, char limitUnit) const;
    using FlightKey = std::tuple<int, int, int, int, int, int, int, std::size_t, std::uint64_t>;
    PageOptions options_;
    std::vector<DataFileReport> files_;
    std::map<FlightKey, std::pair<int, int>> seen_;
    std::map<EngineSide, LeaderHistory> leaders_;
};

// The whole page at once, for flights already in memory.
struct FileFlights {
    DataFileInfo info;
    std::vector<FlightSamples> flights;
};
std::string ReportPage(const std::vector<FileFlights>& files, PageOptions options = {});

// The anchor of a flight's section: "f0-3".
std::string FlightAnchor(std::size_t fileIndex, int flightIndex);
std::string FlightName(const FlightSummary& f);

}  // namespace tarvex::report
