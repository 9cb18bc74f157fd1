// The yardstick for Velmora's start: the least a Qt Widgets program does to
// show an empty 640 x 413 window.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(640, 413);
    window.show();
    return QApplication::exec();
}
