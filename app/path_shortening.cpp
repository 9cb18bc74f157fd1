#include "app/path_shortening.h"

#include <QFontMetrics>
#include <QStringList>

namespace {

struct PathParts {
    bool root = false;     // the path starts with "/"
    QStringList folders;   // folder names still shown, in order
    bool dots = false;     // "..." stands for folders removed so far
    QString name;          // file name, never shortened

    QString Text() const {
        QString s;
        if (root) s += QLatin1Char('/');
        if (dots) s += QStringLiteral(".../");
        for (const QString& f : folders) s += f + QLatin1Char('/');
        return s + name;
    }
    bool CanShrink() const { return root || dots || !folders.isEmpty(); }
    void Shrink() {
        if (!folders.isEmpty()) {
            folders.removeFirst();
            dots = true;
        } else if (root) {
            root = false;
        } else {
            dots = false;
        }
    }
};

PathParts Split(const QString& path) {
    PathParts p;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    p.name = path.mid(slash + 1);
    QString dir = slash < 0 ? QString() : path.left(slash);
    if (path.startsWith(QLatin1Char('/'))) {
        p.root = true;
        dir.remove(0, 1);
    }
    // Empty names of a doubled "/" are kept so the shown text stays the path.
    if (!dir.isEmpty()) p.folders = dir.split(QLatin1Char('/'));
    return p;
}

}  // namespace

QString ShortenPath(const QString& path, int maxWidth, const TextWidthFn& textWidth) {
    PathParts parts = Split(path);
    QString text = path;
    while (textWidth(text) > maxWidth && parts.CanShrink()) {
        parts.Shrink();
        text = parts.Text();
    }
    return text;
}

QString ShortenPath(const QString& path, int maxWidth, const QFontMetrics& metrics) {
    return ShortenPath(path, maxWidth,
                       [&metrics](const QString& s) { return metrics.horizontalAdvance(s); });
}
