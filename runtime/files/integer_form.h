#ifndef DICTUMIX_RUNTIME_FILES_INTEGER_FORM_H_
#define DICTUMIX_RUNTIME_FILES_INTEGER_FORM_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace dictumix {

// The form a number is written in (WriteInteger): the sign byte (a blank,
// or "-" for a negative value), the decimal digits, a blank, CR LF; for 7
// the five bytes " 7 \r\n".
class IntegerForm {
 public:
  explicit IntegerForm(std::int16_t value);
  std::string_view Bytes() const { return std::string_view(bytes_.data(), length_); }

 private:
  std::array<char, 9> bytes_{};
  std::size_t length_ = 0;
};

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_FILES_INTEGER_FORM_H_
