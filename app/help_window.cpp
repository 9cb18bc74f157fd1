/*
 * Shows a parsed help file as HTML in a window of its own. ShowTopic and ShowContents both read
 * the file again and set shownContext_. Present then shows that topic's page when the number
 * exists, and otherwise a contents page of the whole file. The browser does not follow links;
 * clicks on "topic:" links reach LinkClicked, which goes through the same Present path. The window
 * is placed beside the main window only on its first showing. Titles and block text are
 * HTML-escaped before they are put into the markup.
 */
#include "app/help_window.h"

#include <QFile>
#include <QKeyEvent>
#include <QScreen>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

#include "settings/main_texts.h"

namespace {

// Links between the views: "topic:555" one topic, "topic:all" the whole file.
const QString kTopicScheme = QStringLiteral("topic");

// Put at the top of every page by Page, so the contents view and the single-topic view look the
// same.
const char* kStyle =
    "body { font-family: Arial; font-size: 13px; color: #222222; }"
    "h1 { font-size: 20px; color: #0066CC; margin-bottom: 6px; }"
    "h2 { font-size: 16px; color: #0066CC; margin-top: 18px; margin-bottom: 4px; }"
    "h3 { font-size: 13px; color: #333333; margin-top: 10px; margin-bottom: 2px; }"
    "p { margin-top: 4px; margin-bottom: 4px; }"
    "a { color: #0066CC; }";

QString Text(const TextKey& key) { return QString::fromStdString(LangText(key)); }

QString Escaped(const std::string& text) { return QString::fromStdString(text).toHtmlEscaped(); }

// openList records which list tag is open, and Paragraph means none is open. Items of the same
// kind in a row share one list. For example, Bullet, Bullet, Numbered, Paragraph gives
// <ul><li><li></ul><ol><li></ol><p>.
QString BlocksHtml(const std::vector<HelpBlock>& blocks) {
    QString html;
    HelpBlockKind openList = HelpBlockKind::Paragraph;  // Paragraph: no list open
    auto closeList = [&] {
        if (openList == HelpBlockKind::Bullet) html += QStringLiteral("</ul>");
        if (openList == HelpBlockKind::Numbered) html += QStringLiteral("</ol>");
        openList = HelpBlockKind::Paragraph;
    };
    for (const HelpBlock& block : blocks) {
        const bool item = block.Kind == HelpBlockKind::Bullet || block.Kind == HelpBlockKind::Numbered;
        // A block that is not a list item, or an item of the other list kind, closes the open list
        // first.
        if (!item || block.Kind != openList) closeList();
        switch (block.Kind) {
        case HelpBlockKind::Paragraph:
            html += QStringLiteral("<p>") + Escaped(block.Text) + QStringLiteral("</p>");
            break;
        case HelpBlockKind::Heading:
            html += QStringLiteral("<h3>") + Escaped(block.Text) + QStringLiteral("</h3>");
            break;
        case HelpBlockKind::Bullet:
        case HelpBlockKind::Numbered:
            // This is reached with Paragraph only after closeList has run, so a new list tag never
            // opens inside another list.
            if (openList == HelpBlockKind::Paragraph) {
                html += block.Kind == HelpBlockKind::Bullet ? QStringLiteral("<ul>") : QStringLiteral("<ol>");
                openList = block.Kind;
            }
            html += QStringLiteral("<li>") + Escaped(block.Text) + QStringLiteral("</li>");
            break;
        }
    }
    // Closes a list that is still open after the last block.
    closeList();
    return html;
}

QString Page(const QString& body) {
    return QStringLiteral("<html><head><style>") + QString::fromLatin1(kStyle) +
           QStringLiteral("</style></head><body>") + body + QStringLiteral("</body></html>");
}

}  // namespace

QString HelpContentsHtml(const HelpDocument& document, const QString& title) {
    QString list;
    QString text;
    for (const HelpTopic& topic : document.Topics) {
        // Only topics with a number and a title get a contents link. The untitled lead topic, with
        // Context -1, adds its text without a heading or link.
        if (topic.Context >= 0 && !topic.Title.empty())
            list += QStringLiteral("<li><a href=\"topic:%1\">%2</a></li>").arg(topic.Context).arg(Escaped(topic.Title));
        if (!topic.Title.empty()) text += QStringLiteral("<h2>") + Escaped(topic.Title) + QStringLiteral("</h2>");
        text += BlocksHtml(topic.Blocks);
    }
    // When there are no links, the contents list and the rule under it are both left out.
    const QString contents = list.isEmpty() ? QString() : QStringLiteral("<ul>") + list + QStringLiteral("</ul><hr>");
    return Page(QStringLiteral("<h1>") + title.toHtmlEscaped() + QStringLiteral("</h1>") + contents + text);
}

