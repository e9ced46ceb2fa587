// The group trees of the library page, the group menu, and the popup-menu
// commands of both libraries.
//
// Each library's tree holds one node per group of that library (the node's
// tag is the GroupRecord); the roots have no node, the library switches
// stand for them. While a tree holds a top-level group its last top-level
// row is a hidden tail node, before which new top-level groups go.

#include <algorithm>
#include <unordered_map>

#include "kit/controls/menu.h"
#include "ui/group_edit_wnd.h"
#include "ui/library_texts.h"
#include "ui/main_wnd.h"
#include "ui/vault_watch.h"
#include "ui/window_support.h"
#include "vault/stored_text.h"

namespace ui {

using namespace DuiLib;

namespace {

// Node text colour as an ARGB value with full alpha.
constexpr DWORD kNodeTextColour = 0xff696f75;

// Picks the expand button's images. kNoChildren uses one image for all four states; the two
// with-children variants differ in which states get the *_open images.
enum class Folder { kNoChildren, kTopWithChildren, kNestedWithChildren };

// The expand button's four images: normal, hot, selected (collapsed) and
// selected hot, each cut from its file and placed 5 pixels down.
std::string FolderAttributes(Folder variant) {
    auto image = [](const char* file) {
        return std::string("file='") + file + "' source='0,0,40,17' dest='0,5,40,22'";
    };
    const char* files[4] = {"group_no_child.png", "group_no_child.png", "group_no_child.png",
                            "group_no_child.png"};
    // Top-level groups begin with their folder button selected (see FillGroupTrees), so here the
    // *_open images go to the unselected states and the others to the selected ones. The nested
    // variant has them the other way round.
    if (variant == Folder::kTopWithChildren) {
        files[0] = "group_has_child_open.png";
        files[1] = "group_has_child_open_hot.png";
        files[2] = "group_has_child.png";
        files[3] = "group_has_child_hot.png";
    } else if (variant == Folder::kNestedWithChildren) {
        files[0] = "group_has_child.png";
        files[1] = "group_has_child_hot.png";
        files[2] = "group_has_child_open.png";
        files[3] = "group_has_child_open_hot.png";
    }
    // The result is an attribute list of width, height and four image specs, applied as the node's
    // folderattr.
    return "width=\"45\" height=\"24\" normalimage=\"" + image(files[0]) + "\" hotimage=\"" +
           image(files[1]) + "\" selectedimage=\"" + image(files[2]) +
           "\" selectedhotimage=\"" + image(files[3]) + "\"";
}

std::string GroupName(const vault::GroupRecord& group) {
    std::string name;
    vault::DecodeText(group.name, &name);
    return name;
}

// Builds an unattached node whose tag is the group's address. That record must stay in place while
// the node lives, since GroupOf reads it back. Height is fixed at 26 pixels with 4 pixels of top
// padding.
CTreeNodeUI* MakeGroupNode(const vault::GroupRecord& group, Folder variant) {
    auto* node = new CTreeNodeUI;
    node->SetTag(reinterpret_cast<UINT_PTR>(&group));
    node->SetItemText(GroupName(group));
    node->SetItemTextColor(kNodeTextColour);
    node->SetMinHeight(26);
    node->SetFixedHeight(26);
    node->SetPadding(RECT{0, 4, 0, 0});
    node->SetAttribute("itemattr", "padding=\"6,0,0,0\" align=\"left\"");
    node->SetAttribute("folderattr", FolderAttributes(variant));
    return node;
}

CTreeNodeUI* MakeTailNode() {
    auto* tail = new CTreeNodeUI;
    tail->SetVisible(false);
    return tail;
}

const vault::GroupRecord* GroupOf(CControlUI* node) {
    return node ? reinterpret_cast<const vault::GroupRecord*>(node->GetTag()) : nullptr;
}

// The groups of a vault by parent id, in list order.
using ChildMap = std::unordered_map<int32_t, std::vector<const vault::GroupRecord*>>;

// Works depth-first: each child's subtree is complete before the next sibling is added, and
// siblings keep the vault's order. node must carry a GroupRecord tag, since it is dereferenced
// without a check.
void AddChildGroupNodes(CTreeNodeUI* node, const ChildMap& children) {
    auto it = children.find(GroupOf(node)->id);
    if (it == children.end()) return;
    for (const vault::GroupRecord* g : it->second) {
        // A group with children of its own gets the nested with-children images; a leaf gets the
        // no-children ones.
        bool hasChildren = children.count(g->id) > 0;
        CTreeNodeUI* child =
            MakeGroupNode(*g, hasChildren ? Folder::kNestedWithChildren : Folder::kNoChildren);
        node->AddChildNode(child);
        AddChildGroupNodes(child, children);
    }
}

}  // namespace

// Rebuilds both trees from the vault's groups. A group appears only if its chain of parents
// reaches one of the two root ids. A tree with no top-level group gets no tail, and its tail
// pointer stays null.
void CMainWnd::FillGroupTrees() {
    treeItem_->RemoveAll();
    treeFile_->RemoveAll();
    itemTreeTail_ = fileTreeTail_ = nullptr;
    ChildMap children;
    // One pass over the groups, so each parent's list keeps the vault's order.
    for (const vault::GroupRecord& g : app_.vault.groups()) children[g.parentId].push_back(&g);
    // Each top-level subtree is built before it joins its tree, so rows are
    // appended once instead of inserted one by one.
    for (int32_t root : {vault::kPasswordRootId, vault::kFileRootId}) {
        auto it = children.find(root);
        if (it == children.end()) continue;
        CTreeViewUI* tree = TreeOf(root);
        for (const vault::GroupRecord* g : it->second) {
            bool hasChildren = children.count(g->id) > 0;
            CTreeNodeUI* node =
                MakeGroupNode(*g, hasChildren ? Folder::kTopWithChildren : Folder::kNoChildren);
            AddChildGroupNodes(node, children);
            // Top-level groups start collapsed, their sub-groups expanded.
            node->GetFolderButton()->Selected(true, false);
            tree->Add(node);
        }
        // The tail is added after all top-level subtrees, so it is the last top-level row;
        // AddGroupNode relies on this when it appends.
        CTreeNodeUI* tail = MakeTailNode();
        tree->Add(tail);
        (root == vault::kPasswordRootId ? itemTreeTail_ : fileTreeTail_) = tail;
    }
}

// A click opens the group menu only from btnGroupMore. Any other message counts as the file tree's
// when the sender is named treeFile, and as the password tree's otherwise.
void CMainWnd::OnGroupNotify(TNotifyUI& msg) {
    const std::string name = msg.pSender ? msg.pSender->GetName() : std::string();
    if (msg.sType == "click") {
        if (name == "btnGroupMore") ShowGroupMenu();
        return;
    }
    const int library = name == "treeFile" ? 2 : 1;
    CTreeViewUI* tree = TreeOf(library);
    if (msg.sType == "itemselect") {
        int cur = tree->GetCurSel();
        const vault::GroupRecord* group = GroupOf(cur >= 0 ? tree->GetItemAt(cur) : nullptr);
        // With no group node selected, the library number is passed on as the group id, the same
        // value SelectedGroupId returns.
        int32_t id = group ? group->id : library;
        ShowLibraryPanes(library);
        if (library == 1) {
            FillItemList(id);
            ClearItemEditor();
        } else {
            FillFileList(id);
        }
    } else if (msg.sType == "menu") {
        // The first visible node under the pointer becomes the selection.
        for (int i = 0; i < tree->GetCount(); ++i) {
            CControlUI* node = tree->GetItemAt(i);
            const RECT& rc = node->GetPos();
            // Hidden rows, such as the tail and children of collapsed groups, are skipped. A
            // right-click over no row leaves the selection as it was and still opens the menu.
            if (node->IsVisible() && msg.ptMouse.x >= rc.left && msg.ptMouse.x <= rc.right &&
                msg.ptMouse.y >= rc.top && msg.ptMouse.y <= rc.bottom) {
                tree->SelectItem(i, false, true);
                break;
            }
        }
        ShowGroupMenu();
    }
}

// currentLibrary_ set here decides which tree and list OnMenuCommand and ShowRowMenu act on.
void CMainWnd::ShowLibraryPanes(int library) {
    const bool items = library == 1;
    currentLibrary_ = library;
    layoutListItems_->SetVisible(items);
    layoutListFiles_->SetVisible(!items);
    optItemLib_->Selected(items);
    optFileLib_->Selected(!items);
    treeItem_->SetVisible(items);
    treeFile_->SetVisible(!items);
    // Showing a tree shows all its rows; collapsed groups hide theirs again.
    for (CTreeNodeUI* node : TreeOf(library)->GetRootNodes()) node->UpdateChildVisibility();
    // The other library's tree loses its selection, so SelectedGroupId on it falls back to the
    // library number.
    TreeOf(items ? 2 : 1)->SelectItem(-1);
    // A group or library chosen ends a search.
    if (editSearch_ && !editSearch_->GetText().empty()) editSearch_->SetText(std::string());
}

void CMainWnd::ShowGroupMenu() {
    POINT at = GetCursorPos();
    CMenuWnd::Show(this, "menuGroup.xml", POINT{at.x - 40, at.y + 9});
}

// Every command is ignored unless the vault is open. Group commands act on the selected node of
// the shown library's tree; the rest are routed by currentLibrary_.
void CMainWnd::OnMenuCommand(const std::string& name) {
    if (app_.vault.state() != vault::VaultState::Open) return;
    CTreeViewUI* tree = TreeOf(currentLibrary_);
    int cur = tree->GetCurSel();
    auto* node = cur >= 0 ? static_cast<CTreeNodeUI*>(tree->GetItemAt(cur)) : nullptr;
    const vault::GroupRecord* group = GroupOf(node);
    if (name == "menuGroupAdd") {
        // With no group selected, the new group goes under the library's root record, and no
        // parent node is passed to the editor.
        const vault::GroupRecord* parent = group ? group : (currentLibrary_ == 1 ? &itemRoot_ : &fileRoot_);
        if (app_.groupEditWnd)
            app_.groupEditWnd->ShowGroupEditor(5, currentLibrary_, group ? node : nullptr,
                                               parent->id, nullptr);
    } else if (name == "menuGroupModify") {
        if (group && app_.groupEditWnd)
            app_.groupEditWnd->ShowGroupEditor(5, currentLibrary_, node, group->id, group);
    } else if (name == "menuGroupDelete") {
        // A root has no node and so no record here, so deleting it is not offered.
        if (!group) return;
        const char* pattern = currentLibrary_ == 1 ? texts::kDeleteItemGroup : texts::kDeleteFileGroup;
        std::string question = FormatText(pattern, GroupName(*group).c_str());
        if (ShowMessage(this, question, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
        if (currentLibrary_ == 1) {
            DeleteItemGroupNode(node);
        } else {
            DeleteFileGroupNode(node);
        }
    } else if (name == "menuCopyPwd") {
        CopyRowPassword();
    } else if (currentLibrary_ == 1) {
        if (name == "menuAdd") {
            ClearItemEditor();
        } else if (name == "menuDelete") {
            DeleteItems();
        } else if (name == "menuExport") {
            ExportItems();
        }
    } else {
        if (name == "menuPreviewFile") {
            PreviewFile();
        } else if (name == "menuAdd") {
            AddFilesByDialog();
        } else if (name == "menuDelete") {
            DeleteFiles();
        } else if (name == "menuExport") {
            ExportFiles();
        }
    }
}

bool CMainWnd::AddItemGroupNode(CTreeNodeUI* parent, int32_t id, const std::string& name) {
    return AddGroupNode(1, parent, id, name);
}

bool CMainWnd::AddFileGroupNode(CTreeNodeUI* parent, int32_t id, const std::string& name) {
    return AddGroupNode(2, parent, id, name);
}

// The vault is changed first; the tree gets a node only after AddGroup returns a record. The new
// group's parent id is the parent node's group, or the library number for a top-level group.
bool CMainWnd::AddGroupNode(int library, CTreeNodeUI* parent, int32_t id, const std::string& name) {
    const vault::GroupRecord* p = GroupOf(parent);
    const vault::GroupRecord* group = app_.vault.AddGroup(id, p ? p->id : library, name);
    if (watch_->AfterChange()) return group != nullptr;
    if (!group) {
        ShowMessage(this, texts::kSaveFailed + app_.vault.last_error().message(),
                    MB_OK | MB_ICONINFORMATION);
        return false;
    }
    CTreeNodeUI* node = MakeGroupNode(*group, Folder::kNoChildren);
    if (parent) {
        parent->AddChildNode(node);
        // The parent now has a child, so its button switches to the with-children images.
        parent->SetAttribute("folderattr", FolderAttributes(Folder::kNestedWithChildren));
        return true;
    }
    CTreeViewUI* tree = TreeOf(library);
    CTreeNodeUI*& tail = library == 1 ? itemTreeTail_ : fileTreeTail_;
    // A top-level group goes last. The old tail is removed, the node appended and a new tail added
    // after it, so the tail stays the last top-level row. In a tree that had no tail, the first
    // top-level group gets one here.
    if (tail) tree->Remove(tail);
    tree->Add(node);
    tail = MakeTailNode();
    tree->Add(tail);
    return true;
}

// Returns the id of the tree's selected group, or the library number when no group node is
// selected.
int32_t CMainWnd::SelectedGroupId(int library) const {
    CTreeViewUI* tree = TreeOf(library);
    int cur = tree->GetCurSel();
    const vault::GroupRecord* group = GroupOf(cur >= 0 ? tree->GetItemAt(cur) : nullptr);
    return group ? group->id : library;
}

// Chooses the row to select once node is gone, and must run before removal. Only earlier rows are
// chosen, since their indices do not move when node and its descendants go. A child yields its
// preceding sibling, or its parent when it is the first; deleting the second of B's children
// selects the first.
int CMainWnd::SelectionAfterDelete(int library, CTreeNodeUI* node) const {
    CTreeViewUI* tree = TreeOf(library);
    if (CTreeNodeUI* parent = node->GetParentNode()) {
        const auto& siblings = parent->GetChildNodes();
        auto it = std::find(siblings.begin(), siblings.end(), node);
        if (it == siblings.begin() || it == siblings.end()) return tree->GetItemIndex(parent);
        return tree->GetItemIndex(*(it - 1));
    }
    const auto& tops = tree->GetRootNodes();
    auto it = std::find(tops.begin(), tops.end(), node);
    // A top-level node yields the nearest earlier visible top-level row. The first top-level group
    // yields -1, and the callers then show the whole library.
    while (it != tops.begin()) {
        --it;
        if ((*it)->IsVisible()) return tree->GetItemIndex(*it);
    }
    return -1;
}

namespace {

// Removes a group's node (with its descendants); a top-level one that
// leaves only the tail takes the tail too.
void RemoveGroupNode(CTreeViewUI* tree, CTreeNodeUI*& tail, CTreeNodeUI* node) {
    // A parent left with no children switches back to the no-children images.
    if (CTreeNodeUI* parent = node->GetParentNode()) {
        parent->RemoveChildNode(node);
        if (parent->GetCountChild() == 0)
            parent->SetAttribute("folderattr", FolderAttributes(Folder::kNoChildren));
        return;
    }
    tree->Remove(node);
    // When the tail is the only row left, it goes too, so a tree without top-level groups has no
    // tail, as FillGroupTrees builds it.
    if (tree->GetCount() == 1 && tree->GetItemAt(0) == tail) {
        tree->Remove(tail);
        tail = nullptr;
    }
}

}  // namespace

// The node is removed only after the vault deleted the group; on failure the tree stays as it is.
void CMainWnd::DeleteItemGroupNode(CTreeNodeUI* node) {
    const vault::GroupRecord* group = GroupOf(node);
    if (!group) return;
    int target = SelectionAfterDelete(1, node);
    // The vault first: a change it cannot write leaves group and node alone.
    const bool deleted = app_.vault.DeleteGroup(group);
    if (watch_->AfterChange()) return;
    if (!deleted) {
        ShowMessage(this, texts::kSaveFailed + app_.vault.last_error().message(),
                    MB_OK | MB_ICONINFORMATION);
        return;
    }
    RemoveGroupNode(treeItem_, itemTreeTail_, node);
    UpdateStatusBar();
    if (target >= 0) {
        // The row chosen before removal is selected; -1 means no earlier row was left, so the
        // whole library is shown instead.
        treeItem_->SelectItem(target, false, true);
    } else {
        ShowItemLibrary();
    }
}

void CMainWnd::DeleteFileGroupNode(CTreeNodeUI* node) {
    const vault::GroupRecord* group = GroupOf(node);
    if (!group) return;
    // A job works on the file list; its groups stay until it ends.
    if (RefuseWhileJob(texts::kWaitBeforeDelete)) return;
    int target = SelectionAfterDelete(2, node);
    // SaveFileSection runs only if DeleteGroup succeeded, so deleted is false when either step
    // fails.
    const bool deleted = app_.vault.DeleteGroup(group) && app_.vault.SaveFileSection();
    if (watch_->AfterChange()) return;
    if (!deleted) {
        ShowMessage(this, texts::kSaveFailed + app_.vault.last_error().message(),
                    MB_OK | MB_ICONINFORMATION);
        // What the disk holds: rebuild from the lists as they are now.
        FillGroupTrees();
        // The tree is rebuilt rather than patched, so it matches whatever the vault's group list
        // holds after the failed step.
        ShowFileLibrary();
        UpdateStatusBar();
        return;
    }
    RemoveGroupNode(treeFile_, fileTreeTail_, node);
    UpdateStatusBar();
    if (target >= 0) {
        treeFile_->SelectItem(target, false, true);
    } else {
        ShowFileLibrary();
    }
}

}  // namespace ui
