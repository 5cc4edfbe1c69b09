/*
 * Records a history download frame by frame: one optional reply for each planned frame, plus a
 * cursor marking where the current pass goes on. Store and Skip both move the cursor past the
 * frame they name, so Next does not hand out the same frame twice in one pass. Resume puts the
 * cursor back to 0, so the next pass starts at the first frame still missing. Counts, gaps, runs
 * of contiguous bytes and the progress figures are all worked out from the stored replies.
 */
#include "history/FrameBook.h"

#include <cstdio>

namespace verdalo::history {

std::string ProgressText(const DownloadProgress& p) {
  char buf[96];
  if (p.secondsLeft < 0) {
    std::snprintf(buf, sizeof buf, "%d/%d frames, %.0f B/s", p.done, p.total, p.bytesPerSecond);
  } else {
    // Rounds to whole seconds, and %.2ld pads the seconds to two digits: 92.4 s gives 92, shown as
    // "1:32"; 65 s shows as "1:05".
    const long s = static_cast<long>(p.secondsLeft + 0.5);
    std::snprintf(buf, sizeof buf, "%d/%d frames, %.0f B/s, %ld:%.2ld left", p.done, p.total,
                  p.bytesPerSecond, s / 60, s % 60);
  }
  return buf;
}

// data_ is built from plan_, which is declared before it and so is already filled. Every frame
// starts out missing.
FrameBook::FrameBook(std::vector<Frame> plan) : plan_(std::move(plan)), data_(plan_.size()) {}

int FrameBook::Done() const {
  int n = 0;
  for (const auto& d : data_) n += d.has_value();
  return n;
}

std::optional<int> FrameBook::Next() const {
  for (int i = cursor_; i < Total(); ++i)
    if (!data_[i]) return i;
  return std::nullopt;
}

bool FrameBook::Store(int i, const Bytes& reply) {
  if (i < 0 || i >= Total()) return false;
  // A reply that is shorter or longer than the planned count is refused and does not move the
  // cursor.
  if (static_cast<int>(reply.size()) != plan_[i].count) return false;
  data_[i] = reply;
  cursor_ = i + 1;
  return true;
}

void FrameBook::Skip(int i) {
  if (i >= 0 && i < Total()) cursor_ = i + 1;
}

void FrameBook::Resume() { cursor_ = 0; }

std::vector<std::string> FrameBook::Gaps() const {
  std::vector<std::string> out;
  for (int i = 0; i < Total(); ++i)
    if (!data_[i]) out.push_back(FrameListEntry(plan_[i]));
  return out;
}

std::vector<Bytes> FrameBook::Segments() const {
  std::vector<Bytes> out;
  bool open = false;
  for (int i = 0; i < Total(); ++i) {
    if (!data_[i]) {
      open = false;
      continue;
    }
    // Each gap closes the current run. Frames read, missing, read, read give two segments, of one
    // frame and of two frames.
    if (!open) out.emplace_back();
    open = true;
    out.back().insert(out.back().end(), data_[i]->begin(), data_[i]->end());
  }
  return out;
}

Bytes FrameBook::Joined() const {
  Bytes out;
  for (const auto& s : Segments()) out.insert(out.end(), s.begin(), s.end());
  return out;
}

long long FrameBook::BytesRead() const {
  long long n = 0;
  for (const auto& d : data_)
    if (d) n += static_cast<long long>(d->size());
  return n;
}

long long FrameBook::BytesPlanned() const {
  long long n = 0;
  for (const auto& f : plan_) n += f.count;
  return n;
}

DownloadProgress FrameBook::Progress(double elapsed) const {
  DownloadProgress p;
  p.done = Done();
  p.total = Total();
  const long long read = BytesRead();
  // The rate and the time left stay unknown until some time has passed and some bytes have come.
  // With 850 bytes in 10 s the rate is 85 B/s, and with 2720 bytes planned (2720 - 850) / 85 gives
  // 22 s left.
  if (elapsed > 0 && read > 0) {
    p.bytesPerSecond = static_cast<double>(read) / elapsed;
    p.secondsLeft = static_cast<double>(BytesPlanned() - read) / p.bytesPerSecond;
  }
  return p;
}

}  // namespace verdalo::history
