#pragma once
// The program's help window: shows Velmora.hlp, one topic or the whole file
// from its start, in an ordinary window beside the main window. Links in the
// text move between the two views.
#include <QWidget>

#include "app/help_file.h"
#include "app/help_viewer.h"

class QTextBrowser;
class QUrl;

class THelpWindow : public QWidget, public HelpViewer {
    Q_OBJECT
public:
    explicit THelpWindow(QWidget* owner);

    void ShowTopic(const QString& file, int context) override;
    void ShowContents(const QString& file) override;

    QTextBrowser* HelpText = nullptr;
    // The topic shown, or -1 for the whole file.
    int ShownContext() const { return shownContext_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;  // Escape closes the window

private:
    void Load(const QString& file);
    void Present();
    void Place();
    void LinkClicked(const QUrl& url);

    HelpDocument document_;
    QString file_;
    int shownContext_ = -1;
    bool placed_ = false;
};

// The whole help document under its heading, or one topic of it with a link
// back to the whole, as the window's HTML.
QString HelpContentsHtml(const HelpDocument& document, const QString& title);
QString HelpTopicHtml(const HelpTopic& topic, const QString& allTopics);
