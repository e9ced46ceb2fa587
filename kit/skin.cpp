/*
 * Keeps a skin's files in a map keyed by a normalized name, filled from a zip archive in memory or
 * from a folder tree. Each loader reads every file whole and hands it to Add, which computes the
 * key, after which Find, Has and Names only read the map. Both loaders set *status on each return
 * path and give nullptr at the first error, so a caller gets either a whole skin or none.
 */
#include "kit/skin.h"

#include <zip.h>

#include <cctype>
#include <filesystem>

#include "platform/file_system.h"

namespace DuiLib {

// Backslashes become '/', each byte is lowercased with std::tolower, and every leading "./" is
// dropped, so "./Img\\Btn.PNG" gives "img/btn.png".
std::string CSkin::Key(std::string_view name) {
    std::string key;
    key.reserve(name.size());
    for (char c : name) {
        if (c == '\\') c = '/';
        key.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    while (key.starts_with("./")) key.erase(0, 2);
    return key;
}

void CSkin::Add(std::string name, std::vector<uint8_t> bytes) {
    std::string key = Key(name);
    // A later file with the same key replaces both the bytes and the stored name, so Names shows
    // the newest spelling.
    files_[key] = {std::move(name), std::move(bytes)};
}

const std::vector<uint8_t>* CSkin::Find(std::string_view name) const {
    auto it = files_.find(Key(name));
    return it == files_.end() ? nullptr : &it->second.second;
}

std::vector<std::string> CSkin::Names() const {
    std::vector<std::string> names;
    // Names come back in key order, as files_ is a map.
    for (const auto& [key, entry] : files_) names.push_back(entry.first);
    return names;
}

std::shared_ptr<CSkin> CSkin::FromZip(const void* data, size_t size, platform::Status* status) {
    zip_error_t error;
    zip_error_init(&error);
    // With freep 0 the buffer is neither copied nor freed, so `data` must stay valid until
    // zip_close; every entry is read before then.
    zip_source_t* src = zip_source_buffer_create(data, size, 0, &error);
    if (!src) {
        *status = platform::Status::Corruption(std::string("skin archive: ") +
                                               zip_error_strerror(&error));
        zip_error_fini(&error);
        return nullptr;
    }
    zip_t* archive = zip_open_from_source(src, ZIP_RDONLY, &error);
    if (!archive) {
        *status = platform::Status::Corruption(std::string("skin archive: ") +
                                               zip_error_strerror(&error));
        // An archive that failed to open does not take over the source, so it is freed here.
        zip_source_free(src);
        zip_error_fini(&error);
        return nullptr;
    }
    auto skin = std::make_shared<CSkin>();
    zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (zip_stat_index(archive, i, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) continue;
        std::string name = st.name;
        // Entries whose name ends in '/' are directories and carry no bytes.
        if (name.empty() || name.back() == '/') continue;
        zip_file_t* file = zip_fopen_index(archive, i, 0);
        if (!file) {
            *status = platform::Status::Corruption("skin archive: cannot open " + name);
            zip_close(archive);
            return nullptr;
        }
        std::vector<uint8_t> bytes;
        uint8_t buf[16384];
        zip_int64_t n;
        while ((n = zip_fread(file, buf, sizeof buf)) > 0) bytes.insert(bytes.end(), buf, buf + n);
        zip_fclose(file);
        // The loop also stops at end of file (0); only a negative count is a read error.
        if (n < 0) {
            *status = platform::Status::Corruption("skin archive: cannot read " + name);
            zip_close(archive);
            return nullptr;
        }
        skin->Add(std::move(name), std::move(bytes));
    }
    zip_close(archive);
    zip_error_fini(&error);
    *status = platform::Status::Ok();
    return skin;
}

std::shared_ptr<CSkin> CSkin::FromFolder(const std::string& dir, platform::Status* status) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        *status = platform::Status::NotFound("skin folder not found: " + dir);
        return nullptr;
    }
    auto skin = std::make_shared<CSkin>();
    // The walk stops at the first listing error; ec is checked after the loop to report it.
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        std::string path = it->path().string();
        std::string bytes;
        platform::Status s = platform::ReadWholeFile(platform::FileSystem::Default(), path, &bytes);
        if (!s.ok()) {
            *status = s;
            return nullptr;
        }
        // Stored names are relative to dir with '/' separators, so "dir/img/a.png" becomes
        // "img/a.png".
        skin->Add(fs::relative(it->path(), dir).generic_string(),
                  std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }
    if (ec) {
        *status = platform::Status::IOError("cannot list skin folder " + dir + ": " + ec.message());
        return nullptr;
    }
    *status = platform::Status::Ok();
    return skin;
}

}  // namespace DuiLib
