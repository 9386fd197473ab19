#include "download/port_config.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "download/download.h"
#include "download/port_binding.h"
#include "platform/failure_codes.h"
#include "platform/keys.h"
#include "state/program_state.h"
#include "state/screen.h"

namespace tarvex {

namespace {

constexpr int kConfigOpen = 2101;
constexpr int kConfigClose = 2103;

constexpr const char* kConfigFileName = "TARVEX.CFG";
// The file is one short line; nothing past the second field matters.
constexpr std::size_t kConfigReadLimit = 4096;

constexpr std::array<std::string_view, 4> kValidPorts = {"COM1:", "COM2:", "COM3:", "COM4:"};
constexpr std::array<std::string_view, 2> kValidBauds = {"9600", "19200"};

constexpr int kLastConfigItem = 7;
constexpr int kSaveItem = 6;
constexpr int kKeepItem = 7;
constexpr std::array<std::string_view, 11> kConfigItems = {"Set Port - COM1:",
                                                           "Set Port - COM2:",
                                                           "Set Port - COM3:",
                                                           "Set Port - COM4:",
                                                           "Set 19200 Baud (Fast)",
                                                           "Set  9600 Baud (Slow)",
                                                           "Save & Exit",
                                                           "Exit - Keep old settings",
                                                           "",
                                                           "",
                                                           ""};
constexpr std::array<std::string_view, 6> kItemValues = {
    "COM1:", "COM2:", "COM3:", "COM4:", "19200", "9600"};

constexpr std::string_view kEditingNote = "      ";
constexpr std::string_view kSavedNote = " ** Saved **";
constexpr std::string_view kNotSavedNote = " ** Not Saved **";
constexpr int kClosingPauseMs = 1000;

// Reads the file's first bytes into text; a failure code when the file cannot be read.
std::uint16_t ReadWholeConfig(ProgramState& ps, std::string& text) {
    std::array<std::uint8_t, 512> block{};
    while (text.size() < kConfigReadLimit) {
        std::size_t got = 0;
        if (std::uint16_t code =
                ps.files().Read(Channel::Config, block.data(), block.size(), got)) {
            return code;
        }
        if (got == 0) break;
        text.append(reinterpret_cast<const char*>(block.data()), got);
    }
    return failure::kNone;
}

bool SkippedBeforeField(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

std::size_t DelimiterFrom(const std::string& text, std::size_t from) {
    // A hand-written file may end its lines with a line feed alone.
    return std::min(text.find_first_of(",\r\n", std::min(from, text.size())), text.size());
}

// Takes the next field from text at pos: a quoted field runs to its closing quote (whatever
// stands between that and the next delimiter is dropped), any other to the next comma or
// line end. Nothing when the text ends before a field starts.
std::optional<std::string> NextField(const std::string& text, std::size_t& pos) {
    while (pos < text.size() && SkippedBeforeField(text[pos])) ++pos;
    if (pos >= text.size()) return std::nullopt;
    std::string value;
    if (text[pos] == '"') {
        std::size_t close = std::min(text.find('"', pos + 1), text.size());
        value = text.substr(pos + 1, close - pos - 1);
        pos = DelimiterFrom(text, close + 1) + 1;
    } else {
        std::size_t end = DelimiterFrom(text, pos);
        value = text.substr(pos, end - pos);
        pos = end + 1;
    }
    return value;
}

template <std::size_t N>
bool IsOneOf(const std::string& value, const std::array<std::string_view, N>& valid) {
    return std::find(valid.begin(), valid.end(), value) != valid.end();
}

void ApplyConfigText(ProgramState& ps, const std::string& text) {
    std::size_t pos = 0;
    std::optional<std::string> port = NextField(text, pos);
    std::optional<std::string> baud = port ? NextField(text, pos) : std::nullopt;
    if (port && IsOneOf(*port, kValidPorts)) ps.portName = *port;
    if (baud && IsOneOf(*baud, kValidBauds)) ps.baudText = *baud;
}

std::string ConfigLine(const std::string& port, const std::string& baud) {
    return "\"" + port + "\",\"" + baud + "\"\r\n";
}

struct ConfigMenu {
    std::string pendingPort;
    std::string pendingBaud;
    std::string_view saveNote = kEditingNote;
    int configSelection = 0;
    std::uint16_t saveFailure = failure::kNone;
    bool done = false;  // saved, kept as it was, or left with Esc
};

void ShowSettingsLine(ProgramState& ps, const ConfigMenu& menu) {
    ShowStatus(
        ps, "Port-" + menu.pendingPort + "  Baud-" + menu.pendingBaud + std::string(menu.saveNote));
}

// Leaving without saving, by the item or by Esc: the pending choice goes back to the settings.
void DiscardPendingSettings(ProgramState& ps, ConfigMenu& menu) {
    menu.pendingPort = ps.portName;
    menu.pendingBaud = ps.baudText;
    menu.saveNote = kNotSavedNote;
    menu.done = true;
}

void CarryOutConfigItem(ProgramState& ps, ConfigMenu& menu) {
    const int item = menu.configSelection;
    if (item < 4) {
        menu.pendingPort = kItemValues[static_cast<std::size_t>(item)];
    } else if (item < kSaveItem) {
        menu.pendingBaud = kItemValues[static_cast<std::size_t>(item)];
    } else if (item == kSaveItem) {
        ps.portName = menu.pendingPort;
        ps.baudText = menu.pendingBaud;
        // Written to a new file that then takes the old one's place, so an interrupted save
        // never leaves the settings empty or cut short. A save that fails (a folder of that
        // name, a read-only folder, a full disk) costs only the file: the settings hold for
        // this run and the user is told why they were not kept.
        menu.saveFailure =
            ps.files().ReplaceWhole(kConfigFileName, ConfigLine(ps.portName, ps.baudText));
        ps.settingsUnsaved = menu.saveFailure != failure::kNone;
        menu.saveNote = ps.settingsUnsaved ? kNotSavedNote : kSavedNote;
        menu.done = true;
    } else if (item == kKeepItem) {
        DiscardPendingSettings(ps, menu);
    }
}

void ActOnConfigKey(ProgramState& ps, ConfigMenu& menu) {
    switch (ps.keyCode) {
        case keys::kDown:
        case keys::kTab:
            if (menu.configSelection < kLastConfigItem) ++menu.configSelection;
            break;
        case keys::kUp:
        case keys::kShiftTab:
            if (menu.configSelection > 0) --menu.configSelection;
            break;
        case keys::kHome:
            menu.configSelection = 0;
            break;
        case keys::kEnter:
            CarryOutConfigItem(ps, menu);
            break;
        case keys::kEsc:
            DiscardPendingSettings(ps, menu);
            break;
        default:
            break;
    }
}

// Says on the row below the status row, where neither the download's nor the menu's status
// texts cover it, that the settings file was passed over.
void ShowConfigUnusable(ProgramState& ps, std::uint16_t code) {
    ps.console().MoveCursor(ps.screenRows - 1, 1);
    ps.console().WriteLine(std::string(kConfigFileName) + " not used (" +
                           std::string(FileFailureReason(code)) + "): settings kept");
}

// Below the menu's items, which end on row 15: what each port stands for on this machine.
constexpr int kFirstDeviceRow = 16;
constexpr int kDeviceColumn = 4;  // the items' own column
constexpr std::size_t kDeviceWidth = kScreenColumns + 1 - kDeviceColumn;

void ShowPortDevices(ProgramState& ps) {
    const std::vector<FoundSerialPort> found = ps.serial().FindPorts();
    for (int number = 1; number <= 4; ++number) {
        ps.console().MoveCursor(kFirstDeviceRow + number - 1, kDeviceColumn);
        ps.console().WriteLine(DeviceRowText(number, BindPort(number, found), kDeviceWidth));
    }
}

}  // namespace

void ReadPortConfig(ProgramState& ps) {
    // The file holds older settings than the ones the user chose and could not save.
    if (ps.settingsUnsaved) return;
    ps.fileExists = 1;
    std::uint16_t code = ps.files().OpenForReading(Channel::Config, kConfigFileName);
    if (code == failure::kFileNotFound) {
        HandleError(ps, code, kConfigOpen);  // clears fileExists: the settings stay
        return;
    }
    // A settings file that is a folder, a FIFO or unreadable must not end the program or hold
    // it: the settings keep their values and the user is told.
    std::string text;
    if (code == failure::kNone) code = ReadWholeConfig(ps, text);
    Succeeded(ps, ps.files().Close(Channel::Config), kConfigClose);
    if (code != failure::kNone) {
        ShowConfigUnusable(ps, code);
        return;
    }
    ApplyConfigText(ps, text);
}

void ConfigureComPort(ProgramState& ps) {
    ShowTitle(ps);  // first, so that a note on the settings file stays readable
    ReadPortConfig(ps);
    ConfigMenu menu{ps.portName, ps.baudText};
    ShowPortDevices(ps);
    ShowStatus(ps, "Port-" + menu.pendingPort + "  Baud-" + menu.pendingBaud);
    auto port = std::find(kValidPorts.begin(), kValidPorts.end(), menu.pendingPort);
    menu.configSelection = static_cast<int>(port - kValidPorts.begin());
    do {
        DrawList(ps, kConfigItems, 0, menu.configSelection, 9, 6, 15);
        WaitForKey(ps);
        ActOnConfigKey(ps, menu);
        ShowSettingsLine(ps, menu);
    } while (!menu.done);
    PauseWithEvents(ps, kClosingPauseMs);
    ShowTitle(ps);
    // On the status row, which the main menu leaves standing.
    if (menu.saveFailure != failure::kNone) {
        ShowStatus(ps, std::string(kConfigFileName) + " not saved (" +
                           std::string(FileFailureReason(menu.saveFailure)) +
                           "): settings kept for this run");
    }
}

}  // namespace tarvex
