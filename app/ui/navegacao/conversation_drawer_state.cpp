/*
 * Turns changes in the shared registries into rebuild requests for the conversation drawer.
 * `initState` takes a first snapshot, connects the signals, queues the slow checks behind the
 * first drawing and then starts the timer. The slots refresh what their source affects: tasks and
 * missions re-read the owner and the work map, projects invalidate the cached rows and tabs, and
 * the others just ask for a rebuild. They end in `_reconstruirSeNaTela`, so a hidden drawer gets
 * fresh data but no signal.
 */
#include "ui/navegacao/conversation_drawer_state.h"

#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/provedores/provedores.h"
#include "core/base/assincrono.h"
#include "core/base/relogio.h"
#include "core/conversas/lista_de_conversas.h"
#include "core/conversas/status_na_lista.h"
#include "core/projetos/projeto.h"
#include "core/terminal/conexao_automatica.h"
#include "core/tarefas/missao_longa.h"
#include "core/tarefas/tarefas.h"
#include "sync/zu_sync.h"
#include "ui/base/area_trabalho.h"

#include <QWidget>

ConversationDrawerState::ConversationDrawerState(QWidget* gaveta, bool embutida, ServicosDaGaveta servicos)
    : _servicos(servicos), _gaveta(gaveta), _embutida(embutida) {}

ConversationDrawerState::~ConversationDrawerState() {
    // The timer type is only forward-declared in the header, so this destructor has to stay in a
    // source file where the type is complete. The pointer is null when `initState` did not run.
    if (_periodico) _periodico->parar();
}

void ConversationDrawerState::initState() {
    contaDasLinhas = _servicos.sessaoDaConta.contaDasConversas();
    trabalho = _servicos.lista.trabalhoDeTarefasNaLista();

    connect(&_servicos.tarefas, &Tarefas::mudou, this, &ConversationDrawerState::_tarefasMudaram);
    connect(&_servicos.missoes, &MissoesLongas::mudou, this, &ConversationDrawerState::_tarefasMudaram);
    connect(&_servicos.projetos, &Projetos::mudou, this, &ConversationDrawerState::_projetosMudaram);
    connect(&_servicos.conexoes, &ConexaoAutomatica::mudou, this,
            &ConversationDrawerState::_autoConexaoMudou);
    // The rows mark the conversations open in the work area's mosaic.
    connect(&_servicos.area, &AreaTrabalho::mudou, this, &ConversationDrawerState::_mosaicoMudou);
    connect(&_servicos.status, &StatusDasConversas::mudou, this, &ConversationDrawerState::_mosaicoMudou);

    // After the first frame: nothing of this holds up the drawer's first drawing.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Queued on this object, so the whole call is dropped if the state is destroyed before
            // the event loop reaches it.
            _conferirPastas();
            assincrono::soltar(olharNuvemParaTeste(), u"[gaveta] nuvem: "_qs);
            if (_embutida) assincrono::soltar(_servicos.sessaoDaConta.atualizarNaoLidas(), u"[gaveta] "_qs);
        },
        Qt::QueuedConnection);

    _periodico = std::make_unique<relogio::Temporizador>();
    _periodico->setRepetir(true);
    connect(_periodico.get(), &relogio::Temporizador::disparou, this, [this] {
        // In the background the tick does nothing.
        if (_servicos.sessaoDaConta.emPrimeiroPlano()) _conferirPastas();
    });
    _periodico->iniciar(intervaloDaConferenciaMs);
}

void ConversationDrawerState::_conferirPastas() {
    // Started, not awaited: a run in progress is shared.
    assincrono::soltar(_servicos.projetos.conferirPastas(), u"[gaveta] pastas: "_qs);
}

bool ConversationDrawerState::_naTela() const {
    return _gaveta && _gaveta->isVisible();
}

void ConversationDrawerState::_reconstruirSeNaTela() {
    if (_naTela()) Q_EMIT reconstruir();
}

void ConversationDrawerState::_tarefasMudaram() {
    // Refreshed even while the drawer is hidden and no signal goes out, so these fields are
    // current when it is next built.
    contaDasLinhas = _servicos.sessaoDaConta.contaDasConversas();
    trabalho = _servicos.lista.trabalhoDeTarefasNaLista();
    _reconstruirSeNaTela();
}

void ConversationDrawerState::_projetosMudaram() {
    // Project headers and tabs depend on the registry; the counts do not.
    linhas.invalidar();
    abas.invalidar();
    _reconstruirSeNaTela();
}

void ConversationDrawerState::_autoConexaoMudou() {
    _reconstruirSeNaTela();
}

void ConversationDrawerState::_mosaicoMudou() {
    _reconstruirSeNaTela();
}

QCoro::Task<> ConversationDrawerState::olharNuvemParaTeste() {
    // This object can be destroyed while a request is pending, so its members are reached through
    // `self` after the awaits. The profile and the client live in the coroutine frame and stay
    // valid.
    QPointer<ConversationDrawerState> self(this);
    const QList<Conversation>& conversas = _servicos.lista.conversas();
    const bool emPasta = std::any_of(conversas.cbegin(), conversas.cend(),
                                     [](const Conversation& c) { return !c.projeto.isEmpty(); });
    // Without a conversation in a folder the look-up ends here, before a key is read or a request
    // is sent.
    if (!emPasta) co_return;
    Provedores& provedores = _servicos.provedores;
    const auto perfil = provedores.provedorDaSincronia();
    if (!perfil) co_return;
    std::optional<QHash<QString, bool>> mapa;
    try {
        const QString chave = co_await provedores.chaveDoPerfil(perfil->id);
        const ZuSync cliente(perfil->baseUrl, chave, ZuSync::limitePadraoMs);
        const Json resposta = co_await cliente.nuvemSessoes();
        mapa = lista_de_conversas::sessoesDaNuvem(resposta);
    } catch (...) {
        // A failed look-up shows no state on any header.
        mapa = QHash<QString, bool>();
    }
    // A reply that arrives when the drawer is gone or hidden is discarded: `sessoesDaNuvem` keeps
    // its earlier contents and no rebuild is requested.
    if (!self || !self->_naTela()) co_return;
    self->sessoesDaNuvem = *mapa;
    Q_EMIT self->reconstruir();
}
