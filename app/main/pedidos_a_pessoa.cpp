/*
 * Connects work that needs a person's answer to dialogs over the main window. The three ligar
 * functions install the handlers at start-up; a permission prompt or an AI question then sends a
 * notice if the app is not in front, and opens its dialog inside aguardandoEnquanto, which covers
 * the conversation's wait. The terminal questions go straight to their dialogs, with neither
 * notice nor wait. Windows are held through QPointer, so a destroyed one reads as null.
 */
#include "main/pedidos_a_pessoa.h"

#include "core/app_state/servicos.h"
#include "core/terminal/terminal.h"
#include "ui/identidade_servidor/identidade_servidor.h"
#include "ui/terminal_view/casa_remota.h"

#include "core/app_state/app_state.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/avisos/push.h"
#include "core/base/assincrono.h"
#include "core/base/relogio.h"
#include "core/conversas/status_na_lista.h"
#include "core/ferramentas/pergunta_para_pessoa.h"
#include "core/permissoes/contexto_de_edicao.h"
#include "core/permissoes/permissoes.h"
#include "core/texto/idioma.h"
#include "core/texto/redator.h"
#include "ui/chat/dialogo_pergunta.h"
#include "ui/permissoes/permissoes_page.h"

#include <QGuiApplication>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace pedidos_a_pessoa {

namespace {

// Takes its arguments by value because the coroutine can outlive the call that started it. A
// window already gone means a refusal, with no notice sent.
QCoro::Task<bool> pedirNaJanela(QPointer<QWidget> janela, Zona zona, Capacidade capacidade,
                                PedidoDeAutorizacao pedido, bool somenteUmaVez, QString aviso) {
    if (!janela) co_return false;
    _avisarQuePrecisaDeVoce(aviso);
    // The window is looked up only when this runs, so one destroyed in the meantime is passed on
    // as null and not as a dangling pointer.
    std::function<QCoro::Task<bool>()> pedir = [janela, zona, capacidade, pedido, somenteUmaVez] {
        return permissoes_page::pedirAutorizacao(janela.data(), zona, capacidade, pedido,
                                                 ContextoDeEdicao::cancelamento(zona), somenteUmaVez);
    };
    co_return co_await servicos::statusDasConversas().aguardandoEnquanto<bool>(zona, std::move(pedir));
}

// The two prompts over the main window the start names; kept to the end of the process, so a
// prompt already asked outlives a later start's window.
class PedidosNaJanela final : public PedidosDasPermissoes {
public:
    QPointer<QWidget> janela;

    QCoro::Task<bool> pedirAutorizacao(Zona zona, Capacidade capacidade, PedidoDeAutorizacao pedido) override {
        // The notice leaves for the account server and other devices: a message to a customer
        // (its name, its text) never does; a generic line says what waits.
        const QString aviso = capacidade == Capacidade::mensagens
                                  ? idioma::t(u"Um pedido nas Mensagens espera a sua confirmação."_s)
                                  : pedido.descricao();
        // aviso is worked out in its own statement because pedido is moved from in this call.
        return pedirNaJanela(janela, std::move(zona), capacidade, std::move(pedido), false, aviso);
    }
    QCoro::Task<bool> aprovarEdicao(Zona zona, QString caminho, QString previa) override {
        // The path and the preview go only into the dialog; the notice carries a fixed line, so no
        // file content leaves with it.
        const PedidoDeAutorizacao pedido{TipoDePedido::comum, caminho + u"\n\n"_s + previa, {}};
        return pedirNaJanela(janela, std::move(zona), Capacidade::arquivos, pedido, true,
                             idioma::t(u"Aprovar antes de gravar"_s));
    }
};

// The servers' three questions over the main window the start names; kept to the end of the
// process, like the prompts above.
class PerguntasNaJanela final : public PerguntasDosTerminais {
public:
    QPointer<QWidget> janela;

