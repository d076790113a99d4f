// The console's buttons as the system reports them: joystick 0 with 19
// buttons, by button index. Only the meaning of each index binds; how the
// states reach the program (joystick or keyboard) is the SDL layer's matter.
#pragma once

enum ConsoleButton : int {
    ButtonUp = 0,
    ButtonUpLeft = 1,
    ButtonLeft = 2,
    ButtonDownLeft = 3,
    ButtonDown = 4,
    ButtonDownRight = 5,
    ButtonRight = 6,
    ButtonUpRight = 7,
    ButtonStart = 8,
    ButtonSelect = 9,
    ButtonL = 10,
    ButtonR = 11,
    ButtonA = 12,
    ButtonB = 13,
    ButtonX = 14,
    ButtonY = 15,
    ButtonVolumeUp = 16,
    ButtonVolumeDown = 17,
    ButtonStickClick = 18,  // sampled with the others, used for nothing
};

inline constexpr int kConsoleButtonCount = 19;
