// The text box beside QPlainTextEdit (WrapAnywhere) on large Base64 texts, offscreen.
//
//   QT_QPA_PLATFORM=offscreen build/release/bench/textbox_bench
//
// Without arguments it runs every case in a child process of its own (so each peak RSS is
// that case's alone) and prints one table; QPlainTextEdit skips the sizes it would need more
// than ~10 s to show. With `<box|plain> <bytes> <line|lines76>` it runs one case and prints
// one line of numbers. Times are medians (and the slowest run) in milliseconds; memory is the
// peak resident set above the idle process (the window shown, no text yet) while setting,
// typing and scrolling, and then with the copy that reading the text back makes, in MB and as
// a multiple of the text's size.
#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "codec/base64.h"
#include "ui/textbox/qt_text.h"
#include "ui/textbox/text_box.h"

namespace {

constexpr int kBoxWidth = 393;  // the window's boxes
constexpr int kBoxHeight = 145;
constexpr double kBudgetMs = 3000;  // repeat a timed step until this is spent, at most 5 times

// One unbroken Base64 line of `size` bytes, or the same cut into 76-character lines. Made a
// piece at a time, so that making it holds little beyond the text itself.
std::string makeText(std::size_t size, bool lines76) {
  constexpr std::size_t kPiece = 57;  // 76 Base64 characters
  std::mt19937_64 rng(size);
  std::string text;
  text.reserve(size + 77);
  std::string bytes(kPiece, '\0');
  while (text.size() < size) {
    for (char& c : bytes) c = static_cast<char>(rng());
    text += codec::base64_encodetest2(bytes);
    if (lines76) text += '\n';
  }
  text.resize(size);
  return text;
}

long statusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
  }
  return -1;
}

