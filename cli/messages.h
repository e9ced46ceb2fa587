#pragma once

// The texts Corvex shows for these outcomes, reused by the CLI so a person
// sees the same words in the window and on the terminal.

namespace cli::msg {

inline constexpr char kWrongPassword[] = "输入的密码不正确，请重新输入";
inline constexpr char kWrongUnlockFile[] = "选择的解锁文件不正确，请重新选择";
inline constexpr char kNotAVault[] = "你选择的文件不是有效的保险箱文件";
inline constexpr char kLoadFailed[] = "加载保险箱失败，文件可能被损坏或内存不足";
inline constexpr char kCreateFailed[] = "创建保险箱失败, 请检查磁盘空间";
inline constexpr char kPasswordTooShort[] = "为了您的保险箱安全\n密码长度不能小于6位，请重新输入";
inline constexpr char kUnlockFileMissing[] = "辅助解锁文件不存在，请重新选择";
inline constexpr char kGroupNameEmpty[] = "组名不能为空";
inline constexpr char kGroupNameTaken[] = "组名已存在，请重新输入";

}  // namespace cli::msg
