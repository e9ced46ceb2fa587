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

}  // namespace vault
