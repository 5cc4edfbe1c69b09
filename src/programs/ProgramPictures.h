#pragma once
// The pictures of the program windows, drawn rather than loaded: a green
// tick for an enabled program or day, a grey dash for a disabled one.
#include <QPixmap>

namespace verdalo::programs {

QPixmap EnabledPicture(int size = 16);
QPixmap DisabledPicture(int size = 16);

}  // namespace verdalo::programs

#include <QLabel>
#include <QStringList>
#include <functional>

namespace verdalo {
class TStaticTextPopUp;
}

namespace verdalo::programs {

// A picture that toggles on a click: the day pictures of the editors. Its
// Tag is 1 when on (green tick), 0 when off.
class TTogglePicture : public QLabel {
 public:
  explicit TTogglePicture(QWidget* parent, const QString& name);
  int Tag() const { return FTag; }
  void SetTag(int tag);
  std::function<void()> OnClick;  // by default toggles the tag

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  int FTag = 0;
};

// A pop-up selector whose items all report their pick: `picked` receives
// the item index and the selector shows the item. Lines as the selectors
// take them ("|" starts a column).
TStaticTextPopUp* MakeSelector(QWidget* parent, const QString& name, const QStringList& items,
                               std::function<void(int index)> picked);

}  // namespace verdalo::programs
