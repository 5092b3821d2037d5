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
//
//   QT_QPA_PLATFORM=offscreen build/release/bench/textbox_bench huge [ROUNDS]
//
// times what a user does to huge single-line texts, one child process per case, the cases
// taken in turn ROUNDS times (default 3), and prints the medians: setting the text with its
// first paint, the first jump to the last row, a keystroke (insert, repaint) at the start,
// middle and end, deleting a 1 MB selection at the start with its undo and redo, scroll steps
// to random rows and a drag of the scroll bar, and the peak memory over the text's size. The
// texts are random Base64, one repeated character and random bytes with no break opportunity
// and mixed widths, in the default and in the fixed-pitch font.
#include <QApplication>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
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

// ---------------------------------------------------------------------------------------------
// Huge texts

// Random bytes without a break opportunity (no space, TAB, CR or LF) and of many widths.
std::string makeMixed(std::size_t size) {
  std::mt19937_64 rng(size);
  std::string text(size, '\0');
  for (char& c : text) {
    unsigned char b = 0;
    do {
      b = static_cast<unsigned char>(rng());
    } while (b == ' ' || b == '\t' || b == '\n' || b == '\r');
    c = static_cast<char>(b);
  }
  return text;
}

std::string makeHuge(const std::string& kind, std::size_t size) {
  if (kind == "A") return std::string(size, 'A');
  if (kind == "mixed") return makeMixed(size);
  return makeText(size, false);
}

double median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Caret and selection for either widget.
struct Editor {
  QAbstractScrollArea* widget;
  std::function<void(std::string)> setText;
  std::function<void(std::size_t, std::size_t)> select;  // anchor, caret
};

constexpr const char* kHugeColumns[] = {"set+paint", "to end",   "key start", "key mid", "key end",
                                        "del 1MB",   "undo",     "redo",      "scroll",  "scrl max",
                                        "drag",      "drag max", "peak x"};
constexpr int kHugeCount = sizeof kHugeColumns / sizeof kHugeColumns[0];

int runHugeCase(const std::string& widget, const std::string& kind, const std::string& fontName,
                std::size_t size) {
  QWidget window;
  window.resize(kBoxWidth + 20, kBoxHeight + 20);
  if (fontName == "mono") window.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  Editor ed;
  if (widget == "box") {
    auto* box = new ui::TextBox(&window);
    ed = {box, [box](std::string t) { box->setText(std::move(t)); },
          [box](std::size_t a, std::size_t c) { box->setSelection(a, c); }};
  } else {
    auto* edit = new QPlainTextEdit(&window);
    edit->setWordWrapMode(QTextOption::WrapAnywhere);
    ed = {edit, [edit](std::string t) { edit->setPlainText(ui::toQString(t)); },
          [edit](std::size_t a, std::size_t c) {
            QTextCursor cur = edit->textCursor();
            cur.setPosition(static_cast<int>(a));
            cur.setPosition(static_cast<int>(c), QTextCursor::KeepAnchor);
            edit->setTextCursor(cur);
          }};
  }
  ed.widget->setGeometry(10, 10, kBoxWidth, kBoxHeight);
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return 1;
  ed.widget->setFocus();
  QCoreApplication::processEvents();
  const long idleKb = statusKb("VmRSS:");
  const auto repaint = [&] {
    QCoreApplication::processEvents();
    ed.widget->viewport()->repaint();
  };
  const auto timed = [&](const std::function<void()>& step) {
    return timeOnce([&] {
      step();
      repaint();
    });
  };

  std::vector<double> v(kHugeCount, -1);
  std::string text = makeHuge(kind, size);
  // Set and painted once, as the window shows it; what the box does in idle time after that
  // comes into the later steps.
  v[0] = timeOnce([&] {
    ed.setText(std::move(text));
    ed.widget->viewport()->repaint();
  });
  QScrollBar* bar = ed.widget->verticalScrollBar();
  v[1] = timed([&] { bar->setValue(bar->maximum()); });
  bar->setValue(0);
  repaint();

  // Keystrokes: the caret placed first (untimed), then each key with its repaint.
  std::size_t length = size;
  const std::size_t at[] = {0, size / 2, std::string::npos};
  for (int i = 0; i < 3; ++i) {
    const std::size_t pos = std::min(at[i], length);
    ed.select(pos, pos);
    repaint();
    std::vector<double> runs;
    for (int k = 0; k < 7; ++k) {
      runs.push_back(timed([&] { QTest::keyClick(ed.widget, Qt::Key_X); }));
      ++length;
    }
    v[2 + i] = median(runs);
  }

  // A 1 MB selection at the start deleted, undone and redone.
  constexpr std::size_t kSelection = 1'000'000;
  std::vector<double> del, undo, redo;
  for (int k = 0; k < 3 && length > 2 * kSelection; ++k) {
    ed.select(0, kSelection);
    repaint();
    del.push_back(timed([&] { QTest::keyClick(ed.widget, Qt::Key_Delete); }));
    undo.push_back(timed([&] { QTest::keyClick(ed.widget, Qt::Key_Z, Qt::ControlModifier); }));
    redo.push_back(
        timed([&] { QTest::keyClick(ed.widget, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); }));
    length -= kSelection;
  }
  v[5] = median(del);
  v[6] = median(undo);
  v[7] = median(redo);

  // Scroll steps to random rows, then a drag of the scroll bar from top to bottom.
  std::mt19937 rng(1);
  std::vector<double> scroll;
  for (int k = 0; k < 21; ++k) {
    const int to = std::uniform_int_distribution<int>(0, std::max(0, bar->maximum()))(rng);
    scroll.push_back(timed([&] { bar->setValue(to); }));
  }
  v[8] = median(scroll);
  v[9] = *std::max_element(scroll.begin(), scroll.end());
  std::vector<double> drag;
  bar->setSliderDown(true);
  for (int k = 0; k <= 40; ++k) {
    const int to = static_cast<int>(static_cast<qint64>(bar->maximum()) * k / 40);
    drag.push_back(timed([&] { bar->setSliderPosition(to); }));
  }
  bar->setSliderDown(false);
  v[10] = median(drag);
  v[11] = *std::max_element(drag.begin(), drag.end());
  v[12] = static_cast<double>(statusKb("VmHWM:") - idleKb) * 1024.0 / static_cast<double>(size);
  for (double x : v) std::printf("%.2f ", x);
  std::printf("\n");
  return 0;
}

