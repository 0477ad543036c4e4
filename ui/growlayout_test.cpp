#include "ui/growlayout.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "imaging/settingsstore.h"

Q_DECLARE_METATYPE(ui::Anchor)

class GrowLayoutTest : public QObject {
  Q_OBJECT

 private slots:
  void grownRectFollowsTheShares_data();
  void grownRectFollowsTheShares();
  void rememberedSize_data();
  void rememberedSize();
  void windowPlacesRegisteredControls();
  void controlsRegisteredOnAGrownWindow();
  void sizeSurvivesThroughTheSettings();
};

void GrowLayoutTest::grownRectFollowsTheShares_data() {
  QTest::addColumn<ui::Anchor>("anchor");
  QTest::addColumn<QSize>("growth");
  QTest::addColumn<QRect>("expected");
  const QSize g(30, 20);
  QTest::newRow("stay") << ui::kStay << g << QRect(10, 20, 40, 50);
  QTest::newRow("right") << ui::kMoveRight << g << QRect(40, 20, 40, 50);
  QTest::newRow("down") << ui::kMoveDown << g << QRect(10, 40, 40, 50);
  QTest::newRow("wider") << ui::kGrowWidth << g << QRect(10, 20, 70, 50);
  QTest::newRow("taller") << ui::kGrowHeight << g << QRect(10, 20, 40, 70);
  QTest::newRow("both") << ui::kGrowBoth << g << QRect(10, 20, 70, 70);
  QTest::newRow("bottom, stretched")
      << ui::kMoveDown + ui::kGrowWidth << g << QRect(10, 40, 70, 50);
  QTest::newRow("half the width") << ui::kGrowWidth * 0.5 + ui::kGrowHeight << g
                                  << QRect(10, 20, 55, 70);
  // Shares are rounded down, so two halves never exceed the growth.
  QTest::newRow("half of an odd growth")
      << ui::kMoveRight * 0.5 << QSize(31, 0) << QRect(25, 20, 40, 50);
  QTest::newRow("no growth") << ui::kGrowBoth + ui::kMoveRight << QSize(0, 0)
                             << QRect(10, 20, 40, 50);
  QTest::newRow("smaller than design")
      << ui::kGrowBoth + ui::kMoveDown << QSize(-8, -9) << QRect(10, 20, 40, 50);
}

void GrowLayoutTest::grownRectFollowsTheShares() {
  QFETCH(ui::Anchor, anchor);
  QFETCH(QSize, growth);
  QFETCH(QRect, expected);
  QCOMPARE(ui::grownRect(QRect(10, 20, 40, 50), anchor, growth), expected);
}

void GrowLayoutTest::rememberedSize_data() {
  QTest::addColumn<QString>("width");
  QTest::addColumn<QString>("height");
  QTest::addColumn<QSize>("expected");
  // Design 300 x 200 on a screen of 1000 x 700; "-" stands for a missing value.
  QTest::newRow("remembered") << "400"
                              << "250" << QSize(400, 250);
  QTest::newRow("the design itself") << "300"
                                     << "200" << QSize(300, 200);
  QTest::newRow("narrower than the design") << "299"
                                            << "250" << QSize(300, 200);
  QTest::newRow("lower than the design") << "400"
                                         << "10" << QSize(300, 200);
  QTest::newRow("negative") << "-400"
                            << "250" << QSize(300, 200);
  QTest::newRow("not a number") << "wide"
                                << "250" << QSize(300, 200);
  QTest::newRow("trailing text") << "400px"
                                 << "250" << QSize(300, 200);
  QTest::newRow("missing") << "-"
                           << "250" << QSize(300, 200);
  QTest::newRow("empty") << ""
                         << "" << QSize(300, 200);
  QTest::newRow("beyond int") << "99999999999"
                              << "250" << QSize(300, 200);
  QTest::newRow("larger than the screen") << "5000"
                                          << "90000" << QSize(1000, 700);
  QTest::newRow("wider than the screen") << "1200"
                                         << "300" << QSize(1000, 300);
}

void GrowLayoutTest::rememberedSize() {
  QFETCH(QString, width);
  QFETCH(QString, height);
  QFETCH(QSize, expected);
  auto text = [](const QString& t) {
    return t == "-" ? std::nullopt : std::optional<std::string>(t.toStdString());
  };
  QCOMPARE(ui::rememberedWindowSize(text(width), text(height), QSize(300, 200), QSize(1000, 700)),
           expected);
  // A screen smaller than the design never makes the window smaller.
  QCOMPARE(ui::rememberedWindowSize(text(width), text(height), QSize(300, 200), QSize(100, 100)),
           QSize(300, 200));
}

