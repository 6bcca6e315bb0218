#include "rules/text.hpp"

namespace nvim_here {

Text joined(std::initializer_list<TextView> parts) {
  std::size_t size = 0;
  for (TextView part : parts) size += part.size();
  Text result;
  result.reserve(size);
  for (TextView part : parts) result.append(part);
  return result;
}

Text ascii_upper(TextView text) {
  Text result(text);
  for (char16_t& unit : result) {
    if (unit >= u'a' && unit <= u'z') unit = static_cast<char16_t>(unit - u'a' + u'A');
  }
  return result;
}

Text decimal(std::uint64_t value) {
  char16_t digits[20];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char16_t>(u'0' + value % 10);
    value /= 10;
  } while (value != 0);
  Text result;
  while (count > 0) result.push_back(digits[--count]);
  return result;
}

Text hexadecimal(std::uint64_t value) {
  char16_t digits[16];
  std::size_t count = 0;
  do {
    digits[count++] = u"0123456789abcdef"[value % 16];
    value /= 16;
  } while (value != 0);
  Text result(u"0x");
  while (count > 0) result.push_back(digits[--count]);
  return result;
}

Text from_ascii(std::string_view text) {
  Text result;
  result.reserve(text.size());
  for (char byte : text) {
    auto unit = static_cast<unsigned char>(byte);
    result.push_back(unit < 0x80 ? unit : u'\uFFFD');
  }
  return result;
}

TextView file_base_name(TextView path) {
  std::size_t separator = path.find_last_of(u"\\/");
  return separator == TextView::npos ? path : path.substr(separator + 1);
}

}  // namespace nvim_here
