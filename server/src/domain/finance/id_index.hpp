#pragma once
// Text ids interned to positions once per call, so that the rules join vouchers to bookings with one hash per
// voucher. A flat open-addressing table that keeps its own copy of the ids: an id of up to eight bytes
// (codes, short ids) sits in its slot as one word, a longer one side by side with the others in one text. A
// lookup reads that compact copy instead of the scattered records, which matters on the large lists of the
// reports, and the caller's text may change once interned.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo::domain::finance {

class IdIndex {
 public:
  static constexpr std::uint32_t kAbsent = UINT32_MAX;

  explicit IdIndex(std::size_t expected = 0);

  // The position `id` already holds, else `position`, which it holds from now on.
  std::uint32_t intern(std::string_view id, std::uint32_t position);
  // The position `id` holds, or kAbsent.
  std::uint32_t find(std::string_view id) const;

 private:
  struct Slot {
    std::uint64_t word = 0;  // the id's bytes when it has at most eight, else its offset in text_
    std::uint32_t position = kAbsent;
    std::uint32_t size = 0;
  };

  std::string_view id_of(const Slot& slot) const;
  // The slot that holds `id`, or the empty slot where it belongs.
  std::size_t slot_of(std::string_view id) const;
  void grow();

  std::vector<Slot> slots_;
  std::string text_;
  std::size_t size_ = 0;
};

}  // namespace tarvo::domain::finance
