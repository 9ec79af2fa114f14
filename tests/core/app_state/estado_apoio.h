#pragma once

// Shared pieces of the central state object's tests: a fresh store, database and
// state object per test, the manual clock, and a scripted transport that plays a
// fixed list of events, stopping at gates the test opens (a cancelled request opens
// them too, as a real transport's aborted request ends its stream).

#include "apoio/avisos_do_processo.h"
#include "apoio/banco_de_teste.h"
#include "apoio/cofre_na_memoria.h"
#include "apoio/impressao.h"
#include "apoio/permissoes_de_teste.h"
#include "apoio/raiz_nova.h"
#include "apoio/servidor_simulado.h"
#include "apoio/sshd_local.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/app_state.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/envio/fila_de_envio.h"
#include "core/app_state/lista/lista_de_conversas.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/raiz/arranque_da_raiz.h"
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/raiz/partes_da_raiz.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/app_state/turno/motor_do_turno.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/automacoes/automacoes.h"
#include "core/avisos/notificacoes.h"
#include "core/base/depuracao.h"
#include "core/conversas/status_na_lista.h"
#include "core/desktop/arranque.h"
#include "core/indice/inteligencia_projeto.h"
#include "core/permissoes/permissoes.h"
#include "core/projetos/projeto.h"
#include "core/registros/ids.h"
#include "core/ssh/chaves_conhecidas.h"
#include "core/tarefas/missao_longa.h"
#include "core/tarefas/tarefas.h"
#include "core/terminal/terminal.h"
#include "data/db.h"
#include "llm/cerebro.h"
#include "llm/registry.h"
#include "sinapses/sinapses_estado.h"

#include <QCoreApplication>
#include <QCoro/QCoroAsyncGenerator>
#include <QCoro/QCoroSignal>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace estado_teste {

// A test that changed the state of the turn engine, the open conversation or its settings by hand
// (a session's fields, a hook) announces it as those services would: the screens follow their signals.
inline void avisarMudancaDosServicos() {
    AppState& e = AppState::instance();
    Q_EMIT e.motor().mudou();
    Q_EMIT e.conversaAberta().mudou();
    Q_EMIT e.ajustes().mudou();
}

// A gate the scripted stream waits at: completar() opens it.
using Portao = SinalDeFim;

// One step of a script: an event, a gate to wait at, or a failure of the stream.
struct Passo {
    std::optional<LlmEvent> evento;
    std::shared_ptr<Portao> portao;
    std::optional<LlmException> falha;
};

inline Passo evento(LlmEvent e) {
    return Passo{std::move(e), nullptr, std::nullopt};
}
inline Passo espera(std::shared_ptr<Portao> p) {
    return Passo{std::nullopt, std::move(p), std::nullopt};
}
inline Passo falha(LlmException e) {
    return Passo{std::nullopt, nullptr, std::move(e)};
}

class TransporteRoteirizado : public LlmTransport {
public:
    QList<Passo> passos;
    // When not empty, call n plays script n (the last one repeats) instead of `passos`.
    QList<QList<Passo>> porChamada;
    // What each call received.
    QList<QList<OutMessage>> historicos;
    QStringList modelos;
    QList<bool> comCheckpointDeRuntime;
    // The tools each call handed an official client's bridge: its MCP tools and its file tools.
    QList<QStringList> mcpsDoRuntime;
    QList<QStringList> arquivosDoRuntime;
    // The options of the last call.
    std::optional<ChatOptions> ultimasOpcoes;
    QList<std::optional<QString>> sistemas;
    QStringList modelosOferecidos{QStringLiteral("modelo-a")};
    bool falharModelos = false;

    // The conversation summary asked after a finished answer plays its own script and is
    // recorded here, apart: the turns' scripts and call counts see only the turns.
    struct PedidoDeResumo {
        QList<OutMessage> historico;
        QString modelo;
    };
    QList<PedidoDeResumo> pedidosDeResumo;
    QList<Passo> passosDoResumo{evento(LlmEvent::delta(QStringLiteral("• Resumo da conversa"))),
                                evento(LlmEvent::done(std::nullopt))};

