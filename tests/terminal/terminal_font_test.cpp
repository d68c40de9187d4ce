// Every character the terminal draws must be in DejaVu Sans Mono, the monospace font most
// desktops use: a character the font lacks shows as an empty box or a hex code. The font's
// coverage is read with fontconfig's fc-query.
#include <gtest/gtest.h>
#include <stdio.h>

#include <set>
#include <sstream>
#include <string>

#include "hosts/terminal/cp437.h"

namespace molvek {
namespace {

constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// The font's characters from fc-query's charset: hexadecimal codes and ranges.
std::set<char32_t> FontCharacters() {
  std::set<char32_t> characters;
  const std::string command =
      std::string("fc-query --format='%{charset}' ") + kFont + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return characters;
  std::string text;
  char buffer[4096];
  for (size_t count; (count = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    text.append(buffer, count);
  pclose(pipe);
  std::istringstream words(text);
  for (std::string word; words >> word;) {
    const size_t dash = word.find('-');
    const auto first = static_cast<char32_t>(std::stoul(word.substr(0, dash), nullptr, 16));
    const auto last = dash == std::string::npos
                          ? first
                          : static_cast<char32_t>(std::stoul(word.substr(dash + 1), nullptr, 16));
    for (char32_t ch = first; ch <= last; ++ch) characters.insert(ch);
  }
  return characters;
}

TEST(TerminalFontTest, DejaVuSansMonoHasEveryCharacterTheTerminalDraws) {
  const std::set<char32_t> font = FontCharacters();
  ASSERT_GT(font.size(), 1000u) << "cannot read the charset of " << kFont
                                << " (packages fonts-dejavu-core and fontconfig)";
  for (GlyphSet glyphs : {GlyphSet::kCodePage, GlyphSet::kLoaded}) {
    for (int code = 0; code < 256; ++code) {
      const char32_t ch = Cp437ToUnicode(static_cast<uint8_t>(code), glyphs);
      EXPECT_TRUE(font.count(ch) == 1)
          << "code " << code << (glyphs == GlyphSet::kLoaded ? " (loaded)" : "") << ": U+"
          << std::hex << static_cast<uint32_t>(ch);
    }
  }
}

}  // namespace
}  // namespace molvek
