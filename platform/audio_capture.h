#pragma once
// Capture of what a sound back-end plays into WAV files, for listening to and
// checking the sound of a run without a sound device.
//
// When ZANTH_AUDIO_CAPTURE=path is set, the sound of track 0 goes to `path`
// and that of track i > 0 to `path` with "_<i>" before the extension
// ("out.wav" -> "out_2.wav"). A file stays open for the rest of the run, so
// the sound of every file that plays that track is appended in playing order;
// a track that opens in another format (rate, channels, bits) starts its file
// anew. The header is brought up to date after every write, so the file is a
// valid WAV at any moment, also when the program ends abruptly.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class AudioCapture;

// The capture file for track `trackIndex` in the given format, or null when
// ZANTH_AUDIO_CAPTURE is not set or the file cannot be written (a message
// goes to stderr once per file).
std::shared_ptr<AudioCapture> OpenAudioCapture(int trackIndex, uint32_t sampleRate, int channels, int bitsPerSample);

// The file name used for track `trackIndex` under capture path `path`.
std::string AudioCapturePath(const std::string& path, int trackIndex);

// Appends PCM bytes in the capture's format (8-bit unsigned or 16-bit signed
// little-endian, interleaved). Bytes of an incomplete sample frame are kept
// until the frame is complete. Safe to call from any thread.
void AudioCaptureWrite(AudioCapture& capture, const uint8_t* bytes, size_t count);

// Closes every capture file (also done at exit).
void CloseAudioCaptures();

}  // namespace platform
