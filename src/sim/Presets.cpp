/*
 * Builds the starting memory of a simulated unit from its model code. Preset sends the hub codes
 * 10, 44 and 73 to HubUnit and every other code to FieldUnit. FieldUnit writes identity bytes,
 * board and radio configuration, programs in one of three record layouts, overflow settings, the
 * status block and finally the event history; a few later steps overwrite earlier ones, so the
 * order matters. HubUnit writes identity, channel numbers, status bytes and a polling table, then
 * seeds the Modbus registers and fills the per-slot tables from the firmware byte it has just
 * written.
 */
#include "sim/Presets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <iterator>

#include "sim/Crc16.h"
#include "sim/HistoryLog.h"
#include "sim/HubTables.h"

namespace verdalo::sim {

namespace {

// The field codes accepted by IsSupportedFieldModel; Preset itself does not consult this list.
constexpr int kFieldModels[] = {6, 20, 26, 27, 29, 33, 34, 48, 52, 53, 58, 63, 69, 70, 71, 72};

// Writes exactly length bytes: shorter text is padded with spaces, and longer text is cut.
void PokeText(UnitMemory& m, std::uint32_t address, const std::string& text, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i)
    m.Poke(address + static_cast<std::uint32_t>(i),
           i < text.size() ? static_cast<std::uint8_t>(text[i]) : ' ');
}

// 24-bit radio frequency value: 100 Hz units times 0.65536.
std::uint32_t Radio24(double mhz) {
  // 869.650 MHz gives 8696500 times 0.65536, which rounds to 5699338 and fits the three bytes
  // PokeValue writes.
  return static_cast<std::uint32_t>(std::lround(mhz * 10000.0 * 0.65536));
}

// Codes below 34 are classic, the five listed codes are G5, and 63 and above are extended. Code 34
// is therefore G5, and other codes from 34 up belong to no family.
bool Classic(int model) { return model < 34; }
bool G5(int model) {
  return model == 34 || model == 48 || model == 52 || model == 53 || model == 58;
}
bool Extended(int model) { return model >= 63; }

struct Resources {
  int digital, totalizers, outputs, analog;
};

// Board codes and raw counts that the suite turns into a real descriptor.
Resources FieldBoards(UnitMemory& m, int model) {
  // Classic compositions of the product table, by model.
  struct Composition {
    int model;
    std::uint8_t boards[8];
    Resources resources;
  };
  // Models without an entry keep the "812" default below unless the G5 or extended branch replaces
  // it.
  static constexpr Composition kCompositions[] = {
      {26, {22, 0, 0, 0, 17, 0, 0, 0}, {6, 6, 1, 0}},    // "106"
      {27, {99, 0, 0, 0, 97, 0, 0, 0}, {3, 3, 1, 2}},    // "010103 e-Seep"
      {29, {18, 18, 0, 0, 17, 17, 0, 0}, {4, 4, 2, 2}},  // "204"
      {33, {22, 0, 0, 0, 35, 17, 0, 0}, {6, 6, 4, 2}},   // "406"
  };
  std::uint8_t boards[8] = {22, 22, 0, 0, 35, 35, 17, 17};  // "812": 12 inputs, 8 outputs
  Resources r{12, 12, 8, 2};
  const auto composition = std::find_if(std::begin(kCompositions), std::end(kCompositions),
                                        [model](const Composition& c) { return c.model == model; });
  if (composition != std::end(kCompositions)) {
    std::copy(std::begin(composition->boards), std::end(composition->boards), boards);
    r = composition->resources;
  } else if (G5(model)) {
    // Group 0: 6 digital inputs; group 1: 8 outputs; group 2: two analog boards.
    const std::uint8_t b[8] = {0x46, 0x00, 0x00, 0x00, 0x58, 0x00, 0x00, 0x00};
    std::copy(b, b + 8, boards);
    // These G5 group bytes lie just past the board bytes 528..535, so the board loop below leaves
    // them as set.
    m.Poke(536, 0x10);
    m.Poke(538, 0x10);
    m.Poke(540, 0x00);
    m.Poke(542, 0x00);
    r = {6, 6, 8, 2};
    // Model 52 counts 9 totalizers on 6 digital inputs, so byte 524 reads 0x96.
    if (model == 52) r.totalizers = 9;
  } else if (Extended(model)) {
    const std::uint8_t b[8] = {0x46, 0x46, 0x00, 0x00, 0x58, 0x58, 0x00, 0x00};
    std::copy(b, b + 8, boards);
    r = {12, 12, model == 70 || model == 72 ? 16 : 8, 4};
  }
  for (int i = 0; i < 8; ++i) m.Poke(528 + static_cast<std::uint32_t>(i), boards[i]);
  if (Classic(model)) {
    m.Poke(536, r.analog > 0 ? static_cast<std::uint8_t>(0x30 | r.analog) : 0);  // analog board
  }
  // A nibble holds at most 15, so 16 digital inputs are stored as 15.
  const int digitalNibble = r.digital == 16 ? 15 : r.digital;
  // The high nibble 12 marks analog inputs present and the low nibble gives their count, so 2
  // analog inputs give 0xC2.
  m.Poke(523, static_cast<std::uint8_t>(((r.analog > 0 ? 12 : 0) << 4) | r.analog));
  m.Poke(524, static_cast<std::uint8_t>((std::min(r.totalizers, 15) << 4) | digitalNibble));
  // Models 70 and 72 have 16 outputs, which the low nibble would turn into 0, so they get the
  // whole byte.
  m.Poke(525,
         static_cast<std::uint8_t>(model == 70 || model == 72 ? r.outputs : (r.outputs & 0x0F)));
  return r;
}

void FieldRadio(UnitMemory& m, int model) {
  if (Classic(model)) {
    // Channels of 12.5 kHz from 433.050 MHz, 138 channels up to 434.775 MHz.
    const std::uint32_t base = 34644;
    m.PokeValue(544, 3, base);
    m.PokeValue(547, 3, base);
    m.Poke(550, 138);
    m.Poke(559, 0);
    return;
  }
  // 869.4 - 869.65 MHz, band code 2, 12.5 kHz spacing.
  const std::uint32_t radio = G5(model) ? 640 : 704;
  const std::uint32_t freq = G5(model) ? 642 : 706;
  m.Poke(radio, 0x24);
  m.Poke(radio + 1, 3);  // channel
  m.PokeValue(freq, 3, Radio24(869.650));
  m.PokeValue(freq + 3, 3, Radio24(869.400));
}

std::uint8_t VersionByte(int model) {
  if (Classic(model)) return 17;  // 1.1, G4-cmp
  if (G5(model)) return 16;
  return 0;  // G5 / G6 by model code
}

void ClassicPrograms(UnitMemory& m, int model) {
  // Models 52 and 58 use 12-byte records and the others 11, so the 24 cleared records span 288 or
  // 264 bytes from 34464.
  const int r = (model == 52 || model == 58) ? 12 : 11;
  for (int n = 0; n < 24; ++n) {
    const std::uint32_t a = 34464 + static_cast<std::uint32_t>(n * r);
    m.Fill(a, static_cast<std::size_t>(r), 0);
    m.Fill(a + 4, 4, 255);  // starts 2 and 3 unused
  }
  struct P {
    int output, days, hour, minute, hour2, minute2, time5, volume;
  };
  const P programs[] = {{1, 0x15, 6, 0, 18, 30, 6, 0},
                        {2, 0x7F, 7, 15, 255, 255, 4, 1200},
                        {3, 0x2A, 22, 45, 255, 255, 12, 0}};
  for (int n = 0; n < 3; ++n) {
    const P& p = programs[n];
    const std::uint32_t a = 34464 + static_cast<std::uint32_t>(n * r);
    // Byte 0 holds 0x10 with the zero-based output in the low bits, so output 3 gives 0x12.
    m.Poke(a, static_cast<std::uint8_t>(0x10 | (p.output - 1)));
    m.Poke(a + 1, static_cast<std::uint8_t>(p.days));
    m.Poke(a + 2, static_cast<std::uint8_t>(p.hour));
    m.Poke(a + 3, static_cast<std::uint8_t>(p.minute));
    // Program 1 replaces the unused mark in bytes 4 and 5 with a second start at 18:30, while
    // bytes 6 and 7 keep 255.
    m.Poke(a + 4, static_cast<std::uint8_t>(p.hour2));
    m.Poke(a + 5, static_cast<std::uint8_t>(p.minute2));
    m.Poke(a + 8, static_cast<std::uint8_t>(p.time5));
    m.PokeValue(a + 9, 2, static_cast<std::uint32_t>(p.volume));
  }
}

void DatedPrograms(UnitMemory& m, int year) {
  // The 320 bytes cover 40 records of 8 bytes, and only the first four are filled.
  m.Fill(34464, 320, 0);
  for (int n = 0; n < 4; ++n) {
    const std::uint32_t a = 34464 + static_cast<std::uint32_t>(8 * n);
    const int month = 4 + n, day = 10 + n, hour = 6 + 2 * n, minute = 30;
    m.Poke(a, static_cast<std::uint8_t>(0x40 | (n + 1)));
    // The year is an offset from 2020 held in 4 bits, hence the clamp to 0..15; the month takes
    // the low nibble.
    m.Poke(a + 1, static_cast<std::uint8_t>((std::clamp(year - 2020, 0, 15) << 4) | month));
    // The hour spans two bytes. Its top 3 bits follow the 5-bit day, and its low 2 bits lead byte
    // 3 ahead of the 6-bit minute. Record 1 (day 11, hour 8, minute 30) gives 0x5A and 0x1E.
    m.Poke(a + 2, static_cast<std::uint8_t>((day << 3) | (hour / 4)));
    m.Poke(a + 3, static_cast<std::uint8_t>(((hour & 3) << 6) | minute));
    m.PokeValue(a + 4, 2, 0);                               // volume
    m.Poke(a + 6, 0);                                       // time high bits
    m.Poke(a + 7, static_cast<std::uint8_t>(20 + 10 * n));  // minutes
  }
}

void GenericPrograms(UnitMemory& m, int year) {
  m.Fill(34304, 480, 0);
  // Years count from 2000 in 6 bits, hence the clamp to 0..63.
  const int y = std::clamp(year - 2000, 0, 63);
  // The 4-bit month straddles two bytes. Month 10 (binary 1010) puts 2 in the low bits of the
  // first byte and 2 in the top bits of the second, so with day 31 that second byte is 0x9F.
  auto date = [&](std::uint32_t a, int yy, int month, int day) {
    m.Poke(a, static_cast<std::uint8_t>((yy << 2) | ((month >> 2) & 3)));
    m.Poke(a + 1, static_cast<std::uint8_t>(((month & 3) << 6) | day));
  };
  struct P {
    int type, output, days, hour, minute, volume, minutes;
  };
  const P programs[] = {
      {3, 1, 0x15, 6, 0, 0, 45}, {3, 2, 0x7F, 21, 30, 0, 20}, {4, 3, 2, 5, 15, 150, 90}};
  for (int n = 0; n < 3; ++n) {
    const P& p = programs[n];
    const std::uint32_t a = 34304 + static_cast<std::uint32_t>(12 * n);
    // The type takes the top 3 bits and the output the low 5, so type 4 on output 3 gives 0x83.
    m.Poke(a, static_cast<std::uint8_t>((p.type << 5) | p.output));
    m.Poke(a + 1, static_cast<std::uint8_t>(p.days));
    date(a + 2, y, 3, 1);
    date(a + 4, y, 10, 31);
    m.Poke(a + 6, static_cast<std::uint8_t>(p.hour));
    m.Poke(a + 7, static_cast<std::uint8_t>(p.minute));
    m.PokeValue(a + 8, 2, static_cast<std::uint32_t>(p.volume));
    // The run time is 15 bits of minutes, high 7 first, so 90 gives 0x00 and 0x5A.
    m.Poke(a + 10, static_cast<std::uint8_t>((p.minutes >> 8) & 0x7F));
    m.Poke(a + 11, static_cast<std::uint8_t>(p.minutes & 0xFF));
  }
}

void Overflow(UnitMemory& m, int model, const Resources& r) {
  // Extended units keep these settings in the configuration bytes from 638 to 692. Bytes 646..661
  // and 662..677 hold 120 and 6 for each existing output and 0 past the last one.
  if (Extended(model)) {
    for (int i = 0; i < 8; ++i)
      m.Poke(638 + static_cast<std::uint32_t>(i), 0x21);  // flow meters 1 and 2
    for (int i = 1; i <= 16; ++i) {
      m.Poke(645 + static_cast<std::uint32_t>(i),
             static_cast<std::uint8_t>(i <= r.outputs ? 120 : 0));
      m.Poke(661 + static_cast<std::uint32_t>(i),
             static_cast<std::uint8_t>(i <= r.outputs ? 6 : 0));
    }
    for (int j = 1; j <= 4; ++j) m.Poke(677 + static_cast<std::uint32_t>(j), 90);
    for (int i = 0; i < 8; ++i) m.Poke(682 + static_cast<std::uint32_t>(i), 0x21);
    for (int i = 0; i < 3; ++i) m.Poke(690 + static_cast<std::uint32_t>(i), 0x21);
    return;
  }
  // Clears 34432..34463, which ends just below the program records at 34464, so the programs
  // written before this call stay intact.
  m.Fill(34432, 32, 0);
  for (int i = 0; i < 6; ++i) m.Poke(614 + static_cast<std::uint32_t>(i), 0x21);
  // Per-output values go to 34432..34443 and 34448..34459 for outputs 1..12.
  for (int i = 1; i <= 12; ++i) {
    m.Poke(34431 + static_cast<std::uint32_t>(i),
           static_cast<std::uint8_t>(i <= r.outputs ? 120 : 0));
    m.Poke(34447 + static_cast<std::uint32_t>(i),
           static_cast<std::uint8_t>(i <= r.outputs ? 6 : 0));
  }
  if (G5(model)) {
    // G5 units add one byte per analog input at 34800..34803 and six more bytes after them.
    for (int j = 1; j <= 4; ++j)
      m.Poke(34799 + static_cast<std::uint32_t>(j),
             static_cast<std::uint8_t>(j <= r.analog ? 90 : 0));
    m.Poke(34804, 0x21);
    m.Poke(34805, 0x00);
    m.Poke(34806, 0x00);
    m.Poke(34807, 0x21);
    m.Poke(34808, 0x00);
    m.Poke(34809, 0x00);
  }
}

void FieldStatus(UnitMemory& m, int model, const Resources& r) {
  m.PokeValue(1296, 2, 0x120A);  // loader code
  m.PokeValue(1298, 2, 0x4C21);  // firmware code
  m.Poke(1300, 0x13);            // loader 1.3
  m.Poke(1301, model > 62 ? 0x27 : 0x35);
  m.Poke(1304, 64);  // RSSI the peer measured
  m.Poke(1305, 0);
  m.Poke(1306, 0x01);
  m.Poke(1307, 0x05);
  m.Poke(1308, 72);   // last RSSI -72 dBm
  m.Poke(1309, 55);   // 25 degrees
  m.Poke(1310, 215);  // battery 6.75 V
  m.Poke(1311, 201);  // 12.6 V
  // Analog readings take every fourth byte from 1316, one per existing analog input: 9000, 12100,
  // 15200 and 18300.
  for (int n = 0; n < 8; ++n)
    m.PokeValue(1316 + 4 * static_cast<std::uint32_t>(n), 2,
                n < r.analog ? static_cast<std::uint32_t>(9000 + 3100 * n) : 0);
  m.Poke(1344, model > 62 ? 1 : 0);
  m.Poke(1352, 0);
  m.Poke(1353, 60);
  m.Poke(1354, 1);
  m.Poke(1355, 0);
  m.PokeValue(1356, 2, 0x2040);
  m.PokeValue(1358, 2, 0x1880);
  if (model > 19) {
    // Above model 19, each of the 12 totalizers is two words split at 10000, the form Count reads
    // back. Totalizer 2 is 222221, stored as 22 and 2221.
    for (int n = 0; n < 12; ++n) {
      const std::uint32_t value =
          n < r.totalizers ? static_cast<std::uint32_t>(123456 + 98765 * n) : 0;
      m.PokeValue(1360 + 4 * static_cast<std::uint32_t>(n), 2, value / 10000);
      m.PokeValue(1362 + 4 * static_cast<std::uint32_t>(n), 2, value % 10000);
    }
  } else {
    // Models 19 and below get 16 single-word totalizers, then meter arrays at 1408 and 1440. Only
    // the first two meters are nonzero, so only they count when the status advances.
    for (int n = 0; n < 16; ++n)
      m.PokeValue(1360 + 2 * static_cast<std::uint32_t>(n), 2,
                  n < r.totalizers ? static_cast<std::uint32_t>(1200 + 37 * n) : 0);
    for (int n = 0; n < 16; ++n) {
      m.PokeValue(1408 + 2 * static_cast<std::uint32_t>(n), 2, n < 2 ? 400 : 0);
      m.PokeValue(1440 + 2 * static_cast<std::uint32_t>(n), 2, n < 2 ? 410 : 0);
    }
  }
  // Models 20..68 keep meter values at 1420 and 1444, clear of the totalizer block 1360..1407.
  // Models above 68 keep one byte per meter at 1444.
  if (model > 19 && model <= 68) {
    for (int n = 0; n < 12; ++n) {
      m.PokeValue(1420 + 2 * static_cast<std::uint32_t>(n), 2, n < 2 ? 400 : 0);
      m.PokeValue(1444 + 2 * static_cast<std::uint32_t>(n), 2, n < 2 ? 410 : 0);
    }
  } else if (model > 68) {
    for (int n = 0; n < 12; ++n)
      m.Poke(1444 + static_cast<std::uint32_t>(n),
             static_cast<std::uint8_t>(n < 2 ? 85 + 10 * n : 0));
  }
  // Alarms: an overflow on output 2.
  if (model < 70)
    m.PokeValue(1486, 2, 0x0002);
  else {
    // Models 70 and up keep overflow and overpressure in separate words, matching RaiseFieldAlarm;
    // bit 1 is the overflow of output 2.
    m.PokeValue(1510, 2, 0x0002);
    m.PokeValue(1512, 2, 0x0000);
  }
  m.PokeValue(1488, 2, 0x0005);  // outputs 1 and 3 on
  m.PokeValue(1490, 2, 0x0005);
  m.Poke(1492, 0x04);  // programs running
  // Models above 62 clear five bytes from 1496 before marking program 1.
  if (model > 62) {
    m.Fill(1496, 5, 0);
    m.Poke(1496, 0x01);  // program 1 running
  }
  if (model >= 70) m.Poke(1507, 0);
  if (model == 72) {
    m.Poke(1515, 0x07);
    m.Poke(1514, 0x00);
  }
}

// The push-button unit's 32 user totalizers (two 0..9999 words each) and an
// overflow on output 2 (already in the alarm word).
void ButtonStatus(UnitMemory& m) {
  // Writes 32 pairs from 1504 to 1631, and only the first six are nonzero. Pair 2 is 15432, stored
  // as 1 and 5432.
  for (int n = 0; n < 32; ++n) {
    const auto value = static_cast<std::uint32_t>(n < 6 ? 4321 + 11111 * n : 0);
    m.PokeValue(1504 + 4 * static_cast<std::uint32_t>(n), 2, value / 10000);
    m.PokeValue(1506 + 4 * static_cast<std::uint32_t>(n), 2, value % 10000);
  }
}

// The probe unit counts in single words, has its meters where the classic
// units have them, and reads four sensors at 10, 20, 30 and 50 cm.
void ProbeStatus(UnitMemory& m, const Resources& r) {
  // Runs after FieldStatus. For model 27 it overwrites the two-word totalizers with single words,
  // of which three are nonzero. The 64-byte clear from 1408 also removes the 1420/1444 arrays,
  // leaving meters at 1408 and 1440 as AdvanceProbeStatus reads them.
  for (int n = 0; n < 6; ++n)
    m.PokeValue(1360 + 2 * static_cast<std::uint32_t>(n), 2,
                n < r.totalizers ? static_cast<std::uint32_t>(1200 + 37 * n) : 0);
  const std::uint32_t sensors[4] = {18500, 24000, 31000, 42000};
  for (std::uint32_t n = 0; n < 4; ++n) m.PokeValue(1372 + 2 * n, 2, sensors[n]);
  m.Fill(1408, 64, 0);
  for (std::uint32_t n = 0; n < 2; ++n) {
    m.PokeValue(1408 + 2 * n, 2, 400);
    m.PokeValue(1440 + 2 * n, 2, 410);
  }
}

void FieldUnit(UnitSetup& s, int model) {
  UnitMemory& m = s.memory;
  // localtime_r is the POSIX call. The local year feeds the dated program layouts, and the
  // generated history ends at now.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const int year = local.tm_year + 1900;

  m.PokeValue(kStationAddress, 2, kDefaultStation);
  char serial[32];
  // Model 52 gives "VD521364", since (1000 + 52*7) % 10000 = 1364.
  std::snprintf(serial, sizeof serial, "VD%02d%04d", model % 100, (1000 + model * 7) % 10000);
  PokeText(m, 512, serial, 8);
  m.Poke(520, VersionByte(model));
  m.Poke(521, 0);
  m.Poke(522, static_cast<std::uint8_t>(model));
  m.Poke(526, 0);
  m.Poke(527, 1);  // installer "Verdalo 1"
  const Resources r = FieldBoards(m, model);
  FieldRadio(m, model);
  // Writes the station address again, high byte first.
  m.Poke(592, kDefaultStation >> 8);
  m.Poke(593, kDefaultStation & 0xFF);
  m.Poke(601, 0x01);  // outputs of the full variant
  m.Poke(605, 0x01);
  // Analog ranges 4-20 mA.
  const std::uint32_t ranges[4] = {Extended(model) ? 608u : 604u, Extended(model) ? 612u : 607u,
                                   Extended(model) ? 616u : 610u, Extended(model) ? 620u : 613u};
  for (std::uint32_t a : ranges) m.Poke(a, 0x10);
  for (int n = 1; n <= 12; ++n) m.Poke(621 + static_cast<std::uint32_t>(n), 0x01);
  if (Extended(model)) m.Poke(580, 0x10);  // serial port for other equipment

  // Picks the program layout by model: generic for 72, dated for 63, 69 and 70, none for 26, and
  // classic for the rest.
  if (model == 72)
    GenericPrograms(m, year);
  else if (model == 63 || model == 69 || model == 70)
    DatedPrograms(m, year);
  else if (model != 26)
    ClassicPrograms(m, model);
  if (model != 72)
    Overflow(m, model, r);
  else
    Overflow(m, 70, r);  // extended layout lives in the configuration
  FieldStatus(m, model, r);
  // ButtonStatus and ProbeStatus overwrite parts of the block FieldStatus writes, so they must
  // follow it.
  if (model == 26) ButtonStatus(m);
  if (model == 27) ProbeStatus(m, r);
  WriteHistory(m, model, now);
}

void HubPollingTable(UnitMemory& m) {
  // Clears 32 rows of 16 bytes, then fills four. Each filled row holds a length byte counting the
  // frame with its CRC, then the frame; the remaining rows stay zero.
  m.Fill(64000, 512, 0);
  // Rows of 16 bytes: length, then the frame.
  const std::uint8_t stations[] = {2, 3, 7, 12};
  for (int row = 0; row < 4; ++row) {
    Bytes frame = {stations[row], 0x01, 0x03, 0x05, 0x10, 0x08};
    AppendCrc(frame);
    const std::uint32_t a = 64000 + 16 * static_cast<std::uint32_t>(row);
    m.Poke(a, static_cast<std::uint8_t>(frame.size()));
    m.PokeBlock(a + 1, frame);
  }
}

void HubUnit(UnitSetup& s, int model) {
  UnitMemory& m = s.memory;
  char serial[32];
  std::snprintf(serial, sizeof serial, "HC%02d%04d", model % 100, (2000 + model * 3) % 10000);
  PokeText(m, 0, serial, 8);
  m.Poke(8, 0x21);  // hardware 2.1
  m.Poke(10, static_cast<std::uint8_t>(model));
  // Channel numbers: 434.775 MHz is 34782 at 12.5 kHz (model 44) and 69564 at 6.25 kHz.
  const double step = model == 44 ? 0.0125 : 0.00625;
  m.PokeValue(16, 3, static_cast<std::uint32_t>(std::lround(434.775 / step)));
  m.PokeValue(19, 3, static_cast<std::uint32_t>(std::lround(433.050 / step)));
  m.PokeValue(22, 3, static_cast<std::uint32_t>(std::lround(434.775 / step)));
  m.PokeValue(25, 3, static_cast<std::uint32_t>(std::lround(433.050 / step)));
  m.Poke(75, 1);
  m.PokeValue(kStationAddress, 2, kDefaultStation);
  // Bytes 82..127 get filler only where nothing has been written yet, so values set above keep
  // theirs.
  for (std::uint32_t a = 82; a < 128; ++a)
    if (m.Cells().count(a) == 0) m.Poke(a, static_cast<std::uint8_t>((a * 7) & 0x3F));
  m.PokeValue(1296, 2, 0x120A);
  m.PokeValue(1298, 2, 0x4C31);
  m.Poke(1300, 0x13);
  // 1301 is 0x0515, the firmware byte FillHubTables reads at the end. 0x17 means version 1.7,
  // which on model 10 selects 32-bit counters, counter states and the 0x8300 table.
  m.Poke(1301, 0x17);
  m.Poke(1360, 101);  // 25 degrees
  m.Poke(1361, 96);
  m.Poke(1362, 172);  // 12.4 V
  m.Poke(1363, 78);
  m.Poke(1369, 2);  // 1000 mW
  m.Poke(1373, model == 73 ? 50 : 31);
  if (model == 73) {
    m.PokeValue(1410, 3, Radio24(869.650));
    m.PokeValue(1413, 3, Radio24(869.400));
  }
  HubPollingTable(m);
  // Register space: status mirrored at 0x2000 (filled live), clock at 0x3008.
  for (std::uint16_t r = 0x2000; r < 0x2000 + 31; ++r) s.registers[r] = 0;
  for (std::uint16_t r = 0x3000; r < 0x3010; ++r) s.registers[r] = 0;
  // Per-slot tables and order words of the hub's field units.
  FillHubTables(s, model, m.Peek(0x0515));
}

}  // namespace

bool IsSupportedFieldModel(int modelCode) {
  return std::find(std::begin(kFieldModels), std::end(kFieldModels), modelCode) !=
         std::end(kFieldModels);
}

bool IsHubModel(int modelCode) { return modelCode == 10 || modelCode == 44 || modelCode == 73; }

// Rewrites the four polling rows and zeroes the rest of the table.
void ResetHubPollingTable(UnitMemory& memory) { HubPollingTable(memory); }

UnitSetup Preset(int modelCode) {
  UnitSetup s;
  // Only the low byte counts, so 266 is treated as 10, a hub.
  modelCode &= 0xFF;
  // Hub codes 16 and 59 are not in IsHubModel and take the field path here.
  if (IsHubModel(modelCode)) {
    s.kind = UnitKind::Hub;
    HubUnit(s, modelCode);
  } else {
    s.kind = UnitKind::Field;
    FieldUnit(s, modelCode);
  }
  return s;
}

}  // namespace verdalo::sim
