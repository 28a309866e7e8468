#pragma once
// MD5 message digest, for frame checksums.

#include <cstddef>
#include <cstdint>
#include <string>

namespace zthdump {

class Md5 {
 public:
  Md5();
  void Update(const void* data, size_t size);
  // The digest as 32 lower-case hex digits; the object is spent afterwards.
  std::string HexDigest();

 private:
  void Block(const uint8_t* block);
  uint32_t state_[4];
  uint64_t length_ = 0;
  uint8_t buffer_[64];
  size_t buffered_ = 0;
};

}  // namespace zthdump