    QCoro::AsyncGenerator<LlmEvent> chat(QString, QList<OutMessage> historico, QString modelo,
                                         ChatOptions opcoes, ProviderProfile, QList<FerramentaSpec>,
                                         std::optional<QString> sistema, std::optional<double>) override {
        if (sistema == TituloAutomatico::sistemaDosTopicos()) {
            pedidosDeResumo.append({historico, modelo});
            return tocar(passosDoResumo, opcoes.cancelamento);
        }
        historicos.append(historico);
        sistemas.append(sistema);
        modelos.append(modelo);
        // What the checkpoint of an official client's run was given, per call.
        comCheckpointDeRuntime.append(bool(opcoes.prepararCheckpoint) && bool(opcoes.concluirCheckpoint));
        const auto nomesDe = [](const QList<FerramentaSpec>& l) {
            QStringList n;
            for (const FerramentaSpec& f : l)
                n << f.nome;
            return n;
        };
        mcpsDoRuntime.append(nomesDe(opcoes.ferramentasMcp));
        ultimasOpcoes = opcoes;
        arquivosDoRuntime.append(nomesDe(opcoes.ferramentasDeArquivo));
        if (!porChamada.isEmpty())
            return tocar(porChamada.value(modelos.size() - 1, porChamada.last()), opcoes.cancelamento);
        return tocar(passos, opcoes.cancelamento);
    }
    QCoro::Task<QStringList> models(QString, ProviderProfile&) override {
        if (falharModelos) throw LlmException(QStringLiteral("sem modelos"));
        // A copy: GCC 12 moves a member named in co_return (see core/base/gcc12.h).
        QStringList copia = modelosOferecidos;
        co_return copia;
    }

private:
    static QCoro::AsyncGenerator<LlmEvent> tocar(QList<Passo> passos,
                                                 std::shared_ptr<CancelamentoDaResposta> c) {
        for (const Passo& p : passos) {
            if (c && c->cancelado()) co_return;
            if (p.portao) {
                auto portao = p.portao;
                if (c) c->ouvir([portao] { portao->completar(); });
                co_await portao->aguardar();
                continue;
            }
            if (p.falha) throw *p.falha;
            LlmEvent e = *p.evento;
            co_yield e;
        }
    }
};

class EstadoTeste : public ::testing::Test {
public:
    void SetUp() override {
        relogio::RelogioManual::instalar();
        auto c = std::make_unique<apoio::CofreNaMemoria>();
        cofre = c.get();
        // The reset lets a write of the case before end first (a chain it left running saves the
        // preferences whole): removed before it, the file would come back with that case's
        // providers and this case would start from them.
        apoio::reiniciarStore(std::move(c));
        QFile::remove(Store::caminhoDasPreferencias());
        apoio::reiniciarBanco({pasta.path()});
        apoio::raizNova();
        partes_da_raiz::refazerTarefas();
        partes_da_raiz::refazerMissoesLongas();
        apoio::refazerNotificacoes();
        refazerParteDaRaiz<StatusDasConversas>();
        objetosDaRaiz().refazerProjetosParaTeste();
        refazerParteDaRaiz<InteligenciaProjeto>();
        apoio::reiniciarPermissoes();
        refazerArranqueDaRaiz();
        partes_da_raiz::refazerAutomacoes();
        QFile::remove(servicos::automacoes().arquivoParaTeste());
        apoio::raizNova();
        transporte = std::make_shared<TransporteRoteirizado>();
        registry::substituirParaTeste([t = transporte](const ProviderProfile&) { return t; });
    }
    void TearDown() override {
        // Turns still running are stopped and end before the services go, as at shutdown.
        estado().definirEncerrandoParaTeste();
        for (const QString& id : estado().sessoesDoTurno().sessoes().keys())
            estado().sessoesDoTurno().pararEm(id, false);
        apoio::girarAte([] {
            for (const auto& s : AppState::instance().sessoesDoTurno().sessoes())
                if (s->ocupada()) return false;
            return !AppState::instance().envio().drenando() &&
                   AppState::instance().motor().finalizacoesPendentes().empty();
        });
        for (const auto& s : AppState::instance().sessoesDoTurno().sessoes())
            if (s->ocupada() || AppState::instance().envio().drenando())
                ADD_FAILURE() << "still busy: " << s->conversaId.toStdString() << " gerando=" << s->gerando
                              << " finalizando=" << s->finalizando
                              << " drenando=" << AppState::instance().envio().drenando();
        girar();
        registry::substituirParaTeste(nullptr);
        // The boot armed the automations' check on this test's clock.
        partes_da_raiz::refazerAutomacoes();
        QFile::remove(servicos::automacoes().arquivoParaTeste());
        apoio::raizNova();
        apoio::reiniciarBanco();
        relogio::RelogioManual::desinstalar();
    }

    static AppState& estado() { return AppState::instance(); }
    static void abrirStore() {
        apoio::aguardar(servicos::store().init());
        // Turn tests count the model's calls; the model title after an answer has its own tests.
        apoio::aguardar(servicos::store().setTitulosAutomaticos(false));
    }
    template <typename T> static T aguardar(QCoro::Task<T>&& t) { return apoio::aguardar(std::move(t)); }

