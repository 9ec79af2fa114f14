#include "plataforma/modulo_opcional.h"

#include "core/base/depuracao.h"
#include "core/nucleo/cerca.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLibrary>
#include <dlfcn.h>
#include <memory>
#include <mutex>

using namespace Qt::StringLiterals;

namespace {

std::mutex trava;

QHash<QString, QLibrary*>& modulos() {
    // Kept for the program's life: code of a module may still run (a player's frames) while
    // the program ends, so nothing is ever unloaded.
    static auto* m = new QHash<QString, QLibrary*>;
    return *m;
}

QString pastaDaBiblioteca() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&modulo_opcional::caminhoDe), &info) == 0 || !info.dli_fname)
        return {};
    // The real folder of this very library: the optional modules lie beside it.
    const QString real = nucleo::caminhoReal(QString::fromLocal8Bit(info.dli_fname));
    return real.isEmpty() ? QString() : QFileInfo(real).path();
}

} // namespace

namespace modulo_opcional {

QString caminhoDe(const QString& nome) {
    static const QString pasta = pastaDaBiblioteca();
    return pasta + u"/libLumora"_s + nome + u".so"_s;
}

QFunctionPointer resolver(const QString& nome, const char* simbolo) {
    const std::lock_guard guarda(trava);
    QLibrary*& modulo = modulos()[nome];
    if (!modulo) {
        modulo = new QLibrary(caminhoDe(nome));
        if (!modulo->load())
            depuracao::escrever(u"[modulo] não carregou "_s + nome + u": "_s + modulo->errorString());
    }
    if (!modulo->isLoaded()) return nullptr;
    const QFunctionPointer f = modulo->resolve(simbolo);
    if (!f) depuracao::escrever(u"[modulo] "_s + nome + u" não tem "_s + QString::fromLatin1(simbolo));
    return f;
}

bool carregado(const QString& nome) {
    const QByteArray caminho = QFile::encodeName(caminhoDe(nome));
    void* h = dlopen(caminho.constData(), RTLD_LAZY | RTLD_NOLOAD);
    if (!h) return false;
    dlclose(h);
    return true;
}

} // namespace modulo_opcional
