// Run control's handlers of TForm1: the start sequence (SpeedButton1Click),
// the stop command (SpeedButton4Click, also bound to SpeedButton6), the
// progress tick (Timer1Timer) and the filter run the worker calls
// (Button1Click). This file is where run control fills them in; until then
// the start and stop buttons and the timer do nothing.

#include "ui/Unit1.h"

void TForm1::SpeedButton1Click() {}

void TForm1::SpeedButton4Click() {}

void TForm1::Timer1Timer() {}

void TForm1::Button1Click() {}
