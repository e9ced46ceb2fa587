// Feeds arbitrary bytes to the readers of other password managers' exports,
// in every format and recognised: nothing may crash, and each entry read must
// keep the invariants the import relies on (texts are UTF-8, no group path
// part is empty). A CSV written from the entries must read back the same.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/text_encoding.h"
#include "vault/csv.h"
#include "vault/import_sources.h"

namespace {

bool IsUtf8(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
        size_t n = platform::Utf8SequenceLength(std::string_view(s).substr(i));
        if (n == 0) return false;
        i += n;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const auto format = static_cast<vault::ImportFormat>(data[0] % 7);
    std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    vault::ImportSource source;
    if (!vault::ReadImportSource(bytes, format, &source).ok()) return 0;
    for (const vault::ImportedEntry& e : source.entries) {
        for (const std::string& part : e.groupPath)
            if (part.empty() || !IsUtf8(part)) std::abort();
        for (const std::string* t : {&e.title, &e.userName, &e.password, &e.address, &e.note})
            if (!IsUtf8(*t)) std::abort();
        // Our own CSV round trip.
        std::vector<std::string> fields = {e.title, e.userName, e.password, e.address, e.note};
        std::vector<vault::CsvRecord> back = vault::ParseCsv("t,u,p,a,n\r\n" + vault::CsvLine(fields));
        bool blank = true;
        for (const std::string& f : fields) blank = blank && f.empty();
        if (blank) continue;  // an all-empty record is an empty line
        if (back.size() != 2 || back[1].fields != fields || !back[1].problem.empty()) std::abort();
    }
    return 0;
}