void GrowLayoutTest::windowPlacesRegisteredControls() {
  QWidget window;
  window.resize(300, 200);
  auto* stays = new QPushButton(&window);
  stays->setGeometry(10, 10, 50, 20);
  auto* right = new QPushButton(&window);
  right->setGeometry(240, 10, 50, 20);
  auto* tree = new QWidget(&window);
  tree->setGeometry(10, 40, 100, 120);
  auto* status = new QWidget(&window);
  status->setGeometry(0, 180, 300, 20);
  auto* unregistered = new QWidget(&window);
  unregistered->setGeometry(120, 40, 30, 30);
  ui::GrowLayout layout(&window, QSize(300, 200));
  layout.add(stays, ui::kStay);
  layout.add(right, ui::kMoveRight);
  layout.add(tree, ui::kGrowBoth);
  layout.add(status, ui::kMoveDown + ui::kGrowWidth);
  QSignalSpy grown(&layout, &ui::GrowLayout::grown);

  QCOMPARE(window.minimumSize(), QSize(300, 200));
  QVERIFY(window.maximumWidth() > 300 && window.maximumHeight() > 200);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QCOMPARE(right->geometry(), QRect(240, 10, 50, 20));
  QCOMPARE(tree->geometry(), QRect(10, 40, 100, 120));

  window.resize(350, 260);
  QTRY_COMPARE(window.size(), QSize(350, 260));
  QCOMPARE(layout.growth(), QSize(50, 60));
  QCOMPARE(stays->geometry(), QRect(10, 10, 50, 20));
  QCOMPARE(right->geometry(), QRect(290, 10, 50, 20));
  QCOMPARE(tree->geometry(), QRect(10, 40, 150, 180));
  QCOMPARE(status->geometry(), QRect(0, 240, 350, 20));
  QCOMPARE(unregistered->geometry(), QRect(120, 40, 30, 30));
  QVERIFY(!grown.isEmpty());
  QCOMPARE(grown.last().at(0).toSize(), QSize(50, 60));

  // Back to the design: every control where it was designed.
  window.resize(300, 200);
  QTRY_COMPARE(window.size(), QSize(300, 200));
  QCOMPARE(right->geometry(), QRect(240, 10, 50, 20));
  QCOMPARE(tree->geometry(), QRect(10, 40, 100, 120));
  QCOMPARE(status->geometry(), QRect(0, 180, 300, 20));
  // Below the design the window does not go.
  window.resize(100, 100);
  QCOMPARE(window.size(), QSize(300, 200));
}

// A control added later (by a newer part of the window) joins at once.
void GrowLayoutTest::controlsRegisteredOnAGrownWindow() {
  QWidget window;
  window.resize(300, 200);
  ui::GrowLayout layout(&window, QSize(300, 200));
  window.resize(320, 230);
  auto* late = new QPushButton(&window);
  late->setGeometry(240, 170, 50, 20);
  layout.add(late, ui::kMoveRight + ui::kMoveDown);
  QCOMPARE(late->geometry(), QRect(260, 200, 50, 20));
  layout.apply();
  QCOMPARE(late->geometry(), QRect(260, 200, 50, 20));
  delete late;
  layout.apply();  // a control that is gone is skipped
}

void GrowLayoutTest::sizeSurvivesThroughTheSettings() {
  core::MemorySettingsStore settings;
  {
    QWidget window;
    window.resize(300, 200);
    ui::GrowLayout layout(&window, QSize(300, 200));
    layout.saveSize(settings, "W", "H");
    QVERIFY(settings.values.empty());  // the design needs no values
    window.resize(333, 244);
    layout.saveSize(settings, "W", "H");
  }
  QCOMPARE(settings.values.at("W"), std::string("333"));
  QCOMPARE(settings.values.at("H"), std::string("244"));
  QWidget window;
  window.resize(300, 200);
  ui::GrowLayout layout(&window, QSize(300, 200));
  layout.restoreSize(settings, "W", "H");
  QCOMPARE(window.size(), QSize(333, 244));
  // Back at the design, the earlier size is written over.
  window.resize(300, 200);
  layout.saveSize(settings, "W", "H");
  QCOMPARE(settings.values.at("W"), std::string("300"));
  settings.values["W"] = "120";
  layout.restoreSize(settings, "W", "H");
  QCOMPARE(window.size(), QSize(300, 200));
}

QTEST_MAIN(GrowLayoutTest)
#include "growlayout_test.moc"
