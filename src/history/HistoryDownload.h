#pragma once
// Runs a history download on the sequencer, one list per frame, so that a
// frame the link gives up on (after the sequencer's own retries) leaves a
// gap instead of ending the whole download. Resume reads the gaps again.
// Used by the history windows and by `verdalo history`.
#include <chrono>
#include <functional>
#include <string>

#include "history/FrameBook.h"
#include "history/HistoryG5.h"
#include "link/StepOwner.h"
#include "link/USecuencia.h"

namespace verdalo::history {

class HistoryDownload : public IHistoryOwner {
 public:
  enum class Stage { Idle, Pointers, Frames, Done, Failed };
  struct Events {
    std::function<void(const DownloadProgress&)> progress;
    // The download ended: complete, with gaps, or failed (reason).
    std::function<void()> finished;
  };

  HistoryDownload(TSecuencia& seq, std::string windowName, Events events);
  ~HistoryDownload() override;
  HistoryDownload(const HistoryDownload&) = delete;
  HistoryDownload& operator=(const HistoryDownload&) = delete;

  // Reads the log pointers, then the planned share of the ring.
  bool StartRing(int percent, int frameSize);
  // Reads `reads` fixed-size frames from `address` with the given step
  // (1403, 1404 or 1407) or the week index (1402, one 20-byte frame).
  bool StartFixed(int step, int address, int readSize, int reads);
  // Reads the frames still missing.
  bool Resume();
  // Stops the download; what was read is kept.
  void Cancel();

  Stage GetStage() const { return stage_; }
  const FrameBook& Book() const { return book_; }
  const std::string& FailureText() const { return failure_; }
  bool HasPointers() const { return pointersRead_; }
  const LogPointers& Pointers() const { return pointers_; }

  // Frames given up in a row before a pass stops and leaves the rest as gaps
  // (a unit that went silent is not asked for every frame in turn).
  void SetGiveUpAfter(int frames) { giveUpAfter_ = frames < 1 ? 1 : frames; }

  // IHistoryOwner
  std::string WindowName() const override { return window_; }
  void HistoryPointers(const Bytes& data) override;
  void HistoryWeek(const Bytes& data) override { HistoryFrame(1402, data); }
  void HistoryFrame(int step, const Bytes& data) override;
  // The download drives its own frames: the catalogue's end-of-area and
  // next-stage events change nothing here.
  void HistoryFinished(int /*step*/) override {}
  void HistoryNextStage() override {}

 private:
  void NextFrame();
  void ListEnded(bool gaveUp, const std::string& reason);
  void Finish(Stage stage);
  void Report();

  TSecuencia& seq_;
  std::string window_;
  Events events_;
  Stage stage_ = Stage::Idle;
  FrameBook book_;
  HistoryCursor cursor_;
  int step_ = 1401;
  int frameSize_ = 64;
  int percent_ = 100;
  int current_ = -1;
  bool stored_ = false;
  int failedInRow_ = 0;
  int giveUpAfter_ = 2;
  bool pointersRead_ = false;
  LogPointers pointers_;
  std::string failure_;
  std::chrono::steady_clock::time_point started_;
  double elapsedBefore_ = 0;
};

}  // namespace verdalo::history
