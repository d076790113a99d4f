// The console's buttons as the system reports them: joystick 0 with 19
// buttons, by button index. Only the meaning of each index binds; how the
// states reach the program (joystick or keyboard) is the SDL layer's matter.
#pragma once

namespace player {

enum class ConsoleButton : int {
    Up = 0,
    UpLeft = 1,
    Left = 2,
    DownLeft = 3,
    Down = 4,
    DownRight = 5,
    Right = 6,
    UpRight = 7,
    Start = 8,
    Select = 9,
    L = 10,
    R = 11,
    A = 12,
    B = 13,
    X = 14,
    Y = 15,
    VolumeUp = 16,
    VolumeDown = 17,
    StickClick = 18,  // sampled with the others, used for nothing
};

// A button's joystick number: its index in the sampled button states.
constexpr int buttonNumber(ConsoleButton b) { return static_cast<int>(b); }

inline constexpr int kConsoleButtonCount = 19;

}  // namespace player
