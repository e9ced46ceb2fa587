#pragma once

#include "platform/i18n.h"

// The program's own texts that more than one window shows.
namespace ui::texts {

inline constexpr char kPasswordShort[] = "为了您的保险箱安全\r\n密码长度不能小于6位，请重新输入";
inline constexpr char kPasswordLong[] = "密码长度不能超过30个字节(一个汉字算2个)，请重新输入";
inline constexpr char kPasswordUnstorable[] = "密码中有无法保存的字符，请重新输入";
inline constexpr char kPasswordsDiffer[] = "两次输入的密码不一致，请重新输入";
inline constexpr char kUnlockFileMissing[] = "辅助解锁文件不存在，请重新选择";
inline constexpr char kUnlockFileSet[] = "您已成功设置解锁文件。\r\n\r\n以后可以拖拽到窗口打开保险箱";
inline constexpr char kLoadFailed[] = "加载保险箱失败，文件可能被损坏或内存不足";
inline constexpr char kNotAVault[] = "你选择的文件不是有效的保险箱文件\r\n\r\n请重新选择";
inline constexpr char kVaultInUse[] = "保险箱文件正被其他程序使用，请关闭该程序后重试";
// "This vault has an unlock file: leave empty to remove it, or choose a file to replace it"
inline constexpr char kHasUnlockFile[] = "已有解锁文件：留空将移除，选择文件则替换";
// "This vault has an unlock file, and it opens the old password only. Without a
// new unlock file it is removed. Remove the vault's unlock file?"
inline constexpr char kAskRemoveUnlockFile[] =
    "此保险箱已设置解锁文件，它只能打开旧密码。\r\n不选择新的解锁文件，原解锁文件将被移除。\r\n\r\n确定要移除解锁文件吗？";
// A vault path on the command line longer than the 255 bytes a path may have:
// "The vault path given on the command line is longer than 255 bytes; it was not opened."
inline constexpr char kCommandLinePathTooLong[] = "命令行给出的保险箱路径超过255个字节，未能打开";
inline constexpr char kChooseUnlockFile[] = "选择用于打开保险箱的文件";
// Closing the window while a file job runs.
inline constexpr char kAskCancelJobAndQuit[] = "文件操作正在进行，要取消它并退出吗？";  // A job is running: cancel it and quit?

// The vault file replaced on disk by another program (a sync tool).
inline constexpr char kVaultReplacedReloaded[] =
    "保险箱文件已被其他程序（如同步工具）替换，已重新读取，窗口显示的是磁盘上的内容。";
inline constexpr char kVaultReplacedKeptBoth[] =
    "保险箱文件已被其他程序（如同步工具）替换，您的修改已保存到新文件中，但有以下不同：\r\n\r\n";
inline constexpr char kVaultReplacedOtherPassword[] =
    "保险箱文件已被另一个密码的副本替换（可能在其他电脑上修改了密码）。\r\n\r\n"
    "请用新密码解锁；刚才的修改没有写入。";
inline constexpr char kVaultFileUnusable[] =
    "磁盘上的保险箱文件已无法使用，不会向其写入任何内容，窗口中的内容保持不变：\r\n\r\n";
// Why a file could not be written, in the user's words: the folder or file
// the user chose, never a temporary name or the system's English text.
// English: No permission to write in the folder "%s".
inline constexpr char kNoPermissionInFolder[] = "没有权限写入文件夹“%s”";
// English: No permission to write to the file "%s".
inline constexpr char kNoPermissionForFile[] = "没有权限写入文件“%s”";
// English: The disk is full.
inline constexpr char kDiskFull[] = "磁盘空间不足";
// English: The folder "%s" is on a read-only disk.
inline constexpr char kFolderReadOnly[] = "文件夹“%s”所在的磁盘是只读的";
// English: The folder "%s" no longer exists.
inline constexpr char kFolderGone[] = "文件夹“%s”已不存在";
// English: "%s" could not be written.
inline constexpr char kCannotWrite[] = "无法写入“%s”";
// An export whose copies could not be synced: they are there, but a power
// cut could still take them.
// English: The exported files may not be on the disk yet: %s
inline constexpr char kExportNotOnDisk[] = "导出的文件可能还没有保存到磁盘上：%s";
// English: The file's data in the vault is damaged.
inline constexpr char kStoredDataDamaged[] = "保险箱中这个文件的数据已损坏";
// English: The vault could not be created: %s
inline constexpr char kCreateFailedBecause[] = "创建保险箱失败：%s";

// A preview or a web address the desktop could not open.
// English: No program is set to open "%s".
inline constexpr char kNoProgramToOpen[] = "没有设置用来打开“%s”的程序";
// English: "%s" could not be opened.
inline constexpr char kCannotOpen[] = "无法打开“%s”";

// English: The password change was cancelled; the vault is unchanged.
inline constexpr char kPasswordChangeCancelled[] = "已取消修改密码，保险箱保持原样。";

// The password strength meter: a level, and for a vault password the time
// one processor core needs to guess it from a copy of the vault file.
inline constexpr char kStrengthWeak[] = "弱";      // English: weak
inline constexpr char kStrengthFair[] = "一般";    // English: fair
inline constexpr char kStrengthGood[] = "良好";    // English: good
inline constexpr char kStrengthStrong[] = "强";    // English: strong
// English: Strength: %s
inline constexpr char kStrengthLine[] = "密码强度：%s";
// English: Strength: %s, estimated time to guess offline: %s
inline constexpr char kStrengthLineWithTime[] = "密码强度：%s，离线猜出估计用时 %s";
inline constexpr char kGuessUnderASecond[] = "不到一秒";  // English: less than a second
inline constexpr char kGuessSeconds[] = "%d 秒";          // English: %d seconds
inline constexpr char kGuessMinutes[] = "%d 分钟";        // English: %d minutes
inline constexpr char kGuessHours[] = "%d 小时";          // English: %d hours
inline constexpr char kGuessDays[] = "%d 天";             // English: %d days
inline constexpr char kGuessMonths[] = "%d 个月";         // English: %d months
inline constexpr char kGuessYears[] = "%d 年";            // English: %d years
inline constexpr char kGuessCenturies[] = "几个世纪";     // English: centuries
// A weak vault password, before the vault is made or re-keyed with it.
// English: This password is weak: whoever gets a copy of the vault file could
// guess it offline in an estimated %s.\r\n\r\nUse it anyway?
inline constexpr char kConfirmWeakPassword[] =
    "这个密码强度弱：得到保险箱文件副本的人离线猜出它估计用时 %s。\r\n\r\n仍要使用这个密码吗？";
// A vault whose file library is damaged (a copy cut short), after it opened.
// English: "The vault's file library is damaged. The entries can be used and whole files
// exported; files cannot be added, removed or changed: "
inline constexpr char kFileLibraryDamaged[] =
    "保险箱的文件库已损坏，密码条目仍可使用，完整的文件可以导出，但不能存入、删除或修改文件：\r\n\r\n";
// Password byte limits (stored bytes: a Chinese character counts 2).
inline constexpr int kMinPasswordBytes = 6;
inline constexpr int kMaxPasswordBytes = 30;

}  // namespace ui::texts
