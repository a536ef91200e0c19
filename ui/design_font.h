#pragma once

#include <QFont>

class QWidget;

namespace tolvane {

// The design was drawn for a small dialog font; this one lets every caption
// fit its control.
[[nodiscard]] QFont DesignFont();

// The design font's face, DejaVu Sans Condensed, as the font database knows
// it: not every database gives it that family name (design_font_windows.cpp).
[[nodiscard]] QFont DesignFace();

// Where the platform's usual font engine would hint the design font across
// to whole pixels whatever the font asks (Windows' GDI, in this Qt), asks for
// one that keeps its advance widths. Called before the application object.
void ChooseFontEngine();

// Makes the design font's files known to the application, where the system
// has none of them: on Windows the program carries them
// (design_font_windows.cpp); elsewhere the system's own serve
// (design_font_system.cpp). Called once, before the first window.
void AddDesignFontFiles();

// Gives a window, everything in it and the menus that open from it the design
// font, whatever font the application, a platform theme or the desktop sets,
// for every widget or for a kind of widget, before or after: every control has
// a fixed place, and a larger or wider font cuts captions. Larger text comes
// from scaling the whole window instead. Called once the window is built.
void KeepDesignFont(QWidget* window);

} // namespace tolvane
