// Running the sample app as a child process and reading its frames: what the
// app tests share.
#pragma once
#include <array>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>

#include "host/gl/host_image.h"

namespace apptest {

inline std::string quote(const std::string& s) {
  std::string r = "'";
  for (char c : s) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return r + "'";
}

// The command's exit status as pclose gives it; stdout and stderr into output.
inline int run(const std::string& command, std::string* output) {
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return -1;
  std::array<char, 4096> buffer{};
  size_t n = 0;
  while ((n = fread(buffer.data(), 1, buffer.size(), p)) > 0) output->append(buffer.data(), n);
  return pclose(p);
}

// The Java sample app over the OpenStreetMap file osm, writing into out.
inline std::string sampleApp(const std::string& osm, const std::string& args) {
  return std::string(QUORBEL_SAMPLE_PRELOAD) + quote(QUORBEL_JAVA) + " -Djava.awt.headless=true -cp " +
         quote(std::string(QUORBEL_HOST_JAR) + ":" + QUORBEL_SAMPLE_JAR) + " -Dquorbel.sample.osm=" + quote(osm) +
         " com.quorbel.sample.SampleApp " + args;
}

// Whether is(colour, pixel) holds within radius pixels of (x, y).
inline bool shows(const qhost::Image& img, int x, int y, int radius, const std::string& colour,
                  const std::function<bool(const std::string&, uint32_t)>& is) {
  for (int dy = -radius; dy <= radius; ++dy)
    for (int dx = -radius; dx <= radius; ++dx)
      if (x + dx >= 0 && y + dy >= 0 && x + dx < img.width && y + dy < img.height &&
          is(colour, img.pixel(x + dx, y + dy)))
        return true;
  return false;
}

// Probes printed as "name x,y x,y name x,y ...": the names none of whose points
// show their colour (a label may cover some of a name's points, not all).
inline std::string missingColours(const qhost::Image& img, const std::string& probes, int radius,
                                  const std::function<bool(const std::string&, uint32_t)>& is) {
  std::istringstream in(probes);
  std::string word, colour, missing;
  int shown = 0;
  auto close = [&] {
    if (!colour.empty() && !shown) missing += colour + " ";
  };
  while (in >> word) {
    const size_t comma = word.find(',');
    if (comma == std::string::npos) {
      close();
      colour = word;
      shown = 0;
      continue;
    }
    if (shows(img, std::stoi(word.substr(0, comma)), std::stoi(word.substr(comma + 1)), radius, colour, is)) ++shown;
  }
  close();
  return missing;
}

}  // namespace apptest
