#pragma once
// What a drag onto the main window carries, judged as a photo to choose.
#include <QString>

class QMimeData;

// The full path of the one local JPEG file the drag carries; empty for
// anything else: no file, several files or URLs, a folder, a remote URL, a
// file that does not begin as a JPEG stream does.
QString DroppedPhoto(const QMimeData* data);
