// Unicode properties and full case mapping through ICU's C API; ICU works on the
// UTF-8 bytes directly, so no UTF-16 round trip is needed.
#include "platform/text/unicode.hpp"

#include <unicode/uchar.h>
#include <unicode/ucasemap.h>

#include <memory>

#include "platform/base/panic.hpp"
#include "platform/text/utf8.hpp"

namespace quorvel::platform::text {
namespace {

UChar32 as_icu(char32_t cp) { return static_cast<UChar32>(cp); }

struct CaseMapCloser {
  void operator()(UCaseMap* map) const { ucasemap_close(map); }
};

// One case map per thread: opening one costs an allocation, and a UCaseMap is not
// safe to share between threads.
UCaseMap* root_case_map() {
  thread_local std::unique_ptr<UCaseMap, CaseMapCloser> map = [] {
    UErrorCode status = U_ZERO_ERROR;
    UCaseMap* opened = ucasemap_open("", 0, &status);  // "" is the root locale
    check(U_SUCCESS(status) && opened != nullptr, "ICU case map could not be opened");
    return std::unique_ptr<UCaseMap, CaseMapCloser>(opened);
  }();
  return map.get();
}

using CaseFunction = int32_t (*)(const UCaseMap*, char*, int32_t, const char*, int32_t, UErrorCode*);

std::string map_case(std::string_view text, CaseFunction function) {
  const std::string repaired = is_valid_utf8(text) ? std::string() : utf8_lossy(text);
  const std::string_view source = repaired.empty() ? text : std::string_view(repaired);
  check(source.size() < (1u << 30), "text too long for case mapping");
  // Full case mapping grows a text by at most a factor of three; try a margin first.
  std::string out(source.size() + 16, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = function(root_case_map(), out.data(), static_cast<int32_t>(out.size()),
                                    source.data(), static_cast<int32_t>(source.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.assign(static_cast<std::size_t>(length), '\0');
      continue;
    }
    check(U_SUCCESS(status), "ICU case mapping failed");
    out.resize(static_cast<std::size_t>(length));
    return out;
  }
  panic("ICU case mapping did not fit its reported length");
}

}  // namespace

bool is_white_space(char32_t cp) { return u_isUWhiteSpace(as_icu(cp)); }

bool is_alphabetic(char32_t cp) { return u_isUAlphabetic(as_icu(cp)); }

bool is_decimal_digit(char32_t cp) { return u_charType(as_icu(cp)) == U_DECIMAL_DIGIT_NUMBER; }

bool is_numeric(char32_t cp) {
  const int8_t type = u_charType(as_icu(cp));
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

std::string_view general_category(char32_t cp) {
  // Indexed by UCharCategory.
  static constexpr std::string_view kNames[] = {
      "Cn", "Lu", "Ll", "Lt", "Lm", "Lo", "Mn", "Me", "Mc", "Nd", "Nl", "No", "Zs", "Zl", "Zp",
      "Cc", "Cf", "Co", "Cs", "Pd", "Ps", "Pe", "Pc", "Po", "Sm", "Sc", "Sk", "So", "Pi", "Pf",
  };
  const int8_t type = u_charType(as_icu(cp));
  if (type < 0 || static_cast<std::size_t>(type) >= std::size(kNames)) return "Cn";
  return kNames[type];
}

std::string to_upper(std::string_view text) { return map_case(text, ucasemap_utf8ToUpper); }

std::string to_lower(std::string_view text) { return map_case(text, ucasemap_utf8ToLower); }

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const Utf8Step step = decode_utf8_at(text, begin);
    if (!step.valid || !is_white_space(step.cp)) break;
    begin += step.length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t start = end - 1;  // step back to the lead byte of the last character
    while (start > begin && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    const Utf8Step step = decode_utf8_at(text, start);
    if (!step.valid || start + step.length != end || !is_white_space(step.cp)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::string remove_white_space(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Step step = decode_utf8_at(text, i);
    if (!step.valid || !is_white_space(step.cp)) out.append(text.substr(i, step.length));
    i += step.length;
  }
  return out;
}

}  // namespace quorvel::platform::text
