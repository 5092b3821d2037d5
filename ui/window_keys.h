// The keys every window of the desktop answers, which Qt leaves to some styles or lacks.
//
// - F10, or Alt pressed and released alone, puts the focus on the menu bar's item; there
//   Enter or Space fires it, and Esc, F10 or Alt again goes back to where the focus was.
//   Any click, or the window losing activation, also leaves the menu bar.
// - Enter (or keypad Enter) on a focused push button clicks it, as Space does.
//
// These are the window system's own keys: no caption shows an access key and no shortcut
// is defined. The item has no drop-down; like a click, Enter fires it at once.
#pragma once

#include <QObject>
#include <QPointer>

class QAction;
class QKeyEvent;
class QMainWindow;
class QMenuBar;
class QWidget;

namespace ui {

class WindowKeys : public QObject {
  Q_OBJECT

 public:
  // Watches the key and mouse events of `window`, whose menu bar holds `menuItem`.
  WindowKeys(QMainWindow* window, QAction* menuItem);

  bool inMenuBar() const { return inMenuBar_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool keyPress(QWidget* target, const QKeyEvent& key);
  void toggleMenuBar();
  void enterMenuBar();
  void leaveMenuBar(bool restoreFocus);

  QMainWindow* window_;
  QMenuBar* menuBar_;
  QAction* menuItem_;
  QPointer<QWidget> returnFocusTo_;
  bool inMenuBar_ = false;
  bool altAlone_ = false;  // Alt is down and nothing else has happened since it went down
};

}  // namespace ui