int runHugeAll(const QString& self, int rounds) {
  struct HugeCase {
    const char* widget;
    const char* kind;
    const char* font;
    std::size_t size;
  };
  const HugeCase cases[] = {
      {"box", "b64", "prop", 100'000'000},   {"box", "b64", "mono", 100'000'000},
      {"box", "A", "prop", 100'000'000},     {"box", "A", "mono", 100'000'000},
      {"box", "mixed", "prop", 100'000'000}, {"plain", "b64", "prop", 2'000'000},
  };
  std::map<int, std::vector<std::vector<double>>> results;
  for (int round = 0; round < rounds; ++round) {
    for (int c = 0; c < static_cast<int>(std::size(cases)); ++c) {
      const HugeCase& hc = cases[c];
      QProcess child;
      child.start(self,
                  {QStringLiteral("hugecase"), QString::fromLatin1(hc.widget), QString::fromLatin1(hc.kind),
                   QString::fromLatin1(hc.font), QString::number(hc.size)});
      if (!child.waitForFinished(600'000) || child.exitCode() != 0) {
        child.kill();
        continue;
      }
      std::vector<double> v(kHugeCount);
      std::istringstream in(child.readAllStandardOutput().toStdString());
      for (double& x : v) in >> x;
      if (in) results[c].push_back(v);
    }
  }
  std::printf("%-32s", "median ms (peak: x text size)");
  for (const char* col : kHugeColumns) std::printf(" %9s", col);
  std::printf("\n");
  for (int c = 0; c < static_cast<int>(std::size(cases)); ++c) {
    const HugeCase& hc = cases[c];
    const std::string label = std::string(hc.widget == std::string("box") ? "TextBox" : "QPlainTextEdit") +
                              " " + hc.kind + " " + hc.font + " " + std::to_string(hc.size / 1'000'000) +
                              "MB";
    std::printf("%-32s", label.c_str());
    if (results[c].empty()) {
      std::printf(" failed\n");
      continue;
    }
    for (int k = 0; k < kHugeCount; ++k) {
      std::vector<double> col;
      for (const auto& r : results[c]) col.push_back(r[static_cast<std::size_t>(k)]);
      std::printf(" %9.2f", median(col));
    }
    std::printf("  (%zu runs)\n", results[c].size());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 5 && args[0] == "hugecase")
    return runHugeCase(args[1], args[2], args[3], std::stoul(args[4]));
  if (!args.empty() && args[0] == "huge")
    return runHugeAll(QCoreApplication::applicationFilePath(), args.size() > 1 ? std::stoi(args[1]) : 3);
  if (argc == 4) return runCase(argv[1], std::stoul(argv[2]), std::string(argv[3]) == "lines76");
  return runAll(QCoreApplication::applicationFilePath());
}
