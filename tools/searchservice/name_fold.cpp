#include "tools/searchservice/name_fold.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace searchservice {

std::string foldName(const std::string& utf8) {
  // Normalizer2 instances are shared and safe across request threads.
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return utf8;
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(utf8);
  text.foldCase(U_FOLD_CASE_DEFAULT);
  icu::UnicodeString split = nfd->normalize(text, status);
  if (U_FAILURE(status)) return utf8;
  icu::UnicodeString bare;
  for (int32_t i = 0; i < split.length();) {
    const UChar32 c = split.char32At(i);
    if (u_charType(c) != U_NON_SPACING_MARK) bare.append(c);
    i += U16_LENGTH(c);
  }
  icu::UnicodeString joined = nfc->normalize(bare, status);
  if (U_FAILURE(status)) return utf8;
  std::string out;
  joined.toUTF8String(out);
  return out;
}

}  // namespace searchservice
