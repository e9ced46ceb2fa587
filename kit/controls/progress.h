#pragma once

#include "kit/controls/label.h"

namespace DuiLib {

// A horizontal bar: the "foreimage" (or foreground colour) is drawn over the
// part that corresponds to the value between min and max; the text on top.
class CProgressUI : public CLabelUI {
  public:
    CProgressUI();
    std::string_view GetClass() const override;
    void* GetInterface(std::string_view name) override;

    int GetMinValue() const { return m_nMin; }
    void SetMinValue(int v);
    int GetMaxValue() const { return m_nMax; }
    void SetMaxValue(int v);
    int GetValue() const { return m_nValue; }
    // Like SetText, callable from another thread (queued to the UI thread).
    void SetValue(int v);

    AttrResult SetAttribute(std::string_view name, std::string_view value) override;
    void PaintStatusImage(IRenderTarget& rt) override;

  private:
    int m_nMin = 0;
    int m_nMax = 100;
    int m_nValue = 0;
    std::string m_sForeImage;
    DWORD m_dwForeColor = 0xFF009CFF;
};

}  // namespace DuiLib