    bool responde(PerguntaDoTerminal) const override { return true; }
    QCoro::Task<bool> confiarNaIdentidade(DesafioDeIdentidade desafio) override {
        return identidade_servidor::perguntarIdentidade(janela, std::move(desafio));
    }
    QCoro::Task<bool> permitirCasa(Servidor servidor) override {
        return terminal_view::permitirCasaRemota(janela, std::move(servidor));
    }
    QCoro::Task<bool> permitirArquivo(Servidor servidor) override {
        return terminal_view::permitirArquivoRemoto(janela, std::move(servidor));
    }
};

} // namespace

// The live check as well as the test hook: _avisarQuePrecisaDeVoce calls whatever is stored here,
// and a replacement stays until another is assigned.
std::function<bool()>& naFrenteParaTeste() {
    static std::function<bool()> naFrente = [] {
        return QGuiApplication::applicationState() == Qt::ApplicationActive;
    };
    return naFrente;
}

void _avisarQuePrecisaDeVoce(const QString& texto) {
    if (naFrenteParaTeste()()) return;
    // The notice reaches the account server and other devices: a command's tokens never do.
    QString preparado = RedatorDeSegredos::redigir(texto).simplified();
    // Cutting comes after redaction, as a secret cut in half might no longer be recognised. A text
    // of 200 characters becomes 140 and the ellipsis.
    if (preparado.size() > 140) preparado = preparado.left(140) + u"…"_s;
    const auto& aberta = AppState::instance().conversaAberta().atual();
    const QString id = aberta ? aberta->id : QString();
    // The same text for the same open conversation within one clock minute builds the same key:
    // 60,000 ms and 119,999 ms both give minute 1, and 120,000 ms gives 2. With no conversation
    // open the id is empty and the link too.
    const QString chave = u"aprovacao#"_s + id + u'#' + QString::number(qHash(preparado)) + u'#' +
                          QString::number(relogio::agoraMs() / 60'000);
    const QString link = id.isEmpty() ? QString() : u"lumora://conversa/"_s + id;
    assincrono::soltar(
        pushDaRaiz().avisarDoAparelho(chave, link, preparado, idioma::t(u"O Lumora está esperando você"_s)),
        u"[avisos] não avisei que o Lumora espera: "_s);
}

void ligarPermissoes(QPointer<QWidget> janela) {
    Permissoes& permissoes = servicos::permissoes();
    permissoes.carregar();
    // Made once and never deleted, so the pointer given to the root stays valid; a later call only
    // changes the window that new prompts use.
    static auto* pedidos = new PedidosNaJanela;
    pedidos->janela = janela;
    objetosDaRaiz().definirPedidosDasPermissoes(pedidos);
}

void ligarPerguntas(QPointer<QWidget> janela) {
    // Each call replaces the handler. A coroutine lambda reads its captures from the closure, not
    // from its own frame, so janela is copied into perguntar before the first suspension and not
    // read after it.
    PerguntaParaPessoa::responsavel() =
        [janela](Zona zona, PerguntaParaPessoa pergunta) -> QCoro::Task<std::optional<QString>> {
        if (!janela) co_return std::nullopt;
        _avisarQuePrecisaDeVoce(pergunta.pergunta);
        std::function<QCoro::Task<std::optional<QString>>()> perguntar = [janela, pergunta] {
            return dialogo_pergunta::pedirRespostaDaPessoa(janela.data(), pergunta);
        };
        auto espera = servicos::statusDasConversas().aguardandoEnquanto<std::optional<QString>>(
            zona, std::move(perguntar));
        co_return co_await std::move(espera);
    };
}

void ligarServidoresSsh(QPointer<QWidget> janela) {
    // One lasting object, as in ligarPermissoes: a second start redirects later questions to its
    // window, while those already asked keep the window they were given.
    static auto* perguntas = new PerguntasNaJanela;
    perguntas->janela = janela;
    objetosDaRaiz().definirPerguntasDosTerminais(perguntas);
}

} // namespace pedidos_a_pessoa
