#pragma once

#include "kit/controls/button.h"

namespace DuiLib {

// A button with a selected state. Options of one group (same "group" name in
// the same window) exclude each other; without a group a click toggles.
// A click notifies "click" first, then flips the state and notifies
// "selectchanged".
class COptionUI : public CButtonUI {
  public:
    ~COptionUI() override;
    std::string_view GetClass() const override;
    void* GetInterface(std::string_view name) override;

    void SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init = true) override;
    bool Activate() override;
    void SetEnabled(bool enabled = true) override;

    const std::string& GetGroup() const { return m_sGroupName; }
    void SetGroup(std::string group);
    bool IsSelected() const { return m_bSelected; }
    // Selecting an option of a group deselects the others of the group.
    virtual void Selected(bool selected, bool triggerEvent = true);

    void SetSelectedImage(std::string s) {
        m_sSelectedImage = std::move(s);
        Invalidate();
    }
    void SetSelectedHotImage(std::string s) {
        m_sSelectedHotImage = std::move(s);
        Invalidate();
    }
    void SetSelectedTextColor(DWORD c) {
        m_dwSelectedTextColor = c;
        Invalidate();
    }
    void SetSelectedBkColor(DWORD c) {
        m_dwSelectedBkColor = c;
        Invalidate();
    }

    AttrResult SetAttribute(std::string_view name, std::string_view value) override;
    void PaintBkColor(IRenderTarget& rt) override;
    void PaintStatusImage(IRenderTarget& rt) override;
    void PaintText(IRenderTarget& rt) override;

  protected:
    bool m_bSelected = false;
    std::string m_sGroupName;
    std::string m_sSelectedImage, m_sSelectedHotImage;
    DWORD m_dwSelectedTextColor = 0, m_dwSelectedBkColor = 0;
};

// The tree's folder button: an option without a group, used as a check box.
class CCheckBoxUI : public COptionUI {
  public:
    std::string_view GetClass() const override;
    void* GetInterface(std::string_view name) override;
    bool GetCheck() const { return IsSelected(); }
    void SetCheck(bool check, bool triggerEvent = true) { Selected(check, triggerEvent); }
};

}  // namespace DuiLib
