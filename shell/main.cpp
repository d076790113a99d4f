// The synthesizer program: the panel, SDL, audio and the palette come up in
// this order, the input passes run until START and SELECT are held together,
// then audio stops, the panel goes and the console's menu takes over.
#include "shell/Shell.h"

int main() {
    // A step that fails has said why; the program ends with status 1.
    if (!shell::startUp()) return 1;

    while (shell::runMainLoopTurn()) {
    }

    shell::shutDown();
}
