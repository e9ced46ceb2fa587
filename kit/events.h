/*
 * Declares the event codes and structs that carry input to a control's DoEvent and notifications
 * from controls to the window, along with the INotifyUI receiver and the notification type
 * strings.
 */
#pragma once

#include <string>

#include "kit/types.h"

namespace DuiLib {

class CControlUI;

// Input and state events the paint manager hands to a control's DoEvent.
enum EVENTTYPE_UI {
    // Values follow the order from 1: KEYDOWN is 2 and TIMER is 19. Real events lie strictly
    // between the __FIRST and __LAST bounds, and inserting a name renumbers every later one.
    UIEVENT__FIRST = 1,
    UIEVENT_KEYDOWN,
    UIEVENT_KEYUP,
    UIEVENT_CHAR,
    UIEVENT_MOUSEMOVE,
    UIEVENT_MOUSELEAVE,
    UIEVENT_MOUSEENTER,
    UIEVENT_MOUSEHOVER,
    UIEVENT_BUTTONDOWN,
    UIEVENT_BUTTONUP,
    UIEVENT_RBUTTONDOWN,
    UIEVENT_DBLCLICK,
    UIEVENT_CONTEXTMENU,
    UIEVENT_SCROLLWHEEL,
    UIEVENT_KILLFOCUS,
    UIEVENT_SETFOCUS,
    UIEVENT_WINDOWSIZE,
    UIEVENT_SETCURSOR,
    UIEVENT_TIMER,
    UIEVENT__LAST,
};

// Modifier flags of TEventUI::wKeyState (the mouse messages' MK_ values).
enum : WORD { UIKEY_LBUTTON = 0x0001, UIKEY_SHIFT = 0x0004, UIKEY_CONTROL = 0x0008 };

// Type holds an EVENTTYPE_UI value as a plain int. Every field starts at zero, so an event filled
// in only in part still reads defined values.
struct TEventUI {
    int Type = 0;
    CControlUI* pSender = nullptr;
    DWORD dwTimestamp = 0;
    POINT ptMouse{};
    char chKey = 0;
    // Combines the UIKEY_ flags.
    WORD wKeyState = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// A notification from a control to the window ("click", "itemselect", …).
struct TNotifyUI {
    std::string sType;
    CControlUI* pSender = nullptr;
    DWORD dwTimestamp = 0;
    POINT ptMouse{};
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

class INotifyUI {
  public:
    virtual ~INotifyUI() = default;
    virtual void Notify(TNotifyUI& msg) = 0;
};

// Notification type names.
inline constexpr const char* DUI_MSGTYPE_CLICK = "click";
// Receivers match sType against these by content, because comparing a std::string with a C string
// compares characters.
inline constexpr const char* DUI_MSGTYPE_ITEMSELECT = "itemselect";
inline constexpr const char* DUI_MSGTYPE_ITEMCLICK = "itemclick";
inline constexpr const char* DUI_MSGTYPE_ITEMDBCLICK = "itemdbclick";
inline constexpr const char* DUI_MSGTYPE_SETFOCUS = "setfocus";
inline constexpr const char* DUI_MSGTYPE_KILLFOCUS = "killfocus";
inline constexpr const char* DUI_MSGTYPE_HEADERCLICK = "headerclick";
inline constexpr const char* DUI_MSGTYPE_MENU = "menu";
inline constexpr const char* DUI_MSGTYPE_RETURN = "return";
inline constexpr const char* DUI_MSGTYPE_SELECTCHANGED = "selectchanged";
inline constexpr const char* DUI_MSGTYPE_TEXTCHANGED = "textchanged";
inline constexpr const char* DUI_MSGTYPE_WINDOWINIT = "windowinit";
inline constexpr const char* DUI_MSGTYPE_TIMER = "timer";
inline constexpr const char* DUI_MSGTYPE_SCROLL = "scroll";

}  // namespace DuiLib
