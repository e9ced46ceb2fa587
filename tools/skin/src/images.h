// Entry points that draw every image of a skin into its folder.
#pragma once

#include <QString>

namespace skin {

// The vault application's images (ui/skin).
void DrawAppImages(const QString& dir);

// The search field's images (ui/skin), drawn by DrawAppImages.
void DrawSearchImages(const QString& dir);

// The uninstaller's images (uninstall/skin).
void DrawUninstallImages(const QString& dir);

// A rough picture of every layout of both skins, into outDir.
void DrawPreviews(const QString& appDir, const QString& uninstallDir, const QString& outDir);

}  // namespace skin
