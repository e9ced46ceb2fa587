#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/i18n.h"

// The texts of the library page: the group trees, the password library and
// the file library.
namespace ui::texts {

// Groups.
inline constexpr char kGroupNameEmpty[] = "组名不能为空";
inline constexpr char kGroupNameTaken[] = "组名已存在，请重新输入";
inline constexpr char kGroupNameLong[] = "组名不能超过255个字节(一个汉字算2个)，请重新输入";
inline constexpr char kDeleteItemGroup[] = "删除 “%s” 会同时删除分组下的密码条目\r\n 确定要删除吗？";
inline constexpr char kDeleteFileGroup[] = "删除 “%s” 会同时删除分组下的文件\r\n 确定要删除吗？";
inline constexpr char kAddGroupTitle[] = "新增分组";
inline constexpr char kEditGroupTitle[] = "编辑分组";

// Password library.
inline constexpr char kAllFieldsEmpty[] = "不能所有字段都为空";
inline constexpr char kSelectEntriesToDelete[] = "请选择需要删除的密码条目";
// Delete questions name what they delete: one by its name, a few with their
// names below, many by their number.
inline constexpr char kConfirmDeleteEntry[] = "删除密码条目“%s”？";   // Delete the entry "%s"?
inline constexpr char kConfirmDeleteEntries[] = "删除这 %d 个密码条目？";  // Delete these %d entries?
inline constexpr char kSelectEntriesToExport[] = "请选择需要导出的密码条目";
inline constexpr char kExportWriteFailed[] = "写入文件失败，请检查磁盘空间。";
inline constexpr char kExportDone[] = "已成功导出 %d 条信息到\r\n\r\n%s，请妥善保管。";
inline constexpr char kExportCannotCreate[] = "无法创建导出文件：";
inline constexpr char kUserNameTooLong[] = "用户名不能超过255个字节(一个汉字算2个)，请缩短后再保存";
inline constexpr char kPasswordTooLong[] = "密码不能超过255个字节(一个汉字算2个)，请缩短后再保存";

// File library.
inline constexpr char kWaitBeforeAdd[] = "请等待文件操作完成后再添加";
inline constexpr char kWaitBeforeExport[] = "请等待文件操作完成后再导出";
inline constexpr char kWaitBeforePreview[] = "请等待文件操作完成后再预览";
inline constexpr char kWaitBeforeDelete[] = "请等待文件操作完成后再删除";
inline constexpr char kFoldersNotAdded[] = "文件夹不能存入保险箱，以下文件夹没有添加：";
inline constexpr char kSelectFilesToExport[] = "请选择需要导出的文件";
// A file of an exported file's name is already in the chosen folder.
inline constexpr char kExportClash[] = "导出文件夹中已有名为“%s”的文件。";  // The folder already holds a file named "%s".
inline constexpr char kExportReplace[] = "替换";       // Replace
inline constexpr char kExportKeepBoth[] = "保留两者";  // Keep both
inline constexpr char kExportSkip[] = "跳过";          // Skip
inline constexpr char kExportCancel[] = "取消";        // Cancel
inline constexpr char kExportApplyToAll[] = "对其余同名文件执行相同操作";  // Do the same for the other clashes
inline constexpr char kSelectFilesToDelete[] = "请选择需要删除的文件";
inline constexpr char kConfirmDeleteFile[] = "删除文件“%s”？";    // Delete the file "%s"?
inline constexpr char kConfirmDeleteFiles[] = "删除这 %d 个文件？";  // Delete these %d files?
inline constexpr char kStatusWithFiles[] = "共 %d 条目, %d 个文件 (%s)";
inline constexpr char kStatusNoFiles[] = "共 %d 条目, 0 个文件";
// Ours: giving back the space of removed files.
inline constexpr char kStatusReclaimable[] = ", 可回收 %s";
inline constexpr char kWaitBeforeCompact[] = "请等待文件操作完成后再整理保险箱";
inline constexpr char kNothingToCompact[] = "保险箱没有可回收的空间";
inline constexpr char kCompactRefused[] = "无法整理保险箱：";
inline constexpr char kCompactDone[] = "整理保险箱完成，保险箱文件现在为 %s。";
inline constexpr char kCompactFailed[] = "整理保险箱失败，保险箱保持原样。";
// The files were moved in place but the file could not be cut.
// English: The files were moved; the vault file becomes smaller the next time it is opened.
inline constexpr char kCompactNotCut[] = "文件已整理，保险箱文件将在下次打开时变小。";

// A search result's tooltip, under its title: "Group: %s"; an entry outside
// every group: "Group: (top level)".
inline constexpr char kEntryInGroup[] = "所在分组：%s";
inline constexpr char kEntryInNoGroup[] = "所在分组：（顶层）";
// "The entry you are editing has unsaved changes. Save them?"
inline constexpr char kAskSaveEntry[] = "正在编辑的条目有未保存的修改，是否保存？\r\n\r\n“是”保存，“否”放弃修改，“取消”继续编辑";
// Importing another password manager's export into a group.
inline constexpr char kImportChooseTitle[] = "选择要导入的导出文件";  // English: Choose the export to import
inline constexpr char kImportFilterExports[] = "导出文件(*.csv *.json)";  // English: Exports (*.csv *.json)
inline constexpr char kImportFilterAll[] = "所有文件";  // English: All files
// English: "%s" cannot be imported:\r\n\r\n%s
inline constexpr char kImportRefused[] = "无法导入“%s”：\r\n\r\n%s";
// English: "%s" (a %s export) will be imported into "%s":
inline constexpr char kImportSummaryHead[] = "将把“%s”（%s 导出文件）导入到“%s”：";
// English: %d entries and %d groups will be added.
inline constexpr char kImportSummaryAdd[] = "新增 %d 个密码条目、%d 个分组。";
// English: %d entries are already in the vault and will be skipped.
inline constexpr char kImportSummarySkipped[] = "%d 个条目保险箱中已有相同的，将跳过。";
// English: %d rows cannot be imported:
inline constexpr char kImportSummaryProblems[] = "%d 行无法导入：";
inline constexpr char kImportProblemLine[] = "第 %d 行：%s";  // English: line %d: %s
inline constexpr char kImportMoreProblems[] = "……以及另外 %d 行";  // English: ... and %d more
inline constexpr char kImportAsk[] = "现在导入吗？";  // English: Import now?
// English: There is nothing new to import.
inline constexpr char kImportNothing[] = "没有需要导入的新条目，保险箱没有改变。";
inline constexpr char kImportTopGroup[] = "密码库";  // English: Password library
// English: Nothing was imported; the vault is as it was.\r\n\r\n
inline constexpr char kImportFailed[] = "导入失败，保险箱没有改变。\r\n\r\n";
// English: %d entries and %d groups were imported.\r\n\r\n"%s" holds your
// passwords in plain text. Delete it now?
inline constexpr char kImportDoneAskDelete[] =
    "已导入 %d 个密码条目、%d 个分组。\r\n\r\n“%s”以明文保存着您的密码，现在删除这个文件吗？";
// English: "%s" could not be deleted: %s
inline constexpr char kImportDeleteFailed[] = "无法删除“%s”：%s";

// The password generator's settings.
// English: The length must be a number from 8 to 128.
inline constexpr char kGeneratorLengthWrong[] = "长度须为 8 到 128 之间的数字，请重新输入";
// English: Choose at least one kind of character.
inline constexpr char kGeneratorNoClass[] = "请至少选择一种字符";
// English: The settings could not be saved: %s
inline constexpr char kGeneratorSaveFailed[] = "无法保存设置：%s";

// A change that could not be written: the vault keeps what the disk holds.
inline constexpr char kSaveFailed[] = "保存到保险箱失败，本次修改没有保存。\r\n\r\n";

}  // namespace ui::texts

namespace ui {

// printf-style formatting of one of the program's texts into a string of any
// length, in the windows' language (the pattern is translated; a
// translation keeps the pattern's conversions in their order).
template <class... Args>
std::string FormatText(const char* chinese, Args... args) {
    const char* pattern = platform::Tr(chinese);
    int n = std::snprintf(nullptr, 0, pattern, args...);
    if (n <= 0) return std::string();
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), pattern, args...);
    out.resize(static_cast<size_t>(n));
    return out;
}

// The question before deleting `names`: `one` with the name for one, `many`
// with the number otherwise, followed by the names while they are few.
inline std::string DeleteQuestion(const char* one, const char* many,
                                  const std::vector<std::string>& names) {
    constexpr size_t kNamedAtMost = 5;
    if (names.size() == 1) return FormatText(one, names[0].c_str());
    std::string question = FormatText(many, static_cast<int>(names.size()));
    if (names.size() <= kNamedAtMost) {
        question += "\r\n";
        for (const std::string& name : names) question += "\r\n" + name;
    }
    return question;
}

}  // namespace ui
