#pragma once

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
// A vault whose file library is damaged (a copy cut short), after it opened.
// English: "The vault's file library is damaged. The entries can be used and whole files
// exported; files cannot be added, removed or changed: "
inline constexpr char kFileLibraryDamaged[] =
    "保险箱的文件库已损坏，密码条目仍可使用，完整的文件可以导出，但不能存入、删除或修改文件：\r\n\r\n";
// Password byte limits (stored bytes: a Chinese character counts 2).
inline constexpr int kMinPasswordBytes = 6;
inline constexpr int kMaxPasswordBytes = 30;

}  // namespace ui::texts
