#pragma once
// The request fields the preview dialog fills in: the chosen photo, the
// gender index and the two pupils in photo pixels (0 = not marked). The main
// window holds them; the preview reads PhotoPath and writes the rest.
#include <QString>

struct TPhotoFields {
    QString PhotoPath;
    int Gender = 0;  // 0 = first gender item ("Male"), 1 = second ("Female")
    int RightEyeX = 0, RightEyeY = 0, LeftEyeX = 0, LeftEyeY = 0;
};
