#pragma once
// Where the help buttons show the help file. The program uses its own help
// window; tests record the requests instead.
#include <QString>

class HelpViewer {
public:
    virtual ~HelpViewer() = default;
    // The topic of that context number; the whole file when it has none.
    virtual void ShowTopic(const QString& file, int context) = 0;
    // The whole file from its start.
    virtual void ShowContents(const QString& file) = 0;
};
