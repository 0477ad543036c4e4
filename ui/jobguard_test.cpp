#include "ui/jobguard.h"

#include <QTimer>
#include <QtTest>
#include <memory>

namespace {

// A window's part in the tests: the owner of the guard, and what its events
// do to it.
struct Owner {
  ui::JobGuard guard;
  int pumps = 0;
};

// A job as the windows run one: pumps until the guard says to end, and
// touches its owner only while it is there. Returns the pumps that went on.
int runJob(Owner* owner, int limit) {
  const ui::JobGuard::Run run = owner->guard.run();
  int pumps = 0;
  while (pumps < limit) {
    const bool goOn = run.pump();
    if (run.gone()) return pumps;
    ++owner->pumps;
    if (!goOn) return pumps;
    ++pumps;
  }
  return pumps;
}

}  // namespace

class JobGuardTest : public QObject {
  Q_OBJECT

 private slots:
  void pumpRunsThePendingEvents();
  void stopEndsTheJobAtItsNextPump();
  void destroyedOwnerIsSeenAfterThePump();
  void runOutlivesItsGuard();
};

void JobGuardTest::pumpRunsThePendingEvents() {
  Owner owner;
  bool ran = false;
  QTimer::singleShot(0, [&] { ran = true; });
  QVERIFY(owner.guard.run().pump());
  QVERIFY(ran);
  QVERIFY(!owner.guard.stopped());
}

void JobGuardTest::stopEndsTheJobAtItsNextPump() {
  Owner owner;
  QTimer::singleShot(0, [&] { owner.guard.stop(); });
  QCOMPARE(runJob(&owner, 100), 0);
  QCOMPARE(owner.pumps, 1);  // the pump that stopped it, seen by a live owner
  QVERIFY(owner.guard.stopped());
  QVERIFY(owner.guard.run().stopped());
  QVERIFY(!owner.guard.run().gone());
  // The stop holds for the jobs still to come.
  QVERIFY(!owner.guard.run().pump());
}

void JobGuardTest::destroyedOwnerIsSeenAfterThePump() {
  auto owner = std::make_unique<Owner>();
  int rounds = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (++rounds == 3) owner.reset();
  });
  timer.start(0);
  // The job would go on for long; it returns at the pump that destroyed its
  // owner without touching it (a sanitizer build sees any use after free).
  QVERIFY(runJob(owner.get(), 1'000'000) < 1'000'000);
  QVERIFY(!owner);
}

void JobGuardTest::runOutlivesItsGuard() {
  std::optional<ui::JobGuard::Run> run;
  {
    ui::JobGuard guard;
    run = guard.run();
    QVERIFY(!run->gone());
    QVERIFY(!run->stopped());
  }
  QVERIFY(run->gone());
  QVERIFY(run->stopped());
  QVERIFY(!run->pump());
}

QTEST_MAIN(JobGuardTest)
#include "jobguard_test.moc"
