#pragma once

#include <QFont>

namespace tolvane {

// The design was drawn for a small dialog font; this one lets every caption
// fit its control.
[[nodiscard]] QFont DesignFont();

} // namespace tolvane
