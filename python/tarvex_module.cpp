// The decoding library for Python: a data file's header values and each flight's samples, the
// values handed over as the numpy arrays the decoder filled (the frames are made in tarvex/).
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "decoding/flight_values.h"
#include "decoding/repeated_flights.h"
#include "decoding/tarvex_decoding.h"

namespace py = pybind11;

namespace tarvex {
namespace {

// A file that is not read, in the converter's words.
class DataFileRefused : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Refuses a path by its kind before opening it, then reads it in one go. Refusals leave as
// DataFileRefused with the path in front.
std::vector<std::uint8_t> ReadWhole(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    // The overload taking an error_code does not throw for a path that cannot be looked up: it
    // answers with a type such as not_found or none, which the next test turns into a refusal.
    const fs::file_type type = fs::status(path, error).type();
    if (type == fs::file_type::not_found || type == fs::file_type::none) {
        throw DataFileRefused(path + ": cannot be opened");
    }
    if (type == fs::file_type::directory)
        throw DataFileRefused(path + ": is not a file: it is a directory");
    // Checked before the open, because opening a pipe with no writer can block, and neither a pipe
    // nor a device has a size to read up to.
    if (type != fs::file_type::regular) {
        throw DataFileRefused(path + ": is not a file: a pipe or device is not read");
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) throw DataFileRefused(path + ": cannot be opened");
    const auto size = fs::file_size(path, error);
    // Must come before the size is used: on failure file_size returns the largest value its type
    // holds, which would then size the vector.
    if (error) throw DataFileRefused(path + ": cannot be read");
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A file that shrank while it was read is read as far as it goes.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    // Reading fewer bytes than asked sets eof and fail but not bad, so a shrunken file passes here
    // and only a real read error is refused.
    if (in.bad()) throw DataFileRefused(path + ": cannot be read");
    return bytes;
}

// The vector's bytes become the array's, with no copy: the array owns them from then on. A
// vector of rows of `width` values is a two-dimensional array.
template <typename T>
py::array_t<T> ArrayOf(std::vector<T>&& values, std::size_t width = 0) {
    // The vector moves to the heap so that its storage outlives this call. The capsule is the
    // array's base object and deletes the vector when the last array or view using it is gone.
    auto* held = new std::vector<T>(std::move(values));
    py::capsule owner(held, [](void* p) { delete static_cast<std::vector<T>*>(p); });
    if (width == 0) return py::array_t<T>({held->size()}, {sizeof(T)}, held->data(), owner);
    const std::size_t rows = held->size() / width;
    // Strides are in bytes, row by row: 12 doubles with width 3 give shape (4, 3) and strides (24,
    // 8).
    return py::array_t<T>({rows, width}, {width * sizeof(T), sizeof(T)}, held->data(), owner);
}

// The header tests come first, so the way the records ended counts only for a flight whose header
// was read and passed. An empty text means there is nothing to report.
const char* EndText(const FlightValues& flight) {
    if (!flight.headerRead) return "the data ended inside the flight header";
    if (!flight.headerPassed) return "the flight header failed its check";
    switch (flight.end) {
        case FlightEnd::Ended:
            return flight.bytesMissing ? "the data file ends before the flight does" : "";
        case FlightEnd::CutShort:
            return "cut short: the data ended inside a record";
        case FlightEnd::Overrun:
            return "cut short: longer than the monitor's buffers hold";
        case FlightEnd::LineLimit:
            return "cut short: stopped at the line limit with records left";
    }
    return "";
}

// Builds the Python objects, so the caller must hold the GIL. The flight is used up: its two
// sample vectors are moved out last, after everything that reads the flight as a whole.
py::dict FlightDict(FlightValues&& flight) {
    py::dict d;
    const FlightHeader& h = flight.header;
    d["index"] = flight.index;
    d["header_passed"] = flight.headerPassed;
    d["number"] = h.flightNumber;
    d["date"] = py::make_tuple(1900 + h.flightYear, h.flightMonth, h.flightDay);
    d["clock"] = py::make_tuple(h.flightHour, h.flightMinute, h.flightSecond);
    FlightDate date;
    // The date itself is dropped; only whether the header gives a valid start is kept. A header
    // that failed its check is not asked.
    d["start_valid"] = flight.headerPassed && FlightStartDate(h, date);
    d["engine_unit"] = std::string(h.EngTempUnit());
    d["oat_unit"] = std::string(h.OatTempUnit());
    d["bad_records"] = flight.badRecords;
    d["sound"] = flight.Sound();
    // False for a failed header, although "why" still carries a text then.
    d["cut_short"] = flight.headerPassed && flight.CutShort();
    d["why"] = std::string(EndText(flight));
    py::list headings, marks;
    for (const ChannelValues& channel : flight.channels) {
        headings.append(channel.heading);
        marks.append(channel.mark);
    }
    d["headings"] = headings;
    d["marks"] = marks;
    // At least 1, since ArrayOf takes width 0 to mean a one-dimensional array: a flight without
    // channels still gets a two-dimensional one.
    const std::size_t width = std::max<std::size_t>(1, flight.channels.size());
    d["values"] = ArrayOf(std::move(flight.values), width);
    d["seconds"] = ArrayOf(std::move(flight.seconds));
    return d;
}

py::dict ReadDataFile(const std::string& path) {
    const std::vector<std::uint8_t> bytes = ReadWhole(path);
    // The probe is limited to the file's size, as first() must not be asked for more elements than
    // the span has.
    if (!LooksLikeDataFile(std::span(bytes).first(std::min(bytes.size(), kDataFileProbeBytes)))) {
        throw DataFileRefused(path + ": not a data file");
    }
    const DataFileLayout layout = ReadDataFileLayout(bytes);
    const HeaderValues& v = layout.values;
    py::dict d;
    d["aircraft"] = v.aircraftId;
    d["monitor_model"] = v.monitorModel;
    d["monitor_version"] = v.monitorVersion;
    d["twin"] = v.useSecondChannelTable != 0;
    d["alarm_limits"] = std::vector<int>(v.alarmLimits.begin(), v.alarmLimits.end());
    d["fuel_unit"] = FuelUnitText(v.fuelUnitCode);
    d["bad_header_lines"] = layout.badHeaderLines;
    d["header_complete"] = layout.headerComplete;
    d["incomplete"] = layout.dataFileIncomplete;
    py::list flights;
    for (std::size_t i = 0; i < layout.flights.size(); ++i) {
        FlightValues flight;
        {
            // No Python object may be touched in this block. The lock is taken back at its closing
            // brace, also when decoding throws, before FlightDict makes its objects.
            py::gil_scoped_release unlocked;  // other Python threads run while a flight decodes
            flight = DecodeFlightValues(v, layout.flights[i], i);
        }
        py::dict fd = FlightDict(std::move(flight));
        fd["bytes"] = layout.flights[i].loaded.size();
        flights.append(fd);
    }
    d["flights"] = flights;
    return d;
}

// copies: (aircraft, number, (year, month, day), (hour, minute, second), sound, samples, bytes,
// data file name), in the order found.
std::vector<std::size_t> CountedOnce(const std::vector<py::tuple>& copies) {
    std::vector<FlightCopy> found;
    for (const py::tuple& c : copies) {
        FlightCopy copy;
        // The cast throws unless the item is a sequence of exactly three integers.
        const auto date = c[2].cast<std::array<int, 3>>();
        const auto clock = c[3].cast<std::array<int, 3>>();
        copy.identity = {c[0].cast<std::string>(),
                         c[1].cast<std::uint16_t>(),
                         static_cast<std::uint8_t>(date[0] - 1900),
                         static_cast<std::uint8_t>(date[1]),
                         static_cast<std::uint8_t>(date[2]),
                         static_cast<std::uint8_t>(clock[0]),
                         static_cast<std::uint8_t>(clock[1]),
                         static_cast<std::uint8_t>(clock[2])};
        copy.sound = c[4].cast<bool>();
        copy.samples = c[5].cast<std::size_t>();
        copy.bytes = c[6].cast<std::size_t>();
        copy.fileName = c[7].cast<std::string>();
        found.push_back(std::move(copy));
    }
    // found has one entry for each tuple, in the same order as copies.
    return CopiesCountedOnce(found);
}

}  // namespace
}  // namespace tarvex

// The name here must match the one the extension is imported by, since it forms the init function
// Python looks up.
PYBIND11_MODULE(_tarvex, m) {
    m.doc() = "The decoding library's values for the tarvex package.";
    // A DataFileRefused thrown in either function below reaches Python as DataFileError, which
    // "except OSError" catches too.
    py::register_exception<tarvex::DataFileRefused>(m, "DataFileError", PyExc_OSError);
    m.def("read_data_file", &tarvex::ReadDataFile, py::arg("path"));
    m.def("counted_once", &tarvex::CountedOnce, py::arg("copies"));
}
