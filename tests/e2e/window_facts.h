// What the window system knows of a window, as xwininfo and xprop tell it.
#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

class XSession;

struct WindowState {
    QRect geometry; // on the screen, without the window manager's frame
    bool viewable = false;
};

// The Motif hints a program sets to ask the window manager for functions and decorations.
struct MotifHints {
    static constexpr unsigned FunctionsGiven = 0x1;
    static constexpr unsigned DecorationsGiven = 0x2;
    static constexpr unsigned AllFunctions = 0x1;
    static constexpr unsigned Minimize = 0x08;
    static constexpr unsigned Maximize = 0x10;

    unsigned flags = 0;
    unsigned functions = 0;
    unsigned decorations = 0;

    // Whether the program leaves the window manager free to offer a function.
    // With "all" set, the other bits name the functions taken away.
    [[nodiscard]] bool Offers(unsigned function) const
    {
        if (!(flags & FunctionsGiven)) {
            return true;
        }
        return (functions & AllFunctions) ? !(functions & function) : (functions & function) != 0;
    }
};

struct SizeLimits {
    QSize minimum;
    QSize maximum;
};

std::optional<WindowState> State(const XSession& x, const QString& window);
// The title, empty if the window has none.
QString Title(const XSession& x, const QString& window);
// The atoms of an atom-list property such as _NET_WM_WINDOW_TYPE.
QStringList Atoms(const XSession& x, const QString& window, const QString& property);
std::optional<MotifHints> Motif(const XSession& x, const QString& window);
std::optional<SizeLimits> Limits(const XSession& x, const QString& window);
// The sizes of the pictures in _NET_WM_ICON, in its order.
QList<QSize> IconSizes(const XSession& x, const QString& window);
