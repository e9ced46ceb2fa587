/*
 * Implements a tree on top of a list: every node is one list row, and rows stay in pre-order, so
 * each node is followed directly by all its descendants. Each node holds a horizontal layout of an
 * indent label, a folder check box and a text option. Toggling the folder button runs
 * UpdateChildVisibility, which hides or shows descendant rows rather than removing them. The tree
 * view keeps the top-level nodes in row order and handles row insertion and removal, and nodes
 * forward to it once attached; a detached node only records its children, and InsertNodeRows lays
 * them out when the subtree is added.
 */
#include "kit/controls/tree.h"

#include <algorithm>

#include "kit/messages.h"
#include "kit/paint_manager.h"

namespace DuiLib {

void CTreeFolderButtonUI::Selected(bool selected, bool triggerEvent) {
    // Child visibility is recomputed only when the folder state really changed.
    bool was = IsSelected();
    CCheckBoxUI::Selected(selected, triggerEvent);
    if (was != IsSelected()) m_pNode->UpdateChildVisibility();
}

CTreeNodeUI::CTreeNodeUI(CTreeNodeUI* parent)
    : m_pHoriz(new CHorizontalLayoutUI),
      m_pIndent(new CLabelUI),
      m_pFolderButton(new CTreeFolderButtonUI(this)),
      m_pItemButton(new COptionUI),
      m_pParentTreeNode(parent) {
    SetFixedHeight(18);
    // The indent has zero width until UpdateIndent runs with the real level.
    m_pIndent->SetFixedWidth(0);
    m_pIndent->SetMouseEnabled(false);
    m_pFolderButton->SetFixedWidth(16);
    // The text part lets presses through to the node.
    m_pItemButton->SetMouseEnabled(false);
    m_pItemButton->SetTextStyle(DT_VCENTER | DT_SINGLELINE | DT_LEFT);
    m_pHoriz->Add(m_pIndent);
    m_pHoriz->Add(m_pFolderButton);
    m_pHoriz->Add(m_pItemButton);
    CListContainerElementUI::Add(m_pHoriz);
}

std::string_view CTreeNodeUI::GetClass() const { return "TreeNode"; }

void* CTreeNodeUI::GetInterface(std::string_view name) {
    if (name == "TreeNode") return this;
    return CListContainerElementUI::GetInterface(name);
}

void CTreeNodeUI::SetItemText(std::string text) { m_pItemButton->SetText(std::move(text)); }
const std::string& CTreeNodeUI::GetItemText() const { return m_pItemButton->GetText(); }
void CTreeNodeUI::SetItemTextColor(DWORD color) { m_pItemButton->SetTextColor(color); }

void CTreeNodeUI::ToggleFolder() { m_pFolderButton->Selected(!m_pFolderButton->IsSelected()); }

int CTreeNodeUI::GetTreeLevel() const {
    int level = 0;
    // Counts ancestors: a root is level 0 and its grandchild is level 2.
    for (CTreeNodeUI* p = m_pParentTreeNode; p; p = p->GetParentNode()) ++level;
    return level;
}

void CTreeNodeUI::UpdateIndent() {
    // Uses 16 pixels per level outside a tree view. A level-2 node with indent 16 gets 32 pixels,
    // and root nodes hide the indent.
    int indent = m_pTreeView ? m_pTreeView->GetIndentWidth() : 16;
    m_pIndent->SetFixedWidth(GetTreeLevel() * indent);
    m_pIndent->SetVisible(GetTreeLevel() > 0);
}

CTreeNodeUI* CTreeNodeUI::GetChildNode(int index) const {
    if (index < 0 || index >= GetCountChild()) return nullptr;
    return m_aTreeNodes[index];
}

CTreeNodeUI* CTreeNodeUI::GetLastDescendant() {
    CTreeNodeUI* last = this;
    while (!last->m_aTreeNodes.empty()) last = last->m_aTreeNodes.back();
    return last;
}

// Tree nodes become child nodes; any other control joins the node's row layout.
bool CTreeNodeUI::Add(CControlUI* control) {
    if (auto* node =
            static_cast<CTreeNodeUI*>(control ? control->GetInterface("TreeNode") : nullptr))
        return AddChildNode(node);
    return m_pHoriz->Add(control);
}

bool CTreeNodeUI::AddChildNode(CTreeNodeUI* node) {
    if (!node) return false;
    int at = -1;
    // The insert row is taken before the new child is pushed, so it is the row right after this
    // node's current subtree.
    if (m_pTreeView) {
        int last = m_pTreeView->GetItemIndex(GetLastDescendant());
        at = last + 1;
    }
    node->m_pParentTreeNode = this;
    m_aTreeNodes.push_back(node);
    node->UpdateIndent();
    if (m_pTreeView) m_pTreeView->InsertNodeRows(node, at);
    // Applies this node's expanded and visible state to the new child at once.
    UpdateChildVisibility();
    return true;
}

bool CTreeNodeUI::RemoveChildNode(CTreeNodeUI* node) {
    auto it = std::find(m_aTreeNodes.begin(), m_aTreeNodes.end(), node);
    if (it == m_aTreeNodes.end()) return false;
    // An attached node is removed through the view, which unlinks it and its subtree; a detached
    // node is unlinked and deleted here.
    if (m_pTreeView) return m_pTreeView->Remove(node);
    m_aTreeNodes.erase(it);
    delete node;
    return true;
}

void CTreeNodeUI::UpdateChildVisibility() {
    // Children are shown only when this node is expanded, itself visible and not hidden by an
    // ancestor. Each child reapplies its own visibility flag, takes the internal visibility and
    // passes the result down, so collapsing hides the whole subtree.
    bool show = IsExpanded() && m_bVisible && !m_bHiddenByParent;
    for (CTreeNodeUI* child : m_aTreeNodes) {
        child->m_bHiddenByParent = !show;
        child->CListContainerElementUI::SetVisible(child->m_bVisible);
        child->SetInternVisible(show);
        child->UpdateChildVisibility();
    }
    NeedParentUpdate();
}

void CTreeNodeUI::SetVisible(bool visible) {
    CListContainerElementUI::SetVisible(visible);
    UpdateChildVisibility();
}

void CTreeViewUI::DoEvent(TEventUI& event) {
    if (event.Type == UIEVENT_KEYDOWN && (event.chKey == VK_LEFT || event.chKey == VK_RIGHT)) {
        // Left and Right act on the current row; with no selection, or a row that is not a node,
        // the key is swallowed.
        auto* node = static_cast<CTreeNodeUI*>(
            GetCurSel() >= 0 ? GetItemAt(GetCurSel())->GetInterface("TreeNode") : nullptr);
        if (!node) return;
        bool hasChildren = !node->GetChildNodes().empty();
        // Right expands a collapsed node that has children. Left collapses an expanded node, or
        // else moves the selection to the parent.
        if (event.chKey == VK_RIGHT) {
            if (hasChildren && !node->IsExpanded()) node->ToggleFolder();
        } else if (hasChildren && node->IsExpanded()) {
            node->ToggleFolder();
        } else if (CTreeNodeUI* parent = node->GetParentNode()) {
            SelectItem(GetItemIndex(parent), true);
        }
        return;
    }
    CListUI::DoEvent(event);
}

void CTreeNodeUI::DoEvent(TEventUI& event) {
    if (event.Type == UIEVENT_DBLCLICK && IsEnabled()) {
        ToggleFolder();
        // A queued double click (lParam 1) was already notified by its sender.
        if (event.lParam != 1 && m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_ITEMDBCLICK);
        return;
    }
    // A press selects the node and is not passed on to the list element.
    if (event.Type == UIEVENT_BUTTONDOWN && IsEnabled()) {
        Select();
        return;
    }
    CListContainerElementUI::DoEvent(event);
}

AttrResult CTreeNodeUI::SetAttribute(std::string_view name, std::string_view value) {
    if (name == "text") {
        SetItemText(std::string(value));
        return AttrResult::kOk;
    }
    if (name == "itemtextcolor") return WithColor(value, [&](DWORD c) { SetItemTextColor(c); });
    if (name == "itemhottextcolor")
        return WithColor(value, [&](DWORD c) { m_pItemButton->SetHotTextColor(c); });
    if (name == "selitemtextcolor")
        return WithColor(value, [&](DWORD c) { m_pItemButton->SetSelectedTextColor(c); });
    if (name == "itemattr")
        return m_pItemButton->ApplyAttributeList(value) ? AttrResult::kOk : AttrResult::kBadValue;
    if (name == "folderattr")
        return m_pFolderButton->ApplyAttributeList(value) ? AttrResult::kOk : AttrResult::kBadValue;
    if (name == "horizattr")
        return m_pHoriz->ApplyAttributeList(value) ? AttrResult::kOk : AttrResult::kBadValue;
    // Expanded corresponds to an unselected folder button, set without a notification.
    if (name == "expand")
        return WithBool(value, [&](bool b) { m_pFolderButton->Selected(!b, false); });
    return CListContainerElementUI::SetAttribute(name, value);
}

CTreeViewUI::CTreeViewUI() {
    m_pHeader->SetVisible(false);
    m_ListInfo.dwSelectedBkColor = 0;
    m_ListInfo.dwHotBkColor = 0;
}

std::string_view CTreeViewUI::GetClass() const { return "TreeView"; }

void* CTreeViewUI::GetInterface(std::string_view name) {
    if (name == "TreeView") return this;
    return CListUI::GetInterface(name);
}

bool CTreeViewUI::InsertNodeRows(CTreeNodeUI* node, int index) {
    // An out-of-range index appends the rows.
    if (index < 0 || index > GetCount()) index = GetCount();
    node->SetTreeView(this);
    node->UpdateIndent();
    if (!CListUI::AddAt(node, index)) return false;
    // Children go right after the node, each after the previous child's whole subtree, which keeps
    // pre-order.
    int at = index + 1;
    for (CTreeNodeUI* child : node->GetChildNodes()) {
        InsertNodeRows(child, at);
        at = GetItemIndex(child->GetLastDescendant()) + 1;
    }
    return true;
}

bool CTreeViewUI::Add(CControlUI* control) {
    auto* node = control ? static_cast<CTreeNodeUI*>(control->GetInterface("TreeNode")) : nullptr;
    if (!node) return CListUI::Add(control);
    // A node added directly to the view becomes a root.
    node->SetParentNode(nullptr);
    m_aRootNodes.push_back(node);
    return InsertNodeRows(node, GetCount());
}

bool CTreeViewUI::AddAt(CControlUI* control, int index) {
    auto* node = control ? static_cast<CTreeNodeUI*>(control->GetInterface("TreeNode")) : nullptr;
    if (!node) return CListUI::AddAt(control, index);
    node->SetParentNode(nullptr);
    // Top-level order follows row order.
    auto pos = m_aRootNodes.end();
    for (auto it = m_aRootNodes.begin(); it != m_aRootNodes.end(); ++it) {
        if (GetItemIndex(*it) >= index) {
            pos = it;
            break;
        }
    }
    m_aRootNodes.insert(pos, node);
    return InsertNodeRows(node, index);
}

bool CTreeViewUI::Remove(CControlUI* control) {
    auto* node = control ? static_cast<CTreeNodeUI*>(control->GetInterface("TreeNode")) : nullptr;
    if (!node || GetItemIndex(node) < 0) return CListUI::Remove(control);
    // Children first (deepest last in rows), then the node itself.
    while (!node->m_aTreeNodes.empty()) Remove(node->m_aTreeNodes.back());
    if (CTreeNodeUI* parent = node->GetParentNode()) {
        auto& siblings = parent->m_aTreeNodes;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), node), siblings.end());
    } else {
        m_aRootNodes.erase(std::remove(m_aRootNodes.begin(), m_aRootNodes.end(), node),
                           m_aRootNodes.end());
    }
    // The node's row index is looked up only after its subtree's rows are gone.
    return CListUI::RemoveAt(GetItemIndex(node));
}

bool CTreeViewUI::RemoveAt(int index) { return Remove(GetItemAt(index)); }

void CTreeViewUI::RemoveAll() {
    // Root nodes are forgotten before the rows are dropped.
    m_aRootNodes.clear();
    CListUI::RemoveAll();
}

AttrResult CTreeViewUI::SetAttribute(std::string_view name, std::string_view value) {
    if (name == "visiblefolderbtn" || name == "visiblecheckbtn")
        return WithBool(value, [](bool) {});
    if (name == "indent") return WithInt(value, [&](int n) { m_iIndent = n; });
    return CListUI::SetAttribute(name, value);
}

}  // namespace DuiLib
