#pragma once

#include <string>

#include "kit/controls/label.h"

namespace DuiLib {

// A label that reacts to the mouse: images and text colours by state
// (normal, hot, pushed, focused, disabled) and "click" on release over it.
class CButtonUI : public CLabelUI {
  public:
    bool IsTabStop() const override { return true; }
    CButtonUI();
    std::string_view GetClass() const override;
    void* GetInterface(std::string_view name) override;
    UINT GetControlFlags() const override;

    bool Activate() override;
    void SetEnabled(bool enabled = true) override;
    void DoEvent(TEventUI& event) override;
    AttrResult SetAttribute(std::string_view name, std::string_view value) override;

    void SetNormalImage(std::string s) {
        m_sNormalImage = std::move(s);
        Invalidate();
    }
    void SetHotImage(std::string s) {
        m_sHotImage = std::move(s);
        Invalidate();
    }
    void SetPushedImage(std::string s) {
        m_sPushedImage = std::move(s);
        Invalidate();
    }
    void SetFocusedImage(std::string s) {
        m_sFocusedImage = std::move(s);
        Invalidate();
    }
    void SetDisabledImage(std::string s) {
        m_sDisabledImage = std::move(s);
        Invalidate();
    }
    void SetForeImage(std::string s) {
        m_sForeImage = std::move(s);
        Invalidate();
    }
    void SetHotForeImage(std::string s) {
        m_sHotForeImage = std::move(s);
        Invalidate();
    }
    const std::string& GetNormalImage() const { return m_sNormalImage; }
    const std::string& GetHotImage() const { return m_sHotImage; }
    void SetHotTextColor(DWORD c) { m_dwHotTextColor = c; }
    void SetPushedTextColor(DWORD c) { m_dwPushedTextColor = c; }
    void SetFocusedTextColor(DWORD c) { m_dwFocusedTextColor = c; }
    void SetHotBkColor(DWORD c) { m_dwHotBkColor = c; }
    DWORD GetHotTextColor() const { return m_dwHotTextColor; }

    bool IsHot() const { return (m_uButtonState & kHot) != 0; }
    bool IsPushed() const { return (m_uButtonState & kPushed) != 0; }

    void PaintBkColor(IRenderTarget& rt) override;
    void PaintStatusImage(IRenderTarget& rt) override;
    void PaintText(IRenderTarget& rt) override;

  protected:
    enum : UINT { kHot = 1, kPushed = 2, kCaptured = 4 };
    UINT m_uButtonState = 0;
    // The key (Space or Enter) pressed while the button had the focus: the
    // button fires when that same key is released on it, so a key pressed
    // elsewhere (an Enter that switched the page) never fires it.
    char m_chKeyPressed = 0;
    std::string m_sNormalImage, m_sHotImage, m_sPushedImage, m_sFocusedImage, m_sDisabledImage;
    std::string m_sForeImage, m_sHotForeImage;
    DWORD m_dwHotTextColor = 0, m_dwPushedTextColor = 0, m_dwFocusedTextColor = 0;
    DWORD m_dwHotBkColor = 0;
};

}  // namespace DuiLib
