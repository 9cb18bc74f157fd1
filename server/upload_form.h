#pragma once
// The fields of a recognition upload, checked: the photo part, the four
// pupil coordinates and the gender.
#include <string>
#include <string_view>
#include <vector>

#include "server/face_normaliser.h"

namespace velmora::server {

// One part of a multipart form: its name and its bytes.
struct FormField {
    std::string_view name;
    std::string_view content;
};

struct UploadForm {
    std::string_view photo;  // the JPEG bytes, a view into the request body
    EyeMarks eyes;
    int gender = 0;  // 0 male, 1 female
};

struct UploadFormCheck {
    bool ok = false;
    std::string problem;  // one English sentence when not ok
    UploadForm form;
};

// Takes the first part of each name; fields other than the ones it needs
// (send, fs, z, x, y and any others) are not looked at.
UploadFormCheck ReadUploadForm(const std::vector<FormField>& fields);

// A whole base-10 number with an optional sign and no blanks, within int.
bool ParseDecimal(std::string_view text, int& value);

}  // namespace velmora::server
