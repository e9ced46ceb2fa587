#pragma once

#include <QObject>
#include <memory>

#include "kit/backend.h"

namespace DuiLib {

// The Qt implementation of the kit's backend. Needs a QApplication.
class QtBackend : public IBackend {
  public:
    QtBackend();
    ~QtBackend() override;

    std::unique_ptr<INativeWindow> CreateNativeWindow(CWindowWnd* window, CWindowWnd* owner,
                                                      const std::string& title, DWORD style,
                                                      DWORD exStyle, const RECT& screen) override;
    void Post(CWindowWnd* window, UINT msg, WPARAM wParam, LPARAM lParam,
              std::shared_ptr<std::string> payload) override;
    void RunOnUiThread(CWindowWnd* window, std::function<void()> task) override;
    int RunLoop() override;
    void Quit(int code) override;
    void RunUntil(const bool* done) override;
    void ProcessPending() override;
    std::shared_ptr<INativeImage> DecodeImage(const std::vector<uint8_t>& bytes,
                                              const std::vector<uint8_t>* doubled) override;
    SIZE MeasureText(const std::string& text, const FontInfo& font) override;
    RECT WorkArea() override;
    POINT CursorPos() override;
    bool SetClipboardText(const std::string& text) override;
    bool SetClipboardSecret(const std::string& text) override;
    std::optional<std::string> ClipboardText() override;

  private:
    std::unique_ptr<QObject> dispatcher_;
};

// Makes sure a QApplication, the Qt backend and the Qt dialog service exist
// and are installed (once per process). Programs call it first; tests too.
void InstallQtBackend(int argc = 0, char** argv = nullptr);

}  // namespace DuiLib
