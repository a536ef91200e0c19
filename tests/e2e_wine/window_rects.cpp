// window_rects TITLE: where the visible top-level window of that title stands
// on the screen, as Windows tells any program: its whole rectangle with the
// frame, and its client area, each as left top width height; and whether it
// is the foreground window, the one Windows gives the keyboard; and whether
// its frame lets the user resize it and offers to maximize it; and whether a
// menu of the program's is open.
#include <cstdio>
#include <cstring>
#include <windows.h>

namespace {

// A menu is a popup window of Qt's, of a class named for it.
BOOL CALLBACK FindMenu(HWND window, LPARAM found)
{
    char name[256] = {};
    if (IsWindowVisible(window) && GetClassNameA(window, name, sizeof name) > 0 &&
        std::strncmp(name, "Qt", 2) == 0 && std::strstr(name, "Popup") != nullptr) {
        *reinterpret_cast<bool*>(found) = true;
        return FALSE;
    }
    return TRUE;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: window_rects TITLE\n", stderr);
        return 2;
    }
    const HWND window = FindWindowA(nullptr, argv[1]);
    if (window == nullptr || !IsWindowVisible(window)) {
        std::fprintf(stderr, "window_rects: no visible window \"%s\"\n", argv[1]);
        return 1;
    }
    RECT outer{};
    RECT client{};
    POINT origin{};
    if (!GetWindowRect(window, &outer) || !GetClientRect(window, &client) ||
        !ClientToScreen(window, &origin)) {
        std::fprintf(stderr, "window_rects: error %lu\n", GetLastError());
        return 1;
    }
    std::printf("window %ld %ld %ld %ld\n", outer.left, outer.top, outer.right - outer.left,
                outer.bottom - outer.top);
    std::printf("client %ld %ld %ld %ld\n", origin.x, origin.y, client.right, client.bottom);
    std::printf("foreground %d\n", GetForegroundWindow() == window ? 1 : 0);
    const LONG_PTR style = GetWindowLongPtrA(window, GWL_STYLE);
    std::printf("frame %d %d\n", (style & WS_THICKFRAME) != 0 ? 1 : 0,
                (style & WS_MAXIMIZEBOX) != 0 ? 1 : 0);
    bool menu = false;
    EnumWindows(FindMenu, reinterpret_cast<LPARAM>(&menu));
    std::printf("menu %d\n", menu ? 1 : 0);
    return 0;
}
