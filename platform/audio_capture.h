#pragma once
// Capture of what the sound outputs play into WAV files, for listening to and
// checking the sound of a run without a sound device.
//
// When ZANTH_AUDIO_CAPTURE=path is set, the sound of track 0 goes to `path`
// and that of track i > 0 to `path` with "_<i>" before the extension
// ("out.wav" -> "out_2.wav"); a named output (platform/pcm_output.h) goes to
// its own file beside them (NamedCapturePath). A file stays open for the rest
// of the run, so the sound of every file that plays that track, or of every
// output opened under that name, is appended in playing order; one that opens
// in another format (rate, channels, bits) starts its file anew. The header
// is brought up to date after every write, so the file is a valid WAV at any
// moment, also when the program ends abruptly.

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

// The capture file of a named output, in 16-bit samples; null as for
// OpenAudioCapture.
std::shared_ptr<AudioCapture> OpenNamedAudioCapture(const std::string& group, const std::string& name,
                                                    uint32_t sampleRate, int channels);

// The capture file of output `name` of `group` under capture path `path`:
// `path` with "_", the group, "_" and the name before the extension ("out.wav",
// "song", "theme" -> "out_song_theme.wav"). The name is kept to letters, digits,
// "-" and "_" (others become "_") and shortened so that the file's own name
// stays within NAME_MAX; when either changed it, "." and 16 hexadecimal
// digits of a hash of the name as given follow it, so two names never share
// a file (a name kept as it was holds no ".").
std::string NamedCapturePath(const std::string& path, const std::string& group, const std::string& name);

// Appends PCM bytes in the capture's format (8-bit unsigned or 16-bit signed
// little-endian, interleaved). Bytes of an incomplete sample frame are kept
// until the frame is complete. Safe to call from any thread.
void AudioCaptureWrite(AudioCapture& capture, const uint8_t* bytes, size_t count);

// Appends `count` 16-bit samples (interleaved) to a capture of 16-bit sound.
void AudioCaptureWriteSamples(AudioCapture& capture, const int16_t* samples, size_t count);

// Closes every capture file (also done at exit).
void CloseAudioCaptures();

}  // namespace platform
