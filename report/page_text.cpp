/*
 * Builds the small HTML pieces that the report's tables are put together from: escaped text,
 * units, limits and peaks. A peak gets its wording from PeakValueText, MarkedPeak wraps that in a
 * mark when it lies beyond its limit, and Cell looks for the mark to shade the whole cell. Units
 * and values come back as ready markup with character entities in it, so they must not be escaped
 * again.
 */
#include "report/page_text.h"

#include "report/number_text.h"

namespace tarvex::report {

namespace {

// The length of the UTF-8 sequence starting at text[at], 0 when it is not one.
std::size_t Utf8Length(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    unsigned lowest = 0;
    // 0xC0 and 0xC1 could only begin an overlong form, and 0xF5 upward only a code past U+10FFFF,
    // so none of them is taken as a lead byte.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        lowest = 0x10000;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    // The mask drops the length bits of the lead byte: 0x7F >> 2 is 0x1F for two bytes, 0x7F >> 4
    // is 0x07 for four.
    unsigned code = lead & (0x7FU >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[at + i]);
        if ((c & 0xC0) != 0x80) return 0;
        code = code << 6 | (c & 0x3FU);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    // E0 80 AF would decode to 0x2F, below the 0x800 that three bytes start at, and is refused as
    // overlong.
    return code < lowest || code > 0x10FFFF || surrogate ? 0 : length;
}

}  // namespace

std::string Escape(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80) {
            const std::size_t length = Utf8Length(text, i);
            out += length > 0 ? std::string(text.substr(i, length)) : "\uFFFD";
            // After a bad byte only that byte is skipped, so good text right behind it is kept.
            i += length > 0 ? length : 1;
            continue;
        }
        if (c == '&') {
            out += "&amp;";
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else if (c == '"') {
            out += "&quot;";
        } else if (c == '\'') {
            out += "&#39;";
        } else if (u < 32 || u == 127) {
            out += "\uFFFD";
        } else {
            out += c;
        }
        ++i;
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

std::string LimitValue(const AlarmLimits& limits, AlarmLimit limit, char engineUnit) {
    return ShownValue(limits[limit], kLimitNames[limit].tenths) + "&#8239;" +
           LimitUnit(limit, engineUnit);
}

std::string DurationText(double hours) {
    return Fixed(hours, 2) + "&#8239;h";
}

std::string PeakValueText(const Peak& peak, const PeakStyle& style) {
    if (!peak.present) return kNoValue;
    std::string text =
        ShownValue(peak.raw, style.tenths) + (style.withUnit ? "&#8239;" + style.unit : "");
    if (style.withCylinder && peak.cylinder > 0) {
        text += " <small>cyl " + std::to_string(peak.cylinder) + "</small>";
    }
    return text;
}

std::string MarkedPeak(const Peak& peak, const PeakStyle& style, AlarmLimit limit,
                       const Judgement& judgement) {
    std::string text = PeakValueText(peak, style);
    if (!peak.present || judgement.limits == nullptr ||
        !PeakBeyond(peak, limit, *judgement.limits)) {
        return text;
    }
    const LimitName& name = kLimitNames[static_cast<std::size_t>(limit)];
    // The reason lands inside a quoted title attribute, so the limit titles and the warning text
    // must stay free of double quotes.
    const std::string why =
        std::string("beyond the ") + name.title + " limit " +
        LimitValue(*judgement.limits, limit, judgement.unit) +
        (judgement.unverified ? std::string(" &#8212; ") + kUnverifiedText : "");
    return std::string("<span class=\"over") + (judgement.unverified ? " unverified" : "") +
           "\" title=\"" + why + "\"><span class=\"mark\">" + (name.low ? "&#9660;" : "&#9650;") +
           (judgement.unverified ? "?" : "") + "</span> " + text + "</span>";
}

std::string Cell(const std::string& text, const std::string& attributes) {
    // The search text stops before the closing quote, so it finds "over" and "over unverified"
    // alike. The attributes passed in must bring no class of their own, as one may be added here.
    const bool beyond = text.find("class=\"over") != std::string::npos;
    return "<td" + attributes + (beyond ? " class=\"marked\"" : "") + ">" + text + "</td>";
}

}  // namespace tarvex::report
