// SPDX-License-Identifier: MIT
#include "console/terminal.h"

namespace tomepeek {

// Waits for keys and acts on interrupts during long work; a key already waiting is returned
// without presenting the screen first.
KeyText awaitKey(Terminal& terminal, Screen& screen) {
    KeyText key = terminal.pollKey();
    while (key.empty()) {
        terminal.waitForInput(screen);
        key = terminal.pollKey();
    }
    return key;
}

void actOnInterrupts(Terminal& terminal, Screen& screen) {
    if (terminal.interruptPending()) terminal.present(screen);
}

}  // namespace tomepeek
