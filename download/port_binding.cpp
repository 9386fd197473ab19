/*
 * Decides which device a COM number stands for and words the result for the screen and the port
 * listing. A binding is chosen from the environment, then the ports found, then the system
 * default, and the origin stored with it later selects the wording of the device row and of the
 * trouble text. Nothing here opens a port or keeps state: callers pass in the found ports and get
 * values back. Texts for a screen row are shortened by dropping detail before anything is cut.
 */
#include "download/port_binding.h"

#include <array>
#include <cstdlib>
#include <initializer_list>

#include "platform/system.h"

namespace tarvex {

namespace {

// The width of the screen rows these texts are written on.
constexpr std::size_t kRowWidth = 80;
constexpr std::string_view kElided = "...";
constexpr int kMenuPorts = 4;

constexpr std::array<const char*, kMenuPorts> kEnvironmentVariables = {
    "TARVEX_COM1", "TARVEX_COM2", "TARVEX_COM3", "TARVEX_COM4"};

std::string ComName(int portNumber) {
    return "COM" + std::to_string(portNumber);
}

// A variable that is unset and one set to nothing both give "", which callers read as no override.
std::string EnvironmentDevice(int portNumber) {
    if (portNumber < 1 || portNumber > kMenuPorts) return {};
    const char* value =
        std::getenv(kEnvironmentVariables[static_cast<std::size_t>(portNumber - 1)]);
    return value != nullptr ? value : "";
}

// The first of the texts that fits the row; the last one cut to it when none does.
std::string FirstThatFits(std::initializer_list<std::string> texts, std::size_t width = kRowWidth) {
    for (const auto& text : texts) {
        if (text.size() <= width) return text;
    }
    // The list must hold at least one text, since the last is read without a check.
    return std::string(*(texts.end() - 1), 0, width);
}

// "prefix" + device, a device too long for the row keeping its end, where the names under
// /dev/serial/by-id tell one adapter from another.
std::string WithDevice(const std::string& prefix, const std::string& device, std::size_t width) {
    if (prefix.size() + device.size() <= width) return prefix + device;
    // With width 20, the prefix "COM1 = " (7) and the dots (3) leave room for the last 10
    // characters of the device. Both min calls keep the unsigned subtractions from wrapping when
    // the prefix fills the row or the device is short.
    const std::size_t room = width - std::min(width, prefix.size() + kElided.size());
    return prefix + std::string(kElided) +
           device.substr(device.size() - std::min(room, device.size()));
}

// text + "; found COM1 (FT232R USB UART), COM2 (ttyS0)", with as many as fit the row.
std::string WithFoundPorts(std::string text, const std::vector<FoundSerialPort>& found) {
    const char* separator = "; found ";
    for (const auto& port : found) {
        if (port.comNumber == 0) continue;
        std::string item = separator + ComName(port.comNumber) + " (" + PortLabel(port) + ")";
        // Stops at the first port that does not fit, so the list stays in order and no entry is
        // cut in half.
        if (text.size() + item.size() > kRowWidth) break;
        text += item;
        // Changed only once an entry is in, so skipped ports never leave the list without its ";
        // found ".
        separator = ", ";
    }
    return text;
}

}  // namespace

// The order is the rule: a set variable wins even over a found port with the same number.
PortBinding BindPort(int portNumber, const std::vector<FoundSerialPort>& found) {
    if (portNumber < 1 || portNumber > kMenuPorts) return {};
    if (std::string device = EnvironmentDevice(portNumber); !device.empty()) {
        return {device, DeviceOrigin::Environment, ""};
    }
    // The default serves only when nothing at all was found. If COM1 alone was found, asking for
    // COM3 gives the empty binding below, not the system's device for 3.
    if (found.empty()) return {DefaultSerialDevice(portNumber), DeviceOrigin::Default, ""};
    for (const auto& port : found) {
        if (port.comNumber == portNumber) {
            return {port.devicePath, DeviceOrigin::Found, PortLabel(port)};
        }
    }
    return {};
}

std::string DeviceRowText(int portNumber, const PortBinding& binding, std::size_t width) {
    const std::string prefix = ComName(portNumber) + " = ";
    const std::string device = ShownDeviceText(binding.devicePath);
    switch (binding.origin) {
        case DeviceOrigin::None:
            return FirstThatFits({prefix + "no such port (see tarvex --list-ports)"}, width);
        case DeviceOrigin::Environment:
            // When the row is too narrow for the variable's name, that note is dropped first and
            // the device is shortened only if it still does not fit.
            return FirstThatFits({prefix + device + " (TARVEX_" + ComName(portNumber) + ")",
                                  WithDevice(prefix, device, width)},
                                 width);
        default:
            return WithDevice(prefix, device, width);
    }
}

std::string PortTroubleText(int portNumber, const PortBinding& binding, OpenTrouble trouble,
                            const std::string& openFailureText,
                            const std::vector<FoundSerialPort>& found) {
    const std::string com = ComName(portNumber);
    const std::string device = ShownDeviceText(binding.devicePath);
    // Tested before the trouble, because without a bound device the outcome of an open explains
    // nothing; the ports that do exist are more useful.
    if (binding.origin == DeviceOrigin::None) {
        return WithFoundPorts(com + ": no such port", found);
    }
    if (trouble == OpenTrouble::Denied) {
        // Only a found port is bound with a label; the other origins are named by their device.
        const std::string what = binding.label.empty() ? device : binding.label;
        return FirstThatFits(
            {com + " (" + what + "): permission denied; join the dialout group, then log in again",
             com + ": permission denied; join the dialout group, then log in again"});
    }
    if (trouble == OpenTrouble::NoDevice && binding.origin == DeviceOrigin::Found) {
        return FirstThatFits({com + " (" + binding.label + ") is gone; plug it in again",
                              com + ": adapter gone; plug it in again"});
    }
    if (trouble == OpenTrouble::NoDevice && binding.origin == DeviceOrigin::Default) {
        return FirstThatFits(
            {com + " (" + device + "): no port behind it, and no USB adapter found",
             com + ": no port behind it, and no USB adapter found"});
    }
    // Reached by any other trouble, and by a missing device that came from the environment, where
    // advice about adapters might not apply.
    return openFailureText;
}

// Takes its own copy of the list because numbers are cleared in it below.
std::vector<std::string> PortListLines(std::vector<FoundSerialPort> found) {
    std::vector<std::string> lines;
    for (int number = 1; number <= kMenuPorts; ++number) {
        const std::string device = EnvironmentDevice(number);
        if (device.empty()) continue;
        std::string line =
            ComName(number) + "  " + ShownDeviceText(device) + "  (TARVEX_" + ComName(number) + ")";
        if (const std::string absence = DeviceAbsence(device); !absence.empty()) {
            line += "  " + absence;
        }
        lines.push_back(std::move(line));
        // The variable has taken this number, as in BindPort, so a found port gives it up but is
        // still listed. With TARVEX_COM2 set, a port found as COM2 goes on to its own line with
        // number 0.
        for (auto& port : found) {
            if (port.comNumber == number) port.comNumber = 0;
        }
    }
    for (const auto& port : found) lines.push_back(PortListLine(port));
    if (lines.empty()) {
        lines.emplace_back("no serial port found: COM1 to COM4 stand for " +
                           DefaultSerialDevice(1) + " to " + DefaultSerialDevice(4));
    }
    return lines;
}

}  // namespace tarvex
