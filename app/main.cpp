#include "main.h"

#include <QApplication>
#include <QMainWindow>

extern "C" int lumora_main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumora"));
    QApplication::setApplicationDisplayName(QStringLiteral("Lumora"));
    QApplication::setOrganizationName(QString());

    QMainWindow janela;
    janela.setWindowTitle(QStringLiteral("Lumora"));
    janela.resize(1100, 720);
    janela.show();
    return QApplication::exec();
}
