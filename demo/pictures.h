// The demo pictures, each drawn by code on a Canvas.
#pragma once

#include "demo/canvas.h"

namespace demo {

Canvas drawStartupLogo();            // 101 x 64, 13 bytes per row
Canvas drawShutdownLogo();           // 80 x 48, 10 bytes per row
Canvas drawBattery(int bars);        // 22 x 11 in 3 bytes per row; 0 to 4 bars
Canvas drawSignal(int bars);         // 16 x 12; 0 to 4 bars
Canvas drawEnvelope();               // 32 x 20
Canvas drawMessageSent();            // 40 x 20
Canvas drawSpinnerFrame(int frame);  // 24 x 24; frames 0 to 5, 30 degrees apart
Canvas drawAlarmClock();             // 56 x 40
Canvas drawSmiley();                 // 32 x 32
Canvas drawPadlock();                // 16 x 16

}  // namespace demo
