#include "decoding/flight_decoder.h"

namespace tarvex {

bool FlightDecoder::ReadHeader() {
    try {
        header_ = ReadFlightHeader(reader_);
    } catch (const FlightAbandoned&) {
        return false;
    }
    return true;
}

void FlightDecoder::SelectColumns(const ChannelTable& table, std::uint8_t fuelFlowFormat) {
    columns_ = SelectFlightColumns(table, header_.flightConfig);
    lines_ = SampleLineWriter({header_.flightHour, header_.flightMinute, header_.flightSecond},
                              fuelFlowFormat);
}

FlightProgress FlightDecoder::Progress() const {
    return {lines_.SampleCount(), reader_.BytesConsumed(), reader_.FlightLength()};
}

void FlightDecoder::ReadRecord() {
    reader_.xorChecksum = 0;
    record_.recordFlags = reader_.TakeCurrentByte(kFlagByte);
    record_.recordFlagsCopy = reader_.TakeCurrentByte(kFlagByte);
    record_.repeatCount = reader_.Current();
    ReadRecordMaps(reader_, record_);
    for (int i = 0; i < record_.valueByteCount; ++i) {
        record_.valueBytes[static_cast<std::size_t>(i)] = reader_.TakeCurrentByte(kValueByte);
    }
    reader_.TakeFlightByte(kCheckByte);
}

// A record that failed its check writes nothing; one that passed first repeats the previous
// sample as often as it says, then writes its own.
void FlightDecoder::ApplyRecord(ByteSink* csv, FlightObserver& observer) {
    if (reader_.xorChecksum != 0) {
        observer.OnBadRecord();
        return;
    }
    if (record_.repeatCount != 0)
        lines_.WriteSampleLines(columns_, record_.repeatCount, csv, observer);
    record_.repeatCount = 1;
    DecodeRecord(record_, columns_, lines_.staleFields);
    lines_.WriteSampleLines(columns_, record_.repeatCount, csv, observer);
}

FlightEnd FlightDecoder::DecodeRecords(ByteSink* csv, FlightObserver& observer) {
    try {
        do {
            ReadRecord();
            ApplyRecord(csv, observer);
            observer.OnRecordDone(Progress());
        } while (reader_.endOfFlight == 0 && !lines_.LineLimitPassed());
    } catch (const FlightAbandoned&) {
        return reader_.bufferOverrun != 0 ? FlightEnd::Overrun : FlightEnd::CutShort;
    }
    return FlightEnd::Ended;
}

}  // namespace tarvex
