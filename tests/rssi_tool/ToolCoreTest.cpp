// The diagnostics program's tables, files, command line and requests,
// without a display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "rssi_tool/CommandLine.h"
#include "rssi_tool/ToolFiles.h"
#include "rssi_tool/ToolRequests.h"
#include "rssi_tool/ToolTables.h"
#include "sim/Crc16.h"

using namespace verdalo;
using namespace verdalo::rssi;
namespace fs = std::filesystem;

namespace {

// Typing in one column fills the other two. Text is cut to the column's width before use: hex to 2
// characters ("0A0" becomes "0A") and decimal to 3 ("12345" becomes 234, or EA). Binary shows only
// the low 8 bits, so 300 = 0x12C shows as 0010 1100. Invalid text stays as typed and the other two
// columns are cleared.
TEST(MemoryTable, AValueEnteredInOneColumnFillsTheOthers) {
  struct Case {
    int column;
    std::string typed;
    std::string hex, dec, bin;
  } cases[] = {
      {TMemoryTable::kHex, "0A", "0A", "10", "0000 1010"},
      {TMemoryTable::kHex, "ff", "ff", "255", "1111 1111"},
      {TMemoryTable::kDec, "300", "12C", "300", "0010 1100"},  // low 8 bits in binary
      {TMemoryTable::kDec, "7", "07", "7", "0000 0111"},
      {TMemoryTable::kBin, "1000 0001", "81", "129", "1000 0001"},
      {TMemoryTable::kHex, "0A0", "0A", "10", "0000 1010"},     // cut to 2: the last one is dropped
      {TMemoryTable::kDec, "12345", "EA", "234", "1110 1010"},  // cut to 3 -> "234"
      {TMemoryTable::kHex, "G1", "G1", "", ""},                 // not valid: others empty
      {TMemoryTable::kBin, "0000 0201", "", "", "0000 0201"},
      {TMemoryTable::kDec, "", "", "", ""},
  };
  for (const Case& c : cases) {
    // A fresh table for each case, so no case sees another's values.
    TMemoryTable t;
    t.Enter(c.column, 1, c.typed);
    EXPECT_EQ(t.Cell(TMemoryTable::kHex, 1), c.hex) << c.typed;
    EXPECT_EQ(t.Cell(TMemoryTable::kDec, 1), c.dec) << c.typed;
    EXPECT_EQ(t.Cell(TMemoryTable::kBin, 1), c.bin) << c.typed;
  }
}

TEST(MemoryTable, RelayPadsTheFieldsAndNumbersTheRows) {
  TMemoryTable t;
  t.Unit = "C01";
  t.Base = "51A";
  t.Count = "4";
  // Relay pads unit and base to four hex digits and lays out one header row plus one row per byte,
  // with addresses counting up from the base: 4 bytes from 051A give rows 051A to 051D.
  ASSERT_TRUE(t.Relay());
  EXPECT_EQ(t.Unit, "0C01");
  EXPECT_EQ(t.Base, "051A");
  EXPECT_EQ(t.RowCount(), 5);
  EXPECT_EQ(t.Cell(TMemoryTable::kAddress, 0), "Dirección");
  EXPECT_EQ(t.Cell(TMemoryTable::kAddress, 1), "051A");
  EXPECT_EQ(t.Cell(TMemoryTable::kAddress, 4), "051D");
  t.Count = "x";
  // A count that is not a number gives false and leaves the laid-out rows as they were.
  EXPECT_FALSE(t.Relay());
  EXPECT_EQ(t.RowCount(), 5);
}

TEST(MemoryTable, WritePastTheLastRowIsKeptButNotSent) {
  TMemoryTable t;
  t.Count = "2";
  t.Base = "0100";
  ASSERT_TRUE(t.Relay());
  // Six hex digits fill three rows, though only two are laid out. The third value is kept, but
  // Compare and BlockWriteData cover only the two.
  t.WriteFromText("0A0B0C");
  EXPECT_EQ(t.Cell(TMemoryTable::kHex, 3), "0C");  // outside the table
  EXPECT_TRUE(t.Compare("0A0B"));
  EXPECT_FALSE(t.Compare("0A0B0C"));
  std::string error;
  EXPECT_EQ(t.BlockWriteData(&error), Bytes({0x0A, 0x0B}));
  t.Count = "3";
  ASSERT_TRUE(t.Relay());  // re-laying keeps the values: row 3 shows up
  EXPECT_TRUE(t.Compare("0A0B0C"));
}

TEST(MemoryTable, ABlockWriteWithAnEmptyRowIsRefused) {
  TMemoryTable t;
  t.Count = "2";
  ASSERT_TRUE(t.Relay());
  t.Enter(TMemoryTable::kHex, 1, "01");
  std::string error;
  EXPECT_FALSE(t.BlockWriteData(&error));
  // With no base set, row 2's address is 0001, as FillFromAReplyAndClear also shows, and the error
  // names it.
  EXPECT_NE(error.find("0001"), std::string::npos);
  EXPECT_FALSE(BlockWriteRequest(t, &error));
}

TEST(MemoryTable, FillFromAReplyAndClear) {
  TMemoryTable t;
  t.Count = "2";
  ASSERT_TRUE(t.Relay());
  // Reply bytes fill the rows from row 1 in order, each shown in all three bases.
  t.FillFromData({0x05, 0xC8});
  EXPECT_EQ(t.Cell(TMemoryTable::kHex, 2), "C8");
  EXPECT_EQ(t.Cell(TMemoryTable::kDec, 2), "200");
  EXPECT_EQ(t.Cell(TMemoryTable::kBin, 2), "1100 1000");
  EXPECT_TRUE(t.Compare("05C8"));
  // The values are cleared but the addresses stay.
  t.ClearValues();
  EXPECT_TRUE(t.Compare(""));
  EXPECT_EQ(t.Cell(TMemoryTable::kAddress, 2), "0001");
}

TEST(OrderTable, ValuesInBothBasesAndTheNamesFile) {
  TOrderTable o;
  // Before any names are loaded, the table has its design rows, numbered from 0 on row 1.
  EXPECT_EQ(o.RowCount(), TOrderTable::kDesignRows);
  EXPECT_EQ(o.Cell(TOrderTable::kNumber, 1), "0");
  EXPECT_EQ(o.Cell(TOrderTable::kSend, 5), "Enviar");
  // Hex may be typed as space-separated groups: 00 01 00 is 256, and decimal 10 shows as three hex
  // groups.
  o.EnterHex(3, "00 01 00");
  EXPECT_EQ(o.Value(3), 256u);
  o.EnterDec(3, "10");
  EXPECT_EQ(o.Cell(TOrderTable::kHex, 3), "00 00 0A");
  o.EnterHex(3, "1000000");  // more than 24 bits is still a value here
  EXPECT_EQ(o.Value(3), 0x1000000u);
  // Invalid hex clears both the value and the decimal cell.
  o.EnterHex(3, "ZZ");
  EXPECT_FALSE(o.Value(3));
  EXPECT_EQ(o.Cell(TOrderTable::kDec, 3), "");

  // Four entries give four rows, counting the header row. Row 3 holds "Rx test" with number 2, and
  // Names gives back all four entries.
  o.LoadNames({"Names", "Tx test off", "Tx test on", "Rx test"});
  EXPECT_EQ(o.RowCount(), 4);
  EXPECT_EQ(o.Cell(TOrderTable::kName, 0), "Orden") << "the headers are set again";
  EXPECT_EQ(o.Cell(TOrderTable::kName, 3), "Rx test");
  EXPECT_EQ(o.Cell(TOrderTable::kNumber, 3), "2");
  EXPECT_EQ(o.Names().size(), 4u);
}

TEST(ToolRequests, FramesOfTheThreeKinds) {
  TMemoryTable t;
  t.Unit = "0C01";
  t.Base = "051C";
  t.Count = "1";
  ASSERT_TRUE(t.Relay());
  std::string error;
  // The read frame is the unit bytes, 0x03, the base bytes and the count, followed by two CRC
  // bytes that CrcOk accepts over the whole frame. For one byte, the reply is expected to be 9
  // bytes long.
  auto read = BlockReadRequest(t, &error);
  ASSERT_TRUE(read) << error;
  EXPECT_EQ(read->kind, kBlockRead);
  EXPECT_EQ(Bytes(read->bytes.begin(), read->bytes.end() - 2),
            Bytes({0x0C, 0x01, 0x03, 0x05, 0x1C, 0x01}));
  EXPECT_TRUE(sim::CrcOk(read->bytes.data(), read->bytes.size()));
  EXPECT_EQ(read->expected, 9u);

  t.Enter(TMemoryTable::kDec, 1, "200");
  // The write frame uses 0x0E and carries the data after the count; 200 typed in decimal goes out
  // as a single byte.
  auto write = BlockWriteRequest(t, &error);
  ASSERT_TRUE(write) << error;
  EXPECT_EQ(Bytes(write->bytes.begin(), write->bytes.end() - 2),
            Bytes({0x0C, 0x01, 0x0E, 0x05, 0x1C, 0x01, 200}));
  EXPECT_EQ(write->expected, 8u);

  // Order 5 with a value above 24 bits: the high bits are dropped.
  auto order = OrderRequest("0C01", "500", 5, 0x1000000, &error);
  ASSERT_TRUE(order) << error;
  EXPECT_EQ(Bytes(order->bytes.begin(), order->bytes.end() - 2),
            Bytes({0x0C, 0x01, 0x0E, 0x05, 0x00, 0x04, 5, 0, 0, 0}));
  // An address that is not hex is refused.
  EXPECT_FALSE(OrderRequest("0C01", "5x0", 5, 1, &error));
}

TEST(ToolRequests, BlocksLargerThanOneFrameAreRefused) {
  TMemoryTable t;  // 255 bytes at design
  ASSERT_TRUE(t.Relay());
  std::string error;
  // The design table's 255 bytes exceed one frame, and the error names the limit; 119 bytes pass,
  // and a five-digit unit is refused.
  EXPECT_FALSE(BlockReadRequest(t, &error));
  EXPECT_NE(error.find(std::to_string(MaxBlockBytes())), std::string::npos);
  t.Count = "119";
  ASSERT_TRUE(t.Relay());
  EXPECT_TRUE(BlockReadRequest(t, &error));
  t.Unit = "12345";
  EXPECT_FALSE(BlockReadRequest(t, &error));
}

TEST(ToolRequests, ReplyChecksAndData) {
  Bytes reply = {0x0C, 0x01, 0x04, 0x05, 0x1C, 0x01, 0x48};
  sim::AppendCrc(reply);
  EXPECT_TRUE(ReplyChecksumOk(reply));
  // ReplyData stops before the two CRC bytes, so asking for 5 still yields only the one data byte.
  EXPECT_EQ(ReplyData(reply, 1), Bytes({0x48}));
  EXPECT_EQ(ReplyData(reply, 5), Bytes({0x48})) << "never the checksum";
  // One flipped bit in the data fails the checksum.
  reply[6] ^= 1;
  EXPECT_FALSE(ReplyChecksumOk(reply));
}

TEST(ToolRequests, ResendingIsBoundedByTenTimeouts) {
  TResendBound b;
  EXPECT_FALSE(b.Active());
  // The first bad reply starts the bound at its own time. Ten timeouts of 275 ms allow resends
  // until 1000 + 2750, so 2749 ms later is still inside and 2750 is not.
  EXPECT_TRUE(b.BadReply(1000, 275));
  EXPECT_TRUE(b.Active());
  EXPECT_TRUE(b.BadReply(1000 + 2749, 275));
  EXPECT_FALSE(b.BadReply(1000 + 2750, 275));
  b.Reset();
  EXPECT_TRUE(b.BadReply(9000, 275)) << "a new request starts a new bound";
}

TEST(ToolFiles, TimeoutTicks) {
  // These pairs fit 55 ms ticks rounded to the nearest: 250/55 ≈ 4.5 gives 5, 5 × 55 = 275, and
  // 1000/55 ≈ 18.2 gives 18.
  EXPECT_EQ(TicksFromMs(250), 5);
  EXPECT_EQ(MsFromTicks(5), 275);
  EXPECT_EQ(TicksFromMs(275), 5);
  EXPECT_EQ(TicksFromMs(1000), 18);
}

TEST(ToolFiles, SettingsLinesAndTheirDefaults) {
  ToolSettings s;
  // Lines are read by position. The timeout of 250 becomes 5 ticks and is written back as 275, so
  // the saved lines differ from the ones read.
  ApplySettingsLines({"3", "2400", "8", "E", "1", "250", "0c01", "0050", "2", "500", ","}, &s);
  EXPECT_EQ(s.port, "3");
  EXPECT_EQ(s.baud, 2400);
  EXPECT_EQ(s.parity, 'E');
  EXPECT_EQ(s.timeoutTicks, 5);
  EXPECT_EQ(s.unit, "0c01");
  EXPECT_EQ(s.separator, ',');
  EXPECT_EQ(SettingsLines(s), std::vector<std::string>({"3", "2400", "8", "E", "1", "275", "0c01",
                                                        "0050", "2", "500", ","}));

  ToolSettings d;
  // A short list keeps the defaults for anything missing or bad: 9600 baud, parity N, separator
  // ';'.
  ApplySettingsLines({"/dev/ttyUSB0", "fast", "8", "X"}, &d);  // short, with bad values
  EXPECT_EQ(d.port, "/dev/ttyUSB0");
  EXPECT_EQ(d.baud, 9600);
  EXPECT_EQ(d.parity, 'N');
  EXPECT_EQ(d.separator, ';');
}

TEST(ToolFiles, WrittenThroughARenameAndBesideTheProgramWhenPossible) {
  char tmpl[] = "/tmp/rssi-files-XXXXXX";
  const std::string dir = std::string(::mkdtemp(tmpl)) + "/";
  const std::string exeDir = dir + "bin/";
  fs::create_directories(exeDir);
  // An empty string means the write succeeded.
  EXPECT_EQ(WriteLines(exeDir + kSettingsFileName, {"1", "9600"}), "");
  std::vector<std::string> lines;
  ASSERT_TRUE(ReadLines(exeDir + kSettingsFileName, &lines));
  EXPECT_EQ(lines, std::vector<std::string>({"1", "9600"}));
  EXPECT_EQ(fs::directory_iterator(exeDir) == fs::directory_iterator(), false);
  // Only the settings file is left, so the temporary file behind the rename is gone.
  EXPECT_EQ(std::distance(fs::directory_iterator(exeDir), fs::directory_iterator()), 1)
      << "no temporary file left";

  const std::string user = dir + "home/verdalo/SLU RSSI Mon/";
  EXPECT_EQ(ToolDataDir(exeDir, user), exeDir);
  // Once the folder is read-only, data goes to the user folder, which is created. Reading still
  // finds the settings beside the program, and a write there fails with a message.
  fs::permissions(exeDir, fs::perms::owner_read | fs::perms::owner_exec);
  if (::access(exeDir.c_str(), W_OK) != 0) {  // not when run as root
    EXPECT_EQ(ToolDataDir(exeDir, user), user);
    EXPECT_TRUE(fs::is_directory(user));
    EXPECT_EQ(ToolFileToRead(user, exeDir, kSettingsFileName), exeDir + kSettingsFileName);
    EXPECT_NE(WriteLines(exeDir + kOrdersFileName, {"Orden"}), "");
  }
  fs::permissions(exeDir, fs::perms::owner_all);
  // An absolute data home gets the tool's folder appended; a relative one falls back to the home's
  // .local/share; with neither, the result is empty.
  EXPECT_EQ(ToolUserDir("/x/data", "/home/u"), "/x/data/verdalo/SLU RSSI Mon/");
  EXPECT_EQ(ToolUserDir("relative", "/home/u"), "/home/u/.local/share/verdalo/SLU RSSI Mon/");
  EXPECT_EQ(ToolUserDir(nullptr, nullptr), "");
  fs::remove_all(dir);
}

TEST(CommandLine, KeysValuesAndUnknownKeys) {
  const std::vector<Parameter> p = ParseParameters(
      {"Port:/dev/pts/3", "Read:", "Order:2,0", "Compare:0A0B", "Prot:3", "Close", "Close:"});
  ASSERT_EQ(p.size(), 7u);
  EXPECT_EQ(p[0].key, Key::Port);
  EXPECT_EQ(p[0].value, "/dev/pts/3");
  EXPECT_EQ(p[1].key, Key::Read);
  EXPECT_EQ(p[2].value, "2,0");
  EXPECT_EQ(p[4].key, Key::Unknown);
  EXPECT_EQ(p[4].keyText, "Prot:");
  EXPECT_EQ(p[5].key, Key::Unknown);  // no ":"
  EXPECT_TRUE(ClosesByItself(p));
  EXPECT_FALSE(ClosesByItself(ParseParameters({"AutoRSSI:"})));
  // Values longer than kMaxValueLength are cut to that length.
  EXPECT_EQ(ParseParameter("Write:" + std::string(300, 'A')).value.size(), kMaxValueLength);

  int n = 0;
  std::string hex;
  // An order is a decimal number, a comma and a hex value; text with no comma, or with a
  // non-number before it, is refused.
  EXPECT_TRUE(SplitOrder("19,0", &n, &hex));
  EXPECT_EQ(n, 19);
  EXPECT_EQ(hex, "0");
  EXPECT_FALSE(SplitOrder("19", &n, &hex));
  EXPECT_FALSE(SplitOrder("x,1", &n, &hex));

  const std::string help = HelpText();
  // The help text lists each key at the start of its own line, indented by two spaces.
  for (const char* key :
       {"Port:", "Baud:", "Unidad:", "Base:", "Bytes:", "Read:", "Delay:", "Compare:", "Write:",
        "Send:", "Order:", "Close:", "CloseIfNoError:", "AutoRSSI:"})
    EXPECT_NE(help.find(std::string("\n  ") + key), std::string::npos) << key;
}

}  // namespace
