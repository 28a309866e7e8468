#pragma once
// Numbers and times written for people, and the frame-rate value of the
// Zanther header.

#include <cstdint>
#include <string>
#include <string_view>

namespace qel {

// A duration in milliseconds in words: "0.4 seconds", "12.3 seconds",
// "2 minutes 5 seconds", "1 hour 2 minutes 5 seconds".
std::string GetElapsedTime(uint64_t ms);

// A short clock form for status lines: "0:07", "12:34", "1:02:03".
std::string ShortTime(uint64_t ms);

// The number with thousands separators: 1234567 -> "1,234,567", -1234 -> "-1,234".
std::string CommaNum(int64_t value);

// The frame duration from a /F value, negated as the header's frameRate field
// holds it: frames per second (positive) give 100000 / value rounded to the
// nearest (at least 1),
// a frame duration in 10-microsecond units; a negative value is
// minus milliseconds per frame and is returned unchanged; 0 gives 0.
int32_t MakeFrameRate(int32_t value);

// A message about a file that could not be created, opened, read or written:
// the system's own text, then the file's name and the reason the system gave
// ("Error creating Zanther file. 'nodir/out.zth': No such file or
// directory"). `errorNumber` is an errno value; 0 leaves the reason out.
std::string FileErrorText(std::string_view text, std::string_view name, int errorNumber);

}  // namespace qel
