#pragma once

#include <string>

#include "kit/controls/list.h"
#include "kit/paint_manager.h"
#include "kit/window.h"

namespace DuiLib {

// The body of a popup menu: a list of elements without a header. Its
// "item…" attributes give the elements' font, colours and text padding.
class CMenuUI : public CListUI {
  public:
    CMenuUI();
    std::string_view GetClass() const override;
    void* GetInterface(std::string_view name) override;
    // The natural size: the widest element and the sum of the heights.
    SIZE EstimateSize(SIZE available) override;
};

// One entry of a menu: its name is what the owner receives.
class CMenuElementUI : public CListContainerElementUI {
  public:
    CMenuElementUI();
    std::string_view GetClass() const override;
    void* GetInterface(std::string_view name) override;
    void DoEvent(TEventUI& event) override;
    void PaintText(IRenderTarget& rt) override;
    AttrResult SetAttribute(std::string_view name, std::string_view value) override;
    SIZE EstimateSize(SIZE available) override;

  private:
    std::string m_sIcon;
};

// A popup menu built from a layout of the skin. Picking an element posts
// WM_MENU_COMMAND (1224) to the owner with the element's name (wParam points
// to it while the message is handled) and closes the menu; a press outside,
// Escape or losing the activation closes it without a command. The menu
// deletes itself when it closes.
class CMenuWnd : public CWindowWnd, public INotifyUI {
  public:
    // Opens the menu with its top-left at `screenPoint` (moved to stay on the
    // work area). nullptr when the layout cannot be built.
    static CMenuWnd* Show(HWND owner, const std::string& xmlFile, POINT screenPoint);
    // The menu open now (one at a time: a new one closes the last), or nullptr.
    static CMenuWnd* Current();

    const char* GetWindowClassName() const override { return "MenuWnd"; }
    void Notify(TNotifyUI& msg) override;
    CPaintManagerUI& GetManager() { return m_pm; }
    // Picks the element of that name as a click would.
    bool Choose(const std::string& name);

  protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnFinalMessage(HWND hWnd) override;

  private:
    CMenuWnd() = default;
    bool Pick(CControlUI* element);
    CPaintManagerUI m_pm;
    std::string m_xmlFile;
    POINT m_point{};
    HWND m_owner = nullptr;
    bool m_chosen = false;
};

}  // namespace DuiLib
