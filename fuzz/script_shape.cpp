/*
 * Checks a built script against the layout every run shares. The opening must match exactly, the
 * end must be the last expected line followed by endm, and each other expected line must stand
 * whole, in order, between them. Each search starts where the previous match ended. lines must not
 * be empty, since back() is read.
 */
#include "script_shape.h"

#include "require.h"

namespace tolvane::fuzz {

void RequireScriptShape(std::string_view script, std::string_view kindLine,
                        const ObjectFields& fields, const std::vector<std::string>& lines)
{
    const std::string opening = "* COS done by Tolvane\r\n" + std::string(kindLine) + "\r\nname " +
                                fields.NameField + "\r\nquantity " + fields.QuantityField +
                                "\r\nused " + fields.UsedField + "\r\n\r\ninst";
    Require(script.starts_with(opening), "the script opens with the header values in place");

    const std::string closing = "\r\n" + lines.back() + "\r\nendm";
    Require(script.ends_with(closing), "the script ends with its last line and endm");
    // Without this check a short script could meet both the prefix and the suffix through shared
    // bytes.
    Require(script.size() >= opening.size() + closing.size(), "opening and closing do not overlap");

    // Leftmost matching finds the lines whenever they stand in this order.
    std::size_t cursor = opening.size();
    const std::size_t closingStart = script.size() - closing.size();
    for (auto line = lines.begin(); line + 1 != lines.end(); ++line) {
        // The surrounding CR LFs make each match a whole line.
        const std::size_t found = script.find("\r\n" + *line + "\r\n", cursor);
        Require(found != std::string_view::npos, "each value-carrying line stands whole, in order");
        // The cursor stops at the CR LF after the matched line, so that pair can serve as the next
        // search's leading CR LF.
        cursor = found + 2 + line->size();
        Require(cursor <= closingStart, "the value-carrying lines come before the closing");
    }
}

} // namespace tolvane::fuzz
