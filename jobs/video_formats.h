// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace vexalon {

// The videos the programs write through Debian's ffmpeg program.
enum class VideoFormat { Mp4, WebM };

// Everything a video format is: its name's ending, ffmpeg's container and encoder with their
// options, and the encoder's quality scale. The one place a video format is described.
struct VideoFormatEntry {
  VideoFormat Format;
  const char* Ending;        // ".mp4", in any letter case
  const char* DialogFilter;  // "MP4 video (*.mp4)"
  const char* Codec;         // the codec as ffprobe names it: "h264"
  const char* Description;   // "H.264" for messages
  const char* Muxer;         // ffmpeg's -f
  const char* Encoder;       // ffmpeg's -c:v, a package of Debian's ffmpeg
  int WorstCrf;              // the encoder's constant rate factor runs from 0 (best) to this
  std::vector<std::string> EncoderOptions;  // after the rate factor
};

const std::vector<VideoFormatEntry>& VideoFormats();
const VideoFormatEntry& EntryOf(VideoFormat format);

// Frames a second: Numerator / Denominator.
struct FrameRate {
  int Numerator = 25;
  int Denominator = 1;
};

// "25", "29.97" (at most three decimals) or "30000/1001", from 1/100 to 1000 frames a second;
// false for anything else.
bool ParseFrameRate(const std::string& text, FrameRate& rate);
// "25", "30000/1001": as ffmpeg reads it.
std::string FrameRateText(const FrameRate& rate);

// The quality of a video, 0 (smallest file) to 100 (best): 100 is the encoder's rate factor 0,
// 0 its worst, evenly between.
constexpr int kDefaultVideoQuality = 75;
constexpr int kBestVideoQuality = 100;
int RateFactorOf(const VideoFormatEntry& format, int quality);

// How a video is encoded.
struct VideoSettings {
  VideoFormat Format = VideoFormat::Mp4;
  FrameRate Rate;
  int Quality = kDefaultVideoQuality;
};

}  // namespace vexalon
