// What the companions' mood engines, presence settings and alerts read of the rest of the
// program, answered by the central state, so the companions' wing never reaches it.

#include "core/app_state/app_state.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/envio/fila_de_envio.h"
#include "core/app_state/raiz/anfitrioes.h"
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/servicos.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/automacoes/automacoes.h"
#include "core/eventos_lumora/eventos_lumora.h"
#include "core/integracao_navegador/integracao_navegador.h"
#include "core/tarefas/tarefas.h"
#include "data/db.h"
#include "data/store_preferencias.h"
#include "sinapses/alertas.h"
#include "sinapses/analise_pc.h"
#include "sinapses/fontes_dos_alertas.h"
#include "sinapses/integracoes_nativas.h"
#include "sinapses/mascote_desktop.h"
#include "sinapses/presenca.h"
#include "sinapses/sinapses_estado.h"
#include "sinapses/vigia_do_humor.h"

#include <QPointer>
#include <QStandardPaths>

// Makes the companions' presence, alerts, integrations and desktop mascot on first use, and fills
// in the functions through which the companions read the rest of the program.
// ligarFontesDasSinapses does the wiring: it sets the store on presence and alerts, installs the
// chat ports, the mood sources and the computer analysis sources, then starts the alerts' source.
// The functions run later, on demand, so those that need the root hold a guarded pointer and give
// an empty or false answer once it is gone. Changes of the root and of presence are then signalled
// to the alerts' source.
PresencaDasSinapses& AppState::presencaDasSinapses() {
    if (!_presencaDasSinapses) _presencaDasSinapses = new PresencaDasSinapses;
    return *_presencaDasSinapses;
}

// The same object comes back on every later call, so the store that ligarFontesDasSinapses sets on
// it is there for whoever asks next.
AlertasDaSinapse& AppState::alertasDaSinapse() {
    if (!_alertasDaSinapse) _alertasDaSinapse = new AlertasDaSinapse;
    return *_alertasDaSinapse;
}

IntegracoesDasSinapses& AppState::integracoesDasSinapses() {
    // The first call also makes whichever of the four parts do not exist yet. C++ leaves the order
    // of constructor arguments open, so none of the parts may count on another having been made
    // before it.
    if (!_integracoesDasSinapses)
        _integracoesDasSinapses = new IntegracoesDasSinapses(sinapses(), presencaDasSinapses(),
                                                             alertasDaSinapse(), mascoteDesktop());
    return *_integracoesDasSinapses;
}

MascoteDesktop& AppState::mascoteDesktop() {
    if (!_mascoteDesktop) _mascoteDesktop = new MascoteDesktop(objetosDaRaiz());
    return *_mascoteDesktop;
}

FontesDoHumor fontesDoHumorDaRaiz(AppState& raiz) {
    // The functions below can be called after the root is destroyed. A QPointer turns null then,
    // where a plain reference would dangle.
    const QPointer<AppState> eu(&raiz);
    FontesDoHumor f;
    f.ultimaDoUsuario = [eu](const QString& conversaId) -> std::optional<FontesDoHumor::MensagemDoUsuario> {
        if (!eu) return std::nullopt;
        const ConversaAberta& aberta = eu->conversaAberta();
        // Only the open conversation is answered for; any other id gives no value, and the
        // database is not searched.
        if (!aberta.atual() || aberta.atual()->id != conversaId) return std::nullopt;
        const QList<Message>& mensagens = aberta.mensagens();
        // Walks from the newest end, so the last user message wins: with user A, assistant B, user
        // C, assistant D, the answer is C.
        for (auto it = mensagens.crbegin(); it != mensagens.crend(); ++it)
            if (it->role == u"user")
                return FontesDoHumor::MensagemDoUsuario{it->id, it->text(), it->createdAt};
        return std::nullopt;
    };
    f.gerando = [eu](const QString& conversaId) {
        return eu && eu->sessoesDoTurno().conversaGerando(conversaId);
    };
    // Narrower than gerando: it is true only while the conversation has a message being streamed.
    f.transmitindo = [eu](const QString& conversaId) {
        return eu && eu->sessoesDoTurno().mensagemTransmitindoDe(conversaId).has_value();
    };
    f.rotinaRodando = [](const QString& sinapseId) {
        // Kept in a local so that begin and end come from the same list.
        const QList<Automacao> lista = servicos::automacoes().todas();
        return std::any_of(lista.begin(), lista.end(),
                           [&](const Automacao& a) { return a.sinapseId == sinapseId && a.executando; });
    };
    f.conversaDaTarefa = [](const QString& filha) {
        const std::optional<Tarefa> t = servicos::tarefas().porConversaFilha(filha);
        // An empty string means that no task has this conversation as its child.
        return t ? t->conversaId : QString();
    };
    f.ouvirEstado = [eu](QObject* contexto, std::function<void()> aoMudar) {
        // The callback is copied into this connection and moved only into the next one; moving it
        // here would leave the second with an empty function. With the root gone, the automations
        // are still followed. Both connections end when contexto is destroyed.
        if (eu) QObject::connect(eu.data(), &AppState::mudou, contexto, aoMudar);
        QObject::connect(&servicos::automacoes(), &Automacoes::mudou, contexto, std::move(aoMudar));
    };
    f.ouvirEventos = [](QObject* contexto, std::function<void(const EventoLumora&)> aoEvento) {
        QObject::connect(&servicos::eventosLumora(), &EventosLumora::emitido, contexto, std::move(aoEvento));
    };
    return f;
}

