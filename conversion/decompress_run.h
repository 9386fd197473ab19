// Within the de-compress run only: the run over one data file and the flights it holds. The
// run's rows and files are in decompress_driver.cpp, the steps of each flight in
// flight_pipeline.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "conversion/csv_sink.h"
#include "conversion/data_file_reader.h"
#include "conversion/decompress_driver.h"
#include "conversion/flight_pool.h"
#include "conversion/flight_workers.h"
#include "conversion/output_naming.h"
#include "conversion/progress_rows.h"
#include "decoding/csv_header.h"
#include "decoding/data_file.h"
#include "decoding/flight_decoder.h"
#include "decoding/header_lines.h"

namespace tarvex {

// One flight of the run: where it is and what reading it met, reported in its turn; what the
// steps before its records chose; for a flight decoded ahead, what its turn will show.
struct FlightSlot {
    enum class Plan : std::uint8_t {
        Nothing,  // length 0: nothing is read and nothing shown
        InTurn,   // read and decoded when its turn comes
        Ahead,    // named ahead of its turn, read and decoded by a worker
    };
    Plan plan = Plan::Nothing;
    FlightBlock place;
    FlightRead read;

    FlightHeaderBytes headerBytes{};  // as the naming read them
    FlightHeader header;
    std::uint8_t hasFuelFlow = 0;
    Channel channel = Channel::Csv;
    CsvFileChoice choice;
    CsvHeaderFields fields;

    FlightEnd end = FlightEnd::Ended;
    std::vector<RowEvent> events;
    std::optional<CsvWriteFailure> failed;
    // The worker's reading met what its turn must report, or bytes the naming did not see: the
    // flight is read and decoded again in its turn.
    bool readAgain = false;
    bool fileMade = false;   // the run created the flight's file ahead of its turn
    bool nameTaken = false;  // its name, free by the book, was found taken at the creation
};

// What the steps before a flight's records came to.
enum class FlightStart : std::uint8_t {
    Ready,      // columns chosen, file named, CSV header fields taken
    BadHeader,  // the flight header failed its check: no output file
    NotNamed,   // ahead of its turn, the naming stopped: the flight is named in its turn
};

// How many threads decode flights ahead of their turn, and how many flights after the turn's
// may be under way (the window); with none, every flight is decoded in its turn.
struct AheadCapacity {
    int threads = 0;
    std::size_t window = 0;
};

// Where the run is among its flights, each cursor in flight order:
//   turn        the flight whose turn it is; those before it are done;
//   planned     the first flight without a plan; from the turn to it, a flight planned ahead
//               is with a worker;
//   inTurnFrom  from it on, every flight is decoded in its turn; while flights are still named
//               ahead it is the flight count;
//   kept        the files made ahead for the flights before it stay if the run stops: it
//               passes the turn's flight once its rows start to be shown, its file being done.
struct FlightCursors {
    std::size_t turn = 0;
    std::size_t planned = 0;
    std::size_t inTurnFrom = 0;
    std::size_t kept = 0;
};

// One run over one data file. A flight is decoded in its turn, or, with more than one job, by
// a worker ahead of its turn and shown in its turn: the same steps, ahead without reporting.
class DecompressRun {
  public:
    DecompressRun(DecompressEnvironment& env, const std::string& dataFileName,
                  DecompressMemory& memory, RunProgress* progress)
        : env_(env),
          dataFileName_(dataFileName),
          memory_(memory),
          values_(memory.headerValues),
          progress_(progress),
          reader_(env.files, env.failures, env.console) {}

    DecompressResult Run();

  private:
    void ShowHeaderLine(const HeaderLineTaken& taken, bool& extraFlightsNoted);
    bool ReadHeaderSection();
    void PlanFlight(FlightSlot& slot, std::size_t index);
    FlightStart StartFlight(FlightSlot& slot, FlightDecoder& decoder, FailurePolicy policy);
    CsvFileChoice NameFlight(Channel channel, std::uint16_t flightNumber, FailurePolicy policy);
    NameBook& Names() { return env_.names != nullptr ? *env_.names : ownNames_; }
    bool CreateReservedFile(FlightSlot& slot);
    FailurePolicy TurnPolicy() { return FailurePolicy::InTurn(env_.failures); }
    AheadCapacity AheadCapacityFor(std::size_t flightCount) const;
    FlightPool& PoolFor(std::size_t flightCount, std::optional<FlightPool>& own);
    void ProcessFlights();
    void TakeTurn(FlightWorkers& workers);
    void NameAhead(FlightWorkers& workers);
    bool NamingAhead() const { return at_.inTurnFrom == slots_.size(); }
    bool PrepareAhead(std::size_t index, FlightWorkers& workers);
    void DecodeAhead(FlightSlot& slot, FlightBuffer& bytes);
    void DecodeInTurnFrom(std::size_t index, FlightWorkers& workers);
    void StopAhead(FlightWorkers& workers);
    [[nodiscard]] Failure RemoveAheadFiles(std::size_t from, std::size_t to);
    void CommitFlight(FlightSlot& slot);
    void NoteFileEnd(const FlightRead& read);
    void ProcessFlight(FlightSlot& slot);
    void ShowFlightAhead(FlightSlot& slot);
    void ShowFlightEnd(FlightEnd end);
    void NoteFlightFaults(const FlightHeader* numbered, std::uint64_t checksBefore, FlightEnd end);
    void MarkInterrupted();
    void AbandonCsvFile();
    void ShowFuelSettings();
    void WaitForContinue();
    void ConvertOpenedFile();
    ProgramEnd NamingFileCutShort(ProgramEnd end);

    DecompressEnvironment& env_;
    const std::string& dataFileName_;
    DecompressMemory& memory_;
    HeaderValues& values_;
    RunProgress* progress_;
    DataFileReader reader_;
    DecompressResult result_;
    // The CSV file of the flight decoded in its turn.
    std::unique_ptr<CsvSink> csv_;
    std::int64_t csvDurationPos_ = 0;
    bool shortFileNoted_ = false;
    std::vector<FlightBlock> flights_;  // in directory order, placed after the header lines
    std::vector<FlightSlot> slots_;
    FlightBuffer turnBuffer_;     // the bytes of the flight decoded in its turn
    FlightPool* pool_ = nullptr;  // the environment's, or one of the run's own
    NameBook ownNames_;           // when the environment has no book
    AheadCapacity ahead_;
    FlightCursors at_;
};

}  // namespace tarvex
