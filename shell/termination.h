// Ending DocForge on a termination signal (logout, shutdown, Ctrl+C, kill).
#pragma once

class QWidget;

// Blocks SIGTERM, SIGINT and SIGHUP in every thread (call before any thread starts) and
// returns a descriptor that reads them, or -1.
int BlockTerminationSignals();

// Reads the descriptor on the main thread, also while a modal box or dialog is open, and
// ends the program at once when a signal arrives.
void WatchTermination(int fd, QWidget* mainWindow);

// No more questions or boxes, every dialog and window closed, every event loop left; the
// caller of the main loop then frees the windows and detaches the database.
void EndProgramNow(QWidget* mainWindow);
