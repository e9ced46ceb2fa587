#pragma once

#include <string>

namespace vault {

// The questions and messages the job starters show before a job runs. The
// windows implement it with message boxes titled with the caption; the command
// line implements it on the terminal. Texts are UTF-8.
class Prompt {
  public:
    virtual ~Prompt() = default;

    // A question with Yes and No buttons; true for Yes.
    virtual bool AskYesNo(const std::string& text) = 0;
    enum class Answer { kYes, kNo, kCancel };
    // A question with Yes, No and Cancel, No the default (Enter); those that
    // cannot offer Cancel ask AskYesNo.
    virtual Answer AskYesNoCancel(const std::string& text) {
        return AskYesNo(text) ? Answer::kYes : Answer::kNo;
    }
    // A question with OK and Cancel buttons; true for OK.
    virtual bool AskOkCancel(const std::string& text) = 0;
    // A message with the information icon.
    virtual void Inform(const std::string& text) = 0;
};

// The system's texts the starters use.
inline constexpr char kAskDeleteSources[] = "需要同时删除源文件吗?";
inline constexpr char kAskLongRekey[] = "修改密码需要较长时间，确定修改吗?";
inline constexpr char kRekeyNoRoom[] =
    "修改密码需要和保险箱相同大小的临时磁盘空间\r\n 磁盘空间不足。";
inline constexpr char kRekeyUnchangedDone[] = "修改密码成功!";
// Ours: compaction's room check failed.
inline constexpr char kCompactNoRoom[] =
    "整理保险箱需要和整理后的保险箱相同大小的临时磁盘空间\r\n 磁盘空间不足。";

// The vault's states as the windows word them. Each row: the vault's own
// message (English, as the command line and the logs give it; "{}" stands
// for a path, a number, a name or a nested reason) and its Chinese text with
// the same "{}" in the same order. vault::WindowText (vault/reason.h) picks
// the row, so a message built elsewhere needs no change to be shown here.
struct StateText {
    const char* english;
    const char* chinese;
};
inline constexpr StateText kStateTexts[] = {
    // The vault file replaced or changed on disk (a sync tool, another program).
    {"{} was moved or deleted by another program while it was open",
     "保险箱文件{}在打开期间被其他程序移走或删除"},
    {"{} was replaced by another program (a sync tool?) while it was open",
     "保险箱文件{}在打开期间被其他程序（可能是同步工具）替换"},
    {"{} was changed by another program while it was open",
     "保险箱文件{}在打开期间被其他程序修改"},
    {"{} keeps being replaced on disk; try again", "保险箱文件{}在磁盘上不断被替换，请稍后再试"},
    {"{}; the vault as it was read is kept in {}", "{}\r\n读取时的保险箱已另存为{}"},
    {"{}; the vault as it was read could not be kept: {}", "{}\r\n读取时的保险箱未能另存：{}"},
    {"{} was replaced by a copy with another password; unlock it with that password",
     "保险箱文件{}已被另一个密码的副本替换，请用那个密码解锁"},
    // In use; a password change of another program, or its leftovers.
    {"{} is in use by another program, which is changing its password",
     "保险箱文件{}正被其他程序修改密码，请等它完成后再试"},
    {"{} is in use by another program", "保险箱文件{}正被其他程序使用"},
    {"{} is read-only", "保险箱文件{}是只读的"},
    // An interrupted save that must be undone before the vault is read.
    {"an interrupted save of {} must be undone first, which needs write access to it",
     "保险箱文件{}上次保存时被中断，需要先恢复到保存之前，这需要对它的写入权限"},
    // A damaged file library (a copy cut short).
    {"the file library of {} is damaged ({}); its files cannot be added, removed or changed",
     "保险箱文件{}的文件库已损坏（{}），不能存入、删除或修改其中的文件"},
    {"its file library is damaged", "它的文件库已损坏"},
    {"{}; 1 stored file is cut: {}", "{}；1个文件被截断：{}"},
    {"{}; {} stored files are cut: {}", "{}；{}个文件被截断：{}"},
    {"the file ends at byte {}, inside the content area, which reaches {}",
     "文件在第{}字节处结束，内容区本应到第{}字节"},
    {"the file ends at byte {}, inside the file section's header",
     "文件在第{}字节处结束，文件区的头部不完整"},
    {"the file ends at byte {}, inside the file section", "文件在第{}字节处结束，文件区不完整"},
    {"its contents are cut short, the vault file ends before them; nothing was written",
     "文件内容已被截断（保险箱文件在其之前结束），未导出任何内容"},
    // Other refusals of the file library and of rewrites.
    {"wait until the file operation has finished", "请等待文件操作完成"},
    {"cannot write in the folder {}, where the re-encrypted vault is written beside the old one",
     "无法写入文件夹{}，新的保险箱要先写在原保险箱旁边"},
    // What a reload could not do as asked (one sentence per line).
    {"The parent group was deleted on another computer; the new group was put at the top of "
     "the library.",
     "上级分组已在其他电脑上删除，新分组已放在最上层。"},
    {"The group was deleted on another computer; it was not renamed.",
     "该分组已在其他电脑上删除，未能重命名。"},
    {"The group was renamed on another computer too; that name was kept.",
     "该分组在其他电脑上也被重命名，保留了那边的名称。"},
    {"The group was changed on another computer; it was not deleted.",
     "该分组在其他电脑上有改动，没有删除。"},
    {"The entry's group was deleted on another computer; the entry was put at the top of the "
     "library.",
     "条目所在的分组已在其他电脑上删除，条目已放在最上层。"},
    {"\"{}\" was changed on another computer too; your version was added as a new entry beside "
     "it.",
     "“{}”在其他电脑上也被修改，您的版本已作为新条目加在它旁边。"},
    {"\"{}\" was deleted on another computer too; your version was added as a new entry beside "
     "it.",
     "“{}”已在其他电脑上删除，您的版本已作为新条目加入。"},
    {"\"{}\" was changed on another computer; it was not deleted.",
     "“{}”在其他电脑上有改动，没有删除。"},
    {"Some of the files were changed or removed on another computer; those were left as they "
     "are there.",
     "部分文件在其他电脑上被修改或删除，这些文件保持那边的样子。"},
};

}  // namespace vault
