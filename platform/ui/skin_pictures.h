#pragma once
// Skin pictures for the display's scale. Every picture is embedded twice:
// "<name>.png" at its size in window pixels and "<name>@2x.png" at twice
// that size, for displays scaled by more than 1 (150 %, 200 %).
//
// Each picture is decoded once per process: one picture embedded under
// several names (the nine tabs, the dialogs' buttons) is recognised by its
// bytes and its scale and shares one pixmap. Main thread only.
#include <QPixmap>
#include <QString>

// "<dir>/<name>@2x.png" for "<dir>/<name>.png"; empty for another name.
QString DoubleSizePicturePath(const QString& path);

// The picture for a display scaled by `scale`: above 1 the double-size
// rendering when there is one (device pixel ratio 2, so it keeps its size
// in window pixels), otherwise the picture at `path` itself. A null pixmap
// when the name holds no readable picture.
QPixmap LoadSkinPicture(const QString& path, qreal scale);
