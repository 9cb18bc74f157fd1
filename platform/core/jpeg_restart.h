#pragma once
// Many cameras write restart markers into a JPEG's coded data: at each one
// the decoder starts afresh. A region far down such a picture can be decoded
// from the marker that opens an MCU row above it, behind the file's own
// tables with the frame's height reduced by the rows left out, instead of
// entropy-decoding all the coded data before it. Finding the marker reads
// those bytes once with memchr, far cheaper than decoding them.
#include <cstdio>
#include <string>
#include <string_view>

// Bytes of a file's beginning that must hold every segment before its scan.
inline constexpr std::size_t kJpegRestartHeadBytes = 256 * 1024;

struct JpegRestartPlan {
    bool Ok = false;
    std::string Head;         // the segments before the coded data, height reduced
    std::size_t DataAt = 0;   // where the coded data begins in the file
    long long Markers = 0;    // the cut follows this many restart markers
    int RowsSkipped = 0;      // full-size pixel rows left out at the top
};

// The cut for a region whose first row is firstRow, from the file's first
// bytes, leaving at least one MCU row above the region (so that upsampling
// sees the same neighbours as in a whole decode) and beginning at a marker
// numbered 7, so the decoder next expects marker 0 as in a file of its own.
// Not Ok when the file has no usable restart markers (none, progressive or
// several scans, none that opens an MCU row early enough) or anything in it
// is not as expected: the caller then decodes as usual.
JpegRestartPlan JpegPlanRestartCut(std::string_view start, int firstRow);

// The file offset right after the plan's last skipped marker, read from the
// coded data onward; -1 when the data ends, or holds another marker or a
// misnumbered one, before it.
long long JpegFindRestart(std::FILE* file, const JpegRestartPlan& plan);
