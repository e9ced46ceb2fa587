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
inline constexpr char kChooseUnlockFile[] = "选择用于打开保险箱的文件";
// Closing the window while a file job runs.
inline constexpr char kAskCancelJobAndQuit[] = "文件操作正在进行，要取消它并退出吗？";  // A job is running: cancel it and quit?

// Password byte limits (stored bytes: a Chinese character counts 2).
inline constexpr int kMinPasswordBytes = 6;
inline constexpr int kMaxPasswordBytes = 30;

}  // namespace ui::texts
