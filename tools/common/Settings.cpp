/*
 * Turns a typed setting into a name and a number, then matches it against a list of targets and
 * their ranges. ParseSetting fills the NameValue that ResolveSetting takes, and both explain a
 * failure through why, which they leave untouched on success.
 */
#include "Settings.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace sonderlow
{
namespace
{
bool ParseNumber(const std::string& text, double& value)
{
  // strtod skips leading white space, so it has to be refused here first.
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])))
    return false;
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (errno == ERANGE || *end != '\0' || !std::isfinite(v))
    return false;
  value = v;
  return true;
}

bool ParseId(const std::string& text, long long& id)
{
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  errno = 0;
  // A digit string too large for long long fails here, and ResolveSetting then compares it as a
  // name.
  id = std::strtoll(text.c_str(), nullptr, 10);
  return errno == 0;
}

std::string Number(double v)
{
  char b[32];
  std::snprintf(b, sizeof(b), "%g", v);
  return b;
}
} // namespace

bool ParseSetting(const std::string& text, NameValue& setting, std::string& why)
{
  const size_t eq = text.find('=');
  if (eq == std::string::npos || eq == 0)
  {
    why = text + ": a setting is NAME=VALUE";
    return false;
  }
  if (!ParseNumber(text.substr(eq + 1), setting.value))
  {
    why = text + ": the value is not a number";
    return false;
  }
  setting.name = text.substr(0, eq);
  setting.text = text;
  return true;
}

const SettingTarget* ResolveSetting(const NameValue& setting, const std::vector<SettingTarget>& targets,
                                    std::string& why)
{
  long long id = 0;
  const bool byId = ParseId(setting.name, id);
  for (const SettingTarget& t : targets)
  {
    if (byId ? t.id != id : t.name != setting.name)
      continue;
    const double lo = std::min(t.lo, t.hi), hi = std::max(t.lo, t.hi);
    // The first match decides. The ends are sorted above, so a target with lo 1 and hi 0 still
    // accepts 0.5.
    if (!(setting.value >= lo && setting.value <= hi))
    {
      why = setting.text + ": outside the range of " + t.name + ", " + Number(lo) + " to " + Number(hi);
      return nullptr;
    }
    // Points into targets, so it holds only while that vector is unchanged.
    return &t;
  }
  why = setting.text + ": no parameter " + setting.name;
  return nullptr;
}
} // namespace sonderlow
