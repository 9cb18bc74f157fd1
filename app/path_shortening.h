#pragma once
// Shortens a file path to a pixel width for a one-line label: the root, "...",
// the last folders that fit, then the file name. The file name itself is
// never cut, even when it alone is wider than the width.
#include <QString>
#include <functional>

class QFontMetrics;

// Width in pixels of a text in the label's font.
using TextWidthFn = std::function<int(const QString&)>;

// Steps, while the text is wider than maxWidth and something is left to drop:
// the first remaining folder name gives way to "..." (standing right after
// the root "/" for every folder removed so far); once "..." is the only
// folder left, the root goes, then the dots, leaving the bare file name.
QString ShortenPath(const QString& path, int maxWidth, const TextWidthFn& textWidth);
// The same, measured with a font's horizontal advance.
QString ShortenPath(const QString& path, int maxWidth, const QFontMetrics& metrics);
