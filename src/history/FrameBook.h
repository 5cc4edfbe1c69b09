#pragma once
// Bookkeeping of a history download read frame after frame: which frames
// came, which are still missing after the link gave up on them, where a
// resumed download starts, and the progress figures.
#include <optional>
#include <string>
#include <vector>

#include "history/HistoryLog.h"

namespace verdalo::history {

struct DownloadProgress {
  int done = 0;   // frames read
  int total = 0;  // frames planned
  double bytesPerSecond = 0;
  double secondsLeft = -1;  // -1 while unknown
};
// "12/40 frames, 85 B/s, 0:32 left".
std::string ProgressText(const DownloadProgress& p);

class FrameBook {
 public:
  FrameBook() = default;
  explicit FrameBook(std::vector<Frame> plan);

  const std::vector<Frame>& Plan() const { return plan_; }
  int Total() const { return static_cast<int>(plan_.size()); }
  int Done() const;
  bool Complete() const { return Done() == Total(); }

  // The next frame to read: the first one not read yet at or after the
  // cursor. nullopt when the pass has reached the end of the plan.
  std::optional<int> Next() const;
  // Stores the reply of frame i. A reply of another length than asked is
  // refused (false) and the frame stays missing.
  bool Store(int i, const Bytes& reply);
  // The link gave up on frame i: it stays missing, the pass goes on.
  void Skip(int i);
  // Starts a new pass at the first missing frame.
  void Resume();

  // Frames not read, as frame-list entries.
  std::vector<std::string> Gaps() const;
  // The bytes read, as runs of frames without a gap between them.
  std::vector<Bytes> Segments() const;
  // All bytes of a complete book in write order (also of an incomplete one,
  // with the missing frames left out).
  Bytes Joined() const;

  // The reply of frame i, when it came.
  const std::optional<Bytes>& FrameData(int i) const { return data_[static_cast<std::size_t>(i)]; }

  long long BytesRead() const;
  long long BytesPlanned() const;
  DownloadProgress Progress(double elapsedSeconds) const;

 private:
  std::vector<Frame> plan_;
  std::vector<std::optional<Bytes>> data_;
  int cursor_ = 0;
};

}  // namespace verdalo::history
