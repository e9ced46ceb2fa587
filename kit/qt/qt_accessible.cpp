/*
 * Exposes kit controls, which are not Qt widgets, to Qt accessibility. A factory, installed by
 * InstallKitAccessibility, gives each KitWidget a WindowAccessible whose children are the window's
 * meaningful controls plus the visible edit field. Each control gets a ControlAccessible that
 * AccessibleOf makes lazily, registers with Qt and keys by control pointer in a static registry.
 * Tree shape, names, roles and states are recomputed from the live control tree on every query;
 * only the registry persists. NotifyAccessible turns kit events into Qt accessibility events, sent
 * to an optional observer and to Qt, and on kGone invalidates and deletes the control's object.
 */
#include "kit/qt/qt_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLineEdit>
#include <QWindow>
#include <unordered_map>

#include "kit/controls/edit.h"
#include "kit/controls/list.h"
#include "kit/controls/option.h"
#include "kit/controls/progress.h"
#include "kit/controls/tree.h"
#include "kit/paint_manager.h"
#include "kit/qt/qt_window.h"

namespace DuiLib {

namespace {

// Returns nullptr when the control has no manager, the manager has no paint window, or that window
// is gone; callers treat this as the control not being shown.
QtNativeWindow* NativeOf(CControlUI* c) {
    CPaintManagerUI* pm = c ? c->GetManager() : nullptr;
    CWindowWnd* w = pm ? pm->GetPaintWindow() : nullptr;
    if (!w || !w->IsWindow()) return nullptr;
    return static_cast<QtNativeWindow*>(w->Native());
}

// GetInterface answers nullptr for other kinds of control, so these casts double as type tests.
CListUI* AsList(CControlUI* c) { return static_cast<CListUI*>(c->GetInterface("List")); }
IListItemUI* AsRow(CControlUI* c) { return static_cast<IListItemUI*>(c->GetInterface("ListItem")); }

// Controls a user meets: everything else (layouts, spacers, pictures) only
// groups or decorates them and is left out of the accessible tree.
bool Meaningful(CControlUI* c) {
    // The header test runs first, so a header is dropped whatever other kinds it answers.
    if (c->GetInterface("ListHeader")) return false;
    if (c->GetInterface("List") || c->GetInterface("ListItem")) return true;
    if (c->GetInterface("Button") || c->GetInterface("Edit") || c->GetInterface("Progress"))
        return true;
    // A label counts only when it has text; an empty label is treated as decoration.
    if (c->GetInterface("Label")) return !c->GetText().empty();
    return false;
}

void CollectMeaningful(CControlUI* c, std::vector<CControlUI*>& out) {
    // A non-container has no children. A meaningful control ends the descent here; what lies
    // inside it comes from ChildrenOf called on that control.
    auto* box = static_cast<CContainerUI*>(c->GetInterface("Container"));
    if (!box) return;
    for (int i = 0; i < box->GetCount(); ++i) {
        CControlUI* child = box->GetItemAt(i);
        // A hidden child hides its whole subtree, meaningful descendants included.
        if (!child->IsVisible()) continue;
        if (Meaningful(child))
            out.push_back(child);
        else
            CollectMeaningful(child, out);
    }
}

// The accessible children of a control: a list's shown rows, a row's cells,
// and for anything else the meaningful controls inside it.
std::vector<CControlUI*> ChildrenOf(CControlUI* c) {
    std::vector<CControlUI*> out;
    if (CListUI* list = AsList(c)) {
        // A model list's rows in view are the row controls it has, bound to
        // the model's rows.
        int first = 0, last = list->GetCount() - 1;
        // Without a model every item is a candidate. With a model, RowsInRect narrows first and
        // last to the rows inside the list body (say 10 and 24), and a false result means no row
        // shows.
        if (list->GetModel() && !list->RowsInRect(list->GetList()->GetPos(), &first, &last)) return out;
        for (int i = first; i <= last; ++i) {
            CControlUI* row = list->GetItemAt(i);
            if (row && row->IsVisible()) out.push_back(row);
        }
        return out;
    }
    // Tree nodes and menu entries are single items (their folder button and
    // text are parts of them).
    if (c->GetInterface("TreeNode") || c->GetInterface("MenuElement")) return out;
    CollectMeaningful(c, out);
    return out;
}

// The nearest meaningful ancestor, or nullptr for the window itself.
CControlUI* AccessibleParent(CControlUI* c) {
    // For example, a text cell inside a row reports the row, and a row reports its list.
    for (CControlUI* p = c->GetParent(); p; p = p->GetParent()) {
        if (Meaningful(p)) return p;
    }
    return nullptr;
}

CListUI* ListOfRow(CControlUI* row) {
    // Finds the first list ancestor; unlike AccessibleParent, it walks past meaningful ancestors
    // that are not lists.
    for (CControlUI* p = row->GetParent(); p; p = p->GetParent()) {
        if (CListUI* list = AsList(p)) return list;
    }
    return nullptr;
}

std::string Trimmed(std::string text) {
    // Strips trailing full-width colons first, then ASCII colons, then spaces, each as often as it
    // repeats; "Name :" loses ":" and then " ", leaving "Name".
    for (std::string_view tail : {"：", ":", " "}) {
        while (text.size() >= tail.size() &&
               text.compare(text.size() - tail.size(), tail.size(), tail) == 0)
            text.erase(text.size() - tail.size());
    }
    return text;
}

// An edit's name: the text of the label just before it in its row, else its
// prompt text, else its tooltip.
std::string EditName(CEditUI* edit) {
    if (auto* box = static_cast<CContainerUI*>(
            edit->GetParent() ? edit->GetParent()->GetInterface("Container") : nullptr)) {
        CControlUI* before = nullptr;
        // Scans only the siblings before the edit and keeps the last match, so the nearest label
        // wins; a row [Label "User:", Edit] names the edit "User".
        for (int i = 0; i < box->GetCount() && box->GetItemAt(i) != edit; ++i) {
            CControlUI* c = box->GetItemAt(i);
            // Buttons and edits are skipped even when they also answer Label.
            if (c->IsVisible() && c->GetInterface("Label") && !c->GetInterface("Button") &&
                !c->GetInterface("Edit") && !c->GetText().empty())
                before = c;
        }
        if (before) return Trimmed(before->GetText());
    }
    if (!edit->GetPromptText().empty()) return edit->GetPromptText();
    return edit->GetToolTip();
}

std::string NameOf(CControlUI* c) {
    // Precedence: explicit accessible name, then edit naming, tree node item text, joined row
    // cells, the control's own text, and last its tooltip.
    if (!c->GetAccessibleName().empty()) return c->GetAccessibleName();
    if (auto* edit = static_cast<CEditUI*>(c->GetInterface("Edit"))) return EditName(edit);
    if (auto* node = static_cast<CTreeNodeUI*>(c->GetInterface("TreeNode")))
        return node->GetItemText();
    // Menu elements skip the joined-cell naming and fall through to their own text.
    if (c->GetInterface("ListItem") && !c->GetInterface("MenuElement")) {
        std::string joined;
        std::vector<CControlUI*> cells;
        CollectMeaningful(c, cells);
        // Empty cells are skipped, so cells "a.txt", "" and "12 KB" give "a.txt 12 KB".
        for (CControlUI* cell : cells) {
            if (cell->GetText().empty()) continue;
            if (!joined.empty()) joined += " ";
            joined += cell->GetText();
        }
        if (!joined.empty()) return joined;
    }
    if (!c->GetText().empty()) return c->GetText();
    return c->GetToolTip();
}

QAccessible::Role RoleOf(CControlUI* c) {
    // The tests run from specific to general (menu before list, tree node before list item), and
    // the first match decides the role.
    if (c->GetInterface("Menu")) return QAccessible::PopupMenu;
    if (c->GetInterface("TreeView")) return QAccessible::Tree;
    if (c->GetInterface("List")) return QAccessible::List;
    if (c->GetInterface("MenuElement")) return QAccessible::MenuItem;
    if (c->GetInterface("TreeNode")) return QAccessible::TreeItem;
    if (c->GetInterface("ListItem")) return QAccessible::ListItem;
    if (auto* option = static_cast<COptionUI*>(c->GetInterface("Option"))) {
        // A checkbox, or an option with no group, toggles on its own; an option in a group is a
        // radio button.
        if (c->GetInterface("CheckBox") || option->GetGroup().empty()) return QAccessible::CheckBox;
        return QAccessible::RadioButton;
    }
    if (c->GetInterface("Button")) return QAccessible::PushButton;
    if (c->GetInterface("Edit")) return QAccessible::EditableText;
    if (c->GetInterface("Progress")) return QAccessible::ProgressBar;
    // A plain control whose nearest meaningful ancestor is a row is a cell of that row.
    if (AccessibleParent(c) && AccessibleParent(c)->GetInterface("ListItem"))
        return QAccessible::Cell;
    return QAccessible::StaticText;
}

bool HasFocus(CControlUI* c) {
    CPaintManagerUI* pm = c->GetManager();
    return pm && pm->GetFocus() == c;
}

// The accessible object of one kit control. Registered with Qt (which owns
// it) on first use and deleted when the control goes (AccessEvent::kGone).
class ControlAccessible : public QAccessibleInterface,
                          public QAccessibleActionInterface,
                          public QAccessibleValueInterface {
  public:
    explicit ControlAccessible(CControlUI* control) : control_(control) {}
    // After Invalidate every query gives an empty or invalid answer, because isValid needs
    // control_.
    void Invalidate() { control_ = nullptr; }
    CControlUI* control() const { return control_; }

    // The object is also invalid once the control's window is gone, even before kGone arrives.
    bool isValid() const override { return control_ && NativeOf(control_); }
    // No QObject stands behind a kit control.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        QtNativeWindow* n = NativeOf(control_);
        return n ? n->widget()->windowHandle() : nullptr;
    }

