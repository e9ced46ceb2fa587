#pragma once

#include <QAccessible>
#include <QAccessibleInterface>
#include <functional>
#include <string>
#include <QWidget>

#include "kit/backend.h"

// Screen readers see the kit's controls through Qt's accessibility: the
// window's widget answers with the kit's control tree (buttons, options,
// edits, labels, lists and their rows, trees, menus, progress bars), each
// control an accessible object with its role, name, state, rectangle and
// actions. Password text is never exposed: a password edit shows its mask.
namespace DuiLib {

class CControlUI;

// Registers the factory that makes the kit windows' accessible objects
// (once per process; InstallQtBackend calls it).
void InstallKitAccessibility();

// The accessible object of a control (made on first use), or nullptr when
// the control is not in a window.
QAccessibleInterface* AccessibleOf(CControlUI* control);

// What a reader says for the control (its accessible name).
std::string AccessibleNameOf(CControlUI* control);

// Sees every event the kit sends to assistive technology, before Qt's
// bridge does (tests; Qt only forwards events while a reader listens).
void ObserveAccessibleEvents(std::function<void(QAccessibleEvent*)> observer);

// Tells assistive technology about a change (the backend's Accessible).
void NotifyAccessible(CControlUI* control, AccessEvent event);

}  // namespace DuiLib
