// Measures the window as a whole, one measurement per process so memory peaks stay apart.
//   window_bench startup frmMain|plain   prints ms from the given exec time to first paint
//                                        and the idle RSS (compare with a one-QPlainTextEdit window)
//   window_bench click MEGABYTES         fills both boxes, lets them settle, clicks Encrypt/Decrypt
//                                        and prints ms to both boxes repainted, idle and peak RSS
//   window_bench click-at-once MEGABYTES the same with the click right after filling the boxes
// bench/window_bench.sh runs them side by side and prints medians.
#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "codec/base64.h"
#include "ui/frm_main.h"
#include "ui/textbox/text_box.h"

namespace {

double monotonicMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Resident and peak resident set of this process, in MiB.
double statusMiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string key;
  double kib = 0;
  while (status >> key) {
    if (key == field) {
      status >> kib;
      return kib / 1024;
    }
    status.ignore(4096, '\n');
  }
  return -1;
}

// Sets a flag when `target` is painted.
class PaintWatch : public QObject {
 public:
  explicit PaintWatch(QWidget* target) { target->installEventFilter(this); }
  bool painted = false;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted = true;
    return false;
  }
};

void waitUntil(const PaintWatch& a, const PaintWatch& b) {
  while (!a.painted || !b.painted) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

int startup(const QString& which, double execMs) {
  std::unique_ptr<QWidget> window;
  QWidget* lastPainted = nullptr;
  if (which == "frmMain") {
    auto* frm = new ui::frmMain;
    window.reset(frm);
    lastPainted = frm->findChild<ui::TextBox*>("txtEncrypt")->viewport();
  } else {
    auto* plain = new QMainWindow;
    auto* edit = new QPlainTextEdit(plain);
    plain->setCentralWidget(edit);
    window.reset(plain);
    lastPainted = edit->viewport();
  }
  PaintWatch watch(lastPainted);
  window->show();
  waitUntil(watch, watch);
  std::printf("startup %s ms %.2f idle_rss_mib %.1f\n", qPrintable(which), monotonicMs() - execMs,
              statusMiB("VmRSS:"));
  return 0;
}

std::string randomText(std::size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz      ,.ABCDEFGH\r\n";
  std::string text(size, ' ');
  for (auto& c : text) c = kLetters[rng() % (sizeof kLetters - 1)];
  return text;
}

// `settled`: the boxes finish what they do in idle time after taking the texts (their layout
// and room to type) before the click, as they have when a user clicks; otherwise the click
// comes at once and that work runs into it.
int click(std::size_t megabytes, bool settled) {
  ui::frmMain window;
  window.show();
  auto* upper = window.findChild<ui::TextBox*>("txtDecrypt");
  auto* lower = window.findChild<ui::TextBox*>("txtEncrypt");
  if (!QTest::qWaitForWindowExposed(&window)) return 1;
  QApplication::processEvents();
  const double idle = statusMiB("VmRSS:");

  const std::size_t size = megabytes * 1000 * 1000;
  std::string encoded = codec::base64_encodetest2(randomText(size / 4 * 3, 2));
  window.replaceUpperText(randomText(size, 1));
  window.replaceLowerText(std::move(encoded));
  QApplication::processEvents();
  while (settled && (upper->idleWorkPending() || lower->idleWorkPending())) QApplication::processEvents();

  PaintWatch upperPainted(upper->viewport()), lowerPainted(lower->viewport());
  QElapsedTimer timer;
  timer.start();
  QTest::mouseClick(window.findChild<QPushButton*>("cmdEncryptDecrypt"), Qt::LeftButton);
  waitUntil(upperPainted, lowerPainted);
  const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
  const double peak = statusMiB("VmHWM:");
  std::printf(
      "click%s %zu MB ms %.1f idle_rss_mib %.1f peak_rss_mib %.1f peak_over_idle_per_text_byte %.2f\n",
      settled ? "" : "-at-once", megabytes, ms, idle, peak,
      (peak - idle) * 1024 * 1024 / (2.0 * static_cast<double>(size)));
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  const double execMs = argc > 3 ? std::stod(argv[3]) : monotonicMs();
  QApplication app(argc, argv);
  const QStringList args = QApplication::arguments();
  if (args.size() >= 3 && args[1] == "startup") return startup(args[2], execMs);
  if (args.size() >= 3 && args[1] == "click") return click(args[2].toULong(), true);
  if (args.size() >= 3 && args[1] == "click-at-once") return click(args[2].toULong(), false);
  std::fprintf(stderr,
               "usage: window_bench startup frmMain|plain [EXEC_MS] | click|click-at-once MEGABYTES\n");
  return 1;
}
