#pragma once
// Program block layouts of the field units, shared by the requests and the
// replies of the step catalogue.
#include "model/Descriptors.h"

namespace verdalo::layout {

// The program layout of a model, from the model table.
using Family = ProgramLayout;
inline Family FamilyOf(int model) { return ProgramLayoutOf(model); }

struct Span {
  int Address;
  int Count;
};

// Read of program block 1..3. In the send flow, the third block of the
// "other" layout is read one byte short.
inline Span ProgramRead(int block, int model, bool send_flow = false) {
  switch (FamilyOf(model)) {
    case Family::G5Brix:
      return {34464 + 96 * (block - 1), 96};
    case Family::Active:
      return block == 1 ? Span{34464, 110} : block == 2 ? Span{34574, 110} : Span{34684, 100};
    case Family::G6Std:
      return {34304 + 120 * (block - 1), 120};
    case Family::Other:
      break;
  }
  if (block == 3) return {34640, send_flow ? 87 : 88};
  return {34464 + 88 * (block - 1), 88};
}

// Write of program block 1..3.
inline Span ProgramWrite(int block, int model) {
  switch (FamilyOf(model)) {
    case Family::G5Brix:
      return block == 3 ? Span{34656, 95} : Span{34464 + 96 * (block - 1), 96};
    case Family::Active:
      return block == 1 ? Span{34464, 110} : block == 2 ? Span{34574, 110} : Span{34684, 100};
    case Family::G6Std:
      return {34304 + 118 * (block - 1), 118};
    case Family::Other:
      break;
  }
  return {34464 + 88 * (block - 1), 88};
}

// The model families the layouts follow, as the descriptors define them.
using verdalo::IsActive;
using verdalo::IsG5;

}  // namespace verdalo::layout
