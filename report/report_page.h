// The report page: one self-contained HTML file (inline style and SVG, nothing fetched) with a
// list of the aircraft, then per aircraft (and engine of a twin) its history across the flights
// of every data file naming it, then per data file its header, the flights table with the
// values beyond the alarm limits marked, the damaged data and the charts of its flights.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "report/flight_charts.h"
#include "report/flight_notes.h"
#include "report/flight_samples.h"
#include "report/flight_statistics.h"

namespace tarvex::report {

struct PageOptions {
    bool allCharts = false;
    // Without allCharts, each aircraft's single-flight charts are its most recent flights with
    // an exceedance, a note or damage (up to notableCharted of them), its last lastCharted
    // flights and the flight numbers asked for; a page of thousands of charts does not open.
    int lastCharted = 3;
    int notableCharted = 20;
    std::vector<int> flightsCharted;
    // The rows of each aircraft's tables and its notes: its most recent rowsListed flights, so
    // that a folder of years of downloads still opens; every flight is in the table file.
    std::size_t rowsListed = 200;
    // Only these aircraft (their identification, or the file name of a file without one);
    // empty: every aircraft.
    std::vector<std::string> aircraft;
};

// Why a copy of a flight is left out: another copy of the same flight (same aircraft, number,
// date and time) is used instead.
enum class LeftOut : std::uint8_t { kNo, kSameBytes, kDamaged, kShorter };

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
    bool listed = true;  // among the aircraft's most recent rowsListed flights
    std::size_t byteCount = 0;
    std::uint64_t bytesHash = 0;
    LeftOut leftOut = LeftOut::kNo;
    int usedFile = -1;   // the file of the copy used instead, when left out
    std::string anchor;  // of its charts section, once the page's order is known

    bool HasSamples() const { return sampleCount > 0; }
    bool Counted() const { return HasSamples() && leftOut == LeftOut::kNo; }
    // The flight's bytes end before the flight does: its time and fuel are part of it.
    bool CutShort() const {
        return damage.endedInsideRecord || damage.overrun || damage.lineLimit ||
               damage.bytesMissing;
    }
    bool AnyBeyond() const;
};

struct DataFileReport {
    DataFileInfo info;
    char limitUnit = 'F';  // the unit of the monitor's limits: that of its first good flight
    bool limitUnitKnown = false;
    std::vector<FlightSummary> flights;
    std::size_t aircraft = 0;  // its aircraft's place on the page, once known

    bool LimitsUnverified() const;
    // Why the file is its own aircraft, named by the file; empty when its "U" line names it.
    std::string UnnamedBecause() const;
    std::string AircraftName() const;
};

// One aircraft's flights from every data file that names it.
struct AircraftHistory {
    std::string name;
    std::string unnamedBecause;                       // as DataFileReport's
    std::vector<std::size_t> files;                   // in the page's order
    std::vector<const FlightSummary*> flights;        // counted, in time order
    std::vector<const FlightSummary*> copiesLeftOut;  // in time order
    std::size_t unlisted = 0;     // counted flights older than the ones the tables show
    std::size_t standingOut = 0;  // flights whose cruise stands out from the ones before
};

// A flight summarised: the work that needs no other flight.
struct PreparedFlight {
    FlightSummary summary;
    char limitUnit = 'F';  // the unit the limits were taken in
};

// The page is made in two rounds over the data files: every flight is summarised first (its
// samples can go at once); once all are known, the aircraft, the flights counted, their time
// order, the notes and the charted flights follow; the charted flights are then decoded
// again, one file at a time in the page's order, for their sections.
class ReportBuilder {
  public:
    explicit ReportBuilder(PageOptions options = {}) : options_(std::move(options)) {}

    void StartFile(const DataFileInfo& info);
    // Summarises a flight of the current file. Any number may run at once, and beside
    // TakeFlight (it reads only the file's header values), but not beside StartFile.
    PreparedFlight Prepare(const FlightSamples& flight) const;
    // The same for a flight of the file numbered fileIndex (from 0, in the order of StartFile)
    // with that header, which need not be started yet: it reads nothing of the builder.
    static PreparedFlight Prepare(const FlightSamples& flight, const DataFileInfo& header,
                                  std::size_t fileIndex);
    // Adds the flight to the current file, in the file's order.
    void TakeFlight(PreparedFlight&& prepared, const FlightSamples& flight);
    void TakeFlight(const FlightSamples& flight) { TakeFlight(Prepare(flight), flight); }
    // The file's values found only at its end (shorter than its directory).
    void FinishFile(const DataFileInfo& info);
    void FinishFile(std::size_t fileIndex, const DataFileInfo& info);
    // A data file given more than once: it is read once, and the page says so.
    void NoteNamedAgain(const std::string& name) { namedAgain_.push_back(name); }

    // Once every file is taken: the aircraft, the copies counted, the notes in time order and
    // the flights charted.
    void Finish();

    const std::vector<DataFileReport>& Files() const { return files_; }
    const std::vector<AircraftHistory>& Aircraft() const { return aircraft_; }
    // The aircraft given with PageOptions::aircraft that no data file names.
    const std::vector<std::string>& AircraftNotFound() const { return notFound_; }

    std::string PageStart() const;  // up to and including the list of aircraft
    std::string AircraftStart(std::size_t aircraft) const;  // its history
    std::string FileStart(std::size_t file) const;          // its header, table and damage
    // The charts section of a charted flight, from its samples. Any number may run at once.
    std::string FlightSection(const FlightSummary& summary, const FlightSamples& flight) const;
    static std::string FileEnd();
    static std::string AircraftEnd();
    static std::string PageEnd();

  private:
    static PreparedFlight PrepareIn(const FlightSamples& flight, char limitUnit,
                                    const DataFileInfo& header, std::size_t fileIndex);
    void GroupAircraft();
    void CountEachFlightOnce(AircraftHistory& aircraft);
    void NoteLeaders(AircraftHistory& aircraft);
    void ChooseCharted(AircraftHistory& aircraft);
    void ChooseListed(AircraftHistory& aircraft);
    PageOptions options_;
    std::vector<DataFileReport> files_;
    std::vector<AircraftHistory> aircraft_;
    std::vector<std::string> namedAgain_, notFound_;
};

// The whole page at once, for flights already in memory.
struct FileFlights {
    DataFileInfo info;
    std::vector<FlightSamples> flights;
};
std::string ReportPage(const std::vector<FileFlights>& files, PageOptions options = {});

std::string FlightName(const FlightSummary& f);
// The time order of flights: date, time, then number and the file.
bool StartsBefore(const FlightSummary& a, const FlightSummary& b,
                  const std::vector<DataFileReport>& files);

}  // namespace tarvex::report
