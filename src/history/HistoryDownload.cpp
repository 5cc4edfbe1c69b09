/*
 * Drives a FrameBook through the sequencer, running one list per frame. StartRing first runs a
 * list that reads the log pointers; when that list ends, ListEnded plans the frames from the
 * pointers. StartFixed builds the plan directly. A frame's reply arrives through HistoryFrame,
 * which stores it under current_. The end of each list then comes to ListEnded, which counts the
 * frame as stored or skipped and calls NextFrame. Finish removes the sequencer's events and calls
 * the finished event.
 */
#include "history/HistoryDownload.h"

namespace verdalo::history {

HistoryDownload::HistoryDownload(TSecuencia& seq, std::string windowName, Events events)
    : seq_(seq), window_(std::move(windowName)), events_(std::move(events)) {}

HistoryDownload::~HistoryDownload() { seq_.Release(this); }

bool HistoryDownload::StartRing(int percent, int frameSize) {
  if (seq_.Running()) return false;
  percent_ = percent;
  frameSize_ = frameSize;
  step_ = 1401;
  book_ = FrameBook();
  pointersRead_ = false;
  failure_.clear();
  stage_ = Stage::Pointers;
  started_ = std::chrono::steady_clock::now();
  elapsedBefore_ = 0;
  // The end events are set before Start, so the pointer list's end comes back to ListEnded.
  seq_.SetEvents([this](TSecuencia&, const std::string&) { ListEnded(false, {}); },
                 [this](TSecuencia&, const std::string& why) { ListEnded(true, why); });
  // If the sequencer refuses the list, the download goes back to Idle and no finished event is
  // sent.
  if (!seq_.Start("1400,0", this)) {
    stage_ = Stage::Idle;
    return false;
  }
  return true;
}

bool HistoryDownload::StartFixed(int step, int address, int readSize, int reads) {
  if (seq_.Running()) return false;
  std::vector<Frame> plan;
  // With address 100, readSize 20 and reads 3, the frames start at 100, 120 and 140. With reads 0
  // the plan is empty, NextFrame finds nothing, and the download finishes as Done.
  for (int i = 0; i < reads; ++i) plan.push_back({address + i * readSize, readSize});
  book_ = FrameBook(std::move(plan));
  step_ = step;
  failure_.clear();
  started_ = std::chrono::steady_clock::now();
  elapsedBefore_ = 0;
  stage_ = Stage::Frames;
  failedInRow_ = 0;
  NextFrame();
  return true;
}

bool HistoryDownload::Resume() {
  // Refused while the link is running, when nothing was planned, or when no frame is missing.
  if (seq_.Running() || book_.Total() == 0 || book_.Complete()) return false;
  book_.Resume();
  failure_.clear();
  started_ = std::chrono::steady_clock::now();
  stage_ = Stage::Frames;
  failedInRow_ = 0;
  NextFrame();
  return true;
}

void HistoryDownload::Cancel() {
  if (stage_ != Stage::Pointers && stage_ != Stage::Frames) return;
  stage_ = Stage::Idle;  // the abort's report below is ours, not a frame's
  seq_.Abort("Cancelled");
  failure_ = "Cancelled";
  Finish(book_.Complete() && book_.Total() > 0 ? Stage::Done : Stage::Failed);
}

void HistoryDownload::HistoryPointers(const Bytes& data) {
  auto p = ParseLogPointers(data);
  // Pointers that cannot be parsed leave pointersRead_ false, and ListEnded then fails the
  // Pointers stage.
  if (!p) return;
  pointers_ = *p;
  pointersRead_ = true;
}

void HistoryDownload::HistoryFrame(int, const Bytes& data) {
  // stored_ tells ListEnded whether this list's frame arrived; a reply of the wrong length leaves
  // it false. After Finish, current_ is -1, so late replies are ignored.
  if (current_ >= 0) stored_ = book_.Store(current_, data);
}

void HistoryDownload::NextFrame() {
  const auto next = book_.Next();
  if (!next) {
    Finish(book_.Complete() ? Stage::Done : Stage::Failed);
    return;
  }
  current_ = *next;
  stored_ = false;
  const Frame& f = book_.Plan()[current_];
  cursor_ = HistoryCursor{};
  // Only step 1401 gets the frame in cursor_.Frames; every step sets the address and one remaining
  // read.
  if (step_ == 1401) cursor_.Frames.push_back({f.address, f.count});
  cursor_.Address = f.address;
  cursor_.Remaining = 1;
  StepValues values;
  values.History = &cursor_;
  seq_.SetEvents([this](TSecuencia&, const std::string&) { ListEnded(false, {}); },
                 [this](TSecuencia&, const std::string& why) { ListEnded(true, why); });
  // For step 1403 the list is "1403,0".
  const std::string list = std::to_string(step_) + ",0";
  if (!seq_.Start(list, this, values)) {
    failure_ = "The link is busy";
    Finish(Stage::Failed);
  }
}

void HistoryDownload::ListEnded(bool gaveUp, const std::string& reason) {
  if (stage_ == Stage::Pointers) {
    if (gaveUp || !pointersRead_) {
      failure_ = gaveUp ? reason : "The log pointers could not be read";
      Finish(Stage::Failed);
      return;
    }
    auto plan = PlanFrames(pointers_, percent_, frameSize_);
    if (plan.empty()) {
      failure_ = "The log pointers do not describe a log";
      Finish(Stage::Failed);
      return;
    }
    book_ = FrameBook(std::move(plan));
    stage_ = Stage::Frames;
    failedInRow_ = 0;
    Report();
    NextFrame();
    return;
  }
  if (stage_ != Stage::Frames) return;
  if (!stored_) {
    // The frame stays missing; a pass that meets several failures in a row
    // stops, the rest is read on Resume.
    book_.Skip(current_);
    failure_ = reason.empty() ? "A frame could not be read" : reason;
    // With the default giveUpAfter_ of 2, two failed frames in a row end the pass. Any stored
    // frame resets the count.
    if (++failedInRow_ >= giveUpAfter_) {
      Finish(Stage::Failed);
      return;
    }
  } else {
    failedInRow_ = 0;
  }
  Report();
  NextFrame();
}

void HistoryDownload::Report() {
  if (!events_.progress) return;
  const double elapsed =
      elapsedBefore_ +
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  events_.progress(book_.Progress(elapsed));
}

void HistoryDownload::Finish(Stage stage) {
  current_ = -1;
  stage_ = stage;
  if (stage == Stage::Done) failure_.clear();
  seq_.SetEvents(nullptr, nullptr);
  if (events_.finished) events_.finished();
}

}  // namespace verdalo::history
