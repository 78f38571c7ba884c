/*
 * Copies a variable's old value before changing it, since setenv and unsetenv may invalidate what
 * getenv returned, and keeps unset apart from empty for the way back.
 */
#include "tests/support/scoped_variable.h"

#include <cstdlib>

namespace dictumix::testing {

// Only the pointer to the name is kept, so the name must outlive the object.
ScopedVariable::ScopedVariable(const char* name, const char* value) : name_(name) {
  if (const char* old = std::getenv(name)) old_ = old;
  if (value == nullptr) {
    unsetenv(name);
  } else {
    setenv(name, value, 1);
  }
}

ScopedVariable::~ScopedVariable() {
  if (old_) {
    setenv(name_, old_->c_str(), 1);
  } else {
    unsetenv(name_);
  }
}

}  // namespace dictumix::testing
