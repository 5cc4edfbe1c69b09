// The value-entry dialog and pop-up selector driven as a user would, offscreen.
#include <gtest/gtest.h>

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include "QtApp.h"
#include "editors/uEnterValue.h"
#include "editors/uStaticTextPopup.h"

using verdalo::TfEnterValue;
using verdalo::TStaticTextPopUp;

namespace {

// The helpers fail through ASSERT_NE, which returns only from the helper itself, so a missing
// child ends that helper early and marks the test failed.
void Type(TfEnterValue& dlg, const QString& text) {
  auto* edit = dlg.findChild<QLineEdit*>("Edit1");
  ASSERT_NE(edit, nullptr);
  edit->setText(text);
}

void Press(TfEnterValue& dlg, const char* button) {
  auto* b = dlg.findChild<QPushButton*>(button);
  ASSERT_NE(b, nullptr);
  b->click();
}

// Sends only a key press with no release, which is enough for Return and Escape here.
void Key(QWidget* w, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
}

// Records whether the dialog's done callback ran and what it reported; Done captures this, so the
// Entry must live until the entry ends.
struct Entry {
  bool ended = false;
  bool ok = false;
  TfEnterValue::TDone Done() {
    return [this](bool accepted) {
      ended = true;
      ok = accepted;
    };
  }
};

class EnterValueTest : public ::testing::Test {
 protected:
  bool appReady_ = (TestApp(), true);  // before any widget member
  QWidget editor;
  TfEnterValue dlg;
};

}  // namespace

TEST_F(EnterValueTest, RefusedEntryShowsErrorAndKeepsTheDialogOpen) {
  Entry e;
  // Range 128 to 254 with step 1 and start value 200, shown in Edit1; the caller widget is
  // disabled while the entry runs.
  dlg.BeginIntValue(&editor, "Address", "Enter new value :", "(decimal)",
                    "Allowed range : from 128 to 254", 128, 254, 1, 200, e.Done());
  EXPECT_EQ(dlg.windowTitle(), "Address");
  EXPECT_EQ(dlg.findChild<QLineEdit*>("Edit1")->text(), "200");
  EXPECT_EQ(dlg.findChild<QLabel*>("Label2")->text(), "(decimal)");
  EXPECT_FALSE(editor.isEnabled());

  // 255 is out of range, so the callback does not run, the error image shows and the dialog stays
  // open.
  Type(dlg, "255");
  Press(dlg, "Button1");
  EXPECT_FALSE(e.ended);
  EXPECT_TRUE(dlg.InErrorState());
  EXPECT_TRUE(dlg.findChild<QLabel*>("Image1")->isVisible());
  EXPECT_EQ(dlg.findChild<QLineEdit*>("Edit1")->text(), "255");  // the typed text stays
  EXPECT_EQ(dlg.IntValue, 255);                                  // every OK overwrites the result

  // 130.9 is in range and is cut to 130; the callback reports OK, the caller is enabled again and
  // the dialog hides.
  Type(dlg, "130.9");
  Press(dlg, "Button1");
  EXPECT_TRUE(e.ended);
  EXPECT_TRUE(e.ok);
  EXPECT_EQ(dlg.IntValue, 130);
  EXPECT_TRUE(editor.isEnabled());
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_FALSE(dlg.InErrorState());
}

TEST_F(EnterValueTest, EnterActsAsOkAndEscapeCloseCancelAsCancel) {
  {
    Entry e;
    // Text entry with length 1 to 1: " b " trims to one character, Return accepts it, and the
    // stored text keeps its spaces.
    dlg.BeginTextValue(&editor, "Name", "p", "u", "r", 1, 1, "x", e.Done());
    Type(dlg, " b ");
    Key(dlg.findChild<QLineEdit*>("Edit1"), Qt::Key_Return);
    EXPECT_TRUE(e.ended && e.ok);
    EXPECT_EQ(dlg.TextValue, " b ");
  }
  // Unary + turns each captureless lambda into a plain function pointer, so all three share one
  // type in the initializer list.
  const auto cancels = {
      +[](TfEnterValue& d) { Key(d.findChild<QLineEdit*>("Edit1"), Qt::Key_Escape); },
      +[](TfEnterValue& d) { d.close(); }, +[](TfEnterValue& d) { Press(d, "Button2"); }};
  for (auto cancel : cancels) {
    Entry e;
    dlg.RealValue = 1.5;
    // The start text "418.0000 MHz" is cut to its number in the edit line.
    dlg.BeginRealValue(&editor, "Freq", "p", "(MHz)", "r", 400, 470, 0.0125, "418.0000 MHz",
                       e.Done());
    EXPECT_EQ(dlg.findChild<QLineEdit*>("Edit1")->text(), "418.0000");
    Type(dlg, "419");
    cancel(dlg);
    EXPECT_TRUE(e.ended);
    EXPECT_FALSE(e.ok);
    EXPECT_DOUBLE_EQ(dlg.RealValue, 1.5);  // a cancel leaves the result as it was
    EXPECT_TRUE(editor.isEnabled());
    EXPECT_FALSE(dlg.isVisible());
  }
}

