#include "demo/pictures.h"

#include <cmath>
#include <numbers>

namespace demo {

Canvas drawStartupLogo() {
  Canvas c(101, 64);
  // A rising sun over the horizon, rays fanning out.
  const int cx = 50;
  const int horizon = 24;
  for (int y = -12; y <= 0; ++y) {
    for (int x = -12; x <= 12; ++x) {
      if (x * x + y * y <= 12 * 12 + 12) c.set(cx + x, horizon + y);
    }
  }
  for (int i = 0; i <= 8; ++i) {
    const double a = std::numbers::pi * i / 8.0;
    const int x0 = cx + static_cast<int>(std::lround(15 * std::cos(a)));
    const int y0 = horizon - static_cast<int>(std::lround(15 * std::sin(a)));
    const int x1 = cx + static_cast<int>(std::lround(21 * std::cos(a)));
    const int y1 = horizon - static_cast<int>(std::lround(21 * std::sin(a)));
    c.line(x0, y0, x1, y1);
  }
  c.line(6, horizon + 1, 94, horizon + 1);
  c.text((101 - Canvas::textWidth("WELCOME", 2)) / 2, 30, "WELCOME", 2);
  c.text((101 - Canvas::textWidth("DEMO PHONE")) / 2, 50, "DEMO PHONE");
  c.rect(0, 0, 101, 64);
  return c;
}

Canvas drawShutdownLogo() {
  Canvas c(80, 48);
  // A crescent: a disc with a shifted disc taken out of it.
  c.fillCircle(40, 16, 12);
  c.fillCircle(46, 12, 11, false);
  const int stars[][2] = {{14, 6}, {64, 9}, {22, 22}, {60, 25}, {70, 4}};
  for (const auto& s : stars) {
    c.line(s[0] - 2, s[1], s[0] + 2, s[1]);
    c.line(s[0], s[1] - 2, s[0], s[1] + 2);
  }
  c.text((80 - Canvas::textWidth("GOODBYE")) / 2, 36, "GOODBYE");
  return c;
}

Canvas drawBattery(int bars) {
  Canvas c(22, 11);
  c.rect(1, 1, 19, 9);
  c.fillRect(20, 3, 2, 5);
  for (int i = 0; i < bars && i < 4; ++i) c.fillRect(3 + 4 * i, 3, 3, 5);
  return c;
}

Canvas drawSignal(int bars) {
  Canvas c(16, 12);
  c.line(0, 0, 3, 3);
  c.line(6, 0, 3, 3);
  c.line(0, 0, 6, 0);
  c.line(3, 3, 3, 11);
  for (int i = 0; i < 4; ++i) {
    const int x = 6 + 3 * i;
    const int h = 3 + 2 * i;
    if (i < bars) {
      c.fillRect(x, 12 - h, 2, h);
    } else {
      c.fillRect(x, 11, 2, 1);  // an empty slot shows its foot only
    }
  }
  return c;
}

Canvas drawEnvelope() {
  Canvas c(32, 20);
  c.rect(2, 2, 28, 16);
  c.line(2, 2, 16, 11);
  c.line(29, 2, 16, 11);
  c.line(2, 17, 12, 9);
  c.line(29, 17, 20, 9);
  return c;
}

Canvas drawMessageSent() {
  Canvas c(40, 20);
  c.rect(1, 4, 22, 13);
  c.line(1, 4, 12, 11);
  c.line(22, 4, 12, 11);
  // Arrow to the right: away from us.
  c.fillRect(25, 9, 9, 3);
  c.line(30, 5, 35, 10);
  c.line(30, 15, 35, 10);
  c.line(31, 5, 36, 10);
  c.line(31, 15, 36, 10);
  return c;
}

Canvas drawSpinnerFrame(int frame) {
  Canvas c(24, 24);
  c.circle(11, 11, 10);
  const double a = std::numbers::pi * (frame % 6) / 6.0;
  const int dx = static_cast<int>(std::lround(8 * std::cos(a)));
  const int dy = static_cast<int>(std::lround(8 * std::sin(a)));
  c.line(11 - dx, 11 + dy, 11 + dx, 11 - dy);
  c.fillCircle(11 + dx, 11 - dy, 1);  // the head shows which way it turns
  c.fillRect(10, 10, 3, 3);
  return c;
}

Canvas drawAlarmClock() {
  Canvas c(56, 40);
  c.circle(28, 21, 15);
  c.circle(28, 21, 14);
  c.fillCircle(14, 6, 5);
  c.fillCircle(42, 6, 5);
  c.line(28, 21, 28, 11);
  c.line(28, 21, 35, 24);
  for (int i = 0; i < 12; ++i) {
    const double a = std::numbers::pi * i / 6.0;
    c.set(28 + static_cast<int>(std::lround(12 * std::cos(a))),
          21 + static_cast<int>(std::lround(12 * std::sin(a))));
  }
  c.line(18, 33, 13, 38);
  c.line(38, 33, 43, 38);
  c.fillRect(26, 3, 5, 2);
  return c;
}

Canvas drawSmiley() {
  Canvas c(32, 32);
  c.circle(15, 15, 14);
  c.fillCircle(10, 11, 2);
  c.fillCircle(20, 11, 2);
  for (int x = -8; x <= 8; ++x) {
    const int y = 18 + static_cast<int>(std::lround(std::sqrt(64.0 - x * x) / 2.0));
    c.set(15 + x, y);
    c.set(15 + x, y + 1);
  }
  return c;
}

Canvas drawPadlock() {
  Canvas c(16, 16);
  c.circle(7, 5, 4);
  c.circle(7, 5, 3);
  c.fillRect(1, 7, 13, 9);
  c.fillRect(6, 9, 3, 3, false);
  c.fillRect(7, 12, 1, 2, false);
  return c;
}

}  // namespace demo
