#pragma once
// Takes a fuzzer's input apart: leading control bytes, then the rest.
#include <cstddef>
#include <cstdint>
#include <string>

#include "transport/Bytes.h"

namespace verdalo::fuzz {

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool Empty() const { return at_ >= size_; }
  std::size_t Left() const { return size_ - at_; }
  // The next byte, 0 once the input is used up.
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  // The next n bytes, fewer at the end.
  Bytes Take(std::size_t n) {
    n = n < Left() ? n : Left();
    Bytes out(data_ + at_, data_ + at_ + n);
    at_ += n;
    return out;
  }
  Bytes Rest() { return Take(Left()); }
  std::string RestText() {
    const Bytes b = Rest();
    return std::string(b.begin(), b.end());
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

}  // namespace verdalo::fuzz
