#pragma once
// The parts of a multipart/form-data body (RFC 7578), as views into it.
#include <string_view>
#include <vector>

#include "server/upload_form.h"

namespace velmora::server {

// More parts than any upload form has: a body of many tiny parts is refused.
constexpr std::size_t kMaxFormParts = 64;

struct MultipartParse {
    bool ok = false;  // a whole form, closed by its final delimiter
    std::vector<FormField> fields;
};

// `content_type` is the request's Content-Type header; its boundary
// parameter (quoted or not) divides the body.
MultipartParse ParseMultipartForm(std::string_view content_type, std::string_view body);

}  // namespace velmora::server