double msSince(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

double timeOnce(const std::function<void()>& step) {
  QElapsedTimer t;
  t.start();
  step();
  return msSince(t);
}

// Median of repeated runs of `step` (after `prepare`, untimed), and the slowest run.
std::pair<double, double> timeRepeated(const std::function<void()>& prepare,
                                       const std::function<void()>& step) {
  std::vector<double> runs;
  double spent = 0;
  while (runs.size() < 5 && (runs.empty() || spent < kBudgetMs)) {
    prepare();
    runs.push_back(timeOnce(step));
    spent += runs.back();
  }
  const double slowest = *std::max_element(runs.begin(), runs.end());
  std::sort(runs.begin(), runs.end());
  return {runs[runs.size() / 2], slowest};
}

// The operations under test, for either widget.
struct Subject {
  QAbstractScrollArea* widget;
  std::function<void(std::string)> setText;
  std::function<void()> moveToEnd;
  std::function<std::size_t()> readBack;
};

int runCase(const std::string& kind, std::size_t size, bool lines76) {
  QWidget window;
  window.resize(kBoxWidth + 20, kBoxHeight + 20);
  Subject s;
  if (kind == "box") {
    auto* box = new ui::TextBox(&window);
    s = {box, [box](std::string t) { box->setText(std::move(t)); },
         [box] { box->setCursorPosition(box->text().size()); },
         [box] { return std::string(box->text()).size(); }};
  } else {
    auto* edit = new QPlainTextEdit(&window);
    edit->setWordWrapMode(QTextOption::WrapAnywhere);
    s = {edit, [edit](std::string t) { edit->setPlainText(ui::toQString(t)); },
         [edit] { edit->moveCursor(QTextCursor::End); },
         [edit] { return static_cast<std::size_t>(edit->toPlainText().size()); }};
  }
  s.widget->setGeometry(10, 10, kBoxWidth, kBoxHeight);
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return 1;
  s.widget->setFocus();
  QCoreApplication::processEvents();
  const long idleKb = statusKb("VmRSS:");

  const auto repaint = [&] {
    QCoreApplication::processEvents();
    s.widget->viewport()->repaint();
  };
  std::string text = makeText(size, lines76);
  const double setMs = timeOnce([&] {
    s.setText(std::move(text));
    repaint();
  });
  s.moveToEnd();
  repaint();
  const auto [typeMs, typeWorstMs] = timeRepeated([] {},
                                                  [&] {
                                                    QTest::keyClick(s.widget, Qt::Key_X);
                                                    repaint();
                                                  });
  QScrollBar* bar = s.widget->verticalScrollBar();
  const auto [scrollMs, scrollWorstMs] = timeRepeated(
      [&] {
        bar->setValue(0);
        repaint();
      },
      [&] {
        bar->setValue(bar->maximum());
        repaint();
      });
  const long editPeakKb = statusKb("VmHWM:");
  std::size_t readSize = 0;
  const auto [readMs, readWorstMs] = timeRepeated([] {}, [&] { readSize = s.readBack(); });
  const long peakKb = statusKb("VmHWM:");
  if (readSize < size) return 2;
  std::printf("%.1f %.1f %.1f %.1f %.1f %.1f %.1f %.1f\n", setMs, typeMs, typeWorstMs, scrollMs,
              scrollWorstMs, readMs, static_cast<double>(editPeakKb - idleKb) / 1024.0,
              static_cast<double>(peakKb - idleKb) / 1024.0);
  return 0;
}

struct Shape {
  const char* name;
  std::size_t size;
  bool lines76;
};

int runAll(const QString& self) {
  const Shape shapes[] = {{"one line 100 KB", 100'000, false},
                          {"one line 1 MB", 1'000'000, false},
                          {"one line 10 MB", 10'000'000, false},
                          {"one line 100 MB", 100'000'000, false},
                          {"76-char lines 10 MB", 10'000'000, true}};
  std::printf("%-20s %-14s %9s %8s %8s %8s %8s %8s %16s %16s\n", "text", "widget", "set+paint", "type",
              "type max", "scroll", "scrl max", "read", "peak MB", "peak+read MB");
  for (const char* kind : {"box", "plain"}) {
    double lastSetMs = 0;
    std::size_t lastSize = 0;
    for (const Shape& shape : shapes) {
      const char* widget = std::string(kind) == "box" ? "TextBox" : "QPlainTextEdit";
      // Growth is at best linear, so skip a size the last one says would take over ~10 s.
      if (lastSize > 0 && !shape.lines76 &&
          lastSetMs * static_cast<double>(shape.size) / static_cast<double>(lastSize) > 10'000) {
        std::printf("%-20s %-14s %10s\n", shape.name, widget, "skipped");
        continue;
      }
      QProcess child;
      child.start(self, {QString::fromLatin1(kind), QString::number(shape.size),
                         QString::fromLatin1(shape.lines76 ? "lines76" : "line")});
      if (!child.waitForFinished(300'000) || child.exitCode() != 0) {
        std::printf("%-20s %-14s %10s\n", shape.name, widget, "failed");
        child.kill();
        continue;
      }
      double v[8] = {};
      const QByteArray out = child.readAllStandardOutput();
      if (std::sscanf(out.constData(), "%lf %lf %lf %lf %lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3], &v[4],
                      &v[5], &v[6], &v[7]) != 8) {
        std::printf("%-20s %-14s %10s\n", shape.name, widget, "no output");
        continue;
      }
      const double mb = static_cast<double>(shape.size) / (1024 * 1024);
      std::printf("%-20s %-14s %9.1f %8.1f %8.1f %8.1f %8.1f %8.1f %7.1f (%5.2fx) %7.1f (%5.2fx)\n",
                  shape.name, widget, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[6] / mb, v[7], v[7] / mb);
      std::fflush(stdout);
      if (!shape.lines76) {
        lastSetMs = v[0];
        lastSize = shape.size;
      }
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc == 4) return runCase(argv[1], std::stoul(argv[2]), std::string(argv[3]) == "lines76");
  return runAll(QCoreApplication::applicationFilePath());
}
