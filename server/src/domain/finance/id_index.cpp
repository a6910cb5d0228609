/*
 * Does the slower work behind intern and find: packing UUIDs, probing for ids over eight bytes,
 * filling an empty slot and doubling the table. intern grows first, then probes, then fills, so a
 * resize never leaves its slot reference dangling. Probing is linear and stops at an empty slot at
 * the latest; the growth limit keeps one free. A slot must hash to the same value its id is probed
 * with, or the id would be lost after a resize.
 */
#include "domain/finance/id_index.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <stdexcept>

namespace tarvo::domain::finance {

// Eight bytes at a time: ids are short, and a general-purpose hash costs more than the work itself. For an id
// of at most eight bytes this is the hash slot_of computes inline.
std::uint64_t IdIndex::hash_of(std::string_view id) {
  std::uint64_t hash = seed(id.size());
  for (std::size_t at = 0; at < id.size(); at += 8) hash = mix(hash, word_at(id.data() + at, id.size() - at));
  // The loop does not run for an empty id, while slot_of still mixes in one zero word.
  if (id.empty()) hash = mix(hash, 0);
  return hash;
}

bool IdIndex::pack(std::string_view id, Uuid& into) {
  // Capital letters stay 0xFF, so a UUID written with them is kept as ordinary text.
  static constexpr auto kDigits = [] {
    std::array<std::uint8_t, 256> digits{};
    digits.fill(0xFF);
    for (int c = 0; c < 10; ++c) digits['0' + c] = static_cast<std::uint8_t>(c);
    for (int c = 0; c < 6; ++c) digits['a' + c] = static_cast<std::uint8_t>(10 + c);
    return digits;
  }();
  // Where the 32 digits sit, past the dashes.
  static constexpr auto kAt = [] {
    std::array<std::uint8_t, 32> at{};
    std::uint8_t next = 0;
    for (std::uint8_t c = 0; c < 36; ++c)
      if (c != 8 && c != 13 && c != 18 && c != 23) at[next++] = c;
    return at;
  }();
  if (id.size() != 36 || id[8] != '-' || id[13] != '-' || id[18] != '-' || id[23] != '-') return false;
  std::uint8_t seen = 0;  // any digit that is not one has its high bits set
  const auto word = [&](std::size_t from) {
    std::uint64_t out = 0;
    for (std::size_t i = from; i < from + 16; ++i) {
      const auto digit = kDigits[static_cast<unsigned char>(id[kAt[i]])];
      seen |= digit;
      out = out << 4 | (digit & 0xF);
    }
    return out;
  };
  // `into` is written even when a digit turns out invalid; callers read it only after true.
  into = {word(0), word(16)};
  return seen <= 0xF;
}

std::uint64_t IdIndex::hash_of(const Slot& slot) const {
  if (slot.size & kPacked) return hash_of(Uuid{slot.word, slot.more});
  return hash_of(id_of(slot));
}

// Sized so that the expected ids fit without growing: 100 gives 126, rounded up to 128 slots,
// which hold 102 ids. The power of two lets a mask wrap the probe.
IdIndex::IdIndex(std::size_t expected)
    : slots_(std::bit_ceil(std::max<std::size_t>(16, expected + expected / 4 + 1))) {}

std::string_view IdIndex::id_of(const Slot& slot) const {
  static_assert(std::endian::native == std::endian::little, "a short id's word holds its bytes in order");
  if (slot.size <= 8) return {reinterpret_cast<const char*>(&slot.word), slot.size};
  return std::string_view(text_).substr(static_cast<std::uint32_t>(slot.word), slot.size);
}

std::size_t IdIndex::slot_of_uuid(const Uuid& id) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = start_of(hash_of(id)) & mask;; at = (at + 1) & mask) {
    const auto& slot = slots_[at];
    // kPacked in the size tells a UUID from a 36-byte text that is not one.
    if (slot.position == kAbsent ||
        (slot.size == (36 | kPacked) && slot.word == id.high && slot.more == id.low))
      return at;
  }
}

std::size_t IdIndex::slot_of_long(std::string_view id) const {
  if (Uuid uuid; pack(id, uuid)) return slot_of_uuid(uuid);
  const std::size_t mask = slots_.size() - 1;
  const auto hash = hash_of(id);
  const std::uint64_t tag = tag_of(hash);
  for (std::size_t at = start_of(hash) & mask;; at = (at + 1) & mask) {
    const auto& slot = slots_[at];
    if (slot.position == kAbsent) return at;
    if (slot.size == id.size() && slot.word >> 32 == tag && id_of(slot) == id) return at;
  }
}

void IdIndex::fill(Slot& slot, std::string_view id, std::uint32_t position) {
  if (Uuid uuid; pack(id, uuid)) {
    slot = {uuid.high, uuid.low, position, 36 | kPacked};
    ++size_;
    return;
  }
  // The offset shares its word with the tag, so it has only 32 bits.
  if (text_.size() + id.size() > UINT32_MAX) throw std::length_error("too many ids for one index");
  const auto word = id.size() <= 8 ? word_at(id.data(), id.size())
                                   : std::uint64_t{tag_of(hash_of(id))} << 32 | text_.size();
  slot = {word, 0, position, static_cast<std::uint32_t>(id.size())};
  if (id.size() > 8) text_.append(id);
  ++size_;
}

void IdIndex::grow() {
  std::vector<Slot> old(slots_.size() * 2);
  old.swap(slots_);
  const std::size_t mask = slots_.size() - 1;
  for (const auto& slot : old) {
    if (slot.position == kAbsent) continue;
    // Ids in the old table are distinct, so the first empty slot will do without comparing. text_
    // is not touched, and the offsets copied with the slots stay valid.
    auto at = start_of(hash_of(slot)) & mask;
    while (slots_[at].position != kAbsent) at = (at + 1) & mask;
    slots_[at] = slot;
  }
}

}  // namespace tarvo::domain::finance
