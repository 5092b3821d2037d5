#include "ui/window_keys.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>

namespace ui {
namespace {

bool isEnter(const QKeyEvent& key) {
  return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) &&
         (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

}  // namespace

WindowKeys::WindowKeys(QMainWindow* window, QAction* menuItem)
    : QObject(window), window_(window), menuBar_(window->menuBar()), menuItem_(menuItem) {
  // Key events go straight to the focused control, so only the application sees them all.
  QApplication::instance()->installEventFilter(this);
}

bool WindowKeys::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::WindowDeactivate && watched == window_) {
    altAlone_ = false;
    if (inMenuBar_) leaveMenuBar(true);
    return false;
  }
  if (type == QEvent::FocusOut && watched == menuBar_ && inMenuBar_) {
    leaveMenuBar(false);  // the focus went elsewhere on its own
    return false;
  }
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride &&
      type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::Wheel) {
    return false;
  }
  auto* target = qobject_cast<QWidget*>(watched);
  if (target == nullptr || target->window() != window_) return false;
  if (type == QEvent::ShortcutOverride) {
    // Some styles let QMenuBar watch for a lone Alt itself; it arms on this event, so it is kept
    // from the menu bar and Alt works here the same under every style. Accepting it delivers
    // the key press as usual.
    if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Alt) return false;
    event->accept();
    return true;
  }

  const auto* key =
      type == QEvent::KeyPress || type == QEvent::KeyRelease ? static_cast<QKeyEvent*>(event) : nullptr;
  if (key == nullptr) {
    altAlone_ = false;
    // A click ends the menu bar's turn, then goes where it was aimed.
    if (inMenuBar_ && type != QEvent::Wheel) leaveMenuBar(true);
    return false;
  }
  if (type == QEvent::KeyRelease) {
    if (key->key() == Qt::Key_Alt && altAlone_) {
      altAlone_ = false;
      toggleMenuBar();
    }
    return false;
  }
  if (key->key() == Qt::Key_Alt) {
    altAlone_ = altAlone_ || !key->isAutoRepeat();
    return false;
  }
  altAlone_ = false;
  return keyPress(target, *key);
}

bool WindowKeys::keyPress(QWidget* target, const QKeyEvent& key) {
  if (key.key() == Qt::Key_F10 && key.modifiers() == Qt::NoModifier) {
    if (!key.isAutoRepeat()) toggleMenuBar();
    return true;
  }
  if (inMenuBar_ && target == menuBar_) {
    if (isEnter(key) || key.key() == Qt::Key_Space) {
      leaveMenuBar(true);
      menuItem_->trigger();
      return true;
    }
    if (key.key() == Qt::Key_Escape) {
      leaveMenuBar(true);
      return true;
    }
    return false;  // the menu bar's own keys: Left and Right stay on its one item
  }
  if (auto* button = qobject_cast<QPushButton*>(target); button != nullptr && isEnter(key)) {
    if (!key.isAutoRepeat()) button->click();
    return true;
  }
  return false;
}

void WindowKeys::toggleMenuBar() {
  if (inMenuBar_) {
    leaveMenuBar(true);
  } else {
    enterMenuBar();
  }
}

void WindowKeys::enterMenuBar() {
  if (!menuBar_->isVisible() || !menuItem_->isEnabled()) return;
  returnFocusTo_ = window_->focusWidget();
  inMenuBar_ = true;
  menuBar_->setFocus(Qt::MenuBarFocusReason);
  // Highlights the item and tells assistive tools it has the focus.
  menuBar_->setActiveAction(menuItem_);
}

void WindowKeys::leaveMenuBar(bool restoreFocus) {
  inMenuBar_ = false;
  if (restoreFocus && window_->focusWidget() == menuBar_) {
    if (returnFocusTo_ != nullptr && returnFocusTo_ != menuBar_ && returnFocusTo_->window() == window_) {
      returnFocusTo_->setFocus(Qt::MenuBarFocusReason);
    } else {
      menuBar_->clearFocus();
    }
  }
  returnFocusTo_ = nullptr;
  // setActiveAction() left the menu bar as if a drop-down were open, which keeps the item lit;
  // leaving the bar is what clears an item that has no drop-down.
  if (menuBar_->activeAction() != nullptr) {
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(menuBar_, &leave);
  }
}

}  // namespace ui
