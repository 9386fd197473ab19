#include <windows.h>

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/serial_ports.h"
#include "platform/windows/win32_text.h"

namespace tarvex {

namespace {

constexpr DWORD kLongestDeviceList = 1U << 20;

// The number of a name of the form COMn, 0 for any other name.
int ComNumber(const std::wstring& name) {
    if (name.size() < 4 || name.compare(0, 3, L"COM") != 0) return 0;
    int number = 0;
    for (std::size_t i = 3; i < name.size(); ++i) {
        if (name[i] < L'0' || name[i] > L'9' || number > 999) return 0;
        number = number * 10 + (name[i] - L'0');
    }
    return number;
}

std::string Narrow(const std::wstring& wide) {
    std::string text;
    return win32::FromWide(wide.c_str(), text) ? text : std::string();
}

// What a DOS device name stands for (\Device\Serial0, \Device\VCP0), "" when it names nothing.
std::wstring DeviceTarget(const std::wstring& name) {
    std::vector<wchar_t> target(1024);
    DWORD length =
        ::QueryDosDeviceW(name.c_str(), target.data(), static_cast<DWORD>(target.size()));
    return length == 0 ? std::wstring() : std::wstring(target.data());
}

// Every DOS device name: the system's own list, which the Wine prefix's dosdevices links join.
std::vector<std::wstring> DosDeviceNames() {
    std::vector<wchar_t> names(16384);
    for (;;) {
        DWORD length = ::QueryDosDeviceW(nullptr, names.data(), static_cast<DWORD>(names.size()));
        if (length != 0) break;
        if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || names.size() >= kLongestDeviceList) {
            return {};
        }
        names.resize(names.size() * 2);
    }
    std::vector<std::wstring> list;
    for (const wchar_t* name = names.data(); *name != L'\0'; name += wcslen(name) + 1) {
        list.emplace_back(name);
    }
    return list;
}

// The COM names the drivers have registered (SERIALCOMM: value name the device, data the
// name). Wine's own ports are found only here.
std::vector<std::wstring> RegisteredPortNames() {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ,
                        &key) != ERROR_SUCCESS) {
        return {};
    }
    std::vector<std::wstring> names;
    for (DWORD index = 0;; ++index) {
        wchar_t device[256];
        wchar_t comName[64] = {};
        DWORD deviceLength = 256;
        DWORD comBytes = sizeof comName - sizeof(wchar_t);
        DWORD type = 0;
        LONG status = ::RegEnumValueW(key, index, device, &deviceLength, nullptr, &type,
                                      reinterpret_cast<BYTE*>(comName), &comBytes);
        if (status == ERROR_NO_MORE_ITEMS) break;
        if (status == ERROR_SUCCESS && type == REG_SZ) names.emplace_back(comName);
    }
    ::RegCloseKey(key);
    return names;
}

}  // namespace

std::vector<FoundSerialPort> FindSerialPorts(const std::string& /*root*/) {
    // The system's list of device names and the drivers' registered ports together; a name
    // counts only while it stands for a device (an entry can outlive its adapter).
    std::vector<std::wstring> names = DosDeviceNames();
    const std::vector<std::wstring> registered = RegisteredPortNames();
    names.insert(names.end(), registered.begin(), registered.end());
    std::map<int, std::wstring> targets;  // in the order of their numbers
    for (const auto& name : names) {
        const int number = ComNumber(name);
        if (number == 0 || targets.count(number) != 0) continue;
        if (std::wstring target = DeviceTarget(name); !target.empty()) targets[number] = target;
    }
    std::vector<FoundSerialPort> ports;
    for (const auto& [number, target] : targets) {
        FoundSerialPort port;
        port.ownComNumber = number;
        port.node = "COM" + std::to_string(number);
        port.devicePath = "\\\\.\\" + port.node;
        port.driver = Narrow(target);
        ports.push_back(std::move(port));
    }
    NumberSerialPorts(ports);
    return ports;
}

std::string DeviceAbsence(const std::string& device) {
    // Only a port's name (COM7, \\.\COM7) is looked up; any other name may be a file.
    constexpr std::string_view kDevicePrefix = "\\\\.\\";
    const std::string name =
        device.rfind(kDevicePrefix, 0) == 0 ? device.substr(kDevicePrefix.size()) : device;
    std::wstring wide;
    if (!win32::ToWide(name, wide) || ComNumber(wide) == 0) return "";
    wchar_t target[1024];
    if (::QueryDosDeviceW(wide.c_str(), target, 1024) != 0) return "";
    return ::GetLastError() == ERROR_FILE_NOT_FOUND ? "missing: no such device" : "";
}

std::string SerialPortsRoot() {
    return {};
}

}  // namespace tarvex
