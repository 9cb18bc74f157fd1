#pragma once
// The desktop's "open" action for web URLs, mailto: links and files. The
// text is passed to xdg-open unchanged, as one argument, never through a
// shell; the outcome is not examined. Windows hold a ShellOpener* so tests
// can record what would have been opened.
#include <QString>
#include <QStringList>

class ShellOpener {
public:
    virtual ~ShellOpener() = default;
    virtual void Open(const QString& text) = 0;
};

// Starts xdg-open detached.
class SystemShellOpener : public ShellOpener {
public:
    void Open(const QString& text) override;
};

// Records every text instead of opening it.
class RecordingShellOpener : public ShellOpener {
public:
    void Open(const QString& text) override { Opened.append(text); }
    QStringList Opened;
};

// The one system opener the windows use unless told otherwise.
ShellOpener& DefaultShellOpener();
