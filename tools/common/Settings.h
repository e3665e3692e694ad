#pragma once
// Parameter settings typed as NAME=VALUE. Every tool that takes them parses
// and checks them here, so that each takes and refuses the same settings with
// the same words.
#include <string>
#include <vector>

namespace sonderlow
{
struct NameValue
{
  std::string name; // as typed: a parameter's name or its id
  double value = 0.0;
  std::string text; // the whole setting, for messages
};

// A parameter a setting may name, with the range its values must lie in.
struct SettingTarget
{
  std::string name;
  long long id = 0;
  double lo = 0.0, hi = 1.0;
};

// Parses NAME=VALUE; false with why set when the text is not of that form or
// VALUE is not a finite number.
bool ParseSetting(const std::string& text, NameValue& setting, std::string& why);

// The target a setting names (by id when NAME is a whole number, otherwise by
// name) when its value lies in the target's range; null with why set
// otherwise.
const SettingTarget* ResolveSetting(const NameValue& setting, const std::vector<SettingTarget>& targets,
                                    std::string& why);
} // namespace sonderlow