    // Turns the event loop until `pronto` holds (fails the test after a while).
    template <typename F> static void ate(F&& pronto) {
        ASSERT_TRUE(apoio::girarAte(std::forward<F>(pronto)));
    }
    static void girar(int vezes = 20) {
        for (int i = 0; i < vezes; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    // Holds the database in a transaction until soltar(). The transaction takes the
    // connection's turn at once, so every query started after this waits behind it. Without
    // the hold a fast worker may answer before the caller's first wait, and the "still
    // waiting for the database" a test sets up would already be over.
    struct BancoRetido {
        std::shared_ptr<Portao> portao = std::make_shared<Portao>();
        db_desktop::Conexao conexao;
        QCoro::Task<> transacao;
        void soltar() {
            portao->completar();
            aguardar(std::move(transacao));
        }
    };
    static BancoRetido reterBanco() {
        BancoRetido r;
        r.conexao = aguardar(servicos::db().db());
        r.transacao = r.conexao.transacao(
            [portao = r.portao](db_desktop::Transacao&) -> QCoro::Task<> { co_await portao->aguardar(); });
        return r;
    }

    static ProviderProfile perfil(const QString& id, const QString& modelo = QStringLiteral("modelo-a")) {
        ProviderProfile p;
        p.id = id;
        p.name = id;
        p.baseUrl = QStringLiteral("http://127.0.0.1:9/v1");
        p.model = modelo;
        return p;
    }

    static Conversation conversa(const QString& id, const QString& provedor = QStringLiteral("p1"),
                                 const QString& modelo = QString()) {
        const qint64 agora = app_state::nowMs();
        return Conversation(id, QStringLiteral("Nova conversa"), provedor, modelo, agora, agora, QString());
    }

    static Message usuario(const QString& conversaId, const QString& texto, qint64 criadaEm,
                           const char* status = models::statusConcluida) {
        Message m(app_state::newId(), conversaId, QStringLiteral("user"), {ContentPart::text(texto)},
                  criadaEm, criadaEm);
        m.status = QString::fromLatin1(status);
        return m;
    }

    // Stores a conversation and puts a prompt in its queue (without draining).
    Message enfileirar(const Conversation& c, const QString& texto) {
        aguardar(servicos::db().upsertConversation(c));
        Message m = usuario(c.id, texto, app_state::nowMs(), models::statusNaFila);
        aguardar(servicos::db().upsertMessage(m));
        estado().envio().colocarNaFilaParaTeste(c.id, m);
        return m;
    }

    static QList<Message> mensagensDe(const QString& id) { return aguardar(servicos::db().listMessages(id)); }
    // The stored message of the conversation with that id, or none: a test asserts it is
    // there before it looks inside, so a missing message never passes unseen.
    static std::optional<Message> guardada(const QString& conversaId, const QString& id) {
        for (const Message& m : mensagensDe(conversaId))
            if (m.id == id) return m;
        return std::nullopt;
    }
    static std::optional<Message> assistente(const QString& id) {
        for (const Message& m : mensagensDe(id))
            if (m.role == u"assistant") return m;
        return std::nullopt;
    }

    QTemporaryDir pasta;
    apoio::CofreNaMemoria* cofre = nullptr;
    std::shared_ptr<TransporteRoteirizado> transporte;
};

inline Json lj(const char* texto) {
    return json::ler(std::string_view(texto));
}

// Changes the provider profile at `i` in memory, as an edit in the settings does before it is saved.
inline void mudarPerfil(qsizetype i, const std::function<void(ProviderProfile&)>& mudar) {
    Provedores& provedores = AppState::instance().provedores();
    QList<ProviderProfile> lista = provedores.provedores();
    mudar(lista[i]);
    provedores.definirProvedores(lista);
}

// Puts profiles after the ones in memory.
inline void acrescentarPerfis(const QList<ProviderProfile>& novos) {
    Provedores& provedores = AppState::instance().provedores();
    provedores.definirProvedores(provedores.provedores() + novos);
}

// The store open and one account-sync provider "p1" on the loopback stand-in of the
// account server, its key "chave-1" in the vault; no account loaded.
class EstadoComConta : public EstadoTeste {
public:
    void SetUp() override {
        EstadoTeste::SetUp();
        abrirStore();
        ProviderProfile p = perfil(QStringLiteral("p1"));
        p.baseUrl = servidor.url();
        p.zuSync = true;
        estado().provedores().definirProvedores({p});
        cofre->itens.insert(QStringLiteral("apikey_p1"), QStringLiteral("chave-1"));
    }
    // A "/me" answer.
    static QByteArray me(const char* id, const char* email) {
        return QByteArray(R"({"id":")") + id + R"(","email":")" + email + R"(","plan":"pro"})";
    }
    static ZuAccount contaDe(const char* id, const char* email) {
        return ZuAccount::fromJson(json::ler(me(id, email)));
    }
    static void avancar(qint64 ms) { relogio::RelogioManual::atual()->avancar(ms); }
    apoio::ServidorSimulado servidor;
};

// The SSH project "remoto" on a real sshd on loopback, not started yet, with
// this device's key file stored for it; no known host keys, no terminals.
class EstadoComSshd : public EstadoTeste {
public:
    void SetUp() override {
        EstadoTeste::SetUp();
        abrirStore();
        partes_da_raiz::refazerChavesConhecidas();
        servicos::terminais().fecharTodos();
        Projeto p;
        p.nome = kProjeto;
        p.onde = QStringLiteral("ssh");
        p.host = QStringLiteral("127.0.0.1");
        p.usuario = sshd.usuario();
        p.porta = sshd.porta();
        servicos::projetos().registrar(p);
        usarChave(sshd.chaveAutorizada());
    }
    void TearDown() override {
        servicos::terminais().fecharTodos();
        partes_da_raiz::refazerChavesConhecidas();
        EstadoTeste::TearDown();
    }
    // The key file stored for the project's server (under the current local owner).
    void usarChave(const QString& chave) {
        ASSERT_TRUE(aguardar(servicos::store().writeSshKeyPath(QStringLiteral("127.0.0.1"), sshd.porta(),
                                                               sshd.usuario(), chave)));
    }
    static void avancar(qint64 ms) { relogio::RelogioManual::atual()->avancar(ms); }
    const QString kProjeto = QStringLiteral("remoto");
    apoio::SshdLocal sshd;
};

// A signed-in owner ("eu") with one provider whose model answers "feito", and turns
// run to their end.
class TurnoDoDono : public EstadoTeste {
public:
    void SetUp() override {
        EstadoTeste::SetUp();
        abrirStore();
        ASSERT_TRUE(aguardar(servicos::store().setContaLocal(QStringLiteral("eu"))));
        estado().provedores().definirProvedores({perfil(QStringLiteral("p1"))});
        // The owner says yes to every door a turn asks; permission tests set their own answer.
        apoio::pedidosDeTeste().autorizacao =
            [](Zona, Capacidade, PedidoDeAutorizacao) -> QCoro::Task<bool> { co_return true; };
        transporte->passos = {evento(LlmEvent::delta(QStringLiteral("feito"))),
                              evento(LlmEvent::done(std::nullopt))};
    }
    static Conversation nova(const QString& id) {
        Conversation c = conversa(id);
        c.conta = QStringLiteral("eu");
        return c;
    }
    // Runs one turn of `c` with the prompt to its end; `plano`: the prompt asks for a plan.
    std::optional<Message> rodar(const Conversation& c, const QString& pedido, bool plano = false) {
        aguardar(servicos::db().upsertConversation(c));
        Message m = usuario(c.id, pedido, app_state::nowMs());
        if (plano)
            m.parts.append(
                ContentPart::metadado(QStringLiteral(R"({"estado":"pedido"})"), QStringLiteral("plano")));
        aguardar(servicos::db().upsertMessage(m));
        aguardar(estado().motor().gerar(c, m));
        ate([&] { return !estado().sessoesDoTurno().conversaOcupada(c.id); });
        return assistente(c.id);
    }
};

// A Code conversation "c" on the local project "app" (this test's folder), long tasks on.
class CodigoNoProjeto : public TurnoDoDono {
public:
    void SetUp() override {
        TurnoDoDono::SetUp();
        ASSERT_TRUE(aguardar(servicos::store().setTarefasLongasAtivas(true)));
        Projeto local;
        local.nome = QStringLiteral("app");
        local.caminho = pasta.path();
        servicos::projetos().registrar(local);
        c = nova(QStringLiteral("c"));
        c.projeto = QStringLiteral("app");
        c.codigo = true;
        aguardar(servicos::db().upsertConversation(c));
    }
    void TearDown() override {
        partes_da_raiz::refazerMissoesLongas();
        TurnoDoDono::TearDown();
    }
    Conversation c = nova(QStringLiteral("c"));
};

// A turn of the signed-in owner whose debug lines are kept in `linhas`.
class TurnoComLinhas : public TurnoDoDono {
public:
    void SetUp() override {
        TurnoDoDono::SetUp();
        depuracao::desviarParaTeste([this](const QString& l) { linhas << l; });
    }
    void TearDown() override {
        depuracao::desviarParaTeste({});
        TurnoDoDono::TearDown();
    }
    QStringList linhas;
};

} // namespace estado_teste
