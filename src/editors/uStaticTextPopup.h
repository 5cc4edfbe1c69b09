#pragma once
// TStaticTextPopUp: a framed, centred text field that shows a setting's value
// and, when clicked, offers the allowed values in a pop-up menu built from its
// item lines (see editors/EntryRules.h for the line syntax).
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QStringList>
#include <functional>

namespace verdalo {

class TStaticTextPopUp : public QLabel {
  Q_OBJECT

 public:
  // Sender, cleaned item caption, item index in the menu.
  using TItemClick = std::function<void(TStaticTextPopUp*, const QString&, int)>;
  using TNotifyEvent = std::function<void(TStaticTextPopUp*)>;

  explicit TStaticTextPopUp(QWidget* parent = nullptr);

  QStringList InitString() const { return FInitString; }
  void SetInitString(const QStringList& lines) { FInitString = lines; }

  // The menu is not owned. The control raises it itself on a click; the menu
  // never pops up on its own.
  QMenu* PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(QMenu* menu);

  int ItemIndex() const;
  void SetItemIndex(int index);

  TItemClick OnItemClick;
  TNotifyEvent OnNoItemChecked;

  // The click event. It starts as the pop-up handler; an editor that assigns
  // its own (to open the value-entry dialog, say) replaces the pop-up.
  std::function<void()> OnClick;

  // The pop-up handler: rebuilds the menu from the item lines and shows it at
  // the mouse cursor.
  void ShowPopup();

 signals:
  void Clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QStringList FInitString;
  QPointer<QMenu> FPopupMenu;
};

}  // namespace verdalo