TEST_F(EnterValueTest, CallerWindowGoingAwayDuringTheEntryIsHarmless) {
  auto* owner = new QWidget;
  Entry e;
  dlg.BeginIntValue(owner, "c", "p", "u", "r", 0, 10, 1, 5, e.Done());
  // The owner is deleted before OK, and finishing must still call back with accepted.
  delete owner;
  Press(dlg, "Button1");
  EXPECT_TRUE(e.ended && e.ok);
}

TEST(StaticTextPopUp, MenuChecksTheCurrentValueAndPlainItemsSetTheText) {
  TestApp();
  QWidget form;
  QMenu menu;
  TStaticTextPopUp field(&form);
  field.SetPopupMenu(&menu);
  // The "$" on Weekly makes it routed: choosing it calls OnItemClick instead of setting the text.
  field.SetInitString({"Off", "On", "Weekly$"});
  field.setText("On");
  QString routedCaption;
  int routedIndex = -1;
  field.OnItemClick = [&](TStaticTextPopUp*, const QString& caption, int index) {
    routedCaption = caption;
    routedIndex = index;
  };
  int noneChecked = 0;
  field.OnNoItemChecked = [&](TStaticTextPopUp*) { ++noneChecked; };

  // The item equal to the current text is checked when the menu opens.
  field.ShowPopup();
  auto actions = menu.actions();
  ASSERT_EQ(actions.size(), 3);
  EXPECT_TRUE(actions[1]->isChecked());
  EXPECT_EQ(noneChecked, 0);
  actions[0]->trigger();
  EXPECT_EQ(field.text(), "Off");
  EXPECT_EQ(field.ItemIndex(), 0);

  field.ShowPopup();
  menu.actions()[2]->trigger();
  EXPECT_EQ(routedCaption, "Weekly");
  EXPECT_EQ(routedIndex, 2);
  EXPECT_EQ(field.text(), "Off");  // a routed item leaves the text to its handler
  menu.hide();

  // No item matches this text, so OnNoItemChecked runs once and nothing is checked.
  field.setText("Something else");
  field.ShowPopup();
  EXPECT_EQ(noneChecked, 1);
  for (QAction* a : menu.actions()) {
    EXPECT_FALSE(a->isChecked());
  }
  menu.hide();
}

TEST(StaticTextPopUp, ColumnsAndReplacedClickHandler) {
  TestApp();
  QWidget form;
  QMenu menu;
  TStaticTextPopUp field(&form);
  field.SetPopupMenu(&menu);
  QStringList outputs;
  // Items 5, 9 and 13 get a trailing "|", each starting a new column, which gives four columns of
  // four.
  for (int i = 1; i <= 16; ++i)
    outputs << QString::number(i) + ((i - 1) % 4 == 0 && i > 1 ? "|" : "");
  field.SetInitString(outputs);
  field.setText("6");
  field.ShowPopup();
  // Sixteen outputs in four columns: the items are all there, "6" is checked.
  const auto items = menu.findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly);
  int checkable = 0;
  for (QAction* a : items) {
    if (!a->isCheckable()) continue;
    ++checkable;
    EXPECT_EQ(a->isChecked(), a->text() == "6");
    EXPECT_FALSE(a->text().contains('|'));
  }
  EXPECT_EQ(checkable, 16);
  for (QAction* a : items) {
    if (a->text() == "13") a->trigger();
  }
  EXPECT_EQ(field.text(), "13");
  menu.hide();

  bool ownHandler = false;
  // Replacing OnClick changes what a left release does: the handler runs and the menu stays
  // closed.
  field.OnClick = [&] { ownHandler = true; };
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  // Resized so the release point lies inside the field.
  field.resize(40, 20);
  QApplication::sendEvent(&field, &release);
  EXPECT_TRUE(ownHandler);
  EXPECT_FALSE(menu.isVisible());
}
