#pragma once
// The codec with its exchange state open to the tests that set it up by hand
// (a reply to decode, a frame to forget before the next step builds one).
#include "link/UComunicacion.h"

namespace verdalo::testing {

class OpenComunic : public TComunic {
 public:
  using TComunic::TComunic;
  using TFrameCodec::FFrame;
  using TFrameCodec::FIdle;
  using TFrameCodec::FReply;
};

}  // namespace verdalo::testing
