/*
 * Checks the multipart fields of an upload and fills an UploadForm: the photo must be present and
 * non-empty, the four pupil coordinates and the gender must be whole numbers, and the gender must
 * be 0 or 1. The first problem found ends the check with one sentence for the user.
 */
#include "server/upload_form.h"

namespace velmora::server {
namespace {

const FormField* Find(const std::vector<FormField>& fields, std::string_view name) {
    for (const auto& f : fields)
        if (f.name == name) return &f;
    return nullptr;
}

}  // namespace

bool ParseDecimal(std::string_view text, int& value) {
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Ten digits fit in a long long without overflow, so the range is tested once at the end:
    // "-2147483648" passes, "2147483648" fails, and a lone sign is rejected as empty. value is set
    // only on success.
    if (text.empty() || text.size() > 10) return false;
    long long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (negative) v = -v;
    if (v < -2147483648LL || v > 2147483647LL) return false;
    value = static_cast<int>(v);
    return true;
}

UploadFormCheck ReadUploadForm(const std::vector<FormField>& fields) {
    UploadFormCheck check;
    const FormField* photo = Find(fields, "foto");
    if (!photo) {
        check.problem = "The form has no photo (field \"foto\").";
        return check;
    }
    if (photo->content.empty()) {
        check.problem = "The photo is empty.";
        return check;
    }
    struct Number {
        const char* field;
        int* target;
    };
    UploadForm& form = check.form;
    const Number numbers[] = {{"xr", &form.eyes.right_x}, {"yr", &form.eyes.right_y},
                              {"xl", &form.eyes.left_x},  {"yl", &form.eyes.left_y},
                              {"gender", &form.gender}};
    // Fields are checked in this order, so a missing "xr" is reported before a bad "gender".
    for (const Number& n : numbers) {
        const FormField* part = Find(fields, n.field);
        if (!part) {
            check.problem = std::string("The form has no field \"") + n.field + "\".";
            return check;
        }
        if (!ParseDecimal(part->content, *n.target)) {
            check.problem = std::string("The field \"") + n.field + "\" is not a whole number.";
            return check;
        }
    }
    if (form.gender != 0 && form.gender != 1) {
        check.problem = "The gender must be 0 (male) or 1 (female).";
        return check;
    }
    // The photo stays a view into the field bytes and is valid only as long as the request body.
    form.photo = photo->content;
    check.ok = true;
    return check;
}

}  // namespace velmora::server
