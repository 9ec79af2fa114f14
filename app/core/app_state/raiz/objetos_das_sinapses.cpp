// The companions' state, made by the root on its one host (objetos_da_raiz.h), and the host's
// answers to what it asks of the rest of the program: the central state's account, foreground,
// providers and conversations, the account server, the store and the scheduler. Each answer is
// looked up at its call, so a test that replaces the store or the database is seen by the next.

#include "core/app_state/app_state.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/lista/lista_de_conversas.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/servicos.h"
#include "core/app_state/sincronia/sincronia_da_conta.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/automacoes/automacoes.h"
#include "core/espelho/espelho.h"
#include "core/espelho/juncao_de_conversas.h"
#include "core/nucleo/cerca.h"
#include "core/portas/conta_de_sync.h"
#include "core/tarefas/tarefas.h"
#include "data/db.h"
#include "data/store.h"
#include "data/store_preferencias.h"
#include "plataforma/pastas.h"
#include "sinapses/diario.h"
#include "sinapses/integracoes_nativas.h"
#include "sinapses/sinapses_api.h"

#include <QCoreApplication>
#include <QWidget>

// The state is built inside the member on the first call, with the root's host as its only
// argument. _aposentarSinapses rebuilds it in that same storage, so the reference given out here
// keeps its address, though not its contents.
SinapsesEstado& AppState::sinapses() {
    if (!_sinapses) _sinapses.emplace(objetosDaRaiz());
    return *_sinapses;
}

DiarioDeBordo& AppState::diarioDeBordo() {
    // Made once and left alone by _aposentarSinapses, so the diary carries over when the state
    // beside it is remade.
    if (!_diarioDeBordo) _diarioDeBordo = new DiarioDeBordo;
    return *_diarioDeBordo;
}

void AppState::_aposentarSinapses() {
    // In the same place: the alerts' source the boot made and the desktop ties of this root hold
    // it. The mood engines read on the old one go with it, and the moods' sources the boot put
    // there.
    if (!_sinapses) return;
    // The old state is wholly destroyed before the new one is constructed, so the two never hold
    // the host at the same time.
    _sinapses.reset();
    _sinapses.emplace(objetosDaRaiz());
}

QString ObjetosDaRaiz::contaAtual() {
    const app_state::ContaDeSync* conta = app_state::contaDeSync();
    // A null string covers both cases: no sync account at all, and one that is not connected.
    // Callers cannot tell them apart.
    return conta && conta->contaConectada() ? conta->idDaConta() : QString();
}

bool ObjetosDaRaiz::emPrimeiroPlano() {
    return AppState::instance().emPrimeiroPlano();
}

bool ObjetosDaRaiz::temServidor() {
    return true;
}

QCoro::Task<Json> ObjetosDaRaiz::pedirAoServidor(QByteArray verbo, QString caminho, Json corpo) {
    // Not a coroutine itself: the arguments are moved into the request and its task goes straight
    // to the caller, who awaits it.
    return SinapsesApi::pedir(std::move(verbo), std::move(caminho), std::move(corpo));
}

Preferencias* ObjetosDaRaiz::loja() {
    return &servicos::store().preferencias();
}

void ObjetosDaRaiz::ouvirEstadoCentral(std::function<void()> aoMudar) {
    AppState& raiz = AppState::instance();
    // The root is the connection's context and no handle is returned, so a listener stays until
    // the root is destroyed: what aoMudar captures must live as long. Calling twice registers two
    // listeners, and each change then runs both.
    QObject::connect(&raiz, &AppState::mudou, &raiz, std::move(aoMudar));
}

QString ObjetosDaRaiz::donoDasConversas() {
    return AppState::instance().sessaoDaConta().contaDasConversas();
}

std::pair<QString, QString> ObjetosDaRaiz::provedorAtivo() {
    const std::optional<ProviderProfile> p = AppState::instance().provedores().provedorAtivo();
    // The id comes first and the model second; with no active provider both are null strings.
    return p ? std::pair{p->id, p->model} : std::pair<QString, QString>();
}

int ObjetosDaRaiz::fusoAtual() {
    return sinapses_estado::_fusoMinutos();
}

Automacoes* ObjetosDaRaiz::agendador() {
    return &servicos::automacoes();
}

QCoro::Task<> ObjetosDaRaiz::apagarConversa(QString conversaId) {
    // An id the database does not know ends here, so the list is never asked to delete it.
    if (!(co_await servicos::db().getConversation(conversaId))) co_return;
    co_await AppState::instance().lista().excluirConversa(conversaId);
}