void ligarFontesDasSinapses(AppState& raiz, Preferencias& loja) {
    raiz.presencaDasSinapses().loja = &loja;
    raiz.alertasDaSinapse().loja = &loja;
    // The three functions are matched by position: read a conversation, list its messages, save a
    // message. Changing their order would put one in another's place.
    alertas_chat::portas() = {
        [](QString id) { return servicos::db().getConversation(std::move(id)); },
        [](QString conversaId) { return servicos::db().listMessages(std::move(conversaId)); },
        [](Message mensagem) { return servicos::db().upsertMessage(std::move(mensagem)); },
    };

    const QPointer<AppState> eu(&raiz);
    // On the state made now; one made again in its place when the root is retired starts with none.
    raiz.sinapses().humores().fontes = fontesDoHumorDaRaiz(raiz);

    // The picture of this computer a companion may be given.
    FontesDaAnalise& a = AnaliseDoPc::fontesDoPrograma();
    a.pastaDeDownloads = [] { return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation); };
    a.donoDasConversas = [eu] { return eu ? eu->sessaoDaConta().contaDasConversas() : QString(); };
    a.contaLocal = [eu] { return eu ? eu->sessaoDaConta().contaDasConversas() : QString(); };
    a.tarefas = [] { return servicos::tarefas().tudo(); };
    a.conversa = [](QString id) { return servicos::db().getConversation(std::move(id)); };
    a.automacoes = [] { return servicos::automacoes().todas(); };
    a.historico = [](int dias) -> QCoro::Task<QList<SiteDaAnalise>> {
        const QList<ItemDoHistorico> itens = co_await servicos::integracaoNavegador().lerHistorico(dias);
        // One entry per history item, in the order received, with the time turned into text.
        QList<SiteDaAnalise> r;
        for (const ItemDoHistorico& i : itens)
            r << SiteDaAnalise{i.titulo, i.dominio, json::formaDeTexto(i.hora)};
        co_return r;
    };
    a.permiteHistorico = []() -> QCoro::Task<bool> {
        try {
            co_return co_await servicos::integracaoNavegador().permiteHistorico();
        } catch (...) {
            // A failure while asking counts as no permission, so the caller never sees the
            // exception.
            co_return false;
        }
    };
    a.enviarNaConversa = [eu](QString conversaId, QString texto) -> QCoro::Task<bool> {
        // The guarded pointer is a capture, which lives in the lambda and not in the coroutine's
        // frame, so it is read only before the await; afterwards only the result is used.
        if (!eu) co_return false;
        const ResultadoEnvio r = co_await eu->envio().enviarEm(std::move(conversaId), std::move(texto));
        // Only enviado counts as success; any other result of the send is reported as false.
        co_return r == ResultadoEnvio::enviado;
    };

    // The alerts' evidence: every relevant change of the program, the companions or their
    // presence asks for one pass after its burst.
    FontesDaAvaliacao fa;
    fa.donoDasConversas = [eu] { return eu ? eu->sessaoDaConta().contaDasConversas() : QString(); };
    // The key changes when the open conversation, its last message or that message's status
    // changes. Conversation c1 with no messages gives "c1"; with last message m9 completed and
    // updatedAt 500 it gives "c1:m9:completed:500".
    fa.chaveDaConversaAberta = [eu] {
        if (!eu || !eu->conversaAberta().atual()) return QString();
        QString chave = eu->conversaAberta().atual()->id;
        const QList<Message>& mensagens = eu->conversaAberta().mensagens();
        if (!mensagens.isEmpty()) {
            const Message& m = mensagens.last();
            chave += u':' + m.id + u':' + m.status;
            // The update time joins the key only once the message is completed, so updates to one
            // still under way do not change the key each time.
            if (m.status == u"completed") chave += u':' + QString::number(m.updatedAt);
        }
        return chave;
    };
    // Captured below as a plain pointer, without the guard used for the root, so presence must
    // stay alive for as long as these functions can be called.
    PresencaDasSinapses* presenca = &raiz.presencaDasSinapses();
    const auto opcoesDe = [presenca](const QString& conta, const QString& sinapseId) {
        const ConfiguracaoDePresenca c = presenca->ler(conta, sinapseId);
        return OpcoesDosAlertas{c.baloesDeAlerta, c.intervaloAlertasMinutos};
    };
    fa.opcoesAgora = opcoesDe;
    // Loads the settings before reading them, while opcoesAgora reads at once whatever presence
    // holds. Both share opcoesDe, so they build the options in the same way.
    fa.opcoes = [presenca, opcoesDe](QString conta, QString sinapseId) -> QCoro::Task<OpcoesDosAlertas> {
        co_await presenca->carregar(conta, sinapseId);
        co_return opcoesDe(conta, sinapseId);
    };
    // Each call of ligarFontesDasSinapses makes another source with its own connections, so it is
    // meant to run once for a root. The source is the context of both connections, which end with
    // it.
    auto* fonte = new FonteDosAlertasDaSinapse(raiz.sinapses(), raiz.alertasDaSinapse(), fa, &raiz);
    QObject::connect(&raiz, &AppState::mudou, fonte, [fonte] { fonte->mudou(); });
    QObject::connect(presenca, &PresencaDasSinapses::mudou, fonte, [fonte] { fonte->mudou(); });
}
