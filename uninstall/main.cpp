// Uninstall: removes a per-user installation of Corvex (see stages.h).
#include <string>
#include <vector>

#include "kit/qt/qt_backend.h"
#include "platform/directory.h"
#include "platform/file_system.h"
#include "platform/i18n.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/settings.h"
#include "uninstall/stages.h"

extern const unsigned char uninstall_skin[];
extern const unsigned long uninstall_skin_size;

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    std::string program;
    // /proc/self/exe yields the real file behind a link or a relative argv[0]. Failing that,
    // argv[0] is used, or an empty string when there are no arguments.
    if (!platform::RealPath("/proc/self/exe", &program).ok()) program = args.empty() ? "" : args[0];
    std::string install_dir;
    // The second stage runs as a copy in the temp folder. So it reads Corvex.ini from the
    // installation directory it was given, while the first stage reads it beside its own program.
    const bool second = uninstall::FindRelaunchTarget(args, &install_dir);
    // The windows speak the language the installation's Corvex speaks.
    platform::SettingsFile settings(
        (second ? install_dir : platform::DirName(program)) + "/Corvex.ini");
    platform::SetLanguage(platform::ChooseLanguage(settings.GetString("config", "language")));
    DuiLib::InstallQtBackend(argc, argv);
    if (second) {
        platform::Status status;
        // The skin is loaded only for the second stage. If it does not load, ShowUninstaller gets
        // a null skin and refuses with a message.
        auto skin = DuiLib::CSkin::FromZip(uninstall_skin, uninstall_skin_size, &status);
        return uninstall::RunSecondStage(install_dir, program, platform::TempDirectory(), skin,
                                         platform::SpawnDetached);
    }
    return uninstall::RunFirstStage(program, platform::TempDirectory(), platform::SpawnDetached);
}
