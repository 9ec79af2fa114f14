/*
 * Records errors that escape an event handler, or that nothing catches, in the local log and the
 * automatic report, with a stack. AplicacaoLumora::notify takes the first kind and lets the event
 * loop go on. The terminate handler, active once instalar has run, takes the second and ends the
 * process.
 */
#include "main/ganchos_de_erro.h"

#include "core/app_state/servicos.h"
#include "core/base/arquivo_atomico.h"
#include "core/base/depuracao.h"
#include "core/diagnostico/log_local.h"
#include "core/diagnostico/relato_automatico.h"

#include <exception>
#include <execinfo.h>

namespace ganchos_de_erro {

QString pilha() {
    void* quadros[64];
    const int n = ::backtrace(quadros, 64);
    char** nomes = ::backtrace_symbols(quadros, n);
    QStringList linhas;
    // backtrace_symbols returns null when it cannot allocate; the result is then an empty text.
    for (int i = 0; i < n && nomes; ++i)
        linhas << QString::fromLocal8Bit(nomes[i]);
    // The strings live inside this single block, so they are not freed one by one.
    std::free(nomes);
    return linhas.join(u'\n');
}

void registrarErroDoToolkitParaTeste(const QString& erro, const QString& pilhaTexto) {
    servicos::log().registrar(QStringLiteral("qt_erro_nao_tratado"), QStringLiteral("erro"),
                              Json{{"erro", json::js(erro)}, {"pilha", json::js(pilhaTexto)}});
    RelatoAutomatico::contar(erro, pilhaTexto, QStringLiteral("qt"), QStringLiteral("crash"));
}

namespace {
std::terminate_handler& anterior() {
    static std::terminate_handler h = nullptr;
    return h;
}

void aoTerminar() {
    QString erro = QStringLiteral("terminate");
    const std::exception_ptr e = std::current_exception();
    // Without an active exception the text stays "terminate".
    if (e) erro = depuracao::textoDoErro(e);
    const QString p = pilha();
    // The write is waited for because the process is about to end and a pending one could be lost.
    servicos::log()
        .registrar(QStringLiteral("processo_erro_nao_tratado"), QStringLiteral("erro"),
                   Json{{"erro", json::js(erro)}, {"pilha", json::js(p)}})
        .waitForFinished();
    if (e)
        RelatoAutomatico::contar(e, p, QStringLiteral("processo"), RelatoAutomatico::tipoDoErroSolto(e));
    else
        RelatoAutomatico::contar(erro, p, QStringLiteral("processo"));
    if (anterior()) anterior()();
    std::abort();
}
} // namespace

void instalar() {
    // A second set_terminate would return aoTerminar as the previous handler, which would then
    // call itself without end.
    static bool feito = false;
    if (feito) return;
    feito = true;
    anterior() = std::set_terminate(&aoTerminar);
    // What the atomic file writer cannot tell its callers goes to the local log.
    ArquivoAtomico::relator = [](const QString& evento, const Json& dados) {
        servicos::log().registrar(evento, QStringLiteral("erro"), dados);
    };
}

} // namespace ganchos_de_erro

AplicacaoLumora::AplicacaoLumora(int& argc, char** argv) : QApplication(argc, argv) {}

bool AplicacaoLumora::notify(QObject* alvo, QEvent* evento) {
    try {
        return QApplication::notify(alvo, evento);
    } catch (...) {
        const QString erro = depuracao::textoDoErro(std::current_exception());
        ganchos_de_erro::registrarErroDoToolkitParaTeste(erro, ganchos_de_erro::pilha());
        // The handler before ours: the error goes to the debug output and the loop goes on.
        depuracao::escrever(u"[qt] erro nao tratado: " + erro);
        return false;
    }
}
