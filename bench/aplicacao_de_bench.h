#pragma once

// The application object of a benchmark that reaches code drawing for the person (a notice's
// picture, a text's measure): a GUI one, on the offscreen platform unless another is chosen;
// a core application aborts at the first font.

#include <QGuiApplication>
#include <QtGlobal>

struct AplicacaoDeBench {
    AplicacaoDeBench(int& argc, char** argv) : app((plataforma(), argc), argv) {}

private:
    static void plataforma() {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app;
};
