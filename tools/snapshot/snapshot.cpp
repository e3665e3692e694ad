// Opens the editor off-screen at the current parameter values and a given
// scale, and writes it to a PNG file.
//
//   sonderlow_snapshot OUT.png [--scale S] [--set NAME=VALUE]...
//
// NAME is a parameter's name or index, VALUE a plain value in its units and
// range.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "IGraphics/Platforms/IGraphicsLinux.h"
#include "Settings.h"
#include "Sonderlow.h"

using namespace iplug::igraphics;

namespace
{
int Usage(const std::string& why = std::string())
{
  if (!why.empty())
    std::fprintf(stderr, "sonderlow_snapshot: %s\n", why.c_str());
  std::fprintf(stderr, "usage: sonderlow_snapshot OUT.png [--scale S] [--set NAME=VALUE]...\n");
  return 2;
}

// What a setting may name: each parameter by its name or index, with its range.
std::vector<sonderlow::SettingTarget> SettingTargets(Sonderlow& plug)
{
  std::vector<sonderlow::SettingTarget> targets;
  for (int i = 0; i < plug.NParams(); ++i)
  {
    const iplug::IParam* p = plug.GetParam(i);
    targets.push_back({p->GetName(), i, p->GetMin(), p->GetMax()});
  }
  return targets;
}
} // namespace

int main(int argc, char** argv)
{
  if (argc < 2 || argv[1][0] == '-')
    return Usage();
  const char* out = argv[1];
  float scale = 1.f;
  std::unique_ptr<Sonderlow> plug(new Sonderlow(InstanceInfo()));
  const std::vector<sonderlow::SettingTarget> targets = SettingTargets(*plug);

  for (int i = 2; i < argc; ++i)
  {
    if (!std::strcmp(argv[i], "--scale") && i + 1 < argc)
    {
      char* end = nullptr;
      scale = std::strtof(argv[++i], &end);
      if (*end != '\0' || !(scale > 0.f))
        return Usage();
    }
    else if (!std::strcmp(argv[i], "--set") && i + 1 < argc)
    {
      sonderlow::NameValue setting;
      std::string why;
      if (!sonderlow::ParseSetting(argv[++i], setting, why))
        return Usage(why);
      const sonderlow::SettingTarget* target = sonderlow::ResolveSetting(setting, targets, why);
      if (!target)
      {
        std::fprintf(stderr, "sonderlow_snapshot: %s\n", why.c_str());
        return 1;
      }
      plug->GetParam(static_cast<int>(target->id))->Set(setting.value);
    }
    else
    {
      return Usage();
    }
  }

  if (!plug->OpenWindow(nullptr))
  {
    std::fprintf(stderr, "sonderlow_snapshot: the editor did not open\n");
    return 1;
  }
  plug->OnUIOpen();
  auto* graphics = static_cast<IGraphicsLinux*>(plug->GetUI());
  graphics->Resize(graphics->Width(), graphics->Height(), scale);
  const bool ok = graphics->WritePNG(out);
  plug->CloseWindow();
  if (!ok)
  {
    std::fprintf(stderr, "sonderlow_snapshot: could not write %s\n", out);
    return 1;
  }
  return 0;
}
