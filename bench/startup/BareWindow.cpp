// The yardstick for the start-up benchmark: a Qt main window of Quillvane's
// size with nothing in it.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.resize(748, 560);
    window.show();
    return app.exec();
}
