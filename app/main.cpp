#include "main.h"

#include "core/app_state/diagnosticos_da_raiz.h"
#include "core/app_state/idioma_da_raiz.h"
#include "core/app_state/raiz/partes_da_plataforma.h"
#include "core/app_state/servicos.h"
#include "core/app_state/terminal_e_projetos.h"
#include "core/base/depuracao.h"
#include "core/base/json.h"
#include "core/base/memoria_livre.h"
#include "core/desktop/deep_links.h"
#include "core/git/git_nos_projetos.h"
#include "core/nucleo/processo.h"
#include "core/pasta_rede/cliente_de_pasta.h"
#include "data/db.h"
#include "llm/registry.h"
#include "main/ganchos_de_erro.h"
#include "main/inicio.h"
#include "main/janela_mensagens.h"
#include "main/janela_principal.h"
#include "main/modos.h"
#include "plataforma/argumentos_herdados.h"
#include "plataforma/fim_com_o_pai.h"
#include "plataforma/instancia_unica.h"
#include "plataforma/painel_da_sinapse.h"
#include "sinapses/mascote_desktop.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QTimer>

#include <cstdio>

namespace {

void nomear() {
    QApplication::setApplicationName(QStringLiteral("Lumora"));
    QApplication::setApplicationDisplayName(QStringLiteral("Lumora"));
    QApplication::setOrganizationName(QString());
}

QCoro::Task<> iniciarJanelas(modos::Escolha escolha) {
    try {
        co_await inicio::iniciarJanelas(std::move(escolha));
    } catch (...) {
        depuracao::escrever(u"[inicio] o app não conseguiu abrir: " +
                            depuracao::textoDoErro(std::current_exception()));
        QCoreApplication::exit(1);
    }
}

// The messages window reads the version itself: it does not run the start-up sequence.
QCoro::Task<> iniciarMensagens(ConfiguracaoJanelaMensagens configuracao) {
    co_await registry::carregarVersao();
    QApplication::setApplicationVersion(registry::versaoDoApp());
    co_await janela_mensagens::iniciarJanelaMensagens(configuracao,
                                                      [](int codigo) { QCoreApplication::exit(codigo); });
}

QCoro::Task<> iniciarMascote(QString caminho) {
    // The host's window of the mascot process; the mascot's view goes inside it.
    QPointer<PainelDaSinapse> painel = new PainelDaSinapse;
    painel->registrarCanal();
    try {
        // The parent's heartbeat stopped: the mascot leaves with code 0.
        co_await mascote_desktop::iniciarJanelaDoMascote(caminho, painel.data(),
                                                         [] { QCoreApplication::exit(0); });
    } catch (...) {
        delete painel.data();
        depuracao::escrever(u"[sinapse-mascote] " + depuracao::textoDoErro(std::current_exception()) + u'\n' +
                            ganchos_de_erro::pilha());
        std::fflush(stderr);
        QCoreApplication::exit(modos::saidaFalhaDoMascote);
    }
}

} // namespace

extern "C" void lumora_registrar_canais_do_host(int argc, char** argv) {
    // Every argument as the system gives them, the program's path included.
    QStringList argumentos;
    for (int i = 0; i < argc; ++i)
        argumentos << QString::fromLocal8Bit(argv[i]);
    janela_principal::registrarCanais(BandeirasDoHost::de(argumentos));
}

extern "C" int lumora_main(int argc, char** argv) {
    // Before anything can set an activity tag or count a failure.
    diagnosticos_da_raiz::ligar();
    idioma_da_raiz::ligar();
    const qint64 pai = fim_com_o_pai::paiAtual();
    memoria_livre::fixarLimiarDoMapeamento();
    QStringList argumentos;
    for (int i = 1; i < argc; ++i)
        argumentos << QString::fromLocal8Bit(argv[i]);
    // A messages window ends with its parent, before its token is even read: once the parent is
    // gone, whoever takes its port would get the token and every command.
    if (janela_mensagens_protocolo::pedeJanelaMensagens(argumentos) && !fim_com_o_pai::terminarComOPai(pai))
        return modos::saidaFalhaDasMensagens;
    argumentos += argumentos_herdados::ler();

    modos::Escolha escolha;
    try {
        escolha = modos::escolher(argumentos);
    } catch (const json::ErroDeFormato&) {
        // Before anything else: no window, nothing written.
        return modos::saidaArgumentosMensagens;
    }

    AplicacaoLumora app(argc, argv);
    // Descendants that detach stay this program's children, so stops and the exit find them.
    nucleo::tornarColhedor();
    // The projects wing sits below git, the network folders and the terminals and asks them
    // through these.
    git_nos_projetos::ligar();
    PastasEmRede::ligarAosProjetos(&servicos::pastasEmRede);
    terminal_e_projetos::ligar();
    nomear();
    switch (escolha.modo) {
    case modos::Modo::mensagens:
        QTimer::singleShot(0, &app, [configuracao = *escolha.mensagens] {
            [[maybe_unused]] auto emCurso = iniciarMensagens(configuracao);
        });
        return QApplication::exec();
    case modos::Modo::mascote:
        QTimer::singleShot(0, &app, [caminho = escolha.mascote] {
            [[maybe_unused]] auto emCurso = iniciarMascote(caminho);
        });
        return QApplication::exec();
    case modos::Modo::flutuante:
    case modos::Modo::principal:
        // A main window that already runs takes this launch's link, or without one comes to
        // the front, and this launch ends: one main window per person.
        if (escolha.modo == modos::Modo::principal) {
            const QString link = deep_links::linkParaAJanelaAberta(argumentos).value_or(QString());
            if (instancia_unica::entregar(link)) return 0;
            // This start serves at once, long before its window is drawn: a launch during the
            // boot hands its link over (kept until the window takes links) instead of opening
            // a second window on the same home. A launch that won the socket a moment earlier
            // (or one still busy with its own boot) takes this one's link the same way.
            if (!partes_da_plataforma::instanciaUnica().servir(nullptr) &&
                instancia_unica::janelaPrincipalResponde()) {
                if (!instancia_unica::entregar(link, 15'000))
                    depuracao::escrever(
                        QStringLiteral("[instancia] a janela aberta não respondeu; este início termina"));
                return 0;
            }
        }
        ganchos_de_erro::instalar();
        QTimer::singleShot(0, &app, [escolha] { [[maybe_unused]] auto emCurso = iniciarJanelas(escolha); });
        const int codigo = QApplication::exec();
        inicio::depoisDoLaco();
        return codigo;
    }
    return 0;
}
