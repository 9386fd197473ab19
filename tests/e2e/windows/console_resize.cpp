// console_resize DELAY_MS COLUMNS ROWS: after the delay, resizes the console's active screen
// buffer and its window, as a user resizing a console window does (Wine's console does not
// follow a resize of the terminal it runs in). Exit status 0 when the console took the size.
#include <windows.h>

#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    ::Sleep(static_cast<DWORD>(std::atoi(argv[1])));
    const SHORT columns = static_cast<SHORT>(std::atoi(argv[2]));
    const SHORT rows = static_cast<SHORT>(std::atoi(argv[3]));
    HANDLE screen =
        ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (screen == INVALID_HANDLE_VALUE) return 1;
    // A window may not be larger than its buffer: a smaller size takes the window first, a
    // larger one the buffer first; trying the window on both sides covers both.
    SMALL_RECT window{0, 0, static_cast<SHORT>(columns - 1), static_cast<SHORT>(rows - 1)};
    const BOOL before = ::SetConsoleWindowInfo(screen, TRUE, &window);
    const BOOL buffer = ::SetConsoleScreenBufferSize(screen, COORD{columns, rows});
    const BOOL after = ::SetConsoleWindowInfo(screen, TRUE, &window);
    ::CloseHandle(screen);
    return buffer && (before || after) ? 0 : 1;
}
