/*
 * Turns values, limits and names into short HTML fragments for the report's tables. A number is
 * formatted, given its unit and, if a peak lies beyond its limit, wrapped in a marked span, which
 * Cell recognises to colour the whole cell. The results hold tags and entities, so they must not
 * go through Escape; text from a data file must.
 */
#include "report/page_text.h"

#include "report/number_text.h"

namespace tarvex::report {

std::string Escape(std::string_view text) {
    std::string out;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '&') {
            out += "&amp;";
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else if (c == '"') {
            out += "&quot;";
        } else if (u < 32 || u > 126) {
            out += '?';
        } else {
            out += c;
        }
    }
    return out;
}

std::string Degrees(char unit) {
    return std::string("&#176;") + unit;
}

std::string Plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string LimitUnit(AlarmLimit limit, char engineUnit) {
    if (limit == kVhi || limit == kVlo) return "V";
    if (limit == kCld) return Degrees(engineUnit) + "/min";
    return Degrees(engineUnit);
}

// limit indexes both arrays: a raw voltage limit of 155 is shown as 15.5, a CHT limit of 450 stays
// whole.
std::string LimitValue(const AlarmLimits& limits, AlarmLimit limit, char engineUnit) {
    return ShownValue(limits[limit], kLimitNames[limit].tenths) + "&#8239;" +
           LimitUnit(limit, engineUnit);
}

std::string DurationText(double hours) {
    return Fixed(hours, 2) + "&#8239;h";
}

std::string PeakText(const Peak& peak, const std::string& unit, bool tenths, bool withUnit,
                     bool withCylinder, int limit, const Judgement& judgement) {
    if (!peak.present) return kNoValue;
    std::string text = ShownValue(peak.raw, tenths) + (withUnit ? "&#8239;" + unit : "");
    if (withCylinder && peak.cylinder > 0) {
        text += " <small>cyl " + std::to_string(peak.cylinder) + "</small>";
    }
    // The order matters: -1 must be caught before the cast, and null limits before they are
    // dereferenced.
    if (limit < 0 || judgement.limits == nullptr ||
        !PeakBeyond(peak, static_cast<AlarmLimit>(limit), *judgement.limits)) {
        return text;
    }
    const LimitName& name = kLimitNames[static_cast<std::size_t>(limit)];
    const std::string why =
        std::string("beyond the ") + name.title + " limit " +
        LimitValue(*judgement.limits, static_cast<AlarmLimit>(limit), judgement.unit) +
        (judgement.unverified ? std::string(" &#8212; ") + kUnverifiedText : "");
    return std::string("<span class=\"over") + (judgement.unverified ? " unverified" : "") +
           "\" title=\"" + why + "\"><span class=\"mark\">" + (name.low ? "&#9660;" : "&#9650;") +
           (judgement.unverified ? "?" : "") + "</span> " + text + "</span>";
}

std::string Cell(const std::string& text, const std::string& attributes) {
    // The pattern stops before the closing quote, so it matches both "over" and "over unverified"
    // as PeakText writes them.
    const bool beyond = text.find("class=\"over") != std::string::npos;
    return "<td" + attributes + (beyond ? " class=\"marked\"" : "") + ">" + text + "</td>";
}

}  // namespace tarvex::report
