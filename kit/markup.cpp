/*
 * Parses a skin's XML layout once into a tree of Node values and builds controls from that tree on
 * each Create. LoadText converts the pugixml document into Nodes. Create handles a Window root by
 * applying its fonts, defaults and attributes to the paint manager, then hands the first control
 * element to Build, which makes the control, sets its attributes, builds its children and attaches
 * it to its parent. Problems are gathered only on the first Create after a parse, and nested
 * includes use fresh builders one level deeper.
 */
#include "kit/markup.h"

#include <algorithm>
#include <cctype>
#include <pugixml.hpp>

#include "kit/attribute_table.h"
#include "kit/containers.h"
#include "kit/control_factory.h"
#include "kit/paint_manager.h"
#include "platform/i18n.h"

namespace DuiLib {

struct CDialogBuilder::Node {
    std::string tag;
    // Whether the kit knows the tag, found on the first build (rows are
    // re-created many times from the same nodes).
    enum class Kind { kUnknown, kKit, kOther };
    // Mutable so that Build can cache the answer through a const Node: after one miss, the kit
    // factory is skipped for this tag.
    mutable Kind kind = Kind::kUnknown;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<Node> children;
};

namespace {

// Case-insensitive ASCII match: "window" equals "Window". Casting to unsigned char keeps tolower
// defined for bytes above 127.
bool IEquals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

void Convert(const pugi::xml_node& xml, std::string* tag,
             std::vector<std::pair<std::string, std::string>>* attributes) {
    *tag = xml.name();
    for (const pugi::xml_attribute& a : xml.attributes())
        attributes->emplace_back(a.name(), a.value());
}

}  // namespace

// Matches case-insensitively, so "Text" and "ToolTip" also count.
bool IsShownText(std::string_view attribute) {
    for (std::string_view shown : {"text", "tooltip", "prompttext", "accessiblename"}) {
        if (IEquals(attribute, shown)) return true;
    }
    return false;
}

CDialogBuilder::CDialogBuilder() = default;
CDialogBuilder::~CDialogBuilder() = default;

// Resets every parse result first, so a failed parse leaves no root and a later Create without a
// file returns nullptr.
bool CDialogBuilder::LoadText(std::string_view xml, std::string_view name) {
    m_file = std::string(name);
    m_root.reset();
    m_problems.clear();
    m_checked = false;
    pugi::xml_document doc;
    pugi::xml_parse_result result = doc.load_buffer(xml.data(), xml.size());
    if (!result) {
        m_error =
            m_file + ": " + result.description() + " at offset " + std::to_string(result.offset);
        return false;
    }
    pugi::xml_node top = doc.document_element();
    if (!top) {
        m_error = m_file + ": no element";
        return false;
    }
    // A recursive lambda that is passed itself as its first argument. Only element children are
    // kept, so text and comments never reach Build.
    auto convert = [](auto& self, const pugi::xml_node& xml, Node* node) -> void {
        Convert(xml, &node->tag, &node->attributes);
        for (const pugi::xml_node& child : xml.children()) {
            if (child.type() != pugi::node_element) continue;
            node->children.emplace_back();
            self(self, child, &node->children.back());
        }
    };
    m_root = std::make_unique<Node>();
    convert(convert, top, m_root.get());
    m_error.clear();
    return true;
}

bool CDialogBuilder::Load(std::string_view file) {
    const auto& skin = CPaintManagerUI::GetSkin();
    const std::vector<uint8_t>* bytes = skin ? skin->Find(file) : nullptr;
    if (!bytes) {
        m_error = "layout not found in the skin: " + std::string(file);
        return false;
    }
    return LoadText(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
                    file);
}

CControlUI* CDialogBuilder::Create(std::string_view file, IDialogBuilderCallback* callback,
                                   CPaintManagerUI* manager, CControlUI* parent) {
    // Re-parses only when nothing is parsed yet or the file differs; building the same file again
    // reuses the parsed Nodes.
    if (!m_root || m_file != file) {
        if (!Load(file)) return nullptr;
    }
    return Create(callback, manager, parent);
}

void CDialogBuilder::Report(const Node& node, std::string attribute, std::string message) {
    // Records the element's tag with this builder's file, so problems from an included layout keep
    // their own file name.
    m_problems.push_back(LayoutProblem{m_file, node.tag, std::move(attribute), std::move(message)});
}

CControlUI* CDialogBuilder::Create(IDialogBuilderCallback* callback, CPaintManagerUI* manager,
                                   CControlUI* parent) {
    if (!m_root) return nullptr;
    // Checks only the first build after a parse. LoadText clears m_checked, so rows re-created
    // later add no duplicate problems.
    bool check = !m_checked;
    m_checked = true;
    const Node* top = m_root.get();
    CControlUI* result = nullptr;
    if (IEquals(top->tag, "Window")) {
        ApplyWindow(*top, manager, check);
        // The first control element is the root.
        for (const Node& child : top->children) {
            // Font, Default, Image and Include children configure the window and are never taken
            // as the root control.
            if (IEquals(child.tag, "Font") || IEquals(child.tag, "Default") ||
                IEquals(child.tag, "Image") || IEquals(child.tag, "Include"))
                continue;
            if (result) {
                if (check) Report(child, "", "a second root control is ignored");
                continue;
            }
            result = Build(child, callback, manager, parent, check);
        }
    } else {
        result = Build(*top, callback, manager, parent, check);
    }
    // Keeps a more specific error that is already recorded.
    if (!result && m_error.empty()) m_error = m_file + ": no control could be built";
    return result;
}

void CDialogBuilder::ApplyWindow(const Node& node, CPaintManagerUI* manager, bool check) {
    for (const Node& child : node.children) {
        if (IEquals(child.tag, "Font")) {
            FontInfo font;
            int id = -1;
            bool isDefault = false;
            for (const auto& [name, value] : child.attributes) {
                // A missing or unparsable id stays -1, and an unparsable size becomes 12. "shared"
                // is accepted and ignored.
                if (name == "id")
                    id = static_cast<int>(ParseInt(value).value_or(-1));
                else if (name == "name")
                    font.name = value;
                else if (name == "size")
                    font.size = static_cast<int>(ParseInt(value).value_or(12));
                else if (name == "bold")
                    font.bold = ParseBool(value);
                else if (name == "underline")
                    font.underline = ParseBool(value);
                else if (name == "italic")
                    font.italic = ParseBool(value);
                else if (name == "default")
                    isDefault = ParseBool(value);
                else if (name == "shared") {
                } else if (check) {
                    Report(child, name, "unknown attribute");
                }
            }
            if (manager) manager->AddFont(id, font, isDefault);
        } else if (IEquals(child.tag, "Include")) {
            // At window level an include contributes its fonts and defaults.
            std::string source;
            for (const auto& [n, v] : child.attributes) {
                if (n == "source")
                    source = v;
                else if (n != "count" && check)
                    Report(child, n, "unknown attribute");
            }
            CDialogBuilder inner;
            inner.m_includeDepth = m_includeDepth + 1;
            // The limit is checked on this builder's depth. The top builder is 0, so a builder at
            // depth 9 refuses, and at most nine include levels nest.
            if (m_includeDepth > 8 || !inner.Load(source)) {
                if (check)
                    Report(child, "source",
                           m_includeDepth > 8 ? "includes nest too deep" : inner.Error());
                continue;
            }
            // Only a Window-rooted include contributes here; other roots are parsed but applied
            // nowhere.
            if (IEquals(inner.m_root->tag, "Window"))
                inner.ApplyWindow(*inner.m_root, manager, check);
            if (check)
                m_problems.insert(m_problems.end(), inner.Problems().begin(),
                                  inner.Problems().end());
        } else if (IEquals(child.tag, "Default")) {
            std::string name, value;
            for (const auto& [n, v] : child.attributes) {
                if (n == "name")
                    name = v;
                else if (n == "value")
                    value = v;
                else if (n != "shared" && check)
                    Report(child, n, "unknown attribute");
            }
            // A default without a name is dropped.
            if (manager && !name.empty()) manager->AddDefaultAttributeList(name, value);
        }
    }
    // Each known attribute parses its value and applies it only when there is a manager. A failed
    // parse is reported as a bad value, and unknown names skip that check by continuing.
    for (const auto& [name, value] : node.attributes) {
        bool ok = true;
        if (name == "size") {
            auto s = ParseSize(value);
            ok = s.has_value();
            if (ok && manager) manager->SetInitSize(s->cx, s->cy);
        } else if (name == "mininfo") {
            auto s = ParseSize(value);
            ok = s.has_value();
            if (ok && manager) manager->SetMinInfo(s->cx, s->cy);
        } else if (name == "maxinfo") {
            auto s = ParseSize(value);
            ok = s.has_value();
            if (ok && manager) manager->SetMaxInfo(s->cx, s->cy);
        } else if (name == "caption") {
            auto r = ParseRect(value);
            ok = r.has_value();
            if (ok && manager) manager->SetCaptionRect(*r);
        } else if (name == "sizebox") {
            auto r = ParseRect(value);
            ok = r.has_value();
            if (ok && manager) manager->SetSizeBox(*r);
        } else if (name == "roundcorner") {
            auto s = ParseSize(value);
            auto r = ParseRect(value);
            ok = s.has_value() || r.has_value();
            // Tries a size first; otherwise a rect's left and top give the corner.
            if (ok && manager) manager->SetRoundCorner(s ? s->cx : r->left, s ? s->cy : r->top);
        } else if (name == "defaultfontcolor") {
            auto c = ParseColor(value);
            ok = c.has_value();
            if (ok && manager) manager->SetDefaultFontColor(*c);
        } else if (name == "disabledfontcolor") {
            auto c = ParseColor(value);
            ok = c.has_value();
            if (ok && manager) manager->SetDefaultDisabledColor(*c);
        } else if (name == "showdirty" || name == "bktrans" || name == "alpha" ||
                   name == "selectedcolor" || name == "linkfontcolor" ||
                   name == "linkhoverfontcolor") {
        } else {
            if (check) Report(node, name, "unknown attribute");
            continue;
        }
        if (!ok && check) Report(node, name, "bad value \"" + value + "\"");
    }
}

CControlUI* CDialogBuilder::Build(const Node& node, IDialogBuilderCallback* callback,
                                  CPaintManagerUI* manager, CControlUI* parent, bool check) {
    if (IEquals(node.tag, "Include")) {
        // Only "source" is read here; other attributes are ignored without a report.
        std::string source;
        for (const auto& [n, v] : node.attributes) {
            if (n == "source") source = v;
        }
        if (m_includeDepth > 8) {
            if (check) Report(node, "source", "includes nest too deep");
            return nullptr;
        }
        CDialogBuilder inner;
        inner.m_includeDepth = m_includeDepth + 1;
        CControlUI* c = inner.Create(source, callback, manager, parent);
        // Merges the problems from the included layout and reports its failure reason on this
        // element.
        if (check) {
            m_problems.insert(m_problems.end(), inner.Problems().begin(), inner.Problems().end());
            if (!c) Report(node, "source", inner.Error());
        }
        if (c && parent) {
            if (auto* container = static_cast<IContainerUI*>(parent->GetInterface("IContainer")))
                container->Add(c);
        }
        return c;
    }
    CControlUI* control = nullptr;
    // kUnknown and kKit both try the kit factory. A miss marks the tag kOther, so later builds go
    // straight to the callback.
    if (node.kind != Node::Kind::kOther) {
        control = CreateKitControl(node.tag);
        node.kind = control ? Node::Kind::kKit : Node::Kind::kOther;
    }
    if (!control && callback) control = callback->CreateControl(node.tag.c_str());
    if (!control) {
        if (check) Report(node, "", "unknown element");
        return nullptr;
    }
    std::unique_ptr<ImageUseObserver> observer;
    if (check) {
        // While checking, the observer reports each image file it is handed that the skin lacks,
        // tagged with this element.
        observer = std::make_unique<ImageUseObserver>([this, &node](const std::string& file) {
            const auto& skin = CPaintManagerUI::GetSkin();
            if (!skin || !skin->Has(file)) Report(node, "", "missing image " + file);
        });
    }
    if (manager) {
        // Tag defaults are applied before the element's own attributes, so the element's values
        // are set last.
        if (const std::string* defaults = manager->GetDefaultAttributeList(node.tag))
            control->ApplyAttributeList(*defaults);
    }
    for (const auto& [name, value] : node.attributes) {
        // Shown texts pass through platform::Tr before they reach the control, so the layout's
        // texts appear in the current language.
        AttrResult r = IsShownText(name) ? control->SetAttribute(name, platform::Tr(std::string_view(value)))
                                         : control->SetAttribute(name, value);
        if (!check) continue;
        if (r == AttrResult::kUnknown)
            Report(node, name, "unknown attribute");
        else if (r == AttrResult::kBadValue)
            Report(node, name, "bad value \"" + value + "\"");
    }
    // Released before the children are built; each child makes its own observer when checking.
    observer.reset();
    // Children before the control joins its parent, so rows arrive whole.
    if (!node.children.empty()) {
        auto* container = static_cast<IContainerUI*>(control->GetInterface("IContainer"));
        for (const Node& child : node.children) {
            // A non-container stops at its first child and reports it once; no child is built.
            if (!container) {
                if (check) Report(child, "", "children of a control that is not a container");
                break;
            }
            // With this control as the parent, each child's own Build attaches it to this
            // control's container.
            CControlUI* c = Build(child, callback, manager, control, check);
            (void)c;
        }
    }
    if (parent) {
        auto* container = static_cast<IContainerUI*>(parent->GetInterface("IContainer"));
        // When the parent is not a container or refuses the control, the control is deleted and
        // nullptr is returned, so the caller never receives it.
        if (!container || !container->Add(control)) {
            delete control;
            return nullptr;
        }
    } else if (manager) {
        // A parentless root with a manager is handed to InitControls; without a manager, the
        // caller gets the bare tree.
        manager->InitControls(control, nullptr);
    }
    return control;
}

}  // namespace DuiLib
