/*
 * Converts between UTF-8 text and its stored form. EncodeText refuses embedded NULs, converts to
 * GB18030 and appends a terminating NUL. DecodeText cuts at the first NUL before converting back.
 */
#include "vault/stored_text.h"

#include <cstring>

#include "platform/text_encoding.h"

namespace vault {

using platform::Status;

Status EncodeText(std::string_view utf8, std::string_view what, std::string* stored) {
    stored->clear();
    if (utf8.empty()) return Status::Ok();
    // An inner NUL would cut the text short when it is read back, since DecodeText stops at the
    // first NUL.
    if (utf8.find('\0') != std::string_view::npos)
        return Status::InvalidArgument(std::string(what) + " contains a NUL character");
    std::string gb;
    if (!platform::Utf8ToGb18030(utf8, &gb)) {
        return Status::InvalidArgument(std::string(what) +
                                       " is not valid UTF-8 text that the vault can store");
    }
    gb.push_back('\0');
    *stored = std::move(gb);
    return Status::Ok();
}

Status DecodeText(std::string_view stored, std::string* utf8) {
    size_t nul = stored.find('\0');
    // Bytes after the first NUL are ignored, so "ab\0x" decodes as "ab".
    if (nul != std::string_view::npos) stored = stored.substr(0, nul);
    if (!platform::Gb18030ToUtf8(stored, utf8))
        return Status::Corruption("a stored text is not valid GB18030");
    return Status::Ok();
}

}  // namespace vault
