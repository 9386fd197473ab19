/*
 * Hands out menu numbers to found ports and builds the text that shows them. NumberSerialPorts
 * sets comNumber, which PortListLine prints, so numbering comes first; a port still at 0 is listed
 * as "none". PortListLine and PortLabel pass device text through ShownDeviceText, which decodes
 * one character at a time and escapes what must not reach a terminal raw.
 */
#include "platform/serial_ports.h"

#include <algorithm>
#include <array>

namespace tarvex {

namespace {

constexpr int kMenuPorts = 4;

bool IsMenuNumber(int number) {
    return number >= 1 && number <= kMenuPorts;
}

void AppendField(std::string& line, const char* label, const std::string& value) {
    if (value.empty()) return;
    line += "  ";
    line += label;
    line += ShownDeviceText(value);
}

struct Utf8Character {
    std::size_t length = 0;  // 0 for bytes that are no UTF-8
    char32_t value = 0;
};

struct Utf8Lead {
    unsigned char mask;
    unsigned char pattern;
    std::size_t length;
    char32_t least;  // a smaller value in this many bytes is an overlong form
};

// The bits outside a mask are the top bits of the value. A continuation byte (0x80 to 0xBF)
// matches no row, so one met where a character should start counts as malformed.
constexpr std::array<Utf8Lead, 3> kUtf8Leads = {{
    {0xE0, 0xC0, 2, 0x80},
    {0xF0, 0xE0, 3, 0x800},
    {0xF8, 0xF0, 4, 0x10000},
}};
constexpr char32_t kLastCharacter = 0x10FFFF;
constexpr char32_t kFirstSurrogate = 0xD800;
constexpr char32_t kLastSurrogate = 0xDFFF;

// The well-formed UTF-8 character of two or more bytes that starts at text[at], if one does.
Utf8Character MultiByteCharacter(std::string_view text, std::size_t at) {
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    for (const Utf8Lead& lead : kUtf8Leads) {
        if ((byte(at) & lead.mask) != lead.pattern) continue;
        // Keeps the reads of the following bytes inside the text when a sequence is cut off at its
        // end.
        if (text.size() - at < lead.length) return {};
        char32_t value = byte(at) & static_cast<unsigned char>(~lead.mask);
        for (std::size_t i = 1; i < lead.length; ++i) {
            if ((byte(at + i) & 0xC0) != 0x80) return {};
            // Each further byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            value = (value << 6) | (byte(at + i) & 0x3F);
        }
        const bool surrogate = value >= kFirstSurrogate && value <= kLastSurrogate;
        // C0 AF, for example, decodes to 0x2F, below the 0x80 that two bytes must reach, and is
        // refused.
        if (value < lead.least || value > kLastCharacter || surrogate) return {};
        return {lead.length, value};
    }
    return {};
}

bool IsControl(char32_t value) {
    return value < 0x20 || (value >= 0x7F && value <= 0x9F);
}

void AppendEscaped(std::string& shown, std::string_view bytes) {
    constexpr std::string_view kDigits = "0123456789abcdef";
    for (const char c : bytes) {
        // Where char is signed, a byte such as 0x9B would be negative and index outside kDigits.
        const auto byte = static_cast<unsigned char>(c);
        shown += "\\x";
        shown += kDigits[byte >> 4];
        shown += kDigits[byte & 0x0F];
    }
}

}  // namespace

void NumberSerialPorts(std::vector<FoundSerialPort>& ports) {
    // Owned numbers are set aside before any are handed out, so an early port cannot take one that
    // a later port owns. Own numbers 7, 1, 0 leave 2, 3, 4 free and become 2, 1, 3.
    std::vector<int> freeNumbers;
    for (int number = 1; number <= kMenuPorts; ++number) {
        const bool own = std::any_of(ports.begin(), ports.end(), [number](const auto& port) {
            return port.ownComNumber == number;
        });
        if (!own) freeNumbers.push_back(number);
    }
    auto next = freeNumbers.begin();
    for (auto& port : ports) {
        if (IsMenuNumber(port.ownComNumber)) {
            port.comNumber = port.ownComNumber;
        } else {
            port.comNumber = next != freeNumbers.end() ? *next++ : 0;
        }
    }
}

std::string ShownDeviceText(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        const Utf8Character character =
            byte < 0x80 ? Utf8Character{1, byte} : MultiByteCharacter(text, at);
        // A malformed byte is escaped alone and decoding resumes at the next one, so the loop
        // moves on and a valid character after it survives.
        const std::size_t length = character.length != 0 ? character.length : 1;
        if (character.length == 0 || IsControl(character.value)) {
            AppendEscaped(shown, text.substr(at, length));
        } else {
            shown += text.substr(at, length);
        }
        at += length;
    }
    return shown;
}

std::string PortListLine(const FoundSerialPort& port) {
    std::string line = port.comNumber != 0 ? "COM" + std::to_string(port.comNumber) : "none";
    line += "  " + ShownDeviceText(port.node);
    AppendField(line, "by-id ", port.byIdName);
    AppendField(line, "driver ", port.driver);
    AppendField(line, "usb ", port.usbId);
    AppendField(line, "", port.product);
    return line;
}

std::string PortLabel(const FoundSerialPort& port) {
    if (!port.product.empty()) return ShownDeviceText(port.product);
    const std::size_t slash = port.node.find_last_of("/\\");
    // Cuts /dev/ttyUSB0 to ttyUSB0; a node without a separator is shown whole.
    return ShownDeviceText(slash == std::string::npos ? port.node : port.node.substr(slash + 1));
}

}  // namespace tarvex
