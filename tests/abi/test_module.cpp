// The module on disk and its entry points: the bundle's layout, what it
// exports, repeated entries, and hosts pointed at things that are no bundle.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "BundleFixture.h"

namespace sonderlow_abi
{
namespace
{
using EntryFunc = bool (*)(void*);
using ExitFunc = bool (*)();

std::vector<char> ReadFile(const std::string& path)
{
  std::ifstream f(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

bool IsFile(const std::string& path)
{
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A scratch folder, removed with what the test put in it.
struct TempDir
{
  std::string path;
  std::vector<std::string> made; // removed in reverse order
  TempDir()
  {
    char tmpl[] = "/tmp/sonderlow-abi-XXXXXX";
    const char* p = mkdtemp(tmpl);
    path = p ? p : "";
  }
  ~TempDir()
  {
    for (auto it = made.rbegin(); it != made.rend(); ++it)
      std::remove(it->c_str());
    rmdir(path.c_str());
  }
  std::string mkdir(const std::string& rel)
  {
    const std::string p = path + "/" + rel;
    ::mkdir(p.c_str(), 0700);
    made.push_back(p);
    return p;
  }
  std::string write(const std::string& rel, const std::string& bytes)
  {
    const std::string p = path + "/" + rel;
    std::ofstream(p, std::ios::binary) << bytes;
    made.push_back(p);
    return p;
  }
};
} // namespace

TEST(Bundle, LayoutOnDisk)
{
  const std::string bundle = BundlePath();
  // The module is named like the bundle, in the folder of the architecture.
  EXPECT_TRUE(IsFile(bundle + "/Contents/x86_64-linux/Sonderlow.so"));
  std::string error;
  EXPECT_EQ(Module::modulePathOf(bundle, error), bundle + "/Contents/x86_64-linux/Sonderlow.so") << error;

  // The editor's font, as Debian ships it.
  const std::vector<char> font = ReadFile(bundle + "/Contents/Resources/Roboto-Regular.ttf");
  ASSERT_GT(font.size(), 4u);
  EXPECT_EQ(font, ReadFile(SONDERLOW_FONT_SOURCE));
  EXPECT_EQ(std::string(font.data(), 4), std::string("\0\1\0\0", 4)) << "a TrueType file";
}

TEST_F(BundleTest, OnlyTheEntryPointsAreVisible)
{
  for (const char* name : {"GetPluginFactory", "ModuleEntry", "ModuleExit", "bundleEntry", "bundleExit"})
    EXPECT_NE(module->symbol(name), nullptr) << name;
  for (const char* name : {"InitModule", "DeinitModule", "_Z10InitModulev", "_Z12DeinitModulev", "_Z8MakePlugv",
                           "_Z14createInstancePv", "moduleHandle", "_ZN9Steinberg14gPluginFactoryE"})
    EXPECT_EQ(module->symbol(name), nullptr) << name;
}

TEST_F(BundleTest, RepeatedEntryAndExit)
{
  auto entry = reinterpret_cast<EntryFunc>(module->symbol("ModuleEntry"));
  auto exitFn = reinterpret_cast<ExitFunc>(module->symbol("ModuleExit"));
  auto bEntry = reinterpret_cast<EntryFunc>(module->symbol("bundleEntry"));
  auto bExit = reinterpret_cast<ExitFunc>(module->symbol("bundleExit"));
  ASSERT_TRUE(entry && exitFn && bEntry && bExit);

  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(entry(module->handle()));
  EXPECT_TRUE(bEntry(nullptr)) << "a null bundle still enters";
  EXPECT_TRUE(bExit());
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(exitFn());

  // The fixture's own entry is still open: the module works on.
  auto component = CreateComponent();
  EXPECT_TRUE(component);
}

TEST_F(BundleTest, SecondLoadOfTheSameBundle)
{
  // A second host object in the process: dlopen hands out the same module,
  // entered once more, and leaving it leaves the first one working.
  std::string why;
  {
    auto second = Module::load(BundlePath(), why);
    ASSERT_TRUE(second) << why;
    EXPECT_EQ(second->symbol("GetPluginFactory"), module->symbol("GetPluginFactory"));
    auto f = second->factory();
    ASSERT_TRUE(f);
    EXPECT_EQ(Identity(f.get()), Identity(factory.get())) << "one factory per module";
  }
  EXPECT_TRUE(CreateComponent());
}

TEST(Bundle, HostRefusesWhatIsNoBundle)
{
  TempDir tmp;
  ASSERT_FALSE(tmp.path.empty());
  tmp.mkdir("Empty.vst3");
  tmp.mkdir("Junk.vst3");
  tmp.mkdir("Junk.vst3/Contents");
  tmp.mkdir("Junk.vst3/Contents/x86_64-linux");
  tmp.write("Junk.vst3/Contents/x86_64-linux/Junk.so", std::string("\x7f" "ELF but not really", 20));
  tmp.mkdir("NoEntry.vst3");
  tmp.mkdir("NoEntry.vst3/Contents");
  tmp.mkdir("NoEntry.vst3/Contents/x86_64-linux");

  const std::string cases[] = {
    "",
    "/nonexistent/Sonderlow.vst3",
    tmp.path,                      // a folder, but not named .vst3
    tmp.path + "/Empty.vst3",      // no module inside
    tmp.path + "/Junk.vst3",       // a module file that is not one
    tmp.path + "/Junk.vst3/Contents/x86_64-linux/Junk.so",
    tmp.path + "/NoEntry.vst3/",
    ".vst3",
    "/",
  };
  for (const std::string& path : cases)
  {
    std::string error;
    EXPECT_EQ(Module::load(path, error), nullptr) << path;
    EXPECT_FALSE(error.empty()) << path;
  }

  // A real shared library without the entry points is refused too.
  const char* libm = "/lib/x86_64-linux-gnu/libm.so.6";
  if (IsFile(libm))
  {
    tmp.mkdir("Libm.vst3");
    tmp.mkdir("Libm.vst3/Contents");
    tmp.mkdir("Libm.vst3/Contents/x86_64-linux");
    const std::string link = tmp.path + "/Libm.vst3/Contents/x86_64-linux/Libm.so";
    ASSERT_EQ(symlink(libm, link.c_str()), 0);
    tmp.made.push_back(link);
    std::string error;
    EXPECT_EQ(Module::load(tmp.path + "/Libm.vst3", error), nullptr);
    EXPECT_NE(error.find("ModuleEntry"), std::string::npos) << error;
  }
}
} // namespace sonderlow_abi
