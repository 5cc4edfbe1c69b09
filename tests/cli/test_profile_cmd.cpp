// `verdalo profile` and `verdalo program`: the command line they accept, and
// a profile saved from one simulated unit and applied to a second one of the
// same model, which must then hold the first unit's setup. A refused file
// leaves the unit untouched.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "cli/CliApp.h"
#include "cli/CmdProfile.h"
#include "sim/UnitSimulator.h"

namespace verdalo::cli {
namespace {

namespace fs = std::filesystem;

ProfileCommand ParseProfile(const std::vector<std::string>& args, std::string* error) {
  const std::any parsed = ParseOnly(args, error);
  const auto* c = std::any_cast<ProfileCommand>(&parsed);
  return c ? *c : ProfileCommand{};
}

TEST(ProfileCommandLine, FileAndLinkOptions) {
  std::string error;
  const ProfileCommand c = ParseProfile(
      {"profile", "apply", "--port", "/dev/ttyUSB0", "--timeout", "300", "farm.pfl", "--hub"},
      &error);
  ASSERT_EQ(error, "");
  EXPECT_FALSE(c.save);
  EXPECT_FALSE(c.programs);
  EXPECT_EQ(c.file, "farm.pfl");  // no unit kind put into the name
  EXPECT_TRUE(c.link.hub);
  EXPECT_EQ(c.link.timeoutMs, 300);
  EXPECT_EQ(c.link.device.path, "/dev/ttyUSB0");

  const ProfileCommand p =
      ParseProfile({"program", "save", "--port=demo:20", "--step-delay=0", "p.pgm"}, &error);
  ASSERT_EQ(error, "");
  EXPECT_TRUE(p.save);
  EXPECT_TRUE(p.programs);
  EXPECT_TRUE(p.link.device.demo);
  EXPECT_EQ(p.file, "p.pgm");
}

TEST(ProfileCommandLine, ForceAndDryRunOnlyWhereSomethingIsSent) {
  std::string error;
  const ProfileCommand c =
      ParseProfile({"profile", "apply", "--port", "1", "--force", "f.pfl", "--dry-run"}, &error);
  ASSERT_EQ(error, "");
  EXPECT_TRUE(c.force);
  EXPECT_TRUE(c.dryRun);
  const ProfileCommand p = ParseProfile({"program", "load", "--port", "1", "f.pgm"}, &error);
  ASSERT_EQ(error, "");
  EXPECT_FALSE(p.force);
  EXPECT_FALSE(p.dryRun);
  ParseProfile({"profile", "save", "--port", "1", "--dry-run", "f.pfl"}, &error);
  EXPECT_NE(error.find("--dry-run"), std::string::npos) << error;
}

TEST(ProfileCommandLine, Refusals) {
  struct Case {
    std::vector<std::string> args;
    const char* error;
  };
  const Case cases[] = {
      {{"profile"}, "A subcommand is required"},
      {{"profile", "load", "--port", "1", "f"}, "unknown command \"load\""},
      {{"program", "apply", "--port", "1", "f"}, "unknown command \"apply\""},
      {{"profile", "save", "--port", "1"}, "FILE is required"},
      {{"profile", "save", "--port", "1", "a", "b"}, "not expected: b"},
      {{"profile", "save", "f"}, "--port is required"},
      {{"program", "load", "--port", "1", "--baud", "x", "f"}, "--baud: wants"},
  };
  for (const auto& c : cases) {
    std::string error;
    ParseProfile(c.args, &error);
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

// A settings file with no pauses, so that the conversations run at once.
class Files : public ::testing::Test {
 protected:
  Files() {
    dir_ = fs::path(::testing::TempDir()) / ("verdalo_profile_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    settings_ = (dir_ / "Config.ini").string();
    std::ofstream f(settings_);
    const char* lines[] = {"Port", "1 9600 8 N 1 400",
                           "",     "0",
                           "",     "0",
                           "",     "20",
                           "",     "2",
                           "",     "0",
                           "",     "0",
                           "",     "20",
                           "",     "2",
                           "",     "100",
                           "",     "0",
                           "",     "640",
                           "",     "Y",
                           "",     "0",
                           "",     "120",
                           "",     "4",
                           "",     "N",
                           "",     "11111111"};
    for (const char* l : lines) f << l << "\n";
    ::setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
  }
  ~Files() override {
    ::unsetenv("XDG_DATA_HOME");
    fs::remove_all(dir_);
  }

  int Run(bool programs, bool save, const sim::UnitSimulator& unit, const std::string& file,
          bool hub = false, bool force = false, bool dryRun = false,
          const std::function<void()>& beforeSend = {}) {
    ProfileCommand c;
    c.programs = programs;
    c.save = save;
    c.force = force;
    c.dryRun = dryRun;
    c.file = file;
    c.link.port = unit.SlavePath();
    c.link.device.path = unit.SlavePath();
    c.link.settingsFile = settings_;
    c.link.hub = hub;
    c.link.stepDelayMs = 0;
    std::ostringstream o, e;
    // The hub's waits around its serial number check are pacing only: short
    // here, so that a hub send takes no longer than its conversation.
    const int status = RunProfileCommand(c, dir_.string() + "/", o, e, [&](TSendRun& run) {
      run.SetSerialWaits(10, 0);
      if (beforeSend) beforeSend();
    });
    out_ = o.str();
    err_ = e.str();
    return status;
  }
  std::size_t Backups() const {
    const fs::path b = dir_ / "data" / "verdalo" / "Backups";
    if (!fs::exists(b)) return 0;
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(b), {}));
  }

  fs::path dir_;
  std::string settings_, out_, err_;
};

TEST_F(Files, ProfileSavedFromOneUnitIsAppliedToAnother) {
  sim::UnitSimulator first(20), second(20);
  ASSERT_TRUE(first.Start());
  ASSERT_TRUE(second.Start());
  // The first unit has its own setup: a changed option and programs.
  first.Poke(600, 0x42);
  first.PokeBlock(34464, Bytes(40, 0x17));
  first.Poke(34440, 0x09);  // overflow table
  const std::string file = (dir_ / "site.pfl").string();
  ASSERT_EQ(Run(false, true, first, file), 0) << err_;
  EXPECT_TRUE(fs::exists(file));
  EXPECT_FALSE(fs::exists(dir_ / "site_SLU.pfl"));

  ASSERT_EQ(Run(false, false, second, file), 0) << err_;
  EXPECT_NE(out_.find("Send Operation Completed"), std::string::npos) << out_;
  EXPECT_EQ(second.PeekBlock(592, 46), first.PeekBlock(592, 46));
  EXPECT_EQ(second.PeekBlock(34464, 264), first.PeekBlock(34464, 264));
  EXPECT_EQ(second.PeekBlock(34432, 32), first.PeekBlock(34432, 32));
  EXPECT_EQ(Backups(), 1u);
}

TEST_F(Files, HubProgramsSavedAndLoaded) {
  sim::UnitSimulator first(10), second(10);
  ASSERT_TRUE(first.Start());
  ASSERT_TRUE(second.Start());
  first.PokeBlock(64000, Bytes(30, 0x2B));
  const std::string file = (dir_ / "hub.pgm").string();
  ASSERT_EQ(Run(true, true, first, file, true), 0) << err_;
  ASSERT_EQ(Run(true, false, second, file, true), 0) << err_;
  EXPECT_EQ(second.PeekBlock(64000, 511), first.PeekBlock(64000, 511));
}

TEST_F(Files, RefusedFileLeavesTheUnitUntouched) {
  sim::UnitSimulator classic(20), extended(70);
  ASSERT_TRUE(classic.Start());
  ASSERT_TRUE(extended.Start());
  const std::string file = (dir_ / "classic.pfl").string();
  ASSERT_EQ(Run(false, true, classic, file), 0) << err_;
  EXPECT_EQ(Run(false, false, extended, file), 1);
  EXPECT_EQ(err_, "ERROR : Unexpected file size . Merge aborted !\n");
  // Read, never written: no write or order frame went out.
  for (const Bytes& frame : extended.Requests()) {
    ASSERT_GE(frame.size(), 3u);
    EXPECT_NE(frame[2], 0x0E);
    EXPECT_NE(frame[2], 0x0C);
  }
  EXPECT_EQ(extended.Status().ramClears, 0);
  EXPECT_EQ(Backups(), 0u);
  // A unit that does not answer: no file, failure.
  classic.SetSilent(true);
  EXPECT_EQ(Run(false, true, classic, (dir_ / "none.pfl").string()), 1);
  EXPECT_FALSE(fs::exists(dir_ / "none.pfl"));
}

// Write and long-write frames (orders are writes too) among the requests.
int Writes(const sim::UnitSimulator& unit) {
  int n = 0;
  for (const Bytes& frame : unit.Requests())
    if (frame.size() >= 3 && (frame[2] == 0x0E || frame[2] == 0x0C)) ++n;
  return n;
}

// A file that changes no byte sends nothing, not even the restart order,
// unless --force; --dry-run names what would change and sends nothing.
TEST_F(Files, NothingIsSentWhenNothingChangesOrOnADryRun) {
  sim::UnitSimulator unit(20);
  ASSERT_TRUE(unit.Start());
  const std::string same = (dir_ / "same.pfl").string();
  ASSERT_EQ(Run(false, true, unit, same), 0) << err_;

  unit.ClearRequests();
  EXPECT_EQ(Run(false, false, unit, same), 0) << err_;
  EXPECT_NE(out_.find("This send changes no byte"), std::string::npos) << out_;
  EXPECT_NE(out_.find("Nothing was sent"), std::string::npos) << out_;
  EXPECT_EQ(Writes(unit), 0);
  EXPECT_TRUE(unit.Orders().empty());
  EXPECT_EQ(Backups(), 0u);

  EXPECT_EQ(Run(false, false, unit, same, false, true), 0) << err_;
  EXPECT_NE(out_.find("Send Operation Completed"), std::string::npos) << out_;
  EXPECT_GT(Writes(unit), 0);

  // Another unit's setup, on a dry run.
  unit.Poke(600, unit.Peek(600) ^ 0x10);
  unit.ClearRequests();
  EXPECT_EQ(Run(false, false, unit, same, false, false, true), 0) << err_;
  EXPECT_NE(out_.find("This send changes 1 byte"), std::string::npos) << out_;
  EXPECT_NE(out_.find("Would change the configuration (address 600)"), std::string::npos) << out_;
  EXPECT_EQ(Writes(unit), 0);
}

// Exit status 1: refused before anything was written, the unit untouched;
// 3: the send failed after writing began, the backup named.
TEST_F(Files, ExitStatusSaysWhetherTheUnitWasTouched) {
  sim::UnitSimulator first(20), other(20);
  ASSERT_TRUE(first.Start());
  ASSERT_TRUE(other.Start());
  first.Poke(600, first.Peek(600) ^ 0x10);
  const std::string file = (dir_ / "first.pfl").string();
  ASSERT_EQ(Run(false, true, first, file), 0) << err_;

  // The unit is swapped between the connection and the send.
  const auto swap = [&] { other.PokeBlock(512, Bytes(8, 'X')); };
  other.ClearRequests();
  EXPECT_EQ(Run(false, false, other, file, false, false, false, swap), 1);
  EXPECT_NE(err_.find(kDifferentUnit), std::string::npos) << err_;
  EXPECT_EQ(Writes(other), 0);

  // The unit stops answering at the second write of the send: after it has
  // been read at connection, read again by the send, detected (800, 801) and
  // written once (820). The write is asked again before the send gives up,
  // so the retries go unanswered too.
  const int before = other.ExchangeCount();
  const auto failLater = [&] {
    const int now = other.ExchangeCount();
    const int dropped = now + (now - before) + 4;
    for (int k = 0; k < 4; ++k) other.FailExchange(dropped + k, sim::FaultKind::Drop);
  };
  EXPECT_EQ(Run(false, false, other, file, false, false, false, failLater), kExitHalfWritten)
      << err_;
  EXPECT_NE(err_.find("half-written"), std::string::npos) << err_;
  EXPECT_NE(err_.find("Backups"), std::string::npos) << err_;
}

}  // namespace
}  // namespace verdalo::cli
