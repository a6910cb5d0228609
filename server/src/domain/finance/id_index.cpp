#include "domain/finance/id_index.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

namespace tarvo::domain::finance {

namespace {

// Ids are short, and calls of a general-purpose hash and of memcmp cost more than the work itself, so both
// run here inline, a word of up to eight bytes at a time.
std::uint64_t load(const char* at, std::size_t bytes) {
  std::uint64_t word = 0;
  std::memcpy(&word, at, bytes);
  return word;
}

// The first min(size, 8) bytes from `at`, zero-padded, read with fixed-size loads that may overlap.
std::uint64_t word_at(const char* at, std::size_t size) {
  if (size >= 8) return load(at, 8);
  if (size >= 4) return load(at, 4) | load(at + size - 4, 4) << (8 * (size - 4));
  if (size == 0) return 0;
  return load(at, 1) | load(at + size / 2, 1) << (8 * (size / 2)) |
         load(at + size - 1, 1) << (8 * (size - 1));
}

std::uint32_t hash_of(std::string_view id) {
  std::uint64_t hash = id.size() * 0x9E3779B97F4A7C15ull;
  for (std::size_t at = 0; at < id.size(); at += 8) {
    hash = (hash ^ word_at(id.data() + at, id.size() - at)) * 0xBF58476D1CE4E5B9ull;
    hash ^= hash >> 31;
  }
  return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

// At most half full, so that probe runs stay short.
std::size_t capacity_for(std::size_t count) { return std::bit_ceil(std::max<std::size_t>(16, count * 2)); }

}  // namespace

IdIndex::IdIndex(std::size_t expected) : slots_(capacity_for(expected)) {}

std::string_view IdIndex::id_of(const Slot& slot) const {
  static_assert(std::endian::native == std::endian::little, "a short id's word holds its bytes in order");
  if (slot.size <= 8) return {reinterpret_cast<const char*>(&slot.word), slot.size};
  return std::string_view(text_).substr(slot.word, slot.size);
}

std::size_t IdIndex::slot_of(std::string_view id) const {
  const std::size_t mask = slots_.size() - 1;
  const auto word = word_at(id.data(), id.size());
  for (std::size_t at = hash_of(id) & mask;; at = (at + 1) & mask) {
    const auto& slot = slots_[at];
    if (slot.position == kAbsent) return at;
    if (slot.size != id.size()) continue;
    if (id.size() <= 8 ? slot.word == word : id_of(slot) == id) return at;
  }
}

std::uint32_t IdIndex::intern(std::string_view id, std::uint32_t position) {
  if ((size_ + 1) * 2 > slots_.size()) grow();
  auto& slot = slots_[slot_of(id)];
  if (slot.position != kAbsent) return slot.position;
  slot = {id.size() <= 8 ? word_at(id.data(), id.size()) : text_.size(), position,
          static_cast<std::uint32_t>(id.size())};
  if (id.size() > 8) text_.append(id);
  ++size_;
  return position;
}

std::uint32_t IdIndex::find(std::string_view id) const { return slots_[slot_of(id)].position; }

void IdIndex::grow() {
  std::vector<Slot> old(slots_.size() * 2);
  old.swap(slots_);
  const std::size_t mask = slots_.size() - 1;
  for (const auto& slot : old) {
    if (slot.position == kAbsent) continue;
    auto at = hash_of(id_of(slot)) & mask;
    while (slots_[at].position != kAbsent) at = (at + 1) & mask;
    slots_[at] = slot;
  }
}

}  // namespace tarvo::domain::finance
