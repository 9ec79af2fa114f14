// One chat turn: its entry, the zone it runs in and the order of its phases. The
// phases live in turno_admissao.cpp (admission, refusals, placeholder),
// turno_missao.cpp (mission cycle), turno_resposta.cpp (answer and end) and
// turno_falha.cpp (failure path and cleanup).
//
// Every phase gets the turn's working state (Turno) and checks, after each wait, that
// the application is not shutting down and that its session is still the one in
// SessoesDoTurno (a deleted conversation or an owner change replaces it).

#include "core/app_state/turno/turno.h"
#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/envio/fila_de_envio.h"
#include "core/app_state/lista/lista_de_conversas.h"
#include "core/app_state/servicos.h"
#include "core/app_state/turno/motor_do_turno.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/conversas/modo_codigo.h"
#include "core/permissoes/modo_plano.h"
#include "core/permissoes/permissoes.h"
#include "core/projetos/projeto.h"
#include "core/registros/ids.h"
#include "data/db.h"
#include "sinapses/sinapses_estado.h"

namespace {

bool temParte(const Message& m, QLatin1String tipo) {
    for (const ContentPart& p : m.parts)
        if (p.type() == tipo) return true;
    return false;
}

// A plan part whose stored plan is still a request makes the turn run in plan mode.
bool pedePlano(const Message& m) {
    for (const ContentPart& p : m.parts) {
        if (p.type() != u"plano") continue;
        const auto plano = json::tentarLer(p.text().value_or(QString()));
        if (!plano || !plano->is_object()) continue;
        const Json* estado = json::campo(*plano, "estado");
        if (estado && estado->is_string() && json::qs(*estado) == u"pedido") return true;
    }
    return false;
}

bool itemNaFila(const FilaRemota& fila, const QString& id) {
    for (const Json& item : fila.itens()) {
        const Json* v = json::campo(item, "id");
        if (v && json::formaDeTexto(*v) == id) return true;
    }
    return false;
}

} // namespace

QCoro::Task<> MotorDoTurno::gerar(Conversation conversa, std::optional<Message> mensagem,
                                  std::optional<Message> origem, Zona zona) {
    std::optional<Message> efetiva = mensagem ? mensagem : origem;
    if (!efetiva) co_return;
    if (temParte(*efetiva, QLatin1String("plano_fila")) &&
        !FilasDePrompts::leaseDoPlanoViva(conversa.id, efetiva->id))
        co_return;
    // Plan mode is set either way, so a plan scope of the caller never reaches the turn.
    Zona daVez = zona.comModoPlano(pedePlano(*efetiva));
    const auto projeto = servicos::projetos().porNome(conversa.projeto);
    const QString identidade = projeto ? projeto->identidadeNoCatalogo() : QString();
    const QString dono =
        servicos::store().preferenciasCarregadas() ? servicos::store().donoDasPermissoes() : QString();
    std::function<QCoro::Task<>(Zona)> corpo = [this, conversa, mensagem, efetiva](Zona z) -> QCoro::Task<> {
        return _generateInterna(std::move(z), conversa, mensagem, efetiva);
    };
    co_await Permissoes::rodarNoProjeto<void>(std::move(daVez), dono, identidade, std::move(corpo));
}