    QAccessibleInterface* parent() const override {
        if (!isValid()) return nullptr;
        // A control with no meaningful ancestor hangs under the window widget's interface.
        if (CControlUI* p = AccessibleParent(control_)) return AccessibleOf(p);
        return QAccessible::queryAccessibleInterface(NativeOf(control_)->widget());
    }
    QAccessibleInterface* child(int index) const override {
        if (!isValid()) return nullptr;
        // Children are recomputed on each call, so indexes follow current visibility and
        // scrolling, and AccessibleOf creates their objects on demand.
        auto children = ChildrenOf(control_);
        if (index < 0 || index >= static_cast<int>(children.size())) return nullptr;
        return AccessibleOf(children[index]);
    }
    int childCount() const override {
        return isValid() ? static_cast<int>(ChildrenOf(control_).size()) : 0;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!isValid() || !child) return -1;
        auto children = ChildrenOf(control_);
        for (size_t i = 0; i < children.size(); ++i) {
            if (AccessibleOf(children[i]) == child) return static_cast<int>(i);
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        if (!isValid()) return nullptr;
        // rect() is in screen coordinates, like x and y here; the first hit in child order wins.
        for (CControlUI* c : ChildrenOf(control_)) {
            QAccessibleInterface* i = AccessibleOf(c);
            if (i && i->rect().contains(x, y)) return i;
        }
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        if (!isValid()) return nullptr;
        // Only a direct accessible child is reported; focus deeper down gives nullptr.
        CControlUI* focus = control_->GetManager()->GetFocus();
        for (CControlUI* c : ChildrenOf(control_)) {
            if (c == focus) return AccessibleOf(c);
        }
        return nullptr;
    }

