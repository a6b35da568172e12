#pragma once
// The user's credit set for a test's span, and cleared after it.
#include "ui/base/app_services.h"

namespace kelo_test {

class user_credit_scope {
 public:
  explicit user_credit_scope(const char16_t* text) { Kelo::SetUserCredit(text); }
  ~user_credit_scope() { Kelo::SetUserCredit(CKeloString()); }
  user_credit_scope(const user_credit_scope&) = delete;
  user_credit_scope& operator=(const user_credit_scope&) = delete;
};

}  // namespace kelo_test
