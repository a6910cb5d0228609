#include "domain/finance/id_index.hpp"

#include <algorithm>
#include <bit>
#include <stdexcept>

namespace tarvo::domain::finance {

// Eight bytes at a time: ids are short, and a general-purpose hash costs more than the work itself. For an id
// of at most eight bytes this is the hash slot_of computes inline.
std::uint64_t IdIndex::hash_of(std::string_view id) {
  std::uint64_t hash = seed(id.size());
  for (std::size_t at = 0; at < id.size(); at += 8) hash = mix(hash, word_at(id.data() + at, id.size() - at));
  if (id.empty()) hash = mix(hash, 0);
  return hash;
}

IdIndex::IdIndex(std::size_t expected)
    : slots_(std::bit_ceil(std::max<std::size_t>(16, expected + expected / 4 + 1))) {}

std::string_view IdIndex::id_of(const Slot& slot) const {
  static_assert(std::endian::native == std::endian::little, "a short id's word holds its bytes in order");
  if (slot.size <= 8) return {reinterpret_cast<const char*>(&slot.word), slot.size};
  return std::string_view(text_).substr(static_cast<std::uint32_t>(slot.word), slot.size);
}

std::size_t IdIndex::slot_of_long(std::string_view id) const {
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
  if (text_.size() + id.size() > UINT32_MAX) throw std::length_error("too many ids for one index");
  const auto word = id.size() <= 8 ? word_at(id.data(), id.size())
                                   : std::uint64_t{tag_of(hash_of(id))} << 32 | text_.size();
  slot = {word, position, static_cast<std::uint32_t>(id.size())};
  if (id.size() > 8) text_.append(id);
  ++size_;
}

void IdIndex::grow() {
  std::vector<Slot> old(slots_.size() * 2);
  old.swap(slots_);
  const std::size_t mask = slots_.size() - 1;
  for (const auto& slot : old) {
    if (slot.position == kAbsent) continue;
    auto at = start_of(hash_of(id_of(slot))) & mask;
    while (slots_[at].position != kAbsent) at = (at + 1) & mask;
    slots_[at] = slot;
  }
}

}  // namespace tarvo::domain::finance