    QString text(QAccessible::Text t) const override {
        if (!isValid()) return QString();
        switch (t) {
            case QAccessible::Name:
                return QString::fromStdString(NameOf(control_));
            case QAccessible::Description: {
                const std::string& tip = control_->GetToolTip();
                // The tooltip counts as a description only when it is not already the name, so it
                // is not read twice.
                return tip != NameOf(control_) ? QString::fromStdString(tip) : QString();
            }
            case QAccessible::Value:
                // A password edit answers its mask, never the password.
                if (auto* edit = static_cast<CEditUI*>(control_->GetInterface("Edit")))
                    return QString::fromStdString(edit->GetDisplayText());
                if (auto* p = static_cast<CProgressUI*>(control_->GetInterface("Progress")))
                    return QString::number(p->GetValue());
                return QString();
            default:
                return QString();
        }
    }
    void setText(QAccessible::Text t, const QString& text) override {
        // Only the value of an enabled, writable edit can be set, and it goes through
        // OnNativeTextChanged as typed text would.
        if (!isValid() || t != QAccessible::Value) return;
        auto* edit = static_cast<CEditUI*>(control_->GetInterface("Edit"));
        if (edit && !edit->IsReadOnly() && edit->IsEnabled())
            edit->OnNativeTextChanged(text.toStdString());
    }

