// What differs when the game runs as a page in a browser instead of a program: the page
// must hand control back to the browser between frames (a loop that never returns
// freezes the tab), its sleeps go through the browser's timers, and its data folder
// lives in memory until it is copied to the browser's storage. On the desktop these are
// a plain sleep and nothing.
#pragma once
#include <string>

namespace kv::host {

// True in the browser build.
bool inBrowser();

// Waits about `seconds` without busying the processor; in the browser the page returns
// to the browser meanwhile (the game's stack is suspended, not the tab).
void sleep(double seconds);

// Ends one frame of a frame loop: in the browser, waits for the browser's next frame
// callback (its own vertical sync; the picture is shown then); nothing on the desktop.
void endFrame();

// The data folder changed (a save, a setting, a game-service commit): in the browser it
// is copied to the browser's storage now, so a closed tab loses nothing that was saved.
// Calls coalesce; nothing on the desktop, where the files are already on disk.
void dataChanged();

// The device's acceleration in g, as the game reads it (landscape: x right, y up along
// the screen, z out of the back; lying flat reads 0, 0, -1), once a sensor has reported:
// the browser's orientation (or motion) sensor on a phone. False on the desktop.
bool deviceAcceleration(float out[3]);

// Hands a picture to the player: the browser's share sheet where there is one, else a
// download of the file. False when neither could be started (and on the desktop, which
// shows files with its own opener).
bool shareFile(const std::string& path, const std::string& title);

// The program's main is done with `code`. In the browser main's return is not seen by
// the page (its stack was suspended and resumed), so the page is told here and the
// runtime ends; nothing on the desktop.
void programEnded(int code);

}  // namespace kv::host
