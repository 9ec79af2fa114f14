/*
 * Works out what the strip above a conversation says and keeps it up to date. faixaDe only reads
 * state: from the conversation, settings, turns, projects and terminals it returns values without
 * actions, or nothing when the strip has to be hidden. The widget connects the change signals of
 * these sources to reconstruir, which computes the values afresh, adds the click actions that suit
 * them and passes the result to the view. Those actions run later, so they look up the
 * conversation's state again when clicked.
 */
#include "ui/chat/chips_de_contexto.h"

#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/turno/motor_do_turno.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/base/assincrono.h"
#include "core/projetos/projeto.h"
#include "core/registros/leitura_da_execucao.h"
#include "core/terminal/terminal.h"
#include "core/texto/idioma.h"
#include "ui/base/area_trabalho.h"
#include "ui/base/tema.h"
#include "ui/chat/mcp_conversa.h"
#include "ui/chat/tela_vazia.h"

#include <QPointer>
#include <algorithm>
#include <iterator>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The nickname of an SSH server: the current project's when it lives there, else the first
// SSH project on that host, user and port that has one; "Remoto" when none has.
QString apelidoDoServidor(const QString& host, const QString& usuario, int porta,
                          const std::optional<Projeto>& atual, const Projetos& projetos) {
    // Host names match without regard to case, user names do not: "Srv" and "srv" are the same
    // host, "Root" and "root" are two users. Spaces around either are ignored, and a local project
    // does not match.
    const auto mesmoServidor = [&](const Projeto& p) {
        return p.remoto() && p.host.trimmed().compare(host.trimmed(), Qt::CaseInsensitive) == 0 &&
               p.usuario.trimmed() == usuario.trimmed() && p.porta == porta;
    };
    if (atual && mesmoServidor(*atual) && !atual->apelido.trimmed().isEmpty()) return atual->apelido.trimmed();
    for (const Projeto& p : projetos.todos())
        if (mesmoServidor(p) && !p.apelido.trimmed().isEmpty()) return p.apelido.trimmed();
    return idioma::t(u"Remoto"_s);
}

} // namespace

namespace chips_de_contexto {

std::optional<FaixaDeTrabalho> faixaDe(const ConversaAberta& conversa, const AjustesDaConversa& ajustes,
                                       const SessoesDoTurno& sessoes, const Projetos& projetos,
                                       const Terminais& terminais) {
    const std::optional<Conversation>& aberta = conversa.atual();
    if (ajustes.precisaEscolherModo()) return std::nullopt;
    if (aberta && aberta->origem == u"sinapse"_s && conversa.mensagens().isEmpty())
        return std::nullopt;

    // The interface runs outside any companion's folder fence: the registry's current
    // project is the one in use.
    const std::optional<Projeto> atual = projetos.atual();
    FaixaDeTrabalho f;
    f.contexto = ajustes.zu()                   ? ContextoVisual::zuSuporte
                 : ajustes.modoCodigoDe(aberta) ? ContextoVisual::vibeCoding
                                                : ContextoVisual::chatAgent;
    // The registry's current project wins; the name kept in the conversation is used only when the
    // registry has none.
    std::optional<QString> projeto;
    if (atual)
        projeto = atual->nome;
    else if (aberta && !aberta->projeto.isEmpty())
        projeto = aberta->projeto;

    // Queued prompts are not shown. The stage is read from one message, the last shown answer
    // (or the one streaming), found from the end back: a long conversation is neither copied
    // nor walked whole each time the strip is built again.
    const QList<Message>& todas = conversa.mensagens();
    const bool gerando = sessoes.streaming();
    const std::optional<QString> transmitindo = sessoes.mensagemTransmitindoId();
    // While an answer streams but its id is not known yet, nothing is searched and mostradas stays
    // empty, so an older answer is not taken for the running one. This also makes the dereference
    // of transmitindo in the loop valid, as a generating turn gets there only with an id.
    const bool procurar = !gerando || (transmitindo && !transmitindo->isEmpty());
    QList<Message> mostradas;
    for (auto it = todas.crbegin(); procurar && it != todas.crend(); ++it) {
        if (it->status == QLatin1StringView(models::statusNaFila)) continue;
        // With the messages user, answer A, answer B and B streaming, the first step from the end
        // matches B. When nothing streams, the last message with the assistant role is taken.
        if (gerando ? it->id != *transmitindo : it->role != u"assistant"_s) continue;
        mostradas << *it;
        break;
    }
    const std::optional<ExecucaoDaTarefa> execucao =
        contexto_conversa::execucaoDaFaixa(gerando, transmitindo, mostradas);
    // Streaming without a readable execution counts as plain answering, which the label functions
    // below receive in place of a stage.
    const bool respondendo = gerando && !execucao;
    const bool aguardandoProjeto = f.contexto == ContextoVisual::vibeCoding && !projeto;

    // A code chat without a project shows only the wait for one: place, project and running stage
    // keep their defaults, while the MCP fields are still filled below.
    if (aguardandoProjeto) {
        f.rotuloDaEtapa = idioma::t(u"Aguardando projeto"_s);
    } else {
        const std::optional<QString> etapa =
            execucao ? std::optional<QString>(leitura_da_execucao::etapaEfetiva(*execucao)) : std::nullopt;
        f.rotuloDaEtapa = contexto_conversa::rotuloDaEtapa(etapa, respondendo);
        f.etapaEmCurso = contexto_conversa::etapaEmCurso(etapa, respondendo);
        if (f.contexto == ContextoVisual::vibeCoding) {
            f.rotuloDoProjeto = projeto;
            const std::shared_ptr<Terminal> terminal =
                aberta ? terminais.porId(aberta->id) : std::shared_ptr<Terminal>();
            const bool projetoRemoto = atual && atual->remoto();
            if (projetoRemoto || (terminal && terminal->emSsh())) {
                // The server is where the terminal points (else the project's host); its
                // nickname is the one an SSH project on that server was given.
                const bool peloTerminal = terminal && terminal->emSsh();
                // Without an SSH terminal this branch is reached only when atual holds a remote
                // project, so atual may be dereferenced. With both, the terminal's address wins,
                // even if it points to another server.
                const QString host = peloTerminal ? terminal->host : atual->host;
                const QString usuario = peloTerminal ? terminal->usuario : atual->usuario;
                const int porta = peloTerminal ? terminal->porta : atual->porta;
                f.rotuloDoLugar = apelidoDoServidor(host, usuario, porta, atual, projetos);
            } else {
                f.rotuloDoLugar = idioma::t(u"Neste aparelho"_s);
            }
        }
    }
    const QString mcp = mcp_conversa::rotuloMcpDaConversa(ajustes, aberta);
    if (!mcp.isEmpty()) f.rotuloMcp = mcp;
    f.mcpFixo = ajustes.mcpCravadoNaConversa(aberta);
    return f;
}

} // namespace chips_de_contexto