    QRect rect() const override {
        QtNativeWindow* n = NativeOf(control_);
        if (!n) return QRect();
        RECT rc = control_->GetPos();
        // GetPos is in client coordinates; (10,20)-(110,44) in a widget at screen (300,200) gives
        // a 100×24 rect at (310,220).
        QPoint topLeft = n->widget()->mapToGlobal(QPoint(rc.left, rc.top));
        return QRect(topLeft, QSize(rc.right - rc.left, rc.bottom - rc.top));
    }

    QAccessible::Role role() const override {
        return isValid() ? RoleOf(control_) : QAccessible::NoRole;
    }

    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        CControlUI* c = control_;
        s.invisible = !c->IsVisible();
        s.disabled = !c->IsEnabled();
        // Rows count as focusable whether or not they are tab stops.
        s.focusable = c->IsTabStop() || c->GetInterface("ListItem");
        s.focused = HasFocus(c);
        if (auto* edit = static_cast<CEditUI*>(c->GetInterface("Edit"))) {
            s.editable = !edit->IsReadOnly();
            s.readOnly = edit->IsReadOnly();
            s.passwordEdit = edit->IsPasswordMode();
            // The desktop's field over a focused edit holds the real focus.
            if (QtNativeWindow* n = NativeOf(c)) {
                if (n->lineEdit() && HasFocus(c)) s.focused = true;
            }
        } else if (auto* option = static_cast<COptionUI*>(c->GetInterface("Option"))) {
            s.checkable = true;
            s.checked = option->IsSelected();
        } else if (IListItemUI* row = AsRow(c)) {
            s.selectable = true;
            s.selected = row->IsSelected();
            CListUI* list = ListOfRow(c);
            if (list) {
                // A row scrolled out of the list's view is off screen.
                RECT body = list->GetList()->GetPos(), shown;
                s.offscreen = !IntersectRect(&shown, body, c->GetPos());
                // A row also counts as focused when its list has focus and the row is the list's
                // current selection.
                s.focused = s.focused || (HasFocus(list) && list->GetCurSel() == row->GetIndex());
            }
            if (auto* node = static_cast<CTreeNodeUI*>(c->GetInterface("TreeNode"))) {
                // Only a node with child nodes is expandable; a leaf reports neither expanded nor
                // collapsed.
                bool parent = !node->GetChildNodes().empty();
                s.expandable = parent;
                s.expanded = parent && node->IsExpanded();
                s.collapsed = parent && !node->IsExpanded();
            }
        } else if (CListUI* list = AsList(c)) {
            s.multiSelectable = list->IsMultiSelect();
            s.extSelectable = list->IsMultiSelect();
        } else if (!c->GetInterface("Button") && !c->GetInterface("Progress")) {
            // The remaining controls, such as labels and cells, are marked read-only; buttons and
            // progress bars are not.
            s.readOnly = true;
        }
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType t) override {
        // Every control offers the action interface; only progress bars offer the value interface.
        if (t == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
        if (t == QAccessible::ValueInterface && control_ && control_->GetInterface("Progress"))
            return static_cast<QAccessibleValueInterface*>(this);
        return nullptr;
    }

    // Actions: press a button, toggle an option or a tree node, select a
    // row, focus, open the context menu.
    QStringList actionNames() const override {
        QStringList names;
        // An invalid or disabled control offers no actions.
        if (!isValid() || !control_->IsEnabled()) return names;
        CControlUI* c = control_;
        // Option is tested before Button, so an option that also answers Button offers toggle
        // rather than press.
        if (c->GetInterface("Option")) {
            names << toggleAction();
        } else if (c->GetInterface("Button")) {
            names << pressAction();
        } else if (auto* node = static_cast<CTreeNodeUI*>(c->GetInterface("TreeNode"))) {
            names << pressAction();
            if (!node->GetChildNodes().empty()) names << toggleAction();
        } else if (c->GetInterface("ListItem")) {
            names << pressAction();
        }
        if (c->IsTabStop() || c->GetInterface("ListItem")) names << setFocusAction();
        // Show-menu is offered when the control itself or any ancestor uses a context menu.
        if (ContextMenuOwner()) names << showMenuAction();
        return names;
    }
    QString localizedActionDescription(const QString& name) const override { return name; }
    void doAction(const QString& name) override {
        if (!isValid() || !control_->IsEnabled()) return;
        CControlUI* c = control_;
        CPaintManagerUI* pm = c->GetManager();
        if (name == setFocusAction()) {
            pm->SetFocus(c);
        } else if (name == showMenuAction()) {
            if (IListItemUI* row = AsRow(c)) {
                // Selecting the row first makes the keyboard context menu act on that row; any
                // other control gets focus instead.
                if (CListUI* list = ListOfRow(c)) list->SelectItem(row->GetIndex(), true);
            } else {
                pm->SetFocus(c);
            }
            pm->OpenContextMenuFromKeyboard();
        } else if (auto* node = static_cast<CTreeNodeUI*>(c->GetInterface("TreeNode"));
                   node && name == toggleAction()) {
            node->ToggleFolder();
        } else if (IListItemUI* row = AsRow(c); row && name == pressAction()) {
            if (CListUI* list = ListOfRow(c)) list->SelectItem(row->GetIndex(), true);
        } else if (name == pressAction() || name == toggleAction()) {
            c->Activate();
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    QVariant currentValue() const override {
        auto* p = static_cast<CProgressUI*>(control_->GetInterface("Progress"));
        return p ? QVariant(p->GetValue()) : QVariant();
    }
    // Values are read-only, so a set is ignored.
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override {
        auto* p = static_cast<CProgressUI*>(control_->GetInterface("Progress"));
        return p ? QVariant(p->GetMaxValue()) : QVariant();
    }
    QVariant minimumValue() const override {
        auto* p = static_cast<CProgressUI*>(control_->GetInterface("Progress"));
        return p ? QVariant(p->GetMinValue()) : QVariant();
    }
    QVariant minimumStepSize() const override { return 1; }

  private:
    // The control whose "menu" a right click here would send, or nullptr.
    CControlUI* ContextMenuOwner() const {
        // The walk starts at the control itself and then climbs through its ancestors.
        for (CControlUI* p = control_; p; p = p->GetParent()) {
            if (p->IsContextMenuUsed()) return p;
        }
        return nullptr;
    }

    CControlUI* control_;
};

// Maps each control pointer to Qt's interface id; an entry leaves on kGone or when Qt no longer
// knows the id.
std::unordered_map<CControlUI*, QAccessible::Id>& Registry() {
    static std::unordered_map<CControlUI*, QAccessible::Id> ids;
    return ids;
}

// The kit window's widget: a window (or dialog, when it has an owner) whose
// children are the meaningful controls of its tree, and the desktop's field
// over a focused edit.
class WindowAccessible : public QAccessibleWidget {
  public:
    // The role at construction comes from the Qt window's transient parent, while role() below
    // answers from the kit window's owner at each query.
    explicit WindowAccessible(KitWidget* widget)
        : QAccessibleWidget(widget, widget->isWindow() && widget->windowHandle() &&
                                            widget->windowHandle()->transientParent()
                                        ? QAccessible::Dialog
                                        : QAccessible::Window) {}

    QAccessible::Role role() const override {
        CWindowWnd* w = Window();
        if (w && w->GetOwner()) return QAccessible::Dialog;
        return QAccessible::Window;
    }
    // Field adds one slot for the visible edit field, placed after all the controls.
    int childCount() const override { return static_cast<int>(Children().size()) + Field(); }
    QAccessibleInterface* child(int index) const override {
        auto children = Children();
        if (index >= 0 && index < static_cast<int>(children.size()))
            return AccessibleOf(children[index]);
        if (index == static_cast<int>(children.size()) && Field())
            return QAccessible::queryAccessibleInterface(LineEdit());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child) return -1;
        auto children = Children();
        for (size_t i = 0; i < children.size(); ++i) {
            if (AccessibleOf(children[i]) == child) return static_cast<int>(i);
        }
        if (Field() && child->object() == LineEdit()) return static_cast<int>(children.size());
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        // Scans backwards, so the edit field, which is last and sits over its edit, wins over the
        // control beneath it.
        for (int i = childCount() - 1; i >= 0; --i) {
            QAccessibleInterface* c = child(i);
            if (c && c->rect().contains(x, y)) return c;
        }
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        // The desktop field holds real Qt focus over a focused edit; otherwise the answer is the
        // focused control anywhere in the window, not only a direct child.
        if (Field() && LineEdit()->hasFocus()) return QAccessible::queryAccessibleInterface(LineEdit());
        CWindowWnd* w = Window();
        CPaintManagerUI* pm = w ? PaintManagerOf(w) : nullptr;
        CControlUI* focus = pm ? pm->GetFocus() : nullptr;
        return focus ? AccessibleOf(focus) : nullptr;
    }

  private:
    CWindowWnd* Window() const { return static_cast<KitWidget*>(widget())->KitWindow(); }
    static CPaintManagerUI* PaintManagerOf(CWindowWnd* w) { return w->PaintManager(); }
    std::vector<CControlUI*> Children() const {
        CWindowWnd* w = Window();
        CPaintManagerUI* pm = w ? PaintManagerOf(w) : nullptr;
        CControlUI* root = pm ? pm->GetRoot() : nullptr;
        if (!root) return {};
        // A meaningful root stands alone; otherwise the root's meaningful descendants become the
        // window's children.
        if (Meaningful(root)) return {root};
        return ChildrenOf(root);
    }
    QLineEdit* LineEdit() const {
        CWindowWnd* w = Window();
        if (!w || !w->IsWindow()) return nullptr;
        return static_cast<QtNativeWindow*>(w->Native())->lineEdit();
    }
    int Field() const {
        QLineEdit* e = LineEdit();
        // A hidden field counts as absent.
        return e && e->isVisible() ? 1 : 0;
    }
};

std::function<void(QAccessibleEvent*)>& Observer() {
    // Stays empty until ObserveAccessibleEvents sets it.
    static std::function<void(QAccessibleEvent*)> observer;
    return observer;
}

void Announce(QAccessibleEvent& e) {
    // The observer sees each event before Qt does.
    if (Observer()) Observer()(&e);
    QAccessible::updateAccessibility(&e);
}

QAccessibleInterface* Factory(const QString&, QObject* object) {
    // Only kit widgets get this interface; nullptr for any other object leaves it to other
    // factories or Qt's defaults.
    if (auto* widget = dynamic_cast<KitWidget*>(object)) return new WindowAccessible(widget);
    return nullptr;
}

}  // namespace

std::string AccessibleNameOf(CControlUI* control) { return control ? NameOf(control) : ""; }

void ObserveAccessibleEvents(std::function<void(QAccessibleEvent*)> observer) {
    Observer() = std::move(observer);
}

void InstallKitAccessibility() {
    // The guard installs the factory once, however often this is called.
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(Factory);
}

QAccessibleInterface* AccessibleOf(CControlUI* control) {
    // Controls that are not in a live window get no object.
    if (!control || !NativeOf(control)) return nullptr;
    auto& ids = Registry();
    auto it = ids.find(control);
    if (it != ids.end()) {
        // Qt may have deleted the interface, in which case the stale id is dropped and a fresh
        // object is registered.
        if (QAccessibleInterface* i = QAccessible::accessibleInterface(it->second)) return i;
        ids.erase(it);
    }
    auto* iface = new ControlAccessible(control);
    // Once registered, iface belongs to Qt; the registry keeps only its id.
    ids[control] = QAccessible::registerAccessibleInterface(iface);
    return iface;
}

void NotifyAccessible(CControlUI* control, AccessEvent event) {
    auto& ids = Registry();
    // Teardown runs even when no reader is active, so no object outlives its control.
    if (event == AccessEvent::kGone) {
        auto it = ids.find(control);
        if (it == ids.end()) return;
        QAccessible::Id id = it->second;
        ids.erase(it);
        if (auto* i = static_cast<ControlAccessible*>(QAccessible::accessibleInterface(id))) {
            // The control pointer is cleared before Qt deletes the object, so any call reaching it
            // meanwhile sees it as invalid.
            i->Invalidate();
            QAccessible::deleteAccessibleInterface(id);
        }
        return;
    }
    // Nothing to tell while no reader listens; and a change of a control no
    // reader has asked about yet (a list being filled) makes no object.
    if (!QAccessible::isActive() && !Observer()) return;
    QtNativeWindow* native = NativeOf(control);
    if (!native || !native->widget()->isVisible()) return;
    // Only focus and selection may create an object for an unknown control; other changes are
    // skipped until a reader asks about it.
    bool known = ids.count(control) != 0;
    if (!known && event != AccessEvent::kFocus && event != AccessEvent::kSelection) return;
    switch (event) {
        case AccessEvent::kFocus: {
            // A focused edit's desktop field (named like the edit when it
            // showed) takes the real focus and Qt announces it itself.
            if (control->GetInterface("Edit")) {
                if (QLineEdit* field = native->lineEdit()) {
                    QAccessibleEvent e(field, QAccessible::Focus);
                    // The event is built on the field and handed only to the observer, not to Qt.
                    if (Observer()) Observer()(&e);
                    return;
                }
            }
            QAccessibleEvent e(AccessibleOf(control), QAccessible::Focus);
            Announce(e);
            return;
        }
        case AccessEvent::kSelection: {
            CListUI* list = AsList(control);
            // Announces the list's current row; when there is no selection (index -1), or the
            // control is not a list, the control itself is announced.
            CControlUI* row =
                list && list->GetCurSel() >= 0 ? list->GetItemAt(list->GetCurSel()) : nullptr;
            QAccessibleEvent e(AccessibleOf(row ? row : control), QAccessible::Selection);
            Announce(e);
            return;
        }
        case AccessEvent::kTextChanged: {
            auto* edit = static_cast<CEditUI*>(control->GetInterface("Edit"));
            if (!edit) return;
            // The mask, never a password, is what changed for a reader.
            QAccessibleValueChangeEvent e(AccessibleOf(control),
                                          QString::fromStdString(edit->GetDisplayText()));
            Announce(e);
            return;
        }
        case AccessEvent::kNameChanged: {
            // Edits raise no name-change event.
            if (control->GetInterface("Edit")) return;
            QAccessibleEvent e(AccessibleOf(control), QAccessible::NameChanged);
            Announce(e);
            return;
        }
        case AccessEvent::kValueChanged: {
            auto* p = static_cast<CProgressUI*>(control->GetInterface("Progress"));
            if (!p) return;
            QAccessibleValueChangeEvent e(AccessibleOf(control), p->GetValue());
            Announce(e);
            return;
        }
        case AccessEvent::kStateChanged: {
            // The set flags mark which states may have changed, not their new values; a reader
            // queries state() for those.
            QAccessible::State changed;
            changed.checked = true;
            changed.disabled = true;
            changed.expanded = true;
            changed.collapsed = true;
            QAccessibleStateChangeEvent e(AccessibleOf(control), changed);
            Announce(e);
            return;
        }
        case AccessEvent::kGone:
            return;
    }
}

}  // namespace DuiLib
