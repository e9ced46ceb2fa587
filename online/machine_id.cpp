/*
 * Builds and checks the machine identifier. MakeMachineIdFrom fills a 12-byte record with CRC-16
 * words of identity texts (or filler), the time and a check word, then Base64-encodes it with '-'
 * and '_' in place of '+' and '/'. DecodeRecord reverses this and rejects a bad length or check
 * word; IsMachineIdValidFor then accepts the identifier when any stored word equals the CRC-16 of
 * any current identity text. Both UUID routes end in FormatUuidWords over 16 bytes in SMBIOS
 * order, so one UUID gives one text and one CRC.
 */
#include "online/machine_id.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "online/base64.h"
#include "online/crc16.h"
#include "online/replace_all.h"
#include "platform/clock.h"

namespace online {
namespace {

// Twelve bytes encode to exactly 16 Base64 characters with no padding (12 / 3 * 4).
constexpr size_t kRecordSize = 12;

// Writes low byte first into a record that must already be long enough; operator[] never grows the
// string.
void PutLe(std::string* record, size_t at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        (*record)[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

uint16_t GetLe16(const std::string& record, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(record[at]) |
                                 (static_cast<uint8_t>(record[at + 1]) << 8));
}

// The 12-byte record of `id`, or "" when it is malformed.
std::string DecodeRecord(std::string_view id) {
    // Sixteen characters is the only length a 12-byte record encodes to.
    if (id.size() != 16) return "";
    std::string text = ReplaceAll(ReplaceAll(id, "-", "+"), "_", "/");
    std::string record = Base64Decode(text);
    // Decoding stops early at a character outside the alphabet in the third or fourth place of a
    // group, and this length test rejects that.
    if (record.size() != kRecordSize) return "";
    // The check word covers bytes 0 to 9 and is stored little-endian at 10.
    if (Crc16(record.data(), 10) != GetLe16(record, 10)) return "";
    return record;
}

// Reads 16 bytes as four little-endian 32-bit words: bytes 01 02 03 04 print as "04030201". The 32
// digits and the terminator fit in the 40-byte buffer.
std::string FormatUuidWords(const uint8_t* b) {
    char text[40];
    auto word = [b](int i) {
        return static_cast<unsigned>(b[4 * i]) | (static_cast<unsigned>(b[4 * i + 1]) << 8) |
               (static_cast<unsigned>(b[4 * i + 2]) << 16) |
               (static_cast<unsigned>(b[4 * i + 3]) << 24);
    };
    std::snprintf(text, sizeof(text), "%08x%08x%08x%08x", word(0), word(1), word(2), word(3));
    return text;
}

}  // namespace

std::string FormatAdapterAddress(const std::array<uint8_t, 6>& a) {
    char text[24];
    std::snprintf(text, sizeof(text), "%.2X-%.2X-%.2X-%.2X-%.2X-%.2X", a[0], a[1], a[2], a[3], a[4],
                  a[5]);
    return text;
}

std::vector<std::string> ParseSmbiosSystemUuids(std::string_view table, size_t capacity) {
    std::vector<std::string> list;
    const auto* b = reinterpret_cast<const uint8_t*>(table.data());
    size_t size = table.size();
    size_t offset = 8;
    // Both header bytes, type and length, must lie inside the table before they are read.
    while (offset + 1 < size && list.size() < capacity) {
        uint8_t type = b[offset], length = b[offset + 1];
        // A short table cannot hold the UUID its length byte promises: skip it.
        if (type == 1 && length > 8 && offset + 24 <= size) {
            // The UUID sits at bytes 8 to 23 of the structure, which is why offset + 24 must not
            // pass the end.
            list.push_back(FormatUuidWords(b + offset + 8));
            if (list.size() >= capacity) break;
        }
        // Skips the formatted part, then scans for the two zero bytes that end the structure's
        // string set.
        offset += length;
        while (offset + 1 < size && !(b[offset] == 0 && b[offset + 1] == 0)) ++offset;
        // Steps over the two zero bytes to the next structure's header.
        offset += 2;
    }
    return list;
}

std::string SystemUuidFromProductUuid(std::string_view text) {
    uint8_t t[16];
    size_t n = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // A dash is accepted only at positions 8, 13, 18 and 23, the canonical places.
        if (c == '-' && (i == 8 || i == 13 || i == 18 || i == 23)) continue;
        int v = (c >= '0' && c <= '9')   ? c - '0'
                : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                         : -1;
        // Stopping at 32 digits keeps writes inside t.
        if (v < 0 || n >= 32) return "";
        if (n % 2 == 0)
            t[n / 2] = static_cast<uint8_t>(v << 4);
        else
            t[n / 2] |= static_cast<uint8_t>(v);
        ++n;
    }
    // With 32 digits, a length of 36 means all four dashes were present.
    if (n != 32 || text.size() != 36) return "";
    // Reverses the byte order of the first three fields (4, 2 and 2 bytes); the last 8 bytes keep
    // their order.
    const uint8_t raw[16] = {t[3], t[2], t[1],  t[0],  t[5],  t[4],  t[7],  t[6],
                             t[8], t[9], t[10], t[11], t[12], t[13], t[14], t[15]};
    return FormatUuidWords(raw);
}

std::string MakeMachineIdFrom(const std::vector<std::string>& adapters,
                              const std::vector<std::string>& uuids,
                              const std::array<uint16_t, 3>& fillers, uint32_t time) {
    std::string record(kRecordSize, '\0');
    size_t word = 0;
    for (const auto* list : {&adapters, &uuids}) {
        for (const std::string& text : *list) {
            // The break leaves only the inner loop; the outer loop's next list then breaks at once
            // as well.
            if (word == 3) break;
            PutLe(&record, 2 * word++, Crc16(text), 2);
        }
    }
    // Example: one adapter and no UUIDs give word 0 = CRC of the adapter text, word 1 =
    // fillers[0], word 2 = fillers[1].
    for (size_t filler = 0; word < 3; ++word, ++filler)
        PutLe(&record, 2 * word, fillers[filler], 2);
    PutLe(&record, 6, time, 4);
    // The check word must be written last, after every byte it covers is set.
    PutLe(&record, 10, Crc16(record.data(), 10), 2);
    return ReplaceAll(ReplaceAll(Base64Encode(record), "+", "-"), "/", "_");
}

// The read functions' return codes are ignored; a failed read leaves its list empty.
std::string MakeMachineId() {
    std::vector<std::string> adapters, uuids;
    ReadAdapterAddresses(&adapters);
    ReadSystemUuids(&uuids);
    return MakeMachineIdFor(adapters, uuids);
}

std::string MakeMachineIdFor(const std::vector<std::string>& adapters,
                             const std::vector<std::string>& uuids) {
    auto seed = static_cast<unsigned>(platform::TickMs());
    std::array<uint16_t, 3> fillers;
    // Successive rand_r values from one seed, cut to their low 16 bits.
    for (auto& f : fillers) f = static_cast<uint16_t>(rand_r(&seed));
    return MakeMachineIdFrom(adapters, uuids, fillers, static_cast<uint32_t>(std::time(nullptr)));
}

bool IsMachineIdValidFor(std::string_view id, const std::vector<std::string>& adapters,
                         const std::vector<std::string>& uuids) {
    std::string record = DecodeRecord(id);
    if (record.empty()) return false;
    for (const auto* list : {&adapters, &uuids}) {
        for (const std::string& text : *list) {
            uint16_t crc = Crc16(text);
            for (size_t w = 0; w < 3; ++w) {
                if (GetLe16(record, 2 * w) == crc) return true;
            }
        }
    }
    return false;
}

bool IsMachineIdValid(std::string_view id) {
    // Checks the format first, so a malformed identifier never triggers a hardware read.
    if (DecodeRecord(id).empty()) return false;
    std::vector<std::string> adapters, uuids;
    ReadAdapterAddresses(&adapters);
    ReadSystemUuids(&uuids);
    return IsMachineIdValidFor(id, adapters, uuids);
}

bool IsMachineIdKept(std::string_view id, const std::vector<std::string>& adapters,
                     const std::vector<std::string>& uuids) {
    // With both lists empty, only the format is checked.
    if (adapters.empty() && uuids.empty()) return !DecodeRecord(id).empty();
    return IsMachineIdValidFor(id, adapters, uuids);
}

}  // namespace online
