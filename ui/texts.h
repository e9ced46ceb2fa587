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
// "This vault has an unlock file: leave empty to remove it, or choose a file to replace it"
inline constexpr char kHasUnlockFile[] = "已有解锁文件：留空将移除，选择文件则替换";
// "This vault has an unlock file, and it opens the old password only. Without a
// new unlock file it is removed. Remove the vault's unlock file?"
inline constexpr char kAskRemoveUnlockFile[] =
    "此保险箱已设置解锁文件，它只能打开旧密码。\r\n不选择新的解锁文件，原解锁文件将被移除。\r\n\r\n确定要移除解锁文件吗？";
inline constexpr char kChooseUnlockFile[] = "选择用于打开保险箱的文件";

// Password byte limits (stored bytes: a Chinese character counts 2).
inline constexpr int kMinPasswordBytes = 6;
inline constexpr int kMaxPasswordBytes = 30;

}  // namespace ui::texts
