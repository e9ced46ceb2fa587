#pragma once

#include <string_view>

#include "kit/control.h"

namespace DuiLib {

// A new control for a layout tag ("Button", "VerticalLayout", …; compared
// without regard to case), or nullptr for a tag the kit does not know.
CControlUI* CreateKitControl(std::string_view tag);

}  // namespace DuiLib
