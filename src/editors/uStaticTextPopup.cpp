/*
 * A clickable label that, on a left-button release inside it, emits Clicked and runs OnClick,
 * which defaults to ShowPopup. ShowPopup empties the assigned menu and rebuilds one checkable,
 * mutually exclusive action per item line, taking the caption, routing and column breaks from the
 * editors rules; the item equal to the label text is checked. A plain item sets the label text
 * when picked, while a routed item calls OnItemClick with its caption and index. ItemIndex and
 * SetItemIndex map between the label text and the item lines through the same rules.
 */
#include "editors/uStaticTextPopup.h"

#include <QActionGroup>
#include <QCursor>
#include <QFrame>
#include <QGridLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>
#include <QWidgetAction>
#include <string>
#include <vector>

#include "editors/EntryRules.h"

namespace verdalo {

namespace {

// Same lines, same order, as std::string for the rules.
std::vector<std::string> ToLines(const QStringList& list) {
  std::vector<std::string> lines;
  lines.reserve(static_cast<std::size_t>(list.size()));
  for (const QString& s : list) lines.push_back(s.toStdString());
  return lines;
}

}  // namespace

TStaticTextPopUp::TStaticTextPopUp(QWidget* parent) : QLabel(parent) {
  setAlignment(Qt::AlignCenter);
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setLineWidth(1);
  setAutoFillBackground(true);
  // The default click handler; assigning another OnClick removes the pop-up.
  OnClick = [this] { ShowPopup(); };
}

void TStaticTextPopUp::SetPopupMenu(QMenu* menu) {
  FPopupMenu = menu;
  // The menu raises no context-menu request of its own on a right click.
  if (menu) menu->setContextMenuPolicy(Qt::NoContextMenu);
}

int TStaticTextPopUp::ItemIndex() const {
  return editors::ItemIndexOf(ToLines(FInitString), text().toStdString());
}

void TStaticTextPopUp::SetItemIndex(int index) {
  const std::string current = text().toStdString();
  const std::string next = editors::TextForItemIndex(ToLines(FInitString), index, current);
  // The rules receive the current text and may return it as is; setText runs only on a real
  // change.
  if (next != current) setText(QString::fromStdString(next));
}

void TStaticTextPopUp::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  // The base handler runs first; only a left-button release inside the label counts, so pressing
  // and dragging out cancels the click.
  if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
  emit Clicked();
  if (OnClick) OnClick();
}

void TStaticTextPopUp::ShowPopup() {
  QMenu* menu = FPopupMenu;
  if (!menu) return;
  // Removes the previous build: clear takes the actions off the menu, and any action or group
  // still a child of the menu is queued for deletion, so repeated pop-ups do not pile up objects.
  menu->clear();
  for (QObject* child : menu->children()) {
    if (qobject_cast<QAction*>(child) || qobject_cast<QActionGroup*>(child)) child->deleteLater();
  }

  auto* group = new QActionGroup(menu);
  group->setExclusive(true);
  const QString current = text();
  bool anyChecked = false;
  bool columns = false;
  std::vector<std::pair<QAction*, bool>> items;  // action, starts a new column
  for (int i = 0; i < FInitString.size(); ++i) {
    const std::string line = FInitString[i].toStdString();
    const QString caption = QString::fromStdString(editors::CleanItemText(line));
    auto* action = new QAction(caption, menu);
    action->setCheckable(true);
    action->setActionGroup(group);
    // Exact match of the cleaned caption; with duplicate captions the exclusive group leaves only
    // the last match checked.
    action->setChecked(caption == current);
    action->setProperty("routed", editors::IsRoutedItem(line));
    anyChecked = anyChecked || action->isChecked();
    const bool breaks = editors::StartsColumn(line);
    columns = columns || breaks;
    items.emplace_back(action, breaks);
    // The triggered handlers check this guard, so they do nothing once the label is gone.
    QPointer<TStaticTextPopUp> self(this);
    if (editors::IsRoutedItem(line)) {
      // The label text is not changed here; i is the line's index in the item list, which equals
      // its menu position.
      connect(action, &QAction::triggered, this, [self, caption, i] {
        if (self && self->OnItemClick) self->OnItemClick(self, caption, i);
      });
    } else {
      connect(action, &QAction::triggered, this, [self, caption] {
        if (self) self->setText(caption);
      });
    }
  }

  // Without any column break the items form a plain vertical menu.
  if (!columns) {
    for (auto& item : items) menu->addAction(item.first);
  } else {
    // Columns side by side, a vertical bar between them.
    auto* holder = new QWidgetAction(menu);
    auto* panel = new QWidget(menu);
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setHorizontalSpacing(2);
    grid->setVerticalSpacing(0);
    int column = 0;
    int row = 0;
    for (auto& [action, breaks] : items) {
      // A break on a column's first item is ignored, so no bar leads the panel. With items A, B
      // and then a break before C, A and B fill grid column 0, the bar spans column 1 and C starts
      // column 2 at row 0.
      if (breaks && row > 0) {
        auto* bar = new QFrame(panel);
        bar->setFrameShape(QFrame::VLine);
        grid->addWidget(bar, 0, column + 1, -1, 1);
        column += 2;
        row = 0;
      }
      auto* button = new QToolButton(panel);
      button->setDefaultAction(action);
      button->setAutoRaise(true);
      button->setToolButtonStyle(Qt::ToolButtonTextOnly);
      button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
      grid->addWidget(button, row++, column);
      QPointer<QMenu> guard(menu);
      // A tool button does not close the menu the way a menu item does, so each trigger hides it
      // explicitly.
      connect(action, &QAction::triggered, menu, [guard] {
        if (guard) guard->hide();
      });
    }
    holder->setDefaultWidget(panel);
    menu->addAction(holder);
  }

  // Runs before the menu shows when the label text matches no item.
  if (!anyChecked && OnNoItemChecked) OnNoItemChecked(this);
  menu->popup(QCursor::pos());
}

}  // namespace verdalo
