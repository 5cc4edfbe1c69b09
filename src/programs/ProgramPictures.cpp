/*
 * Draws the enabled and disabled pictures on a transparent pixmap of any size, and builds two
 * small widgets on top of them. One is a label that shows one picture or the other and flips on a
 * left click unless OnClick takes over. The other is a pop-up selector that shows the picked item
 * and hands its index on.
 */
#include "programs/ProgramPictures.h"

#include <QPainter>
#include <QPainterPath>

namespace verdalo::programs {

QPixmap EnabledPicture(int size) {
  QPixmap p(size, size);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setBrush(QColor(40, 170, 60));
  g.setPen(Qt::NoPen);
  // The circle is inset by half a pixel so its antialiased edge stays inside the pixmap; the
  // stroke width, size / 7, grows with it (about 2.3 at the default 16).
  g.drawEllipse(QRectF(0.5, 0.5, size - 1.0, size - 1.0));
  QPen pen(Qt::white, size / 7.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  g.setPen(pen);
  QPainterPath tick;
  // The tick's points are fractions of the size, so it keeps its shape at any size.
  tick.moveTo(size * 0.26, size * 0.52);
  tick.lineTo(size * 0.43, size * 0.70);
  tick.lineTo(size * 0.74, size * 0.32);
  g.setBrush(Qt::NoBrush);
  g.drawPath(tick);
  return p;
}

QPixmap DisabledPicture(int size) {
  QPixmap p(size, size);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setBrush(QColor(215, 215, 215));
  g.setPen(QColor(150, 150, 150));
  g.drawEllipse(QRectF(0.5, 0.5, size - 1.0, size - 1.0));
  g.setPen(QPen(QColor(110, 110, 110), size / 7.0, Qt::SolidLine, Qt::RoundCap));
  g.drawLine(QPointF(size * 0.28, size * 0.5), QPointF(size * 0.72, size * 0.5));
  return p;
}

}  // namespace verdalo::programs

#include <QMenu>
#include <QMouseEvent>

#include "editors/uStaticTextPopup.h"

namespace verdalo::programs {

TTogglePicture::TTogglePicture(QWidget* parent, const QString& name) : QLabel(parent) {
  setObjectName(name);
  setFixedSize(18, 18);
  setAlignment(Qt::AlignCenter);
  setCursor(Qt::PointingHandCursor);
  SetTag(0);
}

void TTogglePicture::SetTag(int tag) {
  // Any nonzero tag counts as on, so Tag() only returns 0 or 1.
  FTag = tag ? 1 : 0;
  setPixmap(FTag ? EnabledPicture() : DisabledPicture());
}

void TTogglePicture::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  // The base handler sees every release, but only a left-button release toggles or calls OnClick.
  if (event->button() != Qt::LeftButton) return;
  if (OnClick)
    OnClick();
  else
    SetTag(FTag ? 0 : 1);
}

TStaticTextPopUp* MakeSelector(QWidget* parent, const QString& name, const QStringList& items,
                               std::function<void(int index)> picked) {
  auto* s = new TStaticTextPopUp(parent);
  s->setObjectName(name);
  s->setFrameShape(QFrame::Panel);
  s->setFrameShadow(QFrame::Sunken);
  s->setAlignment(Qt::AlignCenter);
  s->setMinimumWidth(44);
  QStringList routed;
  // An item without "$" gets one appended; items that already contain it pass unchanged.
  for (const QString& item : items) routed << (item.contains('$') ? item : item + "$");
  s->SetInitString(routed);
  s->SetPopupMenu(new QMenu(s));
  // The selector shows the caption itself before `picked` runs; with a null `picked` it only shows
  // it.
  s->OnItemClick = [picked](TStaticTextPopUp* self, const QString& caption, int index) {
    self->setText(caption);
    if (picked) picked(index);
  };
  return s;
}

}  // namespace verdalo::programs
