// The minimal window with one line of text: what showing any text costs at
// start (the font configuration read, one font loaded), beside the bare
// window of startup_minimal.
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(640, 413);
    QLabel label(QStringLiteral("Step 1"), &window);
    label.move(20, 20);
    window.show();
    return QApplication::exec();
}
