#pragma once
// Text ids interned to positions once per call, so that the rules join vouchers to bookings with one hash per
// voucher. A flat open-addressing table that keeps its own copy of the ids: an id of up to eight bytes
// (codes, short ids) sits in its slot as one word, a UUID in its usual lower-case form as the two words it
// stands for, any other side by side with the others in one text. A lookup reads that compact copy instead
// of the scattered records, which matters on the large lists of the reports, and the caller's text may
// change once interned; a UUID, the common id, is found without a second read at random. Lookups of short
// ids run inline: they happen per voucher.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo::domain::finance {

class IdIndex {
 public:
  static constexpr std::uint32_t kAbsent = UINT32_MAX;

  explicit IdIndex(std::size_t expected = 0);

  // The position `id` already holds, else `position`, which it holds from now on.
  std::uint32_t intern(std::string_view id, std::uint32_t position) {
    if ((size_ + 1) * 5 > slots_.size() * 4) grow();  // at most four fifths full
    Slot& slot = slots_[slot_of(id)];
    if (slot.position == kAbsent) fill(slot, id, position);
    return slot.position;
  }
  // The position `id` holds, or kAbsent.
  std::uint32_t find(std::string_view id) const { return slots_[slot_of(id)].position; }

 private:
  struct Slot {
    // The id's bytes when it has at most eight; a UUID's first eight bytes (`more` the other eight); else
    // its offset in text_ in the low half and a tag of its hash in the high half, so that a probe passes
    // over other ids without reading their text.
    std::uint64_t word = 0;
    std::uint64_t more = 0;
    std::uint32_t position = kAbsent;
    std::uint32_t size = 0;  // with kPacked for a UUID held as its bytes
  };
  static constexpr std::uint32_t kPacked = 1u << 31;
  struct Uuid {
    std::uint64_t high = 0, low = 0;
  };
  // The bytes of a UUID written as 8-4-4-4-12 lower-case hexadecimal digits; false for any other text.
  static bool pack(std::string_view id, Uuid& into);
  static std::uint64_t hash_of(const Uuid& id) { return mix(mix(seed(36 | kPacked), id.high), id.low); }

  // The first min(size, 8) bytes from `at`, zero-padded, read with fixed-size loads that may overlap.
  static std::uint64_t word_at(const char* at, std::size_t size) {
    const auto load = [](const char* from, std::size_t bytes) {
      std::uint64_t word = 0;
      std::memcpy(&word, from, bytes);
      return word;
    };
    if (size >= 8) return load(at, 8);
    if (size >= 4) return load(at, 4) | load(at + size - 4, 4) << (8 * (size - 4));
    if (size == 0) return 0;
    return load(at, 1) | load(at + size / 2, 1) << (8 * (size / 2)) |
           load(at + size - 1, 1) << (8 * (size - 1));
  }
  static std::uint64_t mix(std::uint64_t hash, std::uint64_t word) {
    hash = (hash ^ word) * 0xBF58476D1CE4E5B9ull;
    return hash ^ (hash >> 31);
  }
  static std::uint64_t seed(std::size_t size) { return size * 0x9E3779B97F4A7C15ull; }
  static std::uint64_t hash_of(std::string_view id);
  static std::uint32_t start_of(std::uint64_t hash) {
    return static_cast<std::uint32_t>(hash ^ (hash >> 32));
  }
  static std::uint32_t tag_of(std::uint64_t hash) { return static_cast<std::uint32_t>(hash >> 32); }

  // The slot that holds `id`, or the empty slot where it belongs.
  std::size_t slot_of(std::string_view id) const {
    if (id.size() > 8) return slot_of_long(id);
    const std::size_t mask = slots_.size() - 1;
    const auto word = word_at(id.data(), id.size());
    const auto hash = mix(seed(id.size()), word);
    for (std::size_t at = start_of(hash) & mask;; at = (at + 1) & mask) {
      const Slot& slot = slots_[at];
      if (slot.position == kAbsent || (slot.word == word && slot.size == id.size())) return at;
    }
  }
  std::size_t slot_of_long(std::string_view id) const;
  std::size_t slot_of_uuid(const Uuid& id) const;
  std::string_view id_of(const Slot& slot) const;
  std::uint64_t hash_of(const Slot& slot) const;
  void fill(Slot& slot, std::string_view id, std::uint32_t position);
  void grow();

  std::vector<Slot> slots_;
  std::string text_;
  std::size_t size_ = 0;
};

}  // namespace tarvo::domain::finance