QString HelpTopicHtml(const HelpTopic& topic, const QString& allTopics) {
    return Page(QStringLiteral("<h1>") + Escaped(topic.Title) + QStringLiteral("</h1>") + BlocksHtml(topic.Blocks) +
                QStringLiteral("<hr><p><a href=\"topic:all\">") + allTopics.toHtmlEscaped() +
                QStringLiteral("</a></p>"));
}

// setOpenLinks(false) stops the browser from trying to open "topic:" URLs; their clicks go to
// LinkClicked through anchorClicked.
THelpWindow::THelpWindow(QWidget* owner) : QWidget(owner, Qt::Window) {
    setObjectName(QStringLiteral("HelpWindow"));
    resize(520, 560);
    HelpText = new QTextBrowser(this);
    HelpText->setObjectName(QStringLiteral("HelpText"));
    HelpText->setOpenLinks(false);
    HelpText->document()->setDocumentMargin(12);
    connect(HelpText, &QTextBrowser::anchorClicked, this, &THelpWindow::LinkClicked);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(HelpText);
}

void THelpWindow::ShowTopic(const QString& file, int context) {
    Load(file);
    // A number the file does not have falls back to -1, which gives the contents view.
    shownContext_ = FindHelpTopic(document_, context) ? context : -1;
    Present();
}

void THelpWindow::ShowContents(const QString& file) {
    Load(file);
    shownContext_ = -1;
    Present();
}

void THelpWindow::Load(const QString& file) {
    // Read at every request: the file may have changed since.
    file_ = file;
    QFile f(file);
    // At most kHelpFileMaxBytes are read. A file that cannot be opened parses as an empty
    // document, so the page shows only its heading.
    const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.read(kHelpFileMaxBytes) : QByteArray();
    document_ = ParseHelpText(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

void THelpWindow::Present() {
    // The window's own texts come with the language, read when shown.
    const QString title = Text(main_texts::HelpTitle);
    setWindowTitle(title);
    // With shownContext_ at -1, FindHelpTopic returns nullptr, so the contents page is built.
    const HelpTopic* topic = FindHelpTopic(document_, shownContext_);
    HelpText->setHtml(topic ? HelpTopicHtml(*topic, Text(main_texts::HelpAllTopics))
                            : HelpContentsHtml(document_, title));
    // Each new page is shown from its top, not at the scroll position of the page before it.
    HelpText->moveCursor(QTextCursor::Start);
    if (!placed_) Place();
    show();
    raise();
    activateWindow();
}

void THelpWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void THelpWindow::Place() {
    // First showing: beside the main window, on the side with room, kept on
    // the screen; later showings stay where the user left the window.
    placed_ = true;
    QWidget* owner = parentWidget();
    QScreen* screen = owner ? owner->screen() : this->screen();
    if (!owner || !screen) return;
    const QRect area = screen->availableGeometry();
    const QRect main = owner->frameGeometry();
    constexpr int kGap = 12;
    // Example: with the screen area from 0 to 1919 and the main window from 100 to 899, left
    // becomes 911, and 911 + 520 is 1431, which fits. With the main window from 1300 to 2099, left
    // is 1300 - 12 - 520 = 768. If neither side fits, the window is centred over the main window.
    int left = main.right() + kGap;
    if (left + width() > area.right()) left = main.left() - kGap - width();
    if (left < area.left()) left = main.left() + (main.width() - width()) / 2;
    // std::max keeps the upper bound no lower than the lower bound when the window is wider than
    // the screen, which std::clamp requires.
    left = std::clamp(left, area.left(), std::max(area.left(), area.right() - width()));
    const int top = std::clamp(main.top(), area.top(), std::max(area.top(), area.bottom() - height()));
    move(left, top);
}

void THelpWindow::LinkClicked(const QUrl& url) {
    if (url.scheme() != kTopicScheme) return;
    bool isNumber = false;
    // "topic:555" gives 555 when that topic exists. "topic:all" fails toInt, so the contents page
    // is shown.
    const int context = url.path().toInt(&isNumber);
    shownContext_ = isNumber && FindHelpTopic(document_, context) ? context : -1;
    Present();
}
