// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobs/video_formats.h"

#include <cstdint>

namespace vexalon {

const std::vector<VideoFormatEntry>& VideoFormats() {
  // H.264 with the moov box in front, so that a browser starts playing before the whole file
  // is there; VP9 in constant quality (-b:v 0), its rows on several threads, at the speed
  // setting that keeps nearly all of the slowest one's quality.
  static const std::vector<VideoFormatEntry> formats = {
      {VideoFormat::Mp4,
       ".mp4",
       "MP4 video (*.mp4)",
       "h264",
       "H.264",
       "mp4",
       "libx264",
       51,
       {"-preset", "medium", "-movflags", "+faststart"}},
      {VideoFormat::WebM,
       ".webm",
       "WebM video (*.webm)",
       "vp9",
       "VP9",
       "webm",
       "libvpx-vp9",
       63,
       {"-b:v", "0", "-row-mt", "1", "-deadline", "good", "-cpu-used", "2"}},
  };
  return formats;
}

const VideoFormatEntry& EntryOf(VideoFormat format) {
  for (const VideoFormatEntry& entry : VideoFormats()) {
    if (entry.Format == format) return entry;
  }
  return VideoFormats().front();
}

namespace {

// Digits only, at most `most` of them; false for none.
bool Digits(const std::string& text, std::size_t most, int64_t& value) {
  if (text.empty() || text.size() > most) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

int64_t Gcd(int64_t a, int64_t b) {
  while (b != 0) {
    const int64_t r = a % b;
    a = b;
    b = r;
  }
  return a;
}

}  // namespace

bool ParseFrameRate(const std::string& text, FrameRate& rate) {
  int64_t numerator = 0;
  int64_t denominator = 1;
  const std::string::size_type slash = text.find('/');
  const std::string::size_type dot = text.find('.');
  if (slash != std::string::npos) {
    if (!Digits(text.substr(0, slash), 7, numerator) ||
        !Digits(text.substr(slash + 1), 7, denominator)) {
      return false;
    }
  } else if (dot != std::string::npos) {
    const std::string decimals = text.substr(dot + 1);
    int64_t whole = 0;
    int64_t part = 0;
    if (!Digits(text.substr(0, dot), 4, whole) || !Digits(decimals, 3, part)) return false;
    for (std::size_t n = 0; n < decimals.size(); ++n) denominator *= 10;
    numerator = whole * denominator + part;
  } else if (!Digits(text, 4, numerator)) {
    return false;
  }
  // From one frame in 100 seconds to 1000 frames a second.
  if (denominator == 0 || numerator * 100 < denominator || numerator > 1000 * denominator) {
    return false;
  }
  const int64_t common = Gcd(numerator, denominator);
  rate = {int(numerator / common), int(denominator / common)};
  return true;
}

std::string FrameRateText(const FrameRate& rate) {
  const std::string numerator = std::to_string(rate.Numerator);
  return rate.Denominator == 1 ? numerator : numerator + "/" + std::to_string(rate.Denominator);
}

int RateFactorOf(const VideoFormatEntry& format, int quality) {
  if (quality < 0) quality = 0;
  if (quality > kBestVideoQuality) quality = kBestVideoQuality;
  const int scaled = format.WorstCrf * (kBestVideoQuality - quality);
  return (scaled + kBestVideoQuality / 2) / kBestVideoQuality;  // rounded half up
}

}  // namespace vexalon
