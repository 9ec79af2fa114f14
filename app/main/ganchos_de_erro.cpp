#include "main/ganchos_de_erro.h"

#include "core/depuracao.h"
#include "core/log_local.h"

#include <exception>
#include <execinfo.h>

namespace ganchos_de_erro {

QString pilha() {
    void* quadros[64];
    const int n = ::backtrace(quadros, 64);
    char** nomes = ::backtrace_symbols(quadros, n);
    QStringList linhas;
    for (int i = 0; i < n && nomes; ++i)
        linhas << QString::fromLocal8Bit(nomes[i]);
    std::free(nomes);
    return linhas.join(u'\n');
}

void _registrarErroDoToolkit(const QString& erro, const QString& pilhaTexto) {
    LogLocal::instance().registrar(QStringLiteral("qt_erro_nao_tratado"), QStringLiteral("erro"),
                                   Json{{"erro", json::js(erro)}, {"pilha", json::js(pilhaTexto)}});
}

namespace {
std::terminate_handler& anterior() {
    static std::terminate_handler h = nullptr;
    return h;
}

void aoTerminar() {
    QString erro = QStringLiteral("terminate");
    if (auto e = std::current_exception()) erro = depuracao::textoDoErro(e);
    LogLocal::instance()
        .registrar(QStringLiteral("processo_erro_nao_tratado"), QStringLiteral("erro"),
                   Json{{"erro", json::js(erro)}, {"pilha", json::js(pilha())}})
        .waitForFinished();
    if (anterior()) anterior()();
    std::abort();
}
} // namespace

void instalar() {
    static bool feito = false;
    if (feito) return;
    feito = true;
    anterior() = std::set_terminate(&aoTerminar);
}

} // namespace ganchos_de_erro

AplicacaoLumora::AplicacaoLumora(int& argc, char** argv) : QApplication(argc, argv) {}

bool AplicacaoLumora::notify(QObject* alvo, QEvent* evento) {
    try {
        return QApplication::notify(alvo, evento);
    } catch (...) {
        const QString erro = depuracao::textoDoErro(std::current_exception());
        ganchos_de_erro::_registrarErroDoToolkit(erro, ganchos_de_erro::pilha());
        // The handler before ours: the error goes to the debug output and the loop goes on.
        depuracao::escrever(u"[qt] erro nao tratado: " + erro);
        return false;
    }
}
