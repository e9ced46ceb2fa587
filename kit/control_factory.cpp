/*
 * Keeps a table from lowercased layout tags to factory functions and builds controls from it.
 * CreateKitControl lowercases the tag, looks it up and calls the factory it finds. RegisterControl
 * adds tags to the same table, which starts out holding the kit's own controls.
 */
#include "kit/control_factory.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <unordered_map>

#include "kit/containers.h"
#include "kit/controls/button.h"
#include "kit/controls/edit.h"
#include "kit/controls/label.h"
#include "kit/controls/list.h"
#include "kit/controls/menu.h"
#include "kit/controls/option.h"
#include "kit/controls/progress.h"
#include "kit/controls/tree.h"

namespace DuiLib {

namespace {

template <class T>
CControlUI* Make() {
    return new T;
}

std::string Lower(std::string_view tag) {
    std::string key(tag);
    // Each byte goes through unsigned char before std::tolower, because passing a negative char is
    // undefined; for example "VerticalLayout" becomes "verticallayout", so tags match whatever
    // their case.
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return key;
}

// Built on first use, so controls registering at start-up find it whatever
// the order their files are initialised in.
std::unordered_map<std::string, ControlFactory>& Factories() {
    // The static is built once, on the first call. The "treenode" entry is a captureless lambda,
    // which converts to the plain ControlFactory pointer; its cast makes it return CControlUI*.
    static std::unordered_map<std::string, ControlFactory> table = {
        {"control", Make<CControlUI>},
        {"label", Make<CLabelUI>},
        {"text", Make<CTextUI>},
        {"button", Make<CButtonUI>},
        {"option", Make<COptionUI>},
        {"checkbox", Make<CCheckBoxUI>},
        {"edit", Make<CEditUI>},
        {"progress", Make<CProgressUI>},
        {"container", Make<CContainerUI>},
        {"verticallayout", Make<CVerticalLayoutUI>},
        {"horizontallayout", Make<CHorizontalLayoutUI>},
        {"list", Make<CListUI>},
        {"listheader", Make<CListHeaderUI>},
        {"listheaderitem", Make<CListHeaderItemUI>},
        {"listcontainerelement", Make<CListContainerElementUI>},
        {"listhboxelement", Make<CListHBoxElementUI>},
        {"treeview", Make<CTreeViewUI>},
        {"treenode", [] { return static_cast<CControlUI*>(new CTreeNodeUI); }},
        {"menu", Make<CMenuUI>},
        {"menuelement", Make<CMenuElementUI>},
    };
    return table;
}

}  // namespace

CControlUI* CreateKitControl(std::string_view tag) {
    auto it = Factories().find(Lower(tag));
    // Both calls reach the same table. An unknown tag allocates nothing and gives nullptr.
    return it == Factories().end() ? nullptr : it->second();
}

bool RegisterControl(std::string_view tag, ControlFactory make) {
    if (!make) return false;
    // A null factory is refused. emplace never replaces an existing key, so registering "Button"
    // fails against the built-in "button" and the first factory stays.
    return Factories().emplace(Lower(tag), make).second;
}

}  // namespace DuiLib
