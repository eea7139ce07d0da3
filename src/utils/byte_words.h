/// @file byte_words.h Four or eight bytes at a time: a word loaded from
/// bytes and stored back, which of its bytes are not zero, and a choice by
/// bytes. The picture loops use them to test and copy several pixels in a
/// few steps.
#pragma once

#include <bit>
#include <concepts>
#include <cstdint>
#include <cstring>

namespace pvr::utils {

/// A word of 4 or 8 bytes.
template <typename Word>
concept ByteWord = std::same_as<Word, std::uint32_t> || std::same_as<Word, std::uint64_t>;

/// The bytes from p as a word, the first in the lowest byte.
template <ByteWord Word = std::uint64_t>
inline Word load_word(const std::uint8_t* p) {
  Word v = 0;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = std::byteswap(v);
  return v;
}

/// Stores a word as load_word reads it.
template <ByteWord Word>
inline void store_word(std::uint8_t* p, Word v) {
  if constexpr (std::endian::native == std::endian::big) v = std::byteswap(v);
  std::memcpy(p, &v, sizeof v);
}

/// Bit 7 of each byte of the word set where that byte is not 0, every other
/// bit clear (no byte's sum carries into the next).
template <ByteWord Word>
inline Word non_zero_bytes(Word v) {
  constexpr Word low7 = static_cast<Word>(0x7F7F7F7F7F7F7F7Full);
  return (((v & low7) + low7) | v) & ~low7;
}

/// 0xFF in each byte of the word that is not 0, else 0.
template <ByteWord Word>
inline Word non_zero_mask(Word v) {
  return (non_zero_bytes(v) >> 7) * 0xFF;
}

/// The bytes of chosen where mask's are 0xFF, of kept where they are 0.
template <ByteWord Word>
inline Word choose_bytes(Word mask, Word chosen, Word kept) {
  return (chosen & mask) | (kept & ~mask);
}

}  // namespace pvr::utils
