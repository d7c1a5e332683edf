// The floor of any Qt widget program here: start, map one window, wait to be ended
// (bench-startup times it next to the wizard's first window).
#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QWidget window;
    window.resize(640, 480);
    window.show();
    return application.exec();
}
