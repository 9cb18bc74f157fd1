#pragma once
// Lets threads reach the Qt main thread: a Synchronize call from a worker
// posts a queued call to the application object, which runs the waiting
// calls from the event loop.

// Call once on the main thread after the QApplication exists and before any
// worker thread starts.
void InstallQtMainThreadWakeUp();
// Removes it again (before the QApplication goes away).
void RemoveQtMainThreadWakeUp();
