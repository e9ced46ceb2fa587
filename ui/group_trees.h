#pragma once

// GroupTrees: the left half of the library page. The two library switches,
// each library's tree of groups, the group menu and its commands (add,
// rename, delete), and which library shows.
//
// Each library's tree holds one node per group of that library, tagged with
// the group's id (never a pointer to its record, which a reload replaces);
// the roots have no node, the library switches stand for them. While a tree holds a
// top-level group its last top-level row is a hidden tail node, before
// which new top-level groups go. UI thread only.

#include <cstdint>
#include <string>

#include "kit/controls/option.h"
#include "kit/controls/tree.h"
#include "ui/app_context.h"
#include "ui/control_binder.h"
#include "ui/library.h"

namespace ui {

class CMainWnd;

class GroupTrees {
  public:
    GroupTrees(CMainWnd& frame, AppContext& app) : frame_(frame), app_(app) {}

    // Binds the trees and switches and registers their handlers and the group menu's commands.
    void Bind(ControlBinder& binder);

    // Builds both trees from the vault's groups.
    void Fill();
    // Shows the panes, switch and tree of `library` and clears the other
    // tree's selection and the search.
    void ShowPanes(Library library);
    // Add a group under `parent` (nullptr: the library's root) and its node;
    // false when the vault refused it (the reason is shown).
    bool AddGroupNode(Library library, DuiLib::CTreeNodeUI* parent, int32_t id,
                      const std::string& name);
    // The group chosen in a library's tree, or its root.
    int32_t SelectedGroupId(Library library) const;
    // Empties both trees (before the vault's records go).
    void Release();

    // The id of the group a tree node stands for; false for the tail node
    // and anything else.
    static bool GroupIdOf(const DuiLib::CControlUI* node, int32_t* id);

    Library shown() const { return shown_; }
    DuiLib::CTreeViewUI* TreeOf(Library library) const {
        return library == Library::kPasswords ? treeItem_ : treeFile_;
    }

  private:
    // The record of the group a node stands for; nullptr for the tail node,
    // anything else, or a group the vault no longer holds.
    const vault::GroupRecord* GroupOf(const DuiLib::CControlUI* node) const;
    void OnSelect(Library library);
    void OnTreeMenu(Library library, const DuiLib::TNotifyUI& msg);
    void ShowGroupMenu();
    // The group menu's commands on the shown tree's chosen group.
    void AddGroup();
    void RenameGroup();
    void DeleteGroup();
    void DeleteItemGroupNode(DuiLib::CTreeNodeUI* node);
    void DeleteFileGroupNode(DuiLib::CTreeNodeUI* node);
    // The tree row to select once `node` is gone (-1: none), computed before.
    int SelectionAfterDelete(Library library, DuiLib::CTreeNodeUI* node) const;
    // The chosen node of the shown tree (nullptr: none, the root).
    DuiLib::CTreeNodeUI* ChosenNode() const;
    DuiLib::CTreeNodeUI*& TailOf(Library library) {
        return library == Library::kPasswords ? itemTreeTail_ : fileTreeTail_;
    }

    CMainWnd& frame_;
    AppContext& app_;
    DuiLib::CTreeViewUI* treeItem_ = nullptr;
    DuiLib::CTreeViewUI* treeFile_ = nullptr;
    DuiLib::COptionUI* optItemLib_ = nullptr;
    DuiLib::COptionUI* optFileLib_ = nullptr;
    DuiLib::CTreeNodeUI* itemTreeTail_ = nullptr;
    DuiLib::CTreeNodeUI* fileTreeTail_ = nullptr;
    Library shown_ = Library::kPasswords;
    // Set while the tree is put back on the shown group (no new choice).
    bool reselecting_ = false;
};

}  // namespace ui
