/*
 * Turns a column's heading and its numeric kind into the report's description of it: quantity,
 * engine side, cylinder number and whether its values are tenths. The kind decides first, and the
 * heading is read only where one kind covers two quantities or a twin's engines must be told
 * apart. The quantity is found before the side, because the side depends on it. No state is kept
 * between calls.
 */
#include "report/column_kinds.h"

namespace tarvex::report {

namespace {

constexpr int kBat = 0;
constexpr int kFirstEgt = 2;
constexpr int kLastEgt = 10;
constexpr int kFirstCht = 11;
constexpr int kLastCht = 19;
constexpr int kOil = 20;
constexpr int kTit1 = 21;
constexpr int kTit2 = 22;
constexpr int kCdt = 23;
constexpr int kIat = 24;
constexpr int kOat = 25;
constexpr int kRpmAndHp = 26;
constexpr int kFuel = 27;
constexpr int kOilPressure = 29;
constexpr int kMap = 30;
constexpr int kSpread = 32;
constexpr int kCoolingRate = 33;
constexpr int kTime = 34;

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The EGT and CHT ranges are tested before the switch, so it needs only the single kinds. Kinds 26
// and 27 each feed two quantities, split by the heading's ending: kind 27 is fuel used when it
// ends in USD, else fuel flow. TIME would land in the default, so screen it out with
// IsSampleColumn first.
Quantity QuantityOf(std::string_view heading, int kind) {
    if (kind >= kFirstEgt && kind <= kLastEgt) return Quantity::kEgt;
    if (kind >= kFirstCht && kind <= kLastCht) return Quantity::kCht;
    switch (kind) {
        case kBat:
            return Quantity::kVolts;
        case kOil:
            return Quantity::kOil;
        case kTit1:
        case kTit2:
            return Quantity::kTit;
        case kCdt:
            return Quantity::kCdt;
        case kIat:
            return Quantity::kIat;
        case kOat:
            return Quantity::kOat;
        case kRpmAndHp:
            return EndsWith(heading, "HP") ? Quantity::kHorsePower : Quantity::kRpm;
        case kFuel:
            return EndsWith(heading, "USD") ? Quantity::kFuelUsed : Quantity::kFuelFlow;
        case kOilPressure:
            return Quantity::kOilPressure;
        case kMap:
            return Quantity::kMap;
        case kSpread:
            return Quantity::kEgtSpread;
        case kCoolingRate:
            return Quantity::kCoolingRate;
        default:  // MARK, the one kind left
            return Quantity::kMark;
    }
}

// Numbers start at 1: kind 13 is CHT 3 (13 - 11 + 1). The result 0 means the column belongs to no
// cylinder.
int CylinderOf(int kind) {
    if (kind >= kFirstEgt && kind <= kLastEgt) return kind - kFirstEgt + 1;
    if (kind >= kFirstCht && kind <= kLastCht) return kind - kFirstCht + 1;
    if (kind == kTit1) return 1;
    if (kind == kTit2) return 2;
    return 0;
}

bool IsAircraftWide(Quantity q) {
    return q == Quantity::kVolts || q == Quantity::kOat || q == Quantity::kMark;
}

// A twin's engine columns are named with L or R in front.
EngineSide SideOf(std::string_view heading, Quantity q, bool twinEngine) {
    // This comes before the heading test, so a shared column never gets an engine from its first
    // letter.
    if (IsAircraftWide(q)) return EngineSide::kAircraft;
    if (!twinEngine) return EngineSide::kSingle;
    if (!heading.empty() && heading.front() == 'L') return EngineSide::kLeft;
    if (!heading.empty() && heading.front() == 'R') return EngineSide::kRight;
    return EngineSide::kAircraft;
}

}  // namespace

bool IsSampleColumn(int kind) {
    return kind != kTime;
}

ColumnInfo DescribeColumn(std::string_view heading, int kind, bool twinEngine, bool fuelInTenths) {
    ColumnInfo column;
    column.heading = std::string(heading);
    column.quantity = QuantityOf(heading, kind);
    column.side = SideOf(heading, column.quantity, twinEngine);
    column.cylinder = CylinderOf(kind);
    column.tenths = kind == kBat || kind == kMap || (kind == kFuel && fuelInTenths);
    return column;
}

}  // namespace tarvex::report
