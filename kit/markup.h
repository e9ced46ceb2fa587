#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/control.h"

namespace DuiLib {

class CPaintManagerUI;

// Asked for every tag the kit does not know; answers a new control or nullptr.
class IDialogBuilderCallback {
  public:
    virtual ~IDialogBuilderCallback() = default;
    virtual CControlUI* CreateControl(const char* className) = 0;
};

// Something wrong with a layout, found while building it.
struct LayoutProblem {
    std::string file;
    std::string element;    // tag of the element
    std::string attribute;  // empty when the element itself is the problem
    std::string message;    // "unknown attribute", "missing image a.png", …
};

// Whether a layout attribute holds a text the person reads ("text",
// "tooltip", "prompttext", "accessiblename"). Such values are the program's
// Chinese texts; the builder shows them in the current language
// (platform::Tr).
bool IsShownText(std::string_view attribute);

// Builds a control tree from an XML layout of the skin. The file is parsed
// once; later Create calls re-create the tree from the parsed form (rows of
// a list are made this way). The "Window" element's attributes, fonts and
// defaults go to the paint manager, when one is given.
class CDialogBuilder {
  public:
    CDialogBuilder();
    ~CDialogBuilder();

    // Builds `file` from the skin (parsing it on the first call). nullptr when
    // the file is missing or not well-formed XML, or has no control.
    CControlUI* Create(std::string_view file, IDialogBuilderCallback* callback = nullptr,
                       CPaintManagerUI* manager = nullptr, CControlUI* parent = nullptr);
    // Re-creates from the parsed layout (nullptr before a successful parse).
    CControlUI* Create(IDialogBuilderCallback* callback = nullptr,
                       CPaintManagerUI* manager = nullptr, CControlUI* parent = nullptr);
    // Parses XML text directly (tests); `name` labels the problems.
    bool LoadText(std::string_view xml, std::string_view name);

    // Unknown elements and attributes, bad values and images the skin lacks,
    // found while parsing and at the first Create.
    const std::vector<LayoutProblem>& Problems() const { return m_problems; }
    // Why the last Create/Load failed, when it did.
    const std::string& Error() const { return m_error; }

  private:
    struct Node;
    bool Load(std::string_view file);
    CControlUI* Build(const Node& node, IDialogBuilderCallback* callback, CPaintManagerUI* manager,
                      CControlUI* parent, bool check);
    void ApplyWindow(const Node& node, CPaintManagerUI* manager, bool check);
    void Report(const Node& node, std::string attribute, std::string message);

    std::unique_ptr<Node> m_root;
    std::string m_file;
    std::vector<LayoutProblem> m_problems;
    std::string m_error;
    bool m_checked = false;
    int m_includeDepth = 0;
};

}  // namespace DuiLib
