#pragma once

// What every fuzz target shares: one application object (translations, Qt's text codecs),
// Qt's own warnings about malformed input kept off the output, and the input as Qt bytes.

#include <QByteArray>
#include <QCoreApplication>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>

namespace alvo_fuzz {

inline void iniciar() {
    static int argc = 1;
    static char nome[] = "fuzz";
    static char* argv[] = {nome, nullptr};
    static QCoreApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType tipo, const QMessageLogContext&, const QString&) {
        if (tipo == QtFatalMsg) __builtin_trap();
    });
}

inline QByteArray bytes(const uint8_t* dados, size_t tamanho) {
    return QByteArray(reinterpret_cast<const char*>(dados), qsizetype(tamanho));
}

} // namespace alvo_fuzz

#define LUMORA_INICIO_FUZZ                                                                                        \
    extern "C" int LLVMFuzzerInitialize(int*, char***) {                                                          \
        alvo_fuzz::iniciar();                                                                                     \
        return 0;                                                                                                 \
    }
