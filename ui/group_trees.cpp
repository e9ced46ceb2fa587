/*
 * Builds and keeps the two group trees, one for passwords and one for files, from the vault's
 * group records. Each node carries its group's id in its tag, and GroupOf looks the record up
 * again whenever it is needed. A choice in a tree shows that library's panes and fills its list
 * with the group. The group menu's commands change the vault first. They then ask the vault watch
 * whether the file was reloaded, which rebuilds the trees. Only when it was not do they edit the
 * shown nodes. shown_, the two tail nodes and reselecting_ are shared by these paths.
 */
#include "ui/group_trees.h"

#include <algorithm>
#include <unordered_map>

#include "kit/backend.h"
#include "kit/controls/menu.h"
#include "ui/entry_import.h"
#include "ui/group_edit_wnd.h"
#include "ui/library_texts.h"
#include "ui/file_library.h"
#include "ui/main_wnd.h"
#include "ui/vault_watch.h"
#include "ui/password_library.h"
#include "ui/window_support.h"
#include "vault/stored_text.h"

namespace ui {

using namespace DuiLib;

namespace {

// The text colour of every group node; CGroupEditWnd sets the same value on a node it renames.
constexpr DWORD kNodeTextColour = 0xff696f75;

// Picks the expand button's images: a group with sub-groups shows open and closed arrows, one
// without shows a single picture.
enum class Folder { kNoChildren, kWithChildren };

// The expand button's four images: normal, hot, selected (collapsed) and
// selected hot, each cut from its file and placed 5 pixels down.
std::string FolderAttributes(Folder variant) {
    auto image = [](const char* file) {
        return std::string("file='") + file + "' source='0,0,40,17' dest='0,5,40,22'";
    };
    // A childless group uses the same image in all four states, so its button never changes when
    // pressed or hovered.
    const char* files[4] = {"group_no_child.png", "group_no_child.png", "group_no_child.png",
                            "group_no_child.png"};
    // Unchecked (expanded) shows the open arrow, checked (collapsed) the
    // closed one, at every depth.
    if (variant == Folder::kWithChildren) {
        files[0] = "group_has_child_open.png";
        files[1] = "group_has_child_open_hot.png";
        files[2] = "group_has_child.png";
        files[3] = "group_has_child_hot.png";
    }
    return "width=\"45\" height=\"24\" normalimage=\"" + image(files[0]) + "\" hotimage=\"" +
           image(files[1]) + "\" selectedimage=\"" + image(files[2]) +
           "\" selectedhotimage=\"" + image(files[3]) + "\"";
}

std::string GroupName(const vault::GroupRecord& group) {
    std::string name;
    vault::DecodeText(group.name, &name);
    return name;
}

// A group node's tag is its group's id, marked so that no id reads as 0 (no
// group: the tail). The record is looked up by id when needed, so a node
// never points at a record the vault has let go of.
static_assert(sizeof(UINT_PTR) > sizeof(uint32_t));
// Bit 32 marks a group tag: id 0 gives tag 0x100000000, not 0. Id -1 gives 0x1FFFFFFFF, whose low
// 32 bits GroupIdOf turns back into -1.
constexpr UINT_PTR kGroupMark = UINT_PTR(1) << 32;

UINT_PTR NodeTag(int32_t id) { return kGroupMark | static_cast<uint32_t>(id); }

CTreeNodeUI* MakeGroupNode(const vault::GroupRecord& group, Folder variant) {
    auto* node = new CTreeNodeUI;
    node->SetTag(NodeTag(group.id));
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

// The groups of a vault by parent id, in list order.
using ChildMap = std::unordered_map<int32_t, std::vector<const vault::GroupRecord*>>;

// The row of `tree` showing group `id` (-1: none, as for the root).
int NodeIndexOf(CTreeViewUI* tree, int32_t id) {
    // Rows without the group mark, such as the tail, are skipped. The root has no node, so its id
    // gives -1, which clears the selection when passed to SelectItem.
    for (int i = 0; i < tree->GetCount(); ++i) {
        int32_t shown = 0;
        if (GroupTrees::GroupIdOf(tree->GetItemAt(i), &shown) && shown == id) return i;
    }
    return -1;
}

// Depth-first and recursive: each group's sub-groups are added under its node in the order the
// vault lists them. A group gets the arrow images only if the map holds children for its id.
void AddChildGroupNodes(CTreeNodeUI* node, int32_t id, const ChildMap& children) {
    auto it = children.find(id);
    if (it == children.end()) return;
    for (const vault::GroupRecord* g : it->second) {
        bool hasChildren = children.count(g->id) > 0;
        CTreeNodeUI* child =
            MakeGroupNode(*g, hasChildren ? Folder::kWithChildren : Folder::kNoChildren);
        node->AddChildNode(child);
        AddChildGroupNodes(child, g->id, children);
    }
}

}  // namespace

// A null node reads as tag 0 and gives false; `id` is written only on true.
bool GroupTrees::GroupIdOf(const CControlUI* node, int32_t* id) {
    const UINT_PTR tag = node ? node->GetTag() : 0;
    if ((tag & kGroupMark) == 0) return false;
    *id = static_cast<int32_t>(static_cast<uint32_t>(tag));
    return true;
}

// Looking up by id means a group the vault no longer holds gives nullptr rather than a stale
// record.
const vault::GroupRecord* GroupTrees::GroupOf(const CControlUI* node) const {
    int32_t id = 0;
    return GroupIdOf(node, &id) ? app_.vault.FindGroup(id) : nullptr;
}

void GroupTrees::Bind(ControlBinder& binder) {
    treeItem_ = binder.Bind<CTreeViewUI>("treeItem");
    treeFile_ = binder.Bind<CTreeViewUI>("treeFile");
    optItemLib_ = binder.Bind<COptionUI>("optItemLib");
    optFileLib_ = binder.Bind<COptionUI>("optFileLib");
    // Unsaved text in the password editor must be settled before the library is shown again; if it
    // cannot be, nothing changes.
    binder.OnClick("optItemLib", [this] {
        if (shown_ == Library::kPasswords && !frame_.passwords().SettleUnsavedText()) return;
        frame_.passwords().Show();
    });
    binder.OnClick("optFileLib", [this] {
        if (shown_ == Library::kPasswords && !frame_.passwords().SettleUnsavedText()) {
            // The option flips once this click is handled: it is turned back then.
            if (Backend()) Backend()->RunOnUiThread(&frame_, [this] {
                optItemLib_->Selected(true);
                optFileLib_->Selected(false);
            });
            return;
        }
        frame_.files().Show();
    });
    binder.OnClick("btnGroupMore", [this] { ShowGroupMenu(); });
    binder.On("itemselect", "treeItem", [this](TNotifyUI&) { OnSelect(Library::kPasswords); });
    binder.On("itemselect", "treeFile", [this](TNotifyUI&) { OnSelect(Library::kFiles); });
    binder.On("menu", "treeItem", [this](TNotifyUI& msg) { OnTreeMenu(Library::kPasswords, msg); });
    binder.On("menu", "treeFile", [this](TNotifyUI& msg) { OnTreeMenu(Library::kFiles, msg); });
    binder.OnMenu("menuGroupAdd", [this] { AddGroup(); });
    binder.OnMenu("menuGroupModify", [this] { RenameGroup(); });
    binder.OnMenu("menuGroupDelete", [this] { DeleteGroup(); });
    binder.OnMenu(Library::kPasswords, "menuGroupImport",
                  [this] { ImportEntriesInto(frame_, app_, SelectedGroupId(Library::kPasswords)); });
    // The password library is shown first, matching shown_'s initial value, so the file tree
    // starts hidden.
    if (treeFile_) treeFile_->SetVisible(false);
}

void GroupTrees::Fill() {
    // RemoveAll takes the old tail nodes with it, so both tail pointers are cleared before
    // rebuilding.
    treeItem_->RemoveAll();
    treeFile_->RemoveAll();
    itemTreeTail_ = fileTreeTail_ = nullptr;
    ChildMap children;
    // The map holds pointers into the vault's group list; they are used only while Fill runs.
    for (const vault::GroupRecord& g : app_.vault.groups()) children[g.parentId].push_back(&g);
    // Each top-level subtree is built before it joins its tree, so rows are
    // appended once instead of inserted one by one.
    for (Library library : {Library::kPasswords, Library::kFiles}) {
        auto it = children.find(RootGroupId(library));
        // A library with no top-level groups gets no tail node.
        if (it == children.end()) continue;
        CTreeViewUI* tree = TreeOf(library);
        for (const vault::GroupRecord* g : it->second) {
            bool hasChildren = children.count(g->id) > 0;
            CTreeNodeUI* node =
                MakeGroupNode(*g, hasChildren ? Folder::kWithChildren : Folder::kNoChildren);
            AddChildGroupNodes(node, g->id, children);
            // Top-level groups start collapsed, their sub-groups expanded.
            node->GetFolderButton()->Selected(true, false);
            tree->Add(node);
        }
        CTreeNodeUI* tail = MakeTailNode();
        tree->Add(tail);
        TailOf(library) = tail;
    }
}

void GroupTrees::OnSelect(Library library) {
    // Set around the SelectItem below, so the selection that puts the tree back is not handled as
    // a new choice.
    if (reselecting_) return;
    CTreeViewUI* tree = TreeOf(library);
    int cur = tree->GetCurSel();
    const vault::GroupRecord* group = GroupOf(cur >= 0 ? tree->GetItemAt(cur) : nullptr);
    // With no row chosen, or a row that is not a group, the library's root is shown.
    int32_t id = group ? group->id : RootGroupId(library);
    ShowPanes(library);
    if (library == Library::kPasswords) {
        if (!frame_.passwords().SettleUnsavedText()) {
            // Stay on the edited entry: its group (or the search) stays chosen.
            reselecting_ = true;
            // When the shown group is the root or a search, NodeIndexOf gives -1 and the tree's
            // selection is cleared.
            tree->SelectItem(NodeIndexOf(tree, frame_.passwords().shownGroup()), false, false);
            reselecting_ = false;
            return;
        }
        frame_.passwords().Fill(id);
        frame_.passwords().ClearEditor();
    } else {
        frame_.files().Fill(id);
    }
}

void GroupTrees::OnTreeMenu(Library library, const TNotifyUI& msg) {
    CTreeViewUI* tree = TreeOf(library);
    // The first visible node under the pointer becomes the selection.
    for (int i = 0; i < tree->GetCount(); ++i) {
        CControlUI* node = tree->GetItemAt(i);
        const RECT& rc = node->GetPos();
        if (node->IsVisible() && msg.ptMouse.x >= rc.left && msg.ptMouse.x <= rc.right &&
            msg.ptMouse.y >= rc.top && msg.ptMouse.y <= rc.bottom) {
            tree->SelectItem(i, false, true);
            break;
        }
    }
    ShowGroupMenu();
}

void GroupTrees::ShowPanes(Library library) {
    const bool items = library == Library::kPasswords;
    shown_ = library;
    frame_.passwords().SetVisible(items);
    frame_.files().SetVisible(!items);
    optItemLib_->Selected(items);
    optFileLib_->Selected(!items);
    treeItem_->SetVisible(items);
    treeFile_->SetVisible(!items);
    // Showing a tree shows all its rows; collapsed groups hide theirs again.
    for (CTreeNodeUI* node : TreeOf(library)->GetRootNodes()) node->UpdateChildVisibility();
    // Only one tree holds a selection at a time, so the other library's choice is dropped.
    TreeOf(items ? Library::kFiles : Library::kPasswords)->SelectItem(-1);
    // A group or library chosen ends a search.
    frame_.passwords().EndSearch();
}

void GroupTrees::ShowGroupMenu() {
    POINT at = GetCursorPos();
    // The menu opens 40 pixels left of and 9 below the cursor.
    CMenuWnd* menu = CMenuWnd::Show(&frame_, "menuGroup.xml", POINT{at.x - 40, at.y + 9});
    // Importing is for the password library: the file library's menu is without it.
    CControlUI* import = menu ? menu->GetManager().FindControl("menuGroupImport") : nullptr;
    if (import && shown_ == Library::kFiles) {
        // The hidden item's height comes off both the menu's root and its window: with a 30-pixel
        // item, the window becomes 30 pixels shorter.
        const int height = import->GetFixedHeight();
        import->SetVisible(false);
        if (CControlUI* root = menu->GetManager().GetRoot())
            root->SetFixedHeight(root->GetFixedHeight() - height);
        RECT rc{};
        GetWindowRect(menu, &rc);
        MoveWindow(menu, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top - height);
    }
}

CTreeNodeUI* GroupTrees::ChosenNode() const {
    CTreeViewUI* tree = TreeOf(shown_);
    int cur = tree->GetCurSel();
    return cur >= 0 ? static_cast<CTreeNodeUI*>(tree->GetItemAt(cur)) : nullptr;
}

void GroupTrees::AddGroup() {
    CTreeNodeUI* node = ChosenNode();
    const vault::GroupRecord* group = GroupOf(node);
    // A chosen non-group row, such as the tail, or no choice at all, adds at the library's root;
    // the node is passed only with a real group.
    const int32_t parentId = group ? group->id : RootGroupId(shown_);
    if (app_.groupEditWnd)
        app_.groupEditWnd->ShowGroupEditor(5, shown_, group ? node : nullptr, parentId, nullptr);
}

void GroupTrees::RenameGroup() {
    CTreeNodeUI* node = ChosenNode();
    const vault::GroupRecord* group = GroupOf(node);
    // Renaming needs a chosen group. The editor compares names among the renamed group's siblings,
    // found through its parentId.
    if (group && app_.groupEditWnd)
        app_.groupEditWnd->ShowGroupEditor(5, shown_, node, group->id, group);
}

void GroupTrees::DeleteGroup() {
    CTreeNodeUI* node = ChosenNode();
    const vault::GroupRecord* group = GroupOf(node);
    if (!group) return;
    const bool items = shown_ == Library::kPasswords;
    const char* pattern = items ? texts::kDeleteItemGroup : texts::kDeleteFileGroup;
    std::string question = FormatText(pattern, GroupName(*group).c_str());
    // Only OK deletes; cancelling or closing the question leaves everything as it was.
    if (ShowMessage(&frame_, question, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
    if (items) {
        DeleteItemGroupNode(node);
    } else {
        DeleteFileGroupNode(node);
    }
}

bool GroupTrees::AddGroupNode(Library library, CTreeNodeUI* parent, int32_t id,
                              const std::string& name) {
    const vault::GroupRecord* p = GroupOf(parent);
    const vault::GroupRecord* group = app_.vault.AddGroup(id, p ? p->id : RootGroupId(library), name);
    // After a reload the trees were rebuilt and `parent` is no longer in the tree, so only the
    // vault's answer is returned.
    if (frame_.watch().AfterChange()) return group != nullptr;
    if (!group) {
        ShowMessage(&frame_, texts::kSaveFailed + app_.vault.last_error().message(),
                    MB_OK | MB_ICONINFORMATION);
        return false;
    }
    CTreeNodeUI* node = MakeGroupNode(*group, Folder::kNoChildren);
    if (parent) {
        parent->AddChildNode(node);
        // The parent now has a sub-group, so it takes the arrow images. Unchecking its button
        // opens it, since checked means collapsed.
        parent->SetAttribute("folderattr", FolderAttributes(Folder::kWithChildren));
        // Opened, so the new group is seen under its parent.
        parent->GetFolderButton()->SetCheck(false);
        return true;
    }
    CTreeViewUI* tree = TreeOf(library);
    CTreeNodeUI*& tail = TailOf(library);
    // The tail is taken out and a new one added after the new node, so the tail stays the last
    // top-level row. A tree that had no tail gains one here.
    if (tail) tree->Remove(tail);
    tree->Add(node);
    tail = MakeTailNode();
    tree->Add(tail);
    return true;
}

int32_t GroupTrees::SelectedGroupId(Library library) const {
    CTreeViewUI* tree = TreeOf(library);
    int cur = tree->GetCurSel();
    const vault::GroupRecord* group = GroupOf(cur >= 0 ? tree->GetItemAt(cur) : nullptr);
    return group ? group->id : RootGroupId(library);
}

// The target is always the row before `node`: its previous sibling, its parent when it is the
// first child, or the nearest earlier visible top-level group. That row's index survives the
// removal, so it can be computed beforehand. A first top-level group gives -1.
int GroupTrees::SelectionAfterDelete(Library library, CTreeNodeUI* node) const {
    CTreeViewUI* tree = TreeOf(library);
    if (CTreeNodeUI* parent = node->GetParentNode()) {
        const auto& siblings = parent->GetChildNodes();
        auto it = std::find(siblings.begin(), siblings.end(), node);
        if (it == siblings.begin() || it == siblings.end()) return tree->GetItemIndex(parent);
        return tree->GetItemIndex(*(it - 1));
    }
    const auto& tops = tree->GetRootNodes();
    auto it = std::find(tops.begin(), tops.end(), node);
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
    if (CTreeNodeUI* parent = node->GetParentNode()) {
        // A parent left with no sub-groups goes back to the childless images.
        parent->RemoveChildNode(node);
        if (parent->GetCountChild() == 0)
            parent->SetAttribute("folderattr", FolderAttributes(Folder::kNoChildren));
        return;
    }
    tree->Remove(node);
    // The tail exists only while the tree holds a top-level group, so it goes with the last one.
    if (tree->GetCount() == 1 && tree->GetItemAt(0) == tail) {
        tree->Remove(tail);
        tail = nullptr;
    }
}

}  // namespace

void GroupTrees::DeleteItemGroupNode(CTreeNodeUI* node) {
    const vault::GroupRecord* group = GroupOf(node);
    if (!group) return;
    int target = SelectionAfterDelete(Library::kPasswords, node);
    // The vault first: a change it cannot write leaves group and node alone.
    const bool deleted = app_.vault.DeleteGroup(group);
    // A reload rebuilt the trees, so `node` no longer belongs to them and nothing more is done
    // with it.
    if (frame_.watch().AfterChange()) return;
    if (!deleted) {
        ShowMessage(&frame_, texts::kSaveFailed + app_.vault.last_error().message(),
                    MB_OK | MB_ICONINFORMATION);
        return;
    }
    RemoveGroupNode(treeItem_, itemTreeTail_, node);
    frame_.UpdateStatusBar();
    if (target >= 0) {
        treeItem_->SelectItem(target, false, true);
    } else {
        // With no row to move to, the library's root group is shown.
        frame_.passwords().Show();
    }
}

void GroupTrees::DeleteFileGroupNode(CTreeNodeUI* node) {
    const vault::GroupRecord* group = GroupOf(node);
    if (!group) return;
    // A job works on the file list; its groups stay until it ends.
    if (frame_.RefuseWhileJob(texts::kWaitBeforeDelete)) return;
    int target = SelectionAfterDelete(Library::kFiles, node);
    // The file section is saved only if the delete succeeded. A false result may still mean the
    // group left the vault's lists, so the shown node cannot be trusted.
    const bool deleted = app_.vault.DeleteGroup(group) && app_.vault.SaveFileSection();
    if (frame_.watch().AfterChange()) return;
    if (!deleted) {
        ShowMessage(&frame_, texts::kSaveFailed + app_.vault.last_error().message(),
                    MB_OK | MB_ICONINFORMATION);
        // What the disk holds: rebuild from the lists as they are now.
        Fill();
        frame_.files().Show();
        frame_.UpdateStatusBar();
        return;
    }
    RemoveGroupNode(treeFile_, fileTreeTail_, node);
    frame_.UpdateStatusBar();
    if (target >= 0) {
        treeFile_->SelectItem(target, false, true);
    } else {
        frame_.files().Show();
    }
}

void GroupTrees::Release() {
    // Both tails go with their trees; clearing the pointers keeps later code from using removed
    // nodes.
    treeItem_->RemoveAll();
    treeFile_->RemoveAll();
    itemTreeTail_ = fileTreeTail_ = nullptr;
}

}  // namespace ui
