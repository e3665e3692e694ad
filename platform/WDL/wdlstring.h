/*
 * Wraps a std::string: null empties it in Set and is ignored in Append, and formatted text is cut
 * to a limit.
 */
#pragma once
// A small growable text, standing in for WDL's string class.
#include <cstdarg>
#include <cstdio>
#include <algorithm>
#include <string>

class WDL_String
{
public:
  WDL_String() = default;
  explicit WDL_String(const char* s) { Set(s); }

  void Set(const char* s) { mStr.assign(s ? s : ""); }
  void Append(const char* s) { if (s) mStr.append(s); }
  void SetFormatted(size_t maxLen, const char* fmt, ...) __attribute__((format(printf, 3, 4)))
  {
    std::string buf(maxLen + 1, '\0');
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(&buf[0], buf.size(), fmt, ap);
    va_end(ap);
    // n is the untruncated length: with maxLen 4, "abcdef" gives 6 and keeps 4 characters; an
    // error leaves the text empty.
    buf.resize(n < 0 ? 0 : std::min<size_t>(static_cast<size_t>(n), maxLen));
    mStr.swap(buf);
  }
  const char* Get() const { return mStr.c_str(); }
  int GetLength() const { return static_cast<int>(mStr.size()); }

private:
  std::string mStr;
};
