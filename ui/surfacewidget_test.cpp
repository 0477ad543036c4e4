#include "ui/surfacewidget.h"

#include <QSignalSpy>
#include <QtTest>

class SurfaceWidgetTest : public QObject {
  Q_OBJECT

 private slots:
  void paintsTheShiftedSurfaceOverTheBackground();
  void clickGivesSurfaceCoordinates();
  void fitSurfaceToWidgetTakesSizeAndBackground();
  void growSurfaceToWidgetKeepsTheDrawing();
  void sharpPixelsAtTwoDevicePixelsPerPixel();
};

void SurfaceWidgetTest::paintsTheShiftedSurfaceOverTheBackground() {
  ui::SurfaceWidget widget;
  widget.resize(20, 10);
  widget.setBackground(QColor(10, 20, 30));
  widget.surface().resize(12, 6, core::kWhite);
  widget.surface().setPixelV(5, 3, core::kBlack);
  widget.surface().setPixelV(0, 0, core::kBlack);

  QImage shown = widget.grab().toImage();
  QCOMPARE(shown.pixel(0, 0), qRgb(0, 0, 0));
  QCOMPARE(shown.pixel(5, 3), qRgb(0, 0, 0));
  QCOMPARE(shown.pixel(11, 5), qRgb(255, 255, 255));
  QCOMPARE(shown.pixel(12, 5), qRgb(10, 20, 30));  // beyond the surface
  QCOMPARE(shown.pixel(0, 6), qRgb(10, 20, 30));

  widget.setViewOrigin(QPoint(5, 3));
  shown = widget.grab().toImage();
  QCOMPARE(shown.pixel(0, 0), qRgb(0, 0, 0));
  QCOMPARE(shown.pixel(6, 2), qRgb(255, 255, 255));
  QCOMPARE(shown.pixel(7, 2), qRgb(10, 20, 30));
  QCOMPARE(shown.pixel(0, 3), qRgb(10, 20, 30));
}

void SurfaceWidgetTest::clickGivesSurfaceCoordinates() {
  ui::SurfaceWidget widget;
  widget.resize(20, 10);
  widget.surface().resize(40, 40);
  QSignalSpy spy(&widget, &ui::SurfaceWidget::clicked);
  QTest::mouseClick(&widget, Qt::LeftButton, {}, QPoint(4, 2));
  widget.setViewOrigin(QPoint(7, 11));
  QTest::mouseClick(&widget, Qt::LeftButton, {}, QPoint(4, 2));
  QCOMPARE(spy.count(), 2);
  QCOMPARE(spy.at(0).at(0).toPoint(), QPoint(4, 2));
  QCOMPARE(spy.at(1).at(0).toPoint(), QPoint(11, 13));
}

void SurfaceWidgetTest::fitSurfaceToWidgetTakesSizeAndBackground() {
  ui::SurfaceWidget widget;
  widget.resize(17, 9);
  widget.setBackground(QColor(1, 2, 3));
  widget.surface().resize(3, 3, core::kBlack);
  widget.fitSurfaceToWidget();
  QCOMPARE(widget.surface().width(), 17);
  QCOMPARE(widget.surface().height(), 9);
  QCOMPARE(widget.surface().pixel(16, 8), int64_t{core::rgb(1, 2, 3)});
  QCOMPARE(widget.surface().pixel(0, 0), int64_t{core::rgb(1, 2, 3)});
}

void SurfaceWidgetTest::growSurfaceToWidgetKeepsTheDrawing() {
  ui::SurfaceWidget widget;
  widget.resize(10, 8);
  widget.setBackground(QColor(1, 2, 3));
  widget.fitSurfaceToWidget();
  widget.surface().setPixelV(9, 7, core::kBlack);
  widget.resize(14, 12);
  widget.growSurfaceToWidget();
  QCOMPARE(widget.surface().width(), 14);
  QCOMPARE(widget.surface().height(), 12);
  QCOMPARE(widget.surface().pixel(9, 7), int64_t{core::kBlack});
  QCOMPARE(widget.surface().pixel(13, 11), int64_t{core::rgb(1, 2, 3)});
  QCOMPARE(widget.surface().pixel(10, 7), int64_t{core::rgb(1, 2, 3)});
  // Smaller again: the part that still fits stays.
  widget.resize(10, 8);
  widget.growSurfaceToWidget();
  QCOMPARE(widget.surface().height(), 8);
  QCOMPARE(widget.surface().pixel(9, 7), int64_t{core::kBlack});
}

// Each pixel of the surface is a 2 x 2 block of device pixels, black and
// white only: nothing between them is blended.
void SurfaceWidgetTest::sharpPixelsAtTwoDevicePixelsPerPixel() {
  ui::SurfaceWidget widget;
  widget.resize(8, 6);
  widget.fitSurfaceToWidget();
  for (int x = 0; x < 8; ++x)
    for (int y = 0; y < 6; ++y)
      if ((x + y) % 2 == 0) widget.surface().setPixelV(x, y, core::kBlack);
  QImage device(16, 12, QImage::Format_RGB32);
  device.setDevicePixelRatio(2);
  device.fill(Qt::red);
  widget.render(&device);
  for (int x = 0; x < 16; ++x)
    for (int y = 0; y < 12; ++y) {
      const QRgb want = ((x / 2 + y / 2) % 2 == 0) ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
      QCOMPARE(device.pixel(x, y), want);
    }
}

QTEST_MAIN(SurfaceWidgetTest)
#include "surfacewidget_test.moc"