QCoro::Task<> MotorDoTurno::_generateInterna(Zona zona, Conversation conversa,
                                             std::optional<Message> mensagem,
                                             std::optional<Message> efetiva) {
    auto t = std::make_shared<Turno>(conversa);
    t->zona = zona;
    t->mensagem = mensagem;
    t->efetiva = efetiva;

    t->modoPlano = ModoPlano::ativo(zona);
    if (t->modoPlano) t->contaEsperada = _anfitriao.sessaoDaConta().contaDasConversas();

    // A turn of a shared queue runs only on the queue's executor device.
    const auto compartilhada = FilasDePrompts::filaCompartilhadaDe(conversa.id);
    const bool daFilaCompartilhada =
        (mensagem && compartilhada && itemNaFila(*compartilhada, mensagem->id)) ||
        (conversa.codigo && _anfitriao.envio().vinculada(conversa.id));
    if (daFilaCompartilhada && (!compartilhada || compartilhada->descartada || !compartilhada->executor() ||
                                compartilhada->leases.isEmpty()))
        co_return;

    t->geracaoDaFila = _anfitriao.envio().geracaoDasFilas();

    if (!Permissoes::naCercaDaSinapse(zona)) {
        auto sinapse = _anfitriao.sinapses().daConversa(conversa.id);
        if (!sinapse) sinapse = _anfitriao.sinapses().daConversa(conversa.conversaPaiId);
        if (sinapse || conversa.origem == u"sinapse") {
            const QStringList pastas = sinapse ? _anfitriao.sinapses().pastasDe(sinapse->id) : QStringList{};
            std::function<QCoro::Task<>(Zona)> dentro = [this, conversa, mensagem, efetiva](Zona z) {
                return gerar(conversa, mensagem, efetiva, std::move(z));
            };
            co_await Permissoes::rodarNaCercaDaSinapse<void>(zona, pastas, std::move(dentro));
            co_return;
        }
    }

    // The house engine follows the code mode: the turn's copy is corrected at once, so this
    // turn already asks the right engine, and the conversation is stored without holding it up.
    if (!t->modoPlano)
        assincrono::soltar(_anfitriao.ajustes().acertarMotorDe(t->conversa), QStringLiteral("[motor] "));

    if (_anfitriao.encerrando()) {
        if (mensagem) co_await _anfitriao.envio().reenfileirarAguardandoVaga(conversa, *mensagem);
        co_return;
    }
    // Taken and claimed before any further wait: one turn per conversation.
    t->sessao = _sessoesDoTurno().sessaoDe(conversa.id);
    if (t->sessao->ocupada()) {
        if (mensagem) co_await _anfitriao.envio().reenfileirarAguardandoVaga(conversa, *mensagem);
        co_return;
    }
    t->sessao->gerando = true;
    t->sessao->trabalhoNaLista = TrabalhoNaLista::parado;
    t->sessao->cancelada = false;

    // Servers active when a turn starts stay with the conversation from now on; pinning them
    // never holds the turn up, and its failure is not the turn's.
    if (!t->modoPlano)
        assincrono::soltar(_anfitriao.ajustes().cravarMcpsDe(t->conversa), QStringLiteral("[mcp] "));

    t->temMissao =
        !t->modoPlano && _anfitriao.ajustes().modoCodigoDe(conversa, zona) && !conversa.segundoPlano;

    std::exception_ptr falha;
    try {
        const bool seguir = co_await _admitirEPreparar(t);
        if (seguir) {
            co_await _responder(t);
            co_await _encerrarTurno(t);
        }
    } catch (...) {
        falha = std::current_exception();
    }
    if (falha) co_await _falharTurno(t, falha);
    co_await _limparTurno(t);
}

bool MotorDoTurno::_sessaoAindaEhDoTurno(const Turno& t) const {
    return _sessoesDoTurno().sessoes().value(t.conversa.id) == t.sessao;
}

QCoro::Task<> MotorDoTurno::tituloProvisorio(Conversation conversa, QString texto) {
    if (servicos::store().preferenciasCarregadas() && !servicos::store().titulosAutomaticos()) co_return;
    const QString limpo = texto.trimmed();
    if (conversa.title != u"Nova conversa" || limpo.isEmpty()) co_return;
    conversa.title = limpo.size() > 48 ? limpo.left(48) + QStringLiteral("...") : limpo;
    co_await servicos::db().upsertConversation(conversa);
    // The copies the screens read follow the stored title.
    _anfitriao.conversaAberta().editarAtual(conversa.id, [&](Conversation& c) { c.title = conversa.title; });
    _anfitriao.lista().definirTituloNaPagina(conversa.id, conversa.title);
}
