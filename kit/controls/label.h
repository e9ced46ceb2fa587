#pragma once

#include "kit/control.h"

namespace DuiLib {

// A line of text (or a picture through its background image).
class CLabelUI : public CControlUI {
  public:
    CLabelUI();
    std::string_view GetClass() const override;
    void* GetInterface(std::string_view name) override;
    void PaintText(IRenderTarget& rt) override;
    AttrResult SetAttribute(std::string_view name, std::string_view value) override;
};

// Like a label; the window treats it as part of the content, not the caption.
class CTextUI : public CLabelUI {
  public:
    std::string_view GetClass() const override;
    void* GetInterface(std::string_view name) override;
};

}  // namespace DuiLib
