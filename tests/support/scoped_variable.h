#ifndef DICTUMIX_TESTS_SUPPORT_SCOPED_VARIABLE_H_
#define DICTUMIX_TESTS_SUPPORT_SCOPED_VARIABLE_H_

#include <optional>
#include <string>

namespace dictumix::testing {

// Sets an environment variable of this process for the life of the object,
// or unsets it for a null value; the end puts back what was there.
class ScopedVariable {
 public:
  // Sets `name` to `value` (null: unsets it).
  ScopedVariable(const char* name, const char* value);
  // Puts the variable back as it was.
  ~ScopedVariable();
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace dictumix::testing

#endif  // DICTUMIX_TESTS_SUPPORT_SCOPED_VARIABLE_H_
