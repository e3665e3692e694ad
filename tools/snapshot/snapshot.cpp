// Opens the editor off-screen at the current parameter values and a given
// scale, and writes it to a PNG file.
//
//   sonderlow_snapshot OUT.png [--scale S] [--set NAME=VALUE]...
//
// NAME is a parameter's name or index, VALUE a plain value in its units.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "IGraphics/Platforms/IGraphicsLinux.h"
#include "Sonderlow.h"

using namespace iplug::igraphics;

namespace
{
int Usage()
{
  std::fprintf(stderr, "usage: sonderlow_snapshot OUT.png [--scale S] [--set NAME=VALUE]...\n");
  return 2;
}

int FindParam(Sonderlow& plug, const std::string& name)
{
  for (int i = 0; i < plug.NParams(); ++i)
  {
    if (name == plug.GetParam(i)->GetName())
      return i;
  }
  char* end = nullptr;
  const long idx = std::strtol(name.c_str(), &end, 10);
  if (!name.empty() && *end == '\0' && idx >= 0 && idx < plug.NParams())
    return static_cast<int>(idx);
  return -1;
}
} // namespace

int main(int argc, char** argv)
{
  if (argc < 2 || argv[1][0] == '-')
    return Usage();
  const char* out = argv[1];
  float scale = 1.f;
  std::unique_ptr<Sonderlow> plug(new Sonderlow(InstanceInfo()));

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
      const std::string arg = argv[++i];
      const size_t eq = arg.find('=');
      const int idx = eq == std::string::npos ? -1 : FindParam(*plug, arg.substr(0, eq));
      if (idx < 0)
      {
        std::fprintf(stderr, "sonderlow_snapshot: no parameter %s\n", arg.substr(0, eq).c_str());
        return 2;
      }
      char* end = nullptr;
      const double v = std::strtod(arg.c_str() + eq + 1, &end);
      if (*end != '\0')
        return Usage();
      plug->GetParam(idx)->Set(v);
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
