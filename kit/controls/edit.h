#pragma once

#include "kit/attribute_table.h"
#include "kit/controls/label.h"

namespace DuiLib {

// A one-line text field. While it has the focus the backend puts the
// desktop's own editing field over it (kit/qt: a QLineEdit), which reports
// every change back here; unfocused, the control draws its text itself
// (bullets in password mode, the prompt text when empty).
// Notifications: "textchanged" on each edit, "return" on Enter.
class CEditUI : public CLabelUI {
  public:
    bool IsTabStop() const override { return true; }
    CEditUI();
    ~CEditUI() override;
    std::string_view GetClass() const override;
    void* GetInterface(std::string_view name) override;

    void SetText(std::string text) override;
    void SetEnabled(bool enabled = true) override;
    void SetVisible(bool visible = true) override;
    void SetInternVisible(bool visible = true) override;
    void SetPos(RECT rc, bool needInvalidate = true) override;
    void Move(SIZE offset, bool needInvalidate = true) override;

    bool IsPasswordMode() const { return m_bPasswordMode; }
    void SetPasswordMode(bool password);
    // The mask of password mode: one per UTF-16 unit of the text, the same
    // the native field shows while it has the focus.
    static constexpr char32_t kPasswordMask = U'\u25CF';
    // The text as the control shows it: the mask in password mode.
    std::string GetDisplayText() const;
    // Maximum number of characters (not bytes) the user can type; 0 = no
    // limit. Text set by the program is not cut.
    int GetMaxChar() const { return m_iMaxChar; }
    void SetMaxChar(int max);
    bool IsReadOnly() const { return m_bReadOnly; }
    void SetReadOnly(bool readOnly);
    const std::string& GetPromptText() const { return m_sPromptText; }
    void SetPromptText(std::string text);
    // Selects the whole text, so what is typed next replaces it: now when the
    // control has the focus, else as soon as it gets it.
    void SetSelAll();
    DWORD GetNativeBkColor() const { return m_dwEditBkColor ? m_dwEditBkColor : m_dwBackColor; }

    // Called by the native field.
    void OnNativeTextChanged(const std::string& text);
    void OnNativeReturn();

    void DoEvent(TEventUI& event) override;
    AttrResult SetAttribute(std::string_view name, std::string_view value) override;
    void PaintStatusImage(IRenderTarget& rt) override;
    void PaintText(IRenderTarget& rt) override;

  private:
    static const AttributeTable<CEditUI>& Attributes();
    void Sync();
    bool m_bNativeShown = false;
    bool m_bSelectAllOnFocus = false;
    bool m_bPasswordMode = false;
    int m_iMaxChar = 255;
    bool m_bReadOnly = false;
    std::string m_sPromptText;
    DWORD m_dwPromptColor = 0xFFAAAAAA;
    DWORD m_dwEditBkColor = 0;
    std::string m_sNormalImage, m_sHotImage, m_sFocusedImage, m_sDisabledImage;
    bool m_bHot = false;
};

// Characters (UTF-8 code points) in text.
size_t Utf8Length(std::string_view text);
// UTF-16 units of the text (characters beyond the BMP count twice).
size_t Utf16Length(std::string_view text);
// The first `count` characters of text.
std::string Utf8Prefix(std::string_view text, size_t count);

}  // namespace DuiLib
