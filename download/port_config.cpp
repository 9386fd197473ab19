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
#include "state/screen.h"

namespace tarvex {

namespace {

constexpr Location kConfigOpen{2101};
constexpr Location kConfigClose{2103};

constexpr const char* kConfigFileName = "TARVEX.CFG";
// The file is one short line; nothing past the second field matters.
constexpr std::size_t kConfigReadLimit = 4096;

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
Failure ReadWholeConfig(DownloadRecord& dl, std::string& text) {
    std::array<std::uint8_t, 512> block{};
    while (text.size() < kConfigReadLimit) {
        std::size_t got = 0;
        if (Failure code = dl.files().Read(Channel::Config, block.data(), block.size(), got);
            code != failure::kNone) {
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

void ApplyConfigText(DownloadRecord& dl, const std::string& text) {
    std::size_t pos = 0;
    std::optional<std::string> port = NextField(text, pos);
    std::optional<std::string> baud = port ? NextField(text, pos) : std::nullopt;
    if (port && IsOneOf(*port, kPortNames)) dl.port.portName = *port;
    if (baud && IsOneOf(*baud, kValidBauds)) dl.port.baudText = *baud;
}

std::string ConfigLine(const std::string& port, const std::string& baud) {
    return "\"" + port + "\",\"" + baud + "\"\r\n";
}

struct ConfigMenu {
    std::string pendingPort;
    std::string pendingBaud;
    std::string_view saveNote = kEditingNote;
    int configSelection = 0;
    Failure saveFailure = failure::kNone;
    bool done = false;  // saved, kept as it was, or left with Esc
};

void ShowSettingsLine(DownloadRecord& dl, const ConfigMenu& menu) {
    ShowStatus(dl.session, "Port-" + menu.pendingPort + "  Baud-" + menu.pendingBaud +
                               std::string(menu.saveNote));
}

// Leaving without saving, by the item or by Esc: the pending choice goes back to the settings.
void DiscardPendingSettings(DownloadRecord& dl, ConfigMenu& menu) {
    menu.pendingPort = dl.port.portName;
    menu.pendingBaud = dl.port.baudText;
    menu.saveNote = kNotSavedNote;
    menu.done = true;
}

void CarryOutConfigItem(DownloadRecord& dl, ConfigMenu& menu) {
    const int item = menu.configSelection;
    if (item < 4) {
        menu.pendingPort = kItemValues[static_cast<std::size_t>(item)];
    } else if (item < kSaveItem) {
        menu.pendingBaud = kItemValues[static_cast<std::size_t>(item)];
    } else if (item == kSaveItem) {
        dl.port.portName = menu.pendingPort;
        dl.port.baudText = menu.pendingBaud;
        // Written to a new file that then takes the old one's place, so an interrupted save
        // never leaves the settings empty or cut short. A save that fails (a folder of that
        // name, a read-only folder, a full disk) costs only the file: the settings hold for
        // this run and the user is told why they were not kept.
        menu.saveFailure = dl.files().ReplaceWhole(kConfigFileName,
                                                   ConfigLine(dl.port.portName, dl.port.baudText));
        dl.port.settingsUnsaved = menu.saveFailure != failure::kNone;
        menu.saveNote = dl.port.settingsUnsaved ? kNotSavedNote : kSavedNote;
        menu.done = true;
    } else if (item == kKeepItem) {
        DiscardPendingSettings(dl, menu);
    }
}

void ActOnConfigKey(DownloadRecord& dl, ConfigMenu& menu, std::uint16_t keyCode) {
    switch (keyCode) {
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
            CarryOutConfigItem(dl, menu);
            break;
        case keys::kEsc:
            DiscardPendingSettings(dl, menu);
            break;
        default:
            break;
    }
}

// Says on the row below the status row, where neither the download's nor the menu's status
// texts cover it, that the settings file was passed over.
void ShowConfigUnusable(DownloadRecord& dl, Failure code) {
    dl.console().MoveCursor(dl.session.screenRows - 1, 1);
    dl.console().WriteLine(std::string(kConfigFileName) + " not used (" +
                           std::string(FileFailureReason(code)) + "): settings kept");
}

// Below the menu's items, which end on row 15: what each port stands for on this machine.
constexpr int kFirstDeviceRow = 16;
constexpr int kDeviceColumn = 4;  // the items' own column
constexpr std::size_t kDeviceWidth = kScreenColumns + 1 - kDeviceColumn;

void ShowPortDevices(DownloadRecord& dl) {
    const std::vector<FoundSerialPort> found = dl.serial().FindPorts();
    for (int number = 1; number <= 4; ++number) {
        dl.console().MoveCursor(kFirstDeviceRow + number - 1, kDeviceColumn);
        dl.console().WriteLine(DeviceRowText(number, BindPort(number, found), kDeviceWidth));
    }
}

}  // namespace

void ReadPortConfig(DownloadRecord& dl) {
    // The file holds older settings than the ones the user chose and could not save.
    if (dl.port.settingsUnsaved) return;
    Failure code = dl.files().OpenForReading(Channel::Config, kConfigFileName);
    if (code == failure::kFileNotFound) {
        HandleError(dl.session, code, kConfigOpen);  // no file yet: the settings stay
        return;
    }
    // A settings file that is a folder, a FIFO or unreadable must not end the program or hold
    // it: the settings keep their values and the user is told.
    std::string text;
    if (code == failure::kNone) code = ReadWholeConfig(dl, text);
    Succeeded(dl.session, dl.files().Close(Channel::Config), kConfigClose);
    if (code != failure::kNone) {
        ShowConfigUnusable(dl, code);
        return;
    }
    ApplyConfigText(dl, text);
}

void ReadPortConfig(Download& dl) {
    ReadPortConfig(dl.record_);
}

void ConfigureComPort(DownloadRecord& dl) {
    ShowTitle(dl.session);  // first, so that a note on the settings file stays readable
    ReadPortConfig(dl);
    ConfigMenu menu{dl.port.portName, dl.port.baudText};
    ShowPortDevices(dl);
    ShowStatus(dl.session, "Port-" + menu.pendingPort + "  Baud-" + menu.pendingBaud);
    auto port = std::find(kPortNames.begin(), kPortNames.end(), menu.pendingPort);
    menu.configSelection = static_cast<int>(port - kPortNames.begin());
    do {
        DrawList(dl.session, kConfigItems, 0, menu.configSelection, 9, 6, 15);
        ActOnConfigKey(dl, menu, WaitForKey(dl.session));
        ShowSettingsLine(dl, menu);
    } while (!menu.done);
    PauseWithEvents(dl, kClosingPauseMs);
    ShowTitle(dl.session);
    // On the status row, which the main menu leaves standing.
    if (menu.saveFailure != failure::kNone) {
        ShowStatus(dl.session, std::string(kConfigFileName) + " not saved (" +
                                   std::string(FileFailureReason(menu.saveFailure)) +
                                   "): settings kept for this run");
    }
}

void ConfigureComPort(Download& dl) {
    ConfigureComPort(dl.record_);
}

}  // namespace tarvex
