#pragma once
// Builder of a multipart/form-data body, held whole in memory.
#include <cstdint>
#include <string>

// Milliseconds since midnight UTC, now.
std::uint32_t MillisecondsSinceMidnightUtc();
// The 12 lower-case hexadecimal digits drawn from a generator seeded with
// `seed`: the same seed always gives the same tail.
std::string DrawBoundaryTail(std::uint32_t seed);

struct TMime {
    std::string BoundaryTail;  // 12 hexadecimal digits
    std::string Body;

    // Draws the tail from the time of day.
    TMime();
    // Uses the given tail as it is.
    explicit TMime(std::string boundaryTail);

    // One text part.
    void AddField(const std::string& name, const std::string& value);
    // One file part with the file's bytes (none when it cannot be read); the
    // file name goes into the part unchanged.
    void AddFile(const std::string& name, const std::string& fileName);
    // The closing delimiter.
    void Finish();

    // "multipart/form-data; boundary=" followed by the boundary.
    std::string ContentType() const;
};
