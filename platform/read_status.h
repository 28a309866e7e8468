#pragma once
// The one answer our readers give about the bytes they were handed: picture
// and sound readers, the media input, the overlay file system and the
// multimedia strings' helpers all say "ok" or why not, with a sentence for
// the user. At the system's own edges (script commands, the decoder's C-style
// calls) it turns back into their null handles, zero results and texts.
//
//   platform::ReadStatus s = decoder.Frame(i, frame);
//   if (!s) return s;                    // pass it up as it is
//   ...
//   platform::ReadResult<std::unique_ptr<FrameDecoder>> r = OpenPng(bytes);
//   if (!r) Report(r.status().message());
//   std::unique_ptr<FrameDecoder> d = r.take();

#include <cstdint>
#include <string>
#include <utility>
#include <variant>

namespace platform {

enum class ReadCode : uint8_t {
  kOk,
  kTruncated,    // the bytes end before what they announce
  kCorrupt,      // the bytes contradict themselves or the format
  kUnsupported,  // a well-formed variant we do not read, or no reader knows it
  kOutOfMemory,  // the bytes ask for more memory than we will give
};

class [[nodiscard]] ReadStatus {
 public:
  ReadStatus() = default;  // ok

  static ReadStatus Ok() { return {}; }
  static ReadStatus Truncated(std::string message) { return {ReadCode::kTruncated, std::move(message)}; }
  static ReadStatus Corrupt(std::string message) { return {ReadCode::kCorrupt, std::move(message)}; }
  static ReadStatus Unsupported(std::string message) { return {ReadCode::kUnsupported, std::move(message)}; }
  static ReadStatus OutOfMemory(std::string message) { return {ReadCode::kOutOfMemory, std::move(message)}; }

  bool ok() const { return code_ == ReadCode::kOk; }
  explicit operator bool() const { return ok(); }
  ReadCode code() const { return code_; }
  // The sentence for the user; empty when ok.
  const std::string& message() const { return message_; }

 private:
  ReadStatus(ReadCode code, std::string message) : code_(code), message_(std::move(message)) {}

  ReadCode code_ = ReadCode::kOk;
  std::string message_;
};

// A value, or the status that says why there is none.
template <typename T>
class [[nodiscard]] ReadResult {
 public:
  ReadResult(T value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: a value converts
  ReadResult(ReadStatus status) : state_(std::in_place_index<1>, std::move(status)) {}  // NOLINT: so does a failure

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  // The failure, or an ok status.
  ReadStatus status() const { return ok() ? ReadStatus::Ok() : std::get<1>(state_); }
  T& value() { return std::get<0>(state_); }
  const T& value() const { return std::get<0>(state_); }
  T take() { return std::move(std::get<0>(state_)); }

 private:
  std::variant<T, ReadStatus> state_;
};

}  // namespace platform
