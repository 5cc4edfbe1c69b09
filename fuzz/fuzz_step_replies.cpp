// Unit replies of arbitrary bytes and length, with a good checksum, handed to
// the sequencer for the steps the windows use, one after the other on one
// session, so that later steps see what earlier replies stored.
//
// Input: the model code of the session, then records of
//   two bytes   which step: a step number, or any other value taken modulo
//               the number of steps the windows use
//   one byte    the active window (index into kWindows)
//   one byte    reply length n
//   n bytes     the reply, to which its checksum is appended
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "link/test_catalogue_fixture.h"

using namespace verdalo;

namespace {

const std::vector<int>& Steps() {
  static const std::vector<int> steps = [] {
    std::vector<int> s = {
        0,    2,    3,    4,    5,    700,  701,  703,  704,  705,  706,  707,  708,  709,
        710,  711,  712,  713,  800,  801,  802,  803,  804,  805,  809,  818,  819,  820,
        821,  822,  823,  824,  825,  826,  827,  828,  829,  830,  831,  832,  833,  834,
        835,  836,  837,  838,  899,  900,  901,  902,  903,  928,  929,  930,  931,  933,
        1000, 1001, 1002, 1100, 1101, 1103, 1104, 1105, 1106, 1107, 1200, 1201, 1202, 1203,
        1204, 1205, 1206, 1207, 1208, 1209, 1210, 1211, 1212, 1213, 1214, 1215, 1216, 1217,
        1218, 1219, 1220, 1221, 1222, 1300, 1301, 1302, 1400, 1401, 1402, 1403, 1404, 1405,
        1406, 1407, 1500, 1501, 1502, 1600, 1601, 1602, 1603, 1700, 1701, 1702, 1703, 1704,
        1705, 1800, 1801, 1802, 1900, 1901, 1902, 1903, 1928, 1929, 1930, 1963};
    for (int first : {904, 912, 1904, 1912}) {
      for (int k = 0; k < (first % 1000 == 904 ? 8 : 16); ++k) s.push_back(first + k);
    }
    for (int k = 1931; k <= 1962; ++k) s.push_back(k);
    return s;
  }();
  return steps;
}

const char* const kWindows[] = {"", "fEstablecerConexion", "fSend", "FProgramSLUFec",
                                "FProgramSLUG6STD"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  testing::CatalogueFixture fx;
  const int model = in.Byte();
  fx.SetModel(model);
  fx.session.Image.SetHub(10, model);

  for (int records = 0; !in.Empty() && records < 64; ++records) {
    const int pick = in.Byte() << 8 | in.Byte();
    const bool known = std::find(Steps().begin(), Steps().end(), pick) != Steps().end();
    const int step = known ? pick : Steps()[static_cast<std::size_t>(pick) % Steps().size()];
    fx.shell.active = kWindows[in.Byte() % std::size(kWindows)];
    const Bytes reply = testing::WithCrc(in.Take(in.Byte()));

    fx.owner.cursor.Frames = {{35072, 20}, {35092, 20}};
    fx.owner.cursor.Address = 35072;
    fx.owner.cursor.Remaining = 2;
    fx.Run(step);
    fx.seq.DataReceived(reply);
    fx.dispatcher.AdvanceBy(10000);
  }
  return 0;
}
