// sonderlow-host: a small command-line VST 3 host. Loads a Linux bundle the
// way hosts do, shows what its factory offers and renders mono WAV files
// through the plug-in.
#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "EditCommand.h"
#include "HostKit.h"
#include "Melody.h"
#include "Settings.h"
#include "WavHeader.h"

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace sonderlow::host;

namespace
{
// Goes to standard output with status 0 when asked for, and to standard error with status 2 after
// a mistake on the command line. The defaults it quotes are set in RenderOptions, so the two must
// change together.
const char* kUsage =
  "usage:\n"
  "  sonderlow-host help | -h | --help | COMMAND --help\n"
  "      this text\n"
  "  sonderlow-host info BUNDLE\n"
  "      the factory's vendor and classes\n"
  "  sonderlow-host params BUNDLE\n"
  "      the instance's parameters: id, name, range and default\n"
  "  sonderlow-host render BUNDLE IN.wav OUT.wav [options]\n"
  "      passes a mono WAV file through the plug-in at the file's own sample rate\n"
  "      --block N            block size in samples (default 512)\n"
  "      --float32|--float64  sample size of the processing (default 32-bit)\n"
  "      --format F           OUT.wav samples: float (default), double, pcm16, pcm24\n"
  "      --set P=V            parameter P (id or name) to normalised value V in [0, 1]\n"
  "      --set-plain P=V      parameter P to value V in its own units\n"
  "      --load-state FILE    restore a saved state, bypass included, before rendering\n"
  "      --save-state FILE    save the state after rendering\n"
  "      a warning on standard error tells when OUT.wav goes beyond full scale\n"
  "  sonderlow-host melody OUT.wav [--rate R]\n"
  "      writes the demo melody (32-bit float WAV)\n"
  "  sonderlow-host edit BUNDLE [--seconds S] [--screenshot FILE]\n"
  "      opens the editor in a window on the X display and prints every edit;\n"
  "      runs until the window is closed, for S seconds, or until the editor\n"
  "      has drawn and FILE (PNG) is written\n";

// Returns 1 so that a command can end with "return Fail(...)"; mistakes in the command line itself
// give 2 instead.
int Fail(const std::string& message)
{
  std::fprintf(stderr, "sonderlow-host: %s\n", message.c_str());
  return 1;
}

void Warn(const std::string& message) { std::fprintf(stderr, "sonderlow-host: warning: %s\n", message.c_str()); }

// Stops at the first null or after max UTF-16 units, so a field filled to its end without a
// terminator is not overrun. A surrogate without its partner becomes U+FFFD instead of invalid
// UTF-8.
std::string Utf16ToUtf8(const char16* s, size_t max)
{
  std::string out;
  for (size_t i = 0; i < max && s[i]; ++i)
  {
    uint32_t cp = static_cast<uint16_t>(s[i]);
    // A high and a low surrogate join into one code point, and ++i consumes the second unit: D83D
    // DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The test of i + 1 keeps the look-ahead
    // inside the field.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < max && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF)
      cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<uint16_t>(s[++i]) - 0xDC00);
    else if (cp >= 0xD800 && cp <= 0xDFFF)
      cp = 0xFFFD;
    if (cp < 0x80)
      out += static_cast<char>(cp);
    else if (cp < 0x800)
    {
      // U+00E9 becomes C3 A9: the top bits, 3, go into the lead byte and the low six, 0x29, into
      // the continuation byte.
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    else if (cp < 0x10000)
    {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    else
    {
      // U+1F600 becomes F0 9F 98 80, with six bits in each byte after the first.
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

// A text field of fixed width, not necessarily terminated.
std::string Field(const char8* s, size_t width) { return std::string(s, strnlen(s, width)); }

// Gives 32 upper-case digits, the 16 bytes in the order they lie in memory.
std::string Hex(const TUID id)
{
  std::string s;
  char b[3];
  for (int i = 0; i < 16; ++i)
  {
    // The cast matters where char is signed: a byte such as 0x9A would otherwise widen to
    // FFFFFF9A, and the three-byte buffer would keep just "FF".
    std::snprintf(b, sizeof(b), "%02X", static_cast<unsigned char>(id[i]));
    s += b;
  }
  return s;
}

// Accepts a decimal number within [min, max], both ends included. On failure value is left alone,
// so a caller's default survives.
bool ParseInt(const std::string& text, long min, long max, long& value)
{
  if (text.empty())
    return false;
  // strtol sets errno on overflow but does not clear it on success, so an older error would look
  // like a bad number.
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  // The end pointer must have reached the terminator: "512x" stops at the x and is refused, and
  // text without digits stops at its start.
  if (errno != 0 || *end != '\0' || v < min || v > max)
    return false;
  value = v;
  return true;
}

// The loaded bundle with one factory reference and the instance, with the
// host objects it holds; released in the order a host releases them.
struct Session
{
  std::unique_ptr<Module> module;
  IPtr<IPluginFactory> factory;
  PClassInfo classInfo{};
  // The instance is given the addresses of these two objects, so they must outlive it and the
  // Session must stay where it is while an instance exists.
  HostApplication hostApp;
  ComponentHandler handler;
  std::unique_ptr<Instance> instance;

  ~Session()
  {
    // The instance goes first, while the host objects and the plug-in's code are still there.
    // Releasing the factory also calls into the module, so the module goes last.
    instance.reset();
    factory = nullptr;
    module.reset();
  }

  // Must succeed before createInstance() or any use of factory; on failure error holds the text to
  // show.
  bool open(const std::string& bundle, std::string& error)
  {
    // ModuleExit and dlclose as hosts call them, but the code stays mapped
    // until the process ends: the libraries a module brings in (drawing,
    // fonts) may keep allocations or threads that do not survive unloading,
    // and hosts have those libraries loaded themselves anyway.
    module = Module::load(bundle, error, Module::Residency::kStayResident);
    if (!module)
      return false;
    factory = module->factory();
    if (!factory)
    {
      error = module->modulePath() + ": GetPluginFactory returns no factory";
      return false;
    }
    return true;
  }

  // An initialized instance of the bundle's audio effect class.
  bool createInstance(std::string& error)
  {
    // A negative result means no such class was found; otherwise classInfo holds the class whose
    // cid the instance is created from.
    if (findAudioEffectClass(factory.get(), classInfo) < 0)
    {
      error = "the bundle has no audio effect class";
      return false;
    }
    instance = Instance::create(factory.get(), classInfo.cid, &hostApp, &handler, error);
    return instance != nullptr;
  }
};

// Works from the factory alone and creates no instance, so a bundle can be listed even when its
// effect class would not initialize.
int Info(const std::string& bundle)
{
  Session s;
  std::string error;
  if (!s.open(bundle, error))
    return Fail(error);

  PFactoryInfo fi;
  if (s.factory->getFactoryInfo(&fi) != kResultOk)
    return Fail("getFactoryInfo fails");
  std::printf("module:  %s\n", s.module->modulePath().c_str());
  std::printf("vendor:  %s\n", Field(fi.vendor, sizeof(fi.vendor)).c_str());
  std::printf("url:     %s\n", Field(fi.url, sizeof(fi.url)).c_str());
  std::printf("email:   %s\n", Field(fi.email, sizeof(fi.email)).c_str());
  std::printf("flags:   0x%X%s\n", static_cast<unsigned>(fi.flags), (fi.flags & PFactoryInfo::kUnicode) ? " (unicode)" : "");

  // Both newer interfaces are optional, and a pointer is null when the factory does not offer that
  // one. Each class below is described by the richest interface that answers.
  auto f2 = FUnknownPtr<IPluginFactory2>(s.factory.get());
  auto f3 = FUnknownPtr<IPluginFactory3>(s.factory.get());
  const int32 n = s.factory->countClasses();
  std::printf("classes: %d\n", n);
  for (int32 i = 0; i < n; ++i)
  {
    PClassInfo ci;
    if (s.factory->getClassInfo(i, &ci) != kResultOk)
      return Fail("getClassInfo fails for class " + std::to_string(i));
    std::printf("class %d\n", i);
    std::printf("  id:           %s\n", Hex(ci.cid).c_str());
    std::printf("  category:     %s\n", Field(ci.category, sizeof(ci.category)).c_str());
    std::printf("  name:         %s\n", Field(ci.name, sizeof(ci.name)).c_str());
    std::printf("  cardinality:  %d\n", ci.cardinality);
    PClassInfoW w;
    PClassInfo2 c2;
    // Falls back to the second interface not just when the third is absent but also when its call
    // fails for this class. If neither answers, the basic fields printed above are all that
    // appears.
    if (f3 && f3->getClassInfoUnicode(i, &w) == kResultOk)
    {
      // The sizes passed here count UTF-16 units, not bytes.
      std::printf("  name (UTF-16): %s\n", Utf16ToUtf8(w.name, PClassInfo::kNameSize).c_str());
      std::printf("  flags:        %u\n", w.classFlags);
      std::printf("  subcategories: %s\n", Field(w.subCategories, sizeof(w.subCategories)).c_str());
      std::printf("  vendor:       %s\n", Utf16ToUtf8(w.vendor, PClassInfoW::kVendorSize).c_str());
      std::printf("  version:      %s\n", Utf16ToUtf8(w.version, PClassInfoW::kVersionSize).c_str());
      std::printf("  sdk version:  %s\n", Utf16ToUtf8(w.sdkVersion, PClassInfoW::kVersionSize).c_str());
    }
    else if (f2 && f2->getClassInfo2(i, &c2) == kResultOk)
    {
      std::printf("  flags:        %u\n", c2.classFlags);
      std::printf("  subcategories: %s\n", Field(c2.subCategories, sizeof(c2.subCategories)).c_str());
      std::printf("  vendor:       %s\n", Field(c2.vendor, sizeof(c2.vendor)).c_str());
      std::printf("  version:      %s\n", Field(c2.version, sizeof(c2.version)).c_str());
      std::printf("  sdk version:  %s\n", Field(c2.sdkVersion, sizeof(c2.sdkVersion)).c_str());
    }
  }
  return 0;
}

// Kept unresolved while the command line is parsed, because names and ranges are known only once
// the plug-in is loaded.
struct ParamSetting
{
  sonderlow::NameValue setting;
  bool plain; // in the parameter's units, else normalised
};

// What a setting may name: each parameter by its id or title, with the range
// of a plain or a normalised value.
std::vector<sonderlow::SettingTarget> SettingTargets(IEditController* c, bool plain)
{
  std::vector<sonderlow::SettingTarget> targets;
  const int32 n = c->getParameterCount();
  for (int32 i = 0; i < n; ++i)
  {
    ParameterInfo info{};
    if (c->getParameterInfo(i, info) != kResultOk)
      continue;
    // The division turns the size of the title from bytes into UTF-16 units. The range starts as 0
    // to 1, which is right for normalised values.
    sonderlow::SettingTarget t{Utf16ToUtf8(info.title, sizeof(info.title) / sizeof(info.title[0])), info.id, 0.0, 1.0};
    if (plain)
    {
      // The ends of the plain range are what the controller makes of normalised 0 and 1.
      t.lo = c->normalizedParamToPlain(info.id, 0.0);
      t.hi = c->normalizedParamToPlain(info.id, 1.0);
    }
    targets.push_back(t);
  }
  return targets;
}

// Needs a whole instance, unlike Info(), because the parameters belong to the controller and not
// to the factory.
int Params(const std::string& bundle)
{
  Session s;
  std::string error;
  if (!s.open(bundle, error) || !s.createInstance(error))
    return Fail(error);
  IEditController* c = s.instance->controller();
  const int32 n = c->getParameterCount();
  std::printf("%-10s %-16s %-24s %s\n", "id", "name", "range", "default");
  for (int32 i = 0; i < n; ++i)
  {
    ParameterInfo info{};
    if (c->getParameterInfo(i, info) != kResultOk)
      continue;
    String128 text = {};
    std::string def;
    // The default is shown as the plug-in itself words it; if it gives no text, the column stays
    // empty.
    if (c->getParamStringByValue(info.id, info.defaultNormalizedValue, text) == kResultOk)
      def = Utf16ToUtf8(text, 128);
    char range[64];
    std::snprintf(range, sizeof(range), "%g to %g", c->normalizedParamToPlain(info.id, 0.0),
                  c->normalizedParamToPlain(info.id, 1.0));
    std::printf("%-10u %-16s %-24s %s %s\n", info.id, Utf16ToUtf8(info.title, 128).c_str(), range, def.c_str(),
                Utf16ToUtf8(info.units, 128).c_str());
  }
  return 0;
}

// The initial values are the defaults of the command line. An empty path means that no state is
// loaded or saved.
struct RenderOptions
{
  long block = 512;
  int32 sampleSize = kSample32;
  int format = SF_FORMAT_FLOAT;
  std::vector<ParamSetting> params;
  std::string loadState, saveState;
};

// An open sound file; one being written is removed again unless keep() was
// called, so that a failed render leaves no output.
struct SndFile
{
  SNDFILE* f = nullptr;
  // Empty for a file being read. For output it is set after the open has succeeded, so a failed
  // open does not delete what was already at that path.
  std::string removeOnFailure;

  // Completes the file, which is still removed unless keep() follows.
  bool close()
  {
    // Having no open handle counts as success, which lets keep() follow an earlier close(). The
    // handle is cleared even when closing fails, so the destructor does not close it twice.
    const bool ok = !f || sf_close(f) == 0;
    f = nullptr;
    return ok;
  }
  bool keep()
  {
    // The path is forgotten only after a successful close; a file that could not be completed is
    // still removed by the destructor.
    const bool ok = close();
    if (ok)
      removeOnFailure.clear();
    return ok;
  }
  ~SndFile()
  {
    if (f)
      sf_close(f);
    if (!removeOnFailure.empty())
      std::remove(removeOnFailure.c_str());
  }
};

// Compares device and inode, so links and different spellings of one path match. Returns false
// when either path does not exist, as is usual for a new output file.
bool SameFile(const std::string& a, const std::string& b)
{
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The host's own words for a file the sound-file library cannot open.
std::string WhyUnreadable(const std::string& path)
{
  // With no handle, the library reports its latest failed open. Both values are taken first,
  // before other calls can disturb them. The checks then go from the file system inwards:
  // existence, folder, permission, size and finally the header.
  const int code = sf_error(nullptr);
  const std::string library = sf_strerror(nullptr);
  struct stat st;
  if (stat(path.c_str(), &st) != 0)
    return std::strerror(errno);
  if (S_ISDIR(st.st_mode))
    return "a folder, not a sound file";
  // Opening the file shows whether it may be read at all, which stat does not tell.
  if (std::FILE* f = std::fopen(path.c_str(), "rb"))
    std::fclose(f);
  else
    return std::strerror(errno);
  if (st.st_size == 0)
    return "the file is empty";
  WavHeader h;
  if (ReadWavHeader(path, h))
  {
    if (h.sampleRate == 0)
      return "the WAV header gives a sample rate of 0 Hz";
    if (h.channels == 0)
      return "the WAV header gives 0 channels";
  }
  if (code == SF_ERR_UNRECOGNISED_FORMAT)
    return "not a sound file of a format the host reads (WAV, AIFF, FLAC and others)";
  return "not a sound file the host can read (" + library + ")";
}

// The frames a file's header claims: a WAV data chunk may claim more than the
// file holds, which the library quietly corrects.
sf_count_t ClaimedFrames(const std::string& path, const SF_INFO& info)
{
  // An unknown count is -1 and loses to the library's own number. With 48000 frames in the header
  // and 30000 found by the library, the result is 48000, and Render() later compares it with what
  // arrived.
  WavHeader h;
  const int64_t wav = ReadWavHeader(path, h) ? h.claimedFrames() : -1;
  return std::max<sf_count_t>(info.frames, static_cast<sf_count_t>(wav));
}

// The largest magnitude of the output and how many samples exceed full scale.
struct Level
{
  double peak = 0.0;
  sf_count_t beyond = 0;

  void add(const double* x, sf_count_t n)
  {
    for (sf_count_t i = 0; i < n; ++i)
    {
      const double a = std::fabs(x[i]);
      peak = std::max(peak, a);
      // Exactly 1.0 is still full scale and is not counted.
      beyond += a > 1.0;
    }
  }
};

// The names must match those that --format accepts; float is the default case.
const char* FormatName(int format)
{
  switch (format)
  {
  case SF_FORMAT_PCM_16: return "pcm16";
  case SF_FORMAT_PCM_24: return "pcm24";
  case SF_FORMAT_DOUBLE: return "double";
  default: return "float";
  }
}

// Checks the paths, prepares the plug-in, and only then opens the output, so most mistakes are
// found before OUT.wav is touched. Each early return relies on the destructors to close the files,
// remove partial output and release the plug-in.
int Render(const std::string& bundle, const std::string& inPath, const std::string& outPath, const RenderOptions& o)
{
  SF_INFO inInfo{};
  SndFile in;
  in.f = sf_open(inPath.c_str(), SFM_READ, &inInfo);
  if (!in.f)
    return Fail(inPath + ": " + WhyUnreadable(inPath));
  if (inInfo.channels != 1)
    return Fail(inPath + ": " + std::to_string(inInfo.channels) + " channels; the plug-in takes a mono file");
  // Must come before the output is opened, since opening for writing truncates the file and the
  // input would be lost.
  if (SameFile(inPath, outPath))
    return Fail(outPath + ": the output would overwrite the input");
  // Nor may a state and a sound file take each other's place.
  if (!o.saveState.empty() && (SameFile(o.saveState, inPath) || o.saveState == outPath || SameFile(o.saveState, outPath)))
    return Fail(o.saveState + ": the state would overwrite a sound file of this render");
  if (!o.loadState.empty() && SameFile(o.loadState, outPath))
    return Fail(outPath + ": the output would overwrite the state it starts from");
  const sf_count_t claimed = ClaimedFrames(inPath, inInfo);

  Session s;
  std::string error;
  if (!s.open(bundle, error) || !s.createInstance(error))
    return Fail(error);
  IEditController* c = s.instance->controller();
  BlockRunner runner(*s.instance, o.sampleSize, static_cast<int32>(o.block), static_cast<double>(inInfo.samplerate));

  if (!o.loadState.empty())
  {
    FileStream state(o.loadState, FileStream::Mode::kRead);
    if (!state.isOpen())
      return Fail(state.error());
    if (s.instance->loadState(state) != kResultOk)
      return Fail(o.loadState + ": the plug-in does not accept this state");
    // A state sets the controller's bypass parameter; the processor learns
    // it from the first block, as from a DAW that opens a project.
    ParamID bypass = 0;
    if (findBypassParameter(c, bypass))
      runner.queue(bypass, c->getParamNormalized(bypass));
  }

  // Settings follow the state, and a later one for the same parameter wins.
  const std::vector<sonderlow::SettingTarget> plainTargets = SettingTargets(c, true);
  // Both lists are made because one command line may mix --set and --set-plain, and a value has to
  // be judged against its own range.
  const std::vector<sonderlow::SettingTarget> normalizedTargets = SettingTargets(c, false);
  for (const ParamSetting& ps : o.params)
  {
    const sonderlow::SettingTarget* t =
      sonderlow::ResolveSetting(ps.setting, ps.plain ? plainTargets : normalizedTargets, error);
    if (!t)
      return Fail(error);
    const ParamID id = static_cast<ParamID>(t->id);
    // The controller and the runner both take normalised values, so a plain one is converted
    // first.
    const double normalized = ps.plain ? c->plainParamToNormalized(id, ps.setting.value) : ps.setting.value;
    // In VST 3 the controller and the processor keep parameters separately, so the value goes to
    // both: directly here, and through the runner's queue for the processor.
    c->setParamNormalized(id, normalized);
    runner.queue(id, normalized);
  }

  // Comes after the bypass value and all the settings are queued, so they are waiting when the
  // first block is processed.
  if (!runner.start(error))
    return Fail(error);

  SF_INFO outInfo{};
  outInfo.samplerate = inInfo.samplerate;
  outInfo.channels = 1;
  outInfo.format = SF_FORMAT_WAV | o.format;
  SndFile out;
  out.f = sf_open(outPath.c_str(), SFM_WRITE, &outInfo);
  if (!out.f)
    return Fail(outPath + ": " + sf_strerror(nullptr));
  // From here on, any return before keep() deletes OUT.wav.
  out.removeOnFailure = outPath;
  const bool pcm = o.format == SF_FORMAT_PCM_16 || o.format == SF_FORMAT_PCM_24;
  // Without clipping, the conversion to integers can wrap a sample above full scale round to the
  // opposite sign.
  if (pcm)
    sf_command(out.f, SFC_SET_CLIPPING, nullptr, SF_TRUE);

  // One block each; the file is mono, so frames and samples are the same number.
  std::vector<double> inBuf(static_cast<size_t>(o.block)), outBuf(static_cast<size_t>(o.block));
  sf_count_t arrived = 0;
  Level level;
  for (;;)
  {
    // The last block may be short: 1000 frames with a block of 512 arrive as 512, then 488, then
    // 0, which ends the loop.
    const sf_count_t n = sf_readf_double(in.f, inBuf.data(), o.block);
    if (n <= 0)
      break;
    arrived += n;
    if (runner.process(inBuf.data(), outBuf.data(), static_cast<int32>(n)) != kResultOk)
      return Fail("process fails");
    // Measured before the samples are converted for the file, so peaks that PCM output clips are
    // still seen.
    level.add(outBuf.data(), n);
    if (sf_writef_double(out.f, outBuf.data(), n) != n)
      return Fail(outPath + ": " + sf_strerror(out.f));
  }
  // The loop ends in the same way at the end of the file and on a read error; this tells them
  // apart.
  if (sf_error(in.f) != SF_ERR_NO_ERROR)
    return Fail(inPath + ": " + sf_strerror(in.f));
  runner.stop();
  // Closed before the state is saved, so that a write error found at closing stops the command
  // first. The file stays marked for removal, because saving the state may still fail.
  if (!out.close())
    return Fail(outPath + ": the file could not be completed");

  if (!o.saveState.empty())
  {
    FileStream state(o.saveState, FileStream::Mode::kWrite);
    if (!state.isOpen())
      return Fail(state.error());
    // close() is part of the test because buffered data may fail to reach the disk only then. A
    // failure removes the partial state, and the return removes OUT.wav too.
    if (s.instance->component()->getState(&state) != kResultOk || !state.close())
    {
      std::remove(o.saveState.c_str());
      return Fail(o.saveState + ": the state could not be saved");
    }
  }
  // The file is already closed, so this just clears the mark for removal.
  out.keep();

  if (arrived < claimed)
    Warn(inPath + ": the header claims " + std::to_string(claimed) + " frames but only " + std::to_string(arrived) +
         " arrived; those were rendered");
  if (level.beyond > 0)
  {
    char peak[64];
    // A count above zero means the peak is over 1.0, so the logarithm is positive: a peak of 2
    // prints as "2 (+6.0 dBFS)".
    std::snprintf(peak, sizeof(peak), "%.4g (%+.1f dBFS)", level.peak, 20.0 * std::log10(level.peak));
    Warn(outPath + ": the output goes beyond full scale, to a peak of " + peak + "; " + std::to_string(level.beyond) +
         (pcm ? std::string(" samples were clipped in ") + FormatName(o.format)
              : std::string(" samples beyond it are kept as they are in ") + FormatName(o.format)));
  }
  return 0;
}

// Uses the same guard as Render(): the file is removed unless every sample was written and the
// close succeeded.
int Melody(const std::string& outPath, long rate)
{
  sonderlow::MelodyOptions mo;
  mo.sampleRate = static_cast<double>(rate);
  const std::vector<double> melody = sonderlow::MakeMelody(mo);
  SF_INFO info{};
  info.samplerate = static_cast<int>(rate);
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SndFile out;
  out.f = sf_open(outPath.c_str(), SFM_WRITE, &info);
  if (!out.f)
    return Fail(outPath + ": " + sf_strerror(nullptr));
  out.removeOnFailure = outPath;
  const sf_count_t n = static_cast<sf_count_t>(melody.size());
  if (sf_writef_double(out.f, melody.data(), n) != n)
    return Fail(outPath + ": " + sf_strerror(out.f));
  if (!out.keep())
    return Fail(outPath + ": the file could not be completed");
  return 0;
}

} // namespace

// Sends each command to its function and returns 0 for success, 1 when the command fails and 2 for
// a mistake in the arguments. Bundle and file paths have fixed positions, and options come after
// them.
int main(int argc, char** argv)
{
  std::vector<std::string> args(argv + 1, argv + argc);
  auto usage = [](const std::string& why) {
    std::fprintf(stderr, "sonderlow-host: %s\n%s", why.c_str(), kUsage);
    return 2;
  };
  if (args.empty())
  {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string& cmd = args[0];
  const auto isHelp = [](const std::string& a) { return a == "-h" || a == "--help"; };
  const bool command = cmd == "info" || cmd == "params" || cmd == "render" || cmd == "melody" || cmd == "edit";
  // A help flag anywhere after a known command wins over the other arguments, so even an
  // incomplete render line prints the help. After an unknown command it does not count.
  if (cmd == "help" || isHelp(cmd) || (command && std::any_of(args.begin() + 1, args.end(), isHelp)))
  {
    std::fputs(kUsage, stdout);
    return 0;
  }

  // These two take exactly one argument; with more or fewer, control falls through to the usage
  // message at the end.
  if ((cmd == "info" || cmd == "params") && args.size() == 2)
    return cmd == "info" ? Info(args[1]) : Params(args[1]);

  if (cmd == "melody" && args.size() >= 2)
  {
    long rate = 44100;
    for (size_t i = 2; i < args.size(); ++i)
    {
      // The value is consumed only when it parses and lies in range, so "--rate 500" is reported
      // as a bad option.
      if (args[i] == "--rate" && i + 1 < args.size() && ParseInt(args[i + 1], 1000, 768000, rate))
        ++i;
      else
        return usage("bad option " + args[i]);
    }
    return Melody(args[1], rate);
  }

  if (cmd == "render" && args.size() >= 4)
  {
    RenderOptions o;
    // Options start after the command, the bundle and the two files. Repeating one replaces its
    // earlier value, except that the settings add up in order.
    for (size_t i = 4; i < args.size(); ++i)
    {
      const std::string& a = args[i];
      // An option that lacks its value, or a --block value that does not parse, matches no branch
      // and reaches the last one: "--block 0" gives "bad option --block 0".
      const bool hasValue = i + 1 < args.size();
      if (a == "--float32")
        o.sampleSize = kSample32;
      else if (a == "--float64")
        o.sampleSize = kSample64;
      else if (a == "--block" && hasValue && ParseInt(args[i + 1], 1, 1 << 20, o.block))
        ++i;
      else if (a == "--rate")
        return usage("render takes the sample rate of IN.wav; the host does not resample (convert the file first)");
      else if (a == "--format" && hasValue)
      {
        const std::string& f = args[++i];
        if (f == "float")
          o.format = SF_FORMAT_FLOAT;
        else if (f == "double")
          o.format = SF_FORMAT_DOUBLE;
        else if (f == "pcm16")
          o.format = SF_FORMAT_PCM_16;
        else if (f == "pcm24")
          o.format = SF_FORMAT_PCM_24;
        else
          return usage("unknown format " + f);
      }
      else if ((a == "--set" || a == "--set-plain") && hasValue)
      {
        ParamSetting ps{{}, a == "--set-plain"};
        std::string why;
        // Reads just the form of the setting, with status 2 if it is wrong. Whether the parameter
        // exists is found out in Render(), which fails with status 1.
        if (!sonderlow::ParseSetting(args[++i], ps.setting, why))
          return usage(why);
        o.params.push_back(ps);
      }
      else if (a == "--load-state" && hasValue)
        o.loadState = args[++i];
      else if (a == "--save-state" && hasValue)
        o.saveState = args[++i];
      else
        return usage("bad option " + a + (hasValue ? " " + args[i + 1] : std::string()));
    }
    return Render(args[1], args[2], args[3], o);
  }
  if (cmd == "edit" && args.size() >= 2)
  {
    EditOptions o;
    std::string why;
    // Parsing starts at index 2, behind the command and the bundle.
    if (!ParseEditOptions(args, 2, o, why))
      return usage(why);
    return RunEdit(args[1], o);
  }
  // Also reached by a known command with the wrong number of arguments.
  return usage("unknown command or missing arguments");
}
