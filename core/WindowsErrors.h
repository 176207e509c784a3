#pragma once

#include <string>

namespace corview {

// The Windows error number that a failed file operation on `path` reports to the user, from
// the errno it failed with. Both tables, errno to number and number to message, are in
// WindowsErrors.cpp.
int WindowsErrorCode(int errno_value, const std::string& path);

// The message users see for a Windows error number.
std::string WindowsErrorMessage(int code);

// Raises InOutError with WindowsErrorCode(errno_value, path).
[[noreturn]] void ThrowInOutError(int errno_value, const std::string& path);

}  // namespace corview