ChipsDeContexto::ChipsDeContexto(ConversaAberta& conversa, const AjustesDaConversa& ajustes,
                                 const MotorDoTurno& motor, const SessoesDoTurno& sessoes, QWidget* pai,
                                 Projetos& projetos, Terminais& terminais, tema::Avisos& avisos,
                                 AreaTrabalho& area)
    : QWidget(pai), _conversa(conversa), _ajustes(ajustes), _sessoes(sessoes), _projetos(projetos),
      _terminais(terminais), _area(area) {
    setObjectName(u"chips-de-contexto"_s);
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    _faixa = new FaixaDeTrabalhoView({});
    coluna->addWidget(_faixa);
    connect(&_conversa, &ConversaAberta::mudou, this, &ChipsDeContexto::reconstruir);
    connect(&_ajustes, &AjustesDaConversa::mudou, this, &ChipsDeContexto::reconstruir);
    connect(&motor, &MotorDoTurno::mudou, this, &ChipsDeContexto::reconstruir);
    connect(&sessoes, &SessoesDoTurno::mudou, this, &ChipsDeContexto::reconstruir);
    connect(&_projetos, &Projetos::mudou, this, &ChipsDeContexto::reconstruir);
    // The place follows the terminal: connecting it to a server (or leaving one) redraws.
    connect(&_terminais, &Terminais::mudou, this, &ChipsDeContexto::reconstruir);
    connect(&avisos, &tema::Avisos::mudou, this, &ChipsDeContexto::reconstruir);
    reconstruir();
}

void ChipsDeContexto::reconstruir() {
    std::optional<FaixaDeTrabalho> f =
        chips_de_contexto::faixaDe(_conversa, _ajustes, _sessoes, _projetos, _terminais);
    // A hidden strip returns before definir, so the view keeps its last values until the strip is
    // shown again.
    setVisible(f.has_value());
    if (!f) return;
    // The actions are handed to the view and run on a later click, so they hold this widget weakly
    // and test it first.
    QPointer<ChipsDeContexto> eu = this;
    auto escolher = [eu](QWidget* pastilha) {
        if (!eu) return;
        assincrono::soltar(tela_vazia::escolherProjetoDaConversa(pastilha ? pastilha : eu.data(), eu.data(),
                                                                 true, eu->_conversa, eu->_projetos,
                                                                 eu->_area),
                           u"[chat] projeto: "_s);
    };
    // Only a code chat gets actions. No project label means faixaDe took the waiting branch, so
    // the stage chip itself opens the project choice; otherwise the place chip carries the action.
    if (f->contexto == ContextoVisual::vibeCoding) {
        if (!f->rotuloDoProjeto) {
            f->acaoDaEtapa = escolher;
        } else {
            // Copied out because f is moved into the view at the end, while the action keeps the
            // name.
            const QString projeto = *f->rotuloDoProjeto;
            f->acaoDoLugar = [eu, escolher, projeto](QWidget* pastilha) {
                if (!eu) return;
                const ConversaAberta& aberta = eu->_conversa;
                // The lock is read at the click, not at the rebuild, so a conversation locked in
                // between is treated as locked.
                if (!aberta.lugarTravado(aberta.atual()))
                    return escolher(pastilha);
                // A locked place: its project comes back, with its panel.
                eu->_projetos.irPara(projeto);
                // Handlers of the registry's change signal may run before irPara returns, so the
                // widget is checked again; a hidden strip does not open the panel.
                if (eu && eu->isVisible()) eu->_area.mostrarPainelEm(Painel::projeto);
            };
        }
    }
    _faixa->definir(std::move(*f));
}
