#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "kit/types.h"

// Parsers for the value syntax of layout attributes. Each returns nothing
// when the text is not of its form, so the caller can report the attribute.
namespace DuiLib {

// "#AARRGGBB", "#RRGGBB" (opaque) or "0xAARRGGBB".
std::optional<DWORD> ParseColor(std::string_view text);
// "l,t,r,b" (four integers; missing trailing numbers count as 0).
std::optional<RECT> ParseRect(std::string_view text);
// "cx,cy".
std::optional<SIZE> ParseSize(std::string_view text);
// A decimal integer, optionally signed.
std::optional<long> ParseInt(std::string_view text);
// "true" is true, anything else false.
bool ParseBool(std::string_view text);

// An image reference in the kit's image syntax: either a bare file name
// ("a.png") or key='value' pairs: file, source (part of the picture),
// dest (where inside the control, relative to its top-left), corner (edges
// kept unstretched), fade (0-255), hole, xtiled, ytiled.
struct ImageRef {
    std::string file;
    RECT source{};
    bool hasSource = false;
    RECT dest{};
    bool hasDest = false;
    RECT corner{};
    int fade = 255;
    bool hole = false;
    bool xtiled = false;
    bool ytiled = false;

    bool empty() const { return file.empty(); }
};
std::optional<ImageRef> ParseImage(std::string_view text);

// Walks an attribute list `name="value" name2='value2'` (as "itemattr",
// "folderattr" and "Default" elements give them), calling visit for each
// pair in order; false when the list is malformed (pairs before the fault
// have been visited).
bool ParseAttributeList(std::string_view list,
                        const std::function<void(std::string_view, std::string_view)>& visit);

}  // namespace DuiLib
