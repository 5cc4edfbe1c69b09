// The replies of the step catalogue: what each step does with its answer.
#include <string>

#include "link/StepCatalogue.h"
#include "link/StepCatalogueLayout.h"

namespace verdalo {
namespace {

using layout::ProgramRead;
using layout::Span;

// The data bytes of the last reply: from its first data byte on, exactly as
// many as the request asked for (the checksum bytes are left out).
Bytes DataOf(const TComunic& com) {
  // Skips the reply's first six bytes, where the data starts; a reply of six bytes or fewer gives
  // empty data, so every handler below also runs with nothing to store.
  const Bytes& reply = com.Reply();
  if (reply.size() <= 6) return {};
  Bytes data(reply.begin() + 6, reply.end());
  // A negative FDataCount keeps everything after byte 6, trailing bytes included. Otherwise the
  // copy is cut to the requested count: a 104-byte reply to a 96-byte read keeps bytes 6 to 101.
  if (com.FDataCount >= 0 && data.size() > static_cast<std::size_t>(com.FDataCount)) {
    data.resize(static_cast<std::size_t>(com.FDataCount));
  }
  return data;
}

// Steps of the send lists whose reply only reports how far the send has got:
// the owner's status text and the width of its progress bar.
struct ProgressRow {
  // The step whose reply this row describes, the status text shown, and the progress-bar width in
  // pixels, which only an owner in the send role receives.
  int Step;
  const char* Text;
  int Width;
};
// Searched before the switch in Reply, so a step listed here only reports progress and never
// reaches a case below. For example, 1204 shows "Polling Table (1) Sent" and sets the bar to 50.
constexpr ProgressRow kProgressRows[] = {
    {802, "RAM Cleared", 20},
    {803, "Configuration Sent", 30},
    {804, "page 0 marked", 30},
    {805, "Restarting Unit", 30},
    {819, "Configuration pressure control Sent", 30},
    {820, "Configuration Sent", 30},
    {824, "Overflow Sent", 50},
    {825, "Restarting Unit", 60},
    {1202, "RAM Cleared", 30},
    {1203, "Configuration Sent", 40},
    {1204, "Polling Table (1) Sent", 50},
    {1205, "Polling Table (2) Sent", 60},
    {1206, "Polling Table (3) Sent", 60},
    {1207, "Page Markers (1) Sent", 70},
    {1208, "Page Markers (2) Sent", 80},
    {1209, "Restarting Unit", 90},
};

}  // namespace

void TStepCatalogue::ProcessReply(TSecuencia& seq, int step) {
  // A handler that fails (a reply too short, an owner that throws) stops
  // the conversation through the sequencer, which tells the owner why.
  Reply(seq, step);
}

// Every owner event goes through OwnerEvents, so a window that lacks the role an event belongs to,
// or a null owner, silently misses it while the image is still updated.
void TStepCatalogue::Reply(TSecuencia& seq, int step) {
  TComunic& com = seq.Com();
  const OwnerEvents owner(seq.Owner());
  IShellHost& shell = seq.Shell();
  UnitImage& image = FSession.Image;
  const int model = FSession.ModelCode();
  // Extracted once for all steps. count is the size actually received, which can be below the
  // requested count when the reply was short, and the Store calls that take it are given that
  // size.
  const Bytes data = DataOf(com);
  const int count = static_cast<int>(data.size());

  auto text = [&](const std::string& t) { owner.ShowStatusText(t); };
  auto progress = [&](const std::string& t, int width) {
    owner.ShowStatusText(t);
    owner.ShowProgress(width);
  };
  // The window that started the list ("if active is ..."): the one child
  // window open, which ran the list.
  const ListWindow active = seq.Values().Window;
  // The same step number reports differently depending on the window that started the list:
  // progress widths for the send window, plain text for the program windows.
  const bool toSend = active == ListWindow::Send;
  const bool toProgram = active == ListWindow::ProgramFec || active == ListWindow::ProgramG6Std;

  // The station address through station 0.
  auto detect_address = [&]() {
    // Reads a two-byte value. The whole value becomes the station address, but only its high byte
    // is shown: 768 is shown as "Detected Address 3".
    const int a = com.GetValue(1, 2);
    text("Detected Address " + std::to_string(a / 256));
    FSession.StationAddress = a;
  };
  // Shows the error on both the owner's line and the shell, then clears the sequencer so no later
  // step of the list runs.
  auto unsupported = [&](int m) {
    const std::string error = "Error : Unsupported Device (" + std::to_string(m) + ")";
    text(error);
    shell.ShowStatus(error);
    owner.UnitUnsupported();
    seq.Clear();  // the conversation ends with this reply
  };
  auto detected = [&](const std::string& t) {
    text(t);
    shell.ShowStatus(t);
    shell.ShowConnection("Online");
  };
  // Model 44 gives "HCU C48", model 73 gives "HCU C48 STD", and any other model gives "HCU". With
  // connection set this becomes "Verdalo HCU C48 Detected"; without it, "HCU C48 Unit Detected".
  auto hub_name = [](int m, bool connection) -> std::string {
    const char* base = m == 44 ? "HCU C48" : m == 73 ? "HCU C48 STD" : "HCU";
    return connection ? std::string("Verdalo ") + base + " Detected"
                      : std::string(base) + " Unit Detected";
  };
  // Warnings from building the descriptor appear in a shell error box rather than stopping the
  // conversation.
  auto build_descriptor = [&](DescriptorPath path) {
    BuildSlu(path, image, FSession.Slu, [&](const std::string& w) { shell.ShowErrorBox(w); });
  };
  // The layout is chosen by the session's SLU model code, not by the model local above. For a
  // G6Std model, block 2 stores at 34304 + 120 = 34424.
  auto program_block = [&](int block) {
    const Span s = ProgramRead(block, FSession.Slu.ModelCode);
    image.StoreProgram(s.Address, data, count);
  };

  // The return ends Reply, so a progress step never also runs the range checks at the end.
  for (const ProgressRow& row : kProgressRows) {
    if (row.Step == step) return progress(row.Text, row.Width);
  }

  switch (step) {
    // ---- detection ----
    case 2:
    case 5:
      return detect_address();
    case 800:
    case 1200:
      detect_address();
      return owner.ShowProgress(10);
    case 809:
      detect_address();
      return owner.ShowProgress(35);
    case 826:
      detect_address();
      return owner.ShowProgress(70);
    case 1210:
      detect_address();
      return owner.ShowProgress(100);
    case 3: {
      const int m = com.GetValue(1, 1);
      text("Detected Model " + std::to_string(m));
      // The owner hears the model code even when the check below then rejects it.
      owner.ModelDetected(m);
      if (!SupportedSlu(m)) return unsupported(m);
      detected("Verdalo SLU Detected");
      return image.MarkSluConfigUnknown();
    }
    case 4: {
      const int m = com.GetValue(1, 1);
      text("Detected Model " + std::to_string(m));
      owner.ModelDetected(m);
      if (!SupportedHub(m)) return unsupported(m);
      detected(hub_name(m, true));
      return image.MarkSluConfigUnknown();
    }
    case 801:
    case 1201: {
      const int m = com.GetValue(1, 1);
      progress("Detected Model " + std::to_string(m), 20);
      // Step 801 belongs to the field-unit send list and checks SLU models; 1201 belongs to the
      // hub send list and checks hub models.
      if (step == 801 ? !SupportedSlu(m) : !SupportedHub(m)) return unsupported(m);
      return detected(step == 801 ? "SLU Unit Detected" : hub_name(m, false));
    }

    // ---- connection of a field unit ----
    case 700:
      image.StoreConfig1(data);
      return text("Configuration (1) Read OK");
    case 701:
      image.StoreConfig2(data, count);
      return text("Configuration (2) Read OK");
    case 703:
      image.StoreMonitor1(data);
      return text("Status (1) Read OK");
    case 704:
      image.StoreMonitor2(data, count);
      build_descriptor(PathAfterStatus(model));
      return text("Status (2) Read OK");
    case 705:
    case 706:
    case 707:
      // Steps 705, 706 and 707 map to program blocks 1, 2 and 3.
      program_block(step - 704);
      return text("Program (" + std::to_string(step - 704) + ") Read OK");
    case 708:
      image.StoreOverflow(data, count);
      text("Overflow Read OK");
      // Only models below 63 build the descriptor and show their summary here; models from 63 up
      // get their summary at step 712.
      if (model < 63) {
        const DescriptorPath path = PathAfterOverflow(model);
        build_descriptor(path);
        owner.ShowSummary(path == DescriptorPath::B ? IStepOwner::Summary::G5
                                                    : IStepOwner::Summary::Classic);
      }
      return;
    case 709:
      // The unit measures its supply: wait four seconds more.
      seq.SetStepDelay(seq.StepDelay() + 4000);
      return;
    case 710: {
      // A RadioBlockAddress of zero means the model has no radio block, and the reply is
      // discarded.
      if (const int radio = RadioBlockAddress(model)) image.StoreRadio(radio, data);
      if (active == ListWindow::Connection || toSend) text("Configuration (3) radio, Read OK");
      return;
    }
    case 711: {
      image.StoreOverPressure(data);
      if (active == ListWindow::Connection) text("Configuration overPressure, Read OK");
      // For G5 models the send list ends here, with the bar at 140.
      if (toSend && IsG5(model)) progress("Send Operation Completed", 140);
      return;
    }
    case 712:
      if (model >= 63) owner.ShowSummary(IStepOwner::Summary::G5);
      return;
    case 713:
      image.StoreProgram(34664, data, count);
      return text("Program (4) Read OK");

    // ---- send to a field unit ----
    case 821:
    case 822:
    case 823: {
      // Steps 821 to 823 report programs 1 to 3; the send window sees them as progress at width
      // 40, the program windows as text.
      const std::string t = "Program (" + std::to_string(step - 820) + ") Sent";
      if (toSend) progress(t, 40);
      if (toProgram) text(t);
      return;
    }
    case 827:
      image.StoreConfig1(data);
      return progress("Unit Configuration Read OK", 80);
    case 828:
      image.StoreConfig2(data, count);
      return progress("Unit Configuration Read OK", 90);
    case 829:
      image.StoreMonitor1(data);
      return progress("Unit Status (1) Read OK", 100);
    case 830:
      image.StoreMonitor2(data, count);
      return progress("Unit Status (2) Read OK", 110);
    case 831:
    case 832: {
      // Steps 831 and 832 store blocks 1 and 2 and set the bar to 120 and 130 respectively.
      program_block(step - 830);
      const std::string t = "Program (" + std::to_string(step - 830) + ") Read OK";
      if (toSend) progress(t, step == 831 ? 120 : 130);
      if (toProgram) text(t);
      return;
    }
    case 833: {
      program_block(3);
      if (toSend) {
        // Model 72 finishes its send at this step; other models continue and show 135.
        if (model == 72) return progress("Send Operation Completed", 140);
        return progress("Program (3) Read OK", 135);
      }
      if (toProgram) text("Program (3) Read OK");
      // The generic list closes after its fourth block (838) has been read.
      if (active == ListWindow::ProgramFec) CloseOwnerLater(seq);
      return;
    }
    case 834:
      image.StoreOverflow(data, count);
      build_descriptor(PathAfterSend(model));
      return progress("Send Operation Completed", 140);
    case 836:
    case 837: {
      // Steps 836 and 837 report programs 4 and 5; only the G6Std program window shows them as
      // text.
      const std::string t = "Program (" + std::to_string(step - 832) + ") Sent";
      if (toSend) progress(t, 40);
      if (active == ListWindow::ProgramG6Std) text(t);
      return;
    }
    case 838: {
      image.StoreProgram(34664, data, count);
      // Models above 62 finish the send at this step.
      if (toSend && model > 62) progress("Send Operation Completed", 140);
      if (active == ListWindow::ProgramG6Std) {
        text("Program (4) Read OK");
        CloseOwnerLater(seq);
      }
      return;
    }

    // ---- field-unit monitors ----
    case 899:
      // Stores the single byte read into image slot 601.
      return image.Set(601, com.GetValue(1, 1));
    case 900:
    case 1900:
      return image.StoreMonitor1(data);
    case 901: {
      image.StoreMonitor2(data, count);
      const int tag = owner.Tag();
      // Only tags 1 to 3 redraw; tag 0, or an owner without the image-view role, keeps its
      // display.
      if (tag >= 1 && tag <= 3) owner.RefreshFromImage();
      return;
    }
    case 1901:
      return image.StoreMonitor2(data, count);
    case 1963:
      image.StoreMonitor3(data);
      return owner.RefreshFromImage();
    case 903:
    case 928:
    case 930:
    case 931:
    case 1903:
    case 1929:
    case 1930:
      return owner.ActionAcknowledged(step);

    // ---- radio tests, calibration, hub monitor ----
    case 1000:
    case 1500:
      return text("Tx Test is ON");
    case 1001:
    case 1501:
      return text("Tx Test is OFF");
    case 1600:
      return text("Rx Test is ON");
    case 1601:
      return text("Rx Test is OFF");
    case 1603:
      return owner.RxLevel(com.GetValue(1, 1));
    case 1701:
    case 1702:
      return owner.CalibrationReading(step - 1700, data);
    case 1703:
      return owner.CalibrationSaveLamp(IStepOwner::SaveLamp::Written);
    case 1704:
      return owner.CalibrationSaveLamp(IStepOwner::SaveLamp::Applied);
    case 1705:
      return owner.CalibrationSaved(data);
    case 1300:
      return image.StoreHubStatus1(data);
    case 1301:
      image.StoreHubStatus2(data);
      return owner.RefreshFromImage();

    // ---- history ----
    case 1400:
      return owner.HistoryPointers(data);
    case 1401: {
      owner.HistoryFrame(step, data);
      // The frame just read is the front of the queue. Once it is popped, an empty queue or a
      // missing cursor ends the download; otherwise the same step repeats and reads the new front.
      HistoryCursor* cursor = seq.Values().History;
      if (cursor != nullptr && !cursor->Frames.empty()) cursor->Frames.pop_front();
      if (cursor == nullptr || cursor->Frames.empty()) return owner.HistoryFinished(step);
      seq.RepeatStep();  // the same step reads the next frame
      return;
    }
    case 1402:
      return owner.HistoryWeek(data);
    case 1403:
    case 1404:
    case 1407: {
      HistoryCursor* cursor = seq.Values().History;
      // With no cursor the reply is dropped, and HistoryFinished is not sent.
      if (cursor == nullptr) return;
      --cursor->Remaining;
      // Each fixed-size step moves the cursor by its frame size: 84, 64 or 56 bytes. At 1404 with
      // Remaining 2, the first reply leaves 1 and advances 64 then repeats; the second leaves 0
      // and finishes.
      cursor->Address += step == 1403 ? 84 : step == 1404 ? 64 : 56;
      owner.HistoryFrame(step, data);
      if (cursor->Remaining <= 0) return owner.HistoryFinished(step);
      seq.RepeatStep();
      return;
    }

    // ---- hub connection and hub send ----
    case 1100:
      image.StoreHubConfig1(data);
      return text("Configuration (1) Read OK");
    case 1101:
      image.StoreHubConfig2(data);
      return text("Configuration (2) Read OK");
    case 1103:
      image.StoreHubStatus1(data);
      return text("Status (1) Read OK");
    case 1104:
      image.StoreHubStatus2(data);
      text("Status (2) Read OK");
      return BuildHcu(image, FSession.Hcu);
    case 1105:
    case 1106:
      // The three polling-table parts are stored 172 bytes apart: 64000, 64172 and 64344.
      image.StoreHubPolling(step == 1105 ? 64000 : 64172, data, count);
      return text("Program (" + std::to_string(step - 1104) + ") Read OK");
    case 1107:
      image.StoreHubPolling(64344, data, count);
      text("Program (3) Read OK");
      return owner.ShowSummary(IStepOwner::Summary::Hub);
    case 1211:
      image.StoreHubConfig1(data);
      return progress("Unit Configuration Read OK", 110);
    case 1212:
      image.StoreHubConfig2(data);
      return progress("Unit Configuration Read OK", 110);
    case 1213:
      image.StoreHubStatus1(data);
      return progress("Unit Status Read OK", 140);
    case 1214:
      image.StoreHubStatus2(data);
      return progress("Send Operation Completed", 140);
    case 1215:
    case 1220:
      image.StoreHubPolling(64000, data, count);
      if (step == 1215) text("Program (1) Read OK");
      return;
    case 1216:
    case 1221:
      image.StoreHubPolling(64172, data, count);
      if (step == 1216) text("Program (2) Read OK");
      return;
    case 1217:
    case 1222:
      image.StoreHubPolling(64344, data, count);
      // The send list (1217) ends here with a message, while the editor's reload (1222) tells the
      // hub editor the table has been read back.
      if (step == 1217) return text("Send Operation Completed");
      return owner.PollingTableReloaded();
    case 1218:
      image.StoreHubSerial(data);
      return text("Leyendo Nº serie unidad.");

    default:
      break;
  }
  // Steps not handled by the switch fall to these ranges. 912 to 927 map to totalizers 1 to 16,
  // and 1931 to 1962 map to user totalizers 1 to 32. Any other step number has no effect.
  if (step >= 904 && step <= 911) return owner.ActionAcknowledged(step);
  if (step >= 1904 && step <= 1911) return owner.ActionAcknowledged(step);
  if (step >= 912 && step <= 927) return owner.TotalizerWritten(step - 911);
  if (step >= 1912 && step <= 1927) return owner.TotalizerWritten(step - 1911);
  if (step >= 1931 && step <= 1962) return owner.UserTotalizerWritten(step - 1930);
}

}  // namespace verdalo
