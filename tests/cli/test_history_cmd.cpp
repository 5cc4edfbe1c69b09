// `verdalo history` against the built-in simulated units.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QXmlStreamReader>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/CliConnect.h"
#include "cli/CmdHistory.h"

namespace verdalo::cli {
namespace {

namespace fs = std::filesystem;

// The directory of the built executable is passed to Main as its own directory.
const std::string kExeDir = fs::path(VERDALO_CLI_PATH).parent_path().string();

struct Result {
  int status;
  std::string out, err;
};

// Prepends "history", so callers give only options. Runs the full Main, so usage errors and --help
// show up in the exit status.
Result History(std::vector<std::string> args) {
  RegisterCommand(&AddHistoryCommand);
  args.insert(args.begin(), "history");
  std::ostringstream out, err;
  const int status = Main(args, kExeDir, out, err);
  return {status, out.str(), err.str()};
}

TEST(HistoryCommand, RefusesABadCommandLine) {
  // Each of these lines must end with the usage exit status.
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"--port", "demo", "--share", "33"},
                                             {"--share", "50"},
                                             {"--port", "demo", "stray"},
                                             {"--port", "demo", "--format", "pdf"}}) {
    const Result r = History(args);
    EXPECT_EQ(r.status, kExitUsage) << r.err;
  }
  EXPECT_EQ(History({"--help"}).status, kExitOk);
  RegisterCommand(&AddHistoryCommand);
  std::string error;
  const std::any parsed = ParseOnly(
      {"history", "--port", "demo:20", "--format", "8E1", "--format=xml", "--share", "5%"}, &error);
  EXPECT_EQ(error, "");
  const auto* found = std::any_cast<HistoryCommand>(&parsed);
  ASSERT_NE(found, nullptr);
  const HistoryCommand& c = *found;
  EXPECT_EQ(c.format, "xml");
  EXPECT_EQ(c.share, 5);
  ASSERT_TRUE(c.link.format);
  EXPECT_EQ(c.link.format->parity, 'E');
}

TEST(HistoryCommand, ExportsTheRingOfAUnitAsXmlToAFile) {
  const fs::path file =
      fs::path(::testing::TempDir()) / ("verdalo_history_" + std::to_string(::getpid()) + ".xml");
  // The port "demo:20" names a built-in simulated unit, so no device is needed.
  const Result r = History({"--port", "demo:20", "--format", "xml", "--output", file.string()});
  ASSERT_EQ(r.status, kExitOk) << r.err;
  EXPECT_EQ(r.out, "");
  std::ifstream in(file);
  std::stringstream ss;
  ss << in.rdbuf();
  QXmlStreamReader x(QByteArray::fromStdString(ss.str()));
  int events = 0;
  // Walks the whole document counting Event start elements. hasError afterwards shows it parsed to
  // the end.
  while (!x.atEnd()) {
    x.readNext();
    if (x.isStartElement() && x.name() == u"Event") ++events;
  }
  EXPECT_FALSE(x.hasError());
  EXPECT_GT(events, 50);
  fs::remove(file);
}

TEST(HistoryCommand, GenerationFiveUnitsGiveTheirCsv) {
  const Result active = History({"--port", "demo:72", "--share", "10"});
  ASSERT_EQ(active.status, kExitOk) << active.err;
  // rfind at position 0 tests that the output starts with this text.
  EXPECT_EQ(active.out.rfind("//Type record 1 - Change on solenoid state/Alarm.\r\n", 0), 0u);
  const Result irrigation = History({"--port", "demo:52", "--share", "1"});
  ASSERT_EQ(irrigation.status, kExitOk) << irrigation.err;
  // The irrigation export starts with its header line, followed by a first row numbered 1.
  EXPECT_EQ(
      irrigation.out.rfind("Number of irrigation;Date;Sector;Pressure;Duration;Volume\r\n1;", 0),
      0u);
}

}  // namespace
}  // namespace verdalo::cli
