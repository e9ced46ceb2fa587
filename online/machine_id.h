#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace online {

// The machine identifier: 16 characters of URL-safe Base64 ("-" for "+",
// "_" for "/") over a 12-byte record, all little-endian:
//   0  three 16-bit words: CRC-16 of identity texts, or random filler
//   6  creation time, seconds since 1970, low 32 bits
//   10 check word: CRC-16 of bytes 0 to 9
// It stays valid while one of the identities it was made from is present.

// How many identity texts of each kind are looked at.
constexpr size_t kIdentityCapacity = 6;

// "%.2X-%.2X-%.2X-%.2X-%.2X-%.2X" of a network adapter's permanent address.
std::string FormatAdapterAddress(const std::array<uint8_t, 6>& address);

// The adapter address texts of the PCI network adapters, in interface-index
// order, at most `capacity`; adapters that cannot tell their permanent
// address are skipped. Returns 0 (and an empty list) only when the adapters
// cannot be listed at all.
int ReadAdapterAddresses(std::vector<std::string>* list, size_t capacity = kIdentityCapacity);

// The system UUID texts of the SMBIOS System Information structures, at most
// `capacity`: from the raw firmware table, else from the kernel's product
// UUID. Returns 0 (and an empty list) when neither can be read, as for a user
// who is not root.
int ReadSystemUuids(std::vector<std::string>* list, size_t capacity = kIdentityCapacity);

// Walks SMBIOS structures that start at offset 8 of `table` (8 header bytes
// that are not looked at, then the structures) and returns, for each System
// Information structure (type 1) whose length exceeds 8, its UUID (bytes 8
// to 23) as four little-endian 32-bit words in "%08x" each; at most
// `capacity`. Safe on any bytes.
std::vector<std::string> ParseSmbiosSystemUuids(std::string_view table, size_t capacity);

// The system UUID text of a product UUID as the kernel prints it
// ("xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx", first three fields byte-swapped
// as SMBIOS 2.6 stores them); "" when `text` is not such a UUID.
std::string SystemUuidFromProductUuid(std::string_view text);

// Makes an identifier from identity lists, filler words and a time: the words
// take the CRC-16 of the adapter texts, then of the UUID texts, in order,
// until three are filled; the words still empty take fillers[0], [1], [2] in
// that order.
std::string MakeMachineIdFrom(const std::vector<std::string>& adapters,
                              const std::vector<std::string>& uuids,
                              const std::array<uint16_t, 3>& fillers, uint32_t time);

// A new identifier from these identity texts, with random filler and the
// current time.
std::string MakeMachineIdFor(const std::vector<std::string>& adapters,
                             const std::vector<std::string>& uuids);

// A new identifier for this computer (random filler, the current time).
std::string MakeMachineId();

// Whether `id` is well formed (16 characters that decode to 12 bytes with a
// matching check word) and one of its words is the CRC-16 of one of the
// given identity texts.
bool IsMachineIdValidFor(std::string_view id, const std::vector<std::string>& adapters,
                         const std::vector<std::string>& uuids);

// IsMachineIdValidFor with this computer's identity texts.
bool IsMachineIdValid(std::string_view id);

// Whether a stored identifier stays in use: it is valid for these identity
// texts, or no identity text can be read at all (no DMI tables and no PCI
// network card, as in most containers) and it is well formed. Without the
// second rule such a computer would get a new identifier at every start;
// with it the first one made there is kept until hardware sources appear.
bool IsMachineIdKept(std::string_view id, const std::vector<std::string>& adapters,
                     const std::vector<std::string>& uuids);

}  // namespace online