QCoro::Task<> ObjetosDaRaiz::reabrirSeAberta(QString conversaId) {
    ConversaAberta& conversa = AppState::instance().conversaAberta();
    const std::optional<Conversation>& aberta = conversa.atual();
    // Only the conversation on screen is reopened; for another id, or with none open, nothing
    // happens. The id handed on is this coroutine's own copy, not a piece of the conversation
    // being replaced.
    if (aberta && aberta->id == conversaId) co_await conversa.abrirConversa(conversaId);
}

QString ObjetosDaRaiz::falaComparavel(const QString& texto) {
    return juncao_de_conversas::falaComparavel(texto);
}

const PortasDosLegados& ObjetosDaRaiz::portasDosLegados() {
    return _legados;
}

DiarioDeBordo& ObjetosDaRaiz::diarioDeBordo() {
    return AppState::instance().diarioDeBordo();
}

QString ObjetosDaRaiz::programaDoMascote() {
    return nucleo::caminhoReal(QCoreApplication::applicationFilePath());
}

QString ObjetosDaRaiz::pastaDoMascote() {
    return pastas::suporteDoApp();
}

void ObjetosDaRaiz::definirJanelaPrincipal(QWidget* janela) {
    _janelaPrincipal = janela;
}

void ObjetosDaRaiz::mostrarJanelaPrincipal() {
    // None before the window's start names it, nor once it is gone.
    if (!_janelaPrincipal) return;
    // Showing comes first, since a hidden or minimised window cannot usefully be raised or given
    // focus. showNormal also takes the window out of maximised or full screen.
    _janelaPrincipal->showNormal();
    _janelaPrincipal->raise();
    _janelaPrincipal->activateWindow();
}

void ObjetosDaRaiz::abrirSinapseDoMascote(QString sinapseId) {
    AppState::instance().integracoesDasSinapses().abrir(std::move(sinapseId));
}

void ObjetosDaRaiz::abrirAlertaDoMascote(QString sinapseId, QString alertaId) {
    AppState::instance().integracoesDasSinapses().abrirAlertaDoDesktop(sinapseId, alertaId);
}

void ObjetosDaRaiz::voltarParaConversaDoMascote(std::optional<QString> sinapseId) {
    AppState::instance().integracoesDasSinapses().voltarParaConversa(sinapseId);
}

PortasDosLegados ObjetosDaRaiz::_portasDosLegados() {
    // The functions are matched to the struct's fields by position, so their order must follow its
    // declaration. They capture nothing and look each service up when called, so the struct stays
    // usable after the database is remade.
    return {
        [] { return servicos::db().idsDeConversasDeOrigem(); },
        [](QString id) { return servicos::db().getConversation(std::move(id)); },
        [](QString id) { return servicos::db().listMessages(std::move(id)); },
        [](Conversation mantida, QString sai, QList<Message> mensagens) {
            return servicos::db().juntarConversas(std::move(mantida), std::move(sai), std::move(mensagens));
        },
        [](QString antiga, QString nova) {
            return servicos::automacoes().trocarConversaDaSinapse(std::move(antiga), std::move(nova));
        },
        [](QString conversaId) {
            // Tells whether a conversation is in use, stopping at the first yes: a turn being
            // generated, then a running automation, then a task. The answer holds only for the
            // moment of the call.
            if (AppState::instance().sessoesDoTurno().conversaGerando(conversaId)) return true;
            for (const Automacao& a : servicos::automacoes().todas())
                if (a.executando && a.conversaId == conversaId) return true;
            for (const Tarefa& t : servicos::tarefas().tudo())
                if (t.conversaId == conversaId &&
                    (t.estado == models::EstadoTarefa::rodando || t.estado == models::EstadoTarefa::pausada))
                    return true;
            return false;
        },
        [](Message m) { return servicos::db().upsertMessage(std::move(m)); },
        [](Conversation conversa, QString idRemoto, Message m) -> QCoro::Task<> {
            // This lambda is a coroutine, so its parameters are taken by value and live in its
            // frame across the wait. A capture would live in the closure instead, which would then
            // have to outlast the upload.
            co_await AppState::instance().sincronia().espelho().subirAnexosLegadosDaSinapse(
                std::move(conversa), std::move(idRemoto), std::move(m));
        },
    };
}
