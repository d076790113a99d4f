// The synthesizer program: the panel, SDL, audio and the palette come up in
// this order, the input passes run until START and SELECT are held together,
// then audio stops, the panel goes and the console's menu takes over.
#include "shell/Shell.h"

int main() {
    shell::createPanel();
    shell::initVideoAndInput();
    shell::startAudio(shell::audioCallback);
    shell::loadPanelPalette();
    shell::setBrightness(kNormalBrightness);
    shell::showPointer();

    while (shell::runMainLoopTurn()) {
    }

    shell::stopAudioAndDestroyPanel();
    shell::exitToMenu();
}
