// Names as a search engine compares them: case folded the Unicode way and
// with accents and other combining marks taken off, so "ÁVILA", "avila" and
// "Ávila" are one name, and so are "Невский", "невский" and "НЕВСКИЙ".
#pragma once
#include <string>

namespace searchservice {

// The folded form of UTF-8 text (NFC); bytes that are not UTF-8 become U+FFFD.
std::string foldName(const std::string& utf8);

}  // namespace searchservice
