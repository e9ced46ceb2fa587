#pragma once

#include <string_view>

#include "kit/control.h"

namespace DuiLib {

// Makes a new control of one class.
using ControlFactory = CControlUI* (*)();

// A new control for a layout tag ("Button", "VerticalLayout", …; compared
// without regard to case), or nullptr for a tag nobody registered.
CControlUI* CreateKitControl(std::string_view tag);

// Adds a layout tag: the kit's own controls are there from the start, a
// control of a program registers itself with KIT_REGISTER_CONTROL. A tag
// registered twice keeps its first factory (false is answered).
bool RegisterControl(std::string_view tag, ControlFactory make);

}  // namespace DuiLib

// Registers `Class` (default-constructible) under the layout tag `tag` when
// the program starts. Goes at namespace scope after the class, best in its
// header: every program that includes the header then has the tag (and
// links the control's code even from a static library).
#define KIT_REGISTER_CONTROL(Class, tag)                                                     \
    [[maybe_unused]] inline const bool kit_registered_##Class =                             \
        ::DuiLib::RegisterControl(tag, [] { return static_cast<::DuiLib::CControlUI*>(new Class); })
