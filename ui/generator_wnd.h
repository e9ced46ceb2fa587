#pragma once

// CGeneratorWnd: the small dialog that sets the password generator of the
// entry editor: the length (8 to 128) and the kinds of character, kept in
// "Corvex.ini" under [generator]. Opened by a right click on the editor's
// generate button. Created hidden at start-up, owned by the main window.
// UI thread only.

#include "kit/controls/edit.h"
#include "kit/controls/option.h"
#include "platform/settings.h"
#include "ui/dialog_base.h"
#include "vault/password_generator.h"

namespace ui {

// [generator] length, lower, upper, digits, symbols, nolookalike.
inline constexpr char kSectionGenerator[] = "generator";

// The generator's settings as the file holds them; a missing key (or an
// empty length) keeps its default, a length outside 8..128 is brought to the
// nearest end.
vault::GeneratorSettings ReadGeneratorSettings(const platform::SettingsFile& settings);
// False when the file cannot be written.
bool WriteGeneratorSettings(platform::SettingsFile& settings, const vault::GeneratorSettings& s);

class CGeneratorWnd : public DialogBase {
  public:
    explicit CGeneratorWnd(AppContext& app)
        : DialogBase(app, "GeneratorWnd.xml", "_CorvexGeneratorWnd_") {}

    // Shows the settings in use, near the cursor, with the main window disabled.
    void ShowGeneratorSettings();
    // Checks the dialog's fields and makes them the settings in use (and
    // writes them to the settings file when there is one). False, with the
    // reason shown and the dialog left open, when they cannot be taken.
    bool SaveGeneratorSettings();

  protected:
    void Bind(ControlBinder& binder) override;

  private:
    DuiLib::CEditUI* editLength_ = nullptr;
    DuiLib::COptionUI* optLower_ = nullptr;
    DuiLib::COptionUI* optUpper_ = nullptr;
    DuiLib::COptionUI* optDigits_ = nullptr;
    DuiLib::COptionUI* optSymbols_ = nullptr;
    DuiLib::COptionUI* optNoLookalike_ = nullptr;
};

}  // namespace ui
