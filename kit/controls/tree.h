#pragma once

#include <vector>

#include "kit/controls/list.h"
#include "kit/controls/option.h"

namespace DuiLib {

class CTreeViewUI;
class CTreeNodeUI;

// A node's expand button: a check box, checked = collapsed.
class CTreeFolderButtonUI : public CCheckBoxUI {
  public:
    explicit CTreeFolderButtonUI(CTreeNodeUI* node) : m_pNode(node) {}
    void Selected(bool selected, bool triggerEvent = true) override;

  private:
    CTreeNodeUI* m_pNode;
};

// A node of a tree view: a row holding an indent, the folder button and the
// item text. Child nodes are rows of the same list, placed after their
// parent's last descendant and hidden while the parent is collapsed.
class CTreeNodeUI : public CListContainerElementUI {
  public:
    explicit CTreeNodeUI(CTreeNodeUI* parent = nullptr);
    std::string_view GetClass() const override;
    void* GetInterface(std::string_view name) override;

    void SetItemText(std::string text);
    const std::string& GetItemText() const;
    void SetItemTextColor(DWORD color);
    CCheckBoxUI* GetFolderButton() const { return m_pFolderButton; }
    COptionUI* GetItemButton() const { return m_pItemButton; }

    bool IsExpanded() const { return !m_pFolderButton->IsSelected(); }
    // Flips the folder button (a double click does this).
    void ToggleFolder();

    // Children.
    bool Add(CControlUI* control) override;  // a node becomes a child node
    bool AddChildNode(CTreeNodeUI* node);
    bool RemoveChildNode(CTreeNodeUI* node);
    int GetCountChild() const { return static_cast<int>(m_aTreeNodes.size()); }
    CTreeNodeUI* GetChildNode(int index) const;
    const std::vector<CTreeNodeUI*>& GetChildNodes() const { return m_aTreeNodes; }
    CTreeNodeUI* GetParentNode() const { return m_pParentTreeNode; }
    void SetParentNode(CTreeNodeUI* parent) { m_pParentTreeNode = parent; }
    CTreeViewUI* GetTreeView() const { return m_pTreeView; }
    void SetTreeView(CTreeViewUI* tree) { m_pTreeView = tree; }
    int GetTreeLevel() const;
    // The last node of this node's subtree (itself without children).
    CTreeNodeUI* GetLastDescendant();

    void SetVisible(bool visible = true) override;
    void DoEvent(TEventUI& event) override;
    AttrResult SetAttribute(std::string_view name, std::string_view value) override;

    // Shows or hides the descendants by the expanded state of each level.
    void UpdateChildVisibility();
    void UpdateIndent();

  private:
    friend class CTreeViewUI;
    CHorizontalLayoutUI* m_pHoriz;
    CLabelUI* m_pIndent;
    CTreeFolderButtonUI* m_pFolderButton;
    COptionUI* m_pItemButton;
    CTreeNodeUI* m_pParentTreeNode;
    CTreeViewUI* m_pTreeView = nullptr;
    std::vector<CTreeNodeUI*> m_aTreeNodes;
    bool m_bHiddenByParent = false;
};

// A list whose rows are tree nodes.
class CTreeViewUI : public CListUI {
  public:
    CTreeViewUI();
    std::string_view GetClass() const override;
    void* GetInterface(std::string_view name) override;

    // Adds a top-level node at the end (after every node's descendants).
    bool Add(CControlUI* control) override;
    // Adds a top-level node before the row at `index`.
    bool AddAt(CControlUI* control, int index) override;
    // Removes a node with its descendants.
    bool Remove(CControlUI* control) override;
    bool RemoveAt(int index) override;
    void RemoveAll() override;
    // Top-level nodes in order.
    const std::vector<CTreeNodeUI*>& GetRootNodes() const { return m_aRootNodes; }

    // Keys: Right opens the current node, Left closes it or goes to its
    // parent; the rest move as in a list.
    void DoEvent(TEventUI& event) override;

    // Inserts a node (and its subtree) into the rows after `after` (nullptr = at the end).
    bool InsertNodeRows(CTreeNodeUI* node, int index);
    AttrResult SetAttribute(std::string_view name, std::string_view value) override;

    int GetIndentWidth() const { return m_iIndent; }

  private:
    std::vector<CTreeNodeUI*> m_aRootNodes;
    int m_iIndent = 16;
};

}  // namespace DuiLib
