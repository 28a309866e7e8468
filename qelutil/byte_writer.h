#pragma once
// Little-endian values into bytes in memory, as the RIFF, flic, picture and
// Zanther headers store them.
//   std::vector<uint8_t> v;
//   qel::PutTag(v, "RIFF"); const size_t size = v.size(); qel::Put32(v, 0); ...
//   qel::Set32(v, size, static_cast<uint32_t>(v.size() - size - 4));

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qel {

inline void Put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}

inline void Put32(std::vector<uint8_t>& v, uint32_t x) {
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}

// Four characters, such as a RIFF chunk's name.
inline void PutTag(std::vector<uint8_t>& v, const char* tag) { v.insert(v.end(), tag, tag + 4); }

// Stores over four bytes already there.
inline void Store32(uint8_t* p, uint32_t x) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(x >> (8 * i));
}
inline void Set32(std::vector<uint8_t>& v, size_t at, uint32_t x) { Store32(&v[at], x); }

}  // namespace qel
