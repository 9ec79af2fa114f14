/*
 * Gives the mirror's tests their surroundings: a host that answers its questions and records its
 * requests, and a fixture that builds and takes down the services around it. The mirror calls the
 * host; queries return fields a test has set, while actions raise counters, append to lists or
 * change those same fields. Database, store and projects come from the shared services, so a test
 * and the mirror see the same rows. SetUp() must have the clock, database and store ready before
 * it creates the mirror, and TearDown() drops the mirror before closing the database.
 */
#pragma once

// The account mirror's tests: a real database file, a real settings store (in-memory
// vault), the stateful account stand-in, the manual clock, and a plain central-state
// host whose fields the tests set and read.

#include "apoio/banco_de_teste.h"
#include "apoio/cofre_na_memoria.h"
#include "apoio/conta_simulada.h"
#include "apoio/impressao.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/servicos.h"
#include "core/base/depuracao.h"
#include "core/base/relogio.h"
#include "core/espelho/espelho.h"
#include "core/projetos/projeto.h"
#include "data/db.h"
#include "data/store.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The fields are public on purpose: a test sets the state the mirror will read, runs it, then
// inspects what was recorded. Nothing resets them within a case, so counters and lists add up from
// one step to the next.
class AnfitriaoDeTeste : public AnfitriaoDoEspelho {
public:
    // Answers all three provider queries, so clearing it leaves the mirror with no provider at
    // all.
    std::optional<ProviderProfile> perfil;
    QString dono = QStringLiteral("ana@exemplo.com");
    std::optional<ZuAccount> contaAtual;
    bool primeiroPlano = true;

    bool sinc = false;
    std::optional<QString> aviso;
    int baixadas = 0, conferidas = 0, planejadas = 0;
    int notificacoes = 0, falhasDeRede = 0, redesOk = 0;

    // Copies, not views of the database. A row written directly does not show up here until the
    // mirror goes through one of the host's methods or the test assigns it again.
    std::optional<Conversation> aberta;
    QList<Message> abertas;
    QSet<QString> ocupadas;
    bool gerando = false;
    QSet<QString> comFila;
    QSet<QString> canceladas;
    QHash<QString, QString> cacheDeIds;

    int refreshes = 0, recalculos = 0;
    QStringList reaberturas;
    QList<std::pair<QString, QString>> abertasNoLugar;
    QStringList apagadas;
    QList<std::pair<QString, std::optional<AvisoMcp>>> avisosMcp;
    QStringList planosRecuperados;
    QList<std::pair<QString, bool>> motores;
    struct Aviso {
        QString conversa, titulo, texto;
    };
    QList<Aviso> avisos;
    int sessoesMcpEsquecidas = 0;
    // Local conversation id to the highest revision already merged, as legadoJaJuntado() reads it.
    QHash<QString, qint64> legados;
    QStringList chegadas;
    QList<Json> projetos;
    // Keeps each replacement in order, while projetos holds the latest list and is what later
    // queries return.
    QList<QList<Json>> substituicoesDeProjetos;
    QString aparelho = QStringLiteral("este-pc");

    QList<ProviderProfile> provedores() const override {
        return perfil ? QList<ProviderProfile>{*perfil} : QList<ProviderProfile>{};
    }
    std::optional<ProviderProfile> provedorDaSincronia() const override { return perfil; }
    std::optional<ProviderProfile> provedorAtivo() const override { return perfil; }
    QCoro::Task<QString> chaveDoPerfil(QString) override { co_return QStringLiteral("chave-zu"); }
    QString contaDasConversas() const override { return dono; }
    QString idDaConta() const override { return contaAtual ? contaAtual->id : QString(); }
    std::optional<ZuAccount> conta() const override { return contaAtual; }
    bool emPrimeiroPlano() const override { return primeiroPlano; }
    bool encerrando() const override { return false; }
    Db& banco() override { return servicos::db(); }
    Store& loja() override { return servicos::store(); }
    Projetos& registroDeProjetos() override { return servicos::projetos(); }
    bool sincronizando() const override { return sinc; }
    void definirSincronizando(bool v) override { sinc = v; }
    std::optional<QString> avisoDeSync() const override { return aviso; }
    void definirAvisoDeSync(std::optional<QString> a) override { aviso = std::move(a); }
    void definirProgressoDaSync(int b, int c, int p) override {
        baixadas = b;
        conferidas = c;
        planejadas = p;
    }
    void notificar() override { ++notificacoes; }
    void marcarFalhaDeRede() override { ++falhasDeRede; }
    void marcarRedeOk() override { ++redesOk; }
    std::optional<Conversation> conversaAberta() const override { return aberta; }
    // The change is applied when the given id is the open conversation; otherwise the function
    // passed in is not called.
    void mudarConversaAberta(const QString& id, const std::function<void(Conversation&)>& mudar) override {
        if (aberta && aberta->id == id) mudar(*aberta);
    }
    QList<Message> mensagensAbertas() const override { return abertas; }
    // Replaces a message with the same id in the open conversation. A message that is not in the
    // list yet is not added.
    void substituirMensagemAberta(const Message& m) override {
        if (!aberta || aberta->id != m.conversationId) return;
        for (Message& a : abertas)
            if (a.id == m.id) a = m;
    }
    bool conversaOcupada(const QString& id) const override { return ocupadas.contains(id); }
    bool streaming() const override { return gerando; }
    // The set names conversations that do have queued prompts, so the answer is inverted: an id
    // that was never inserted counts as an empty queue.
    bool filaVazia(const QString& id) const override { return !comFila.contains(id); }
    bool sessaoCancelada(const QString& id) const override { return canceladas.contains(id); }
    // An id missing from the cache gives no value, which differs from an entry holding an empty
    // string.
    std::optional<QString> idRemotoEmCache(const QString& chave) const override {
        return cacheDeIds.contains(chave) ? std::optional(cacheDeIds.value(chave)) : std::nullopt;
    }
    QCoro::Task<> recarregarConversas() override {
        ++refreshes;
        co_return;
    }
    // The id is taken by value because the coroutine still needs it after the first wait, when a
    // reference to the caller's string might no longer be valid. Reading from the database makes
    // the open copies match what the mirror stored.
    QCoro::Task<> reabrirConversa(QString id) override {
        reaberturas.append(id);
        aberta = co_await servicos::db().getConversation(id);
        abertas = co_await servicos::db().listMessages(id);
    }
    // Records the pair whatever is open, but switches the open conversation when it is the one
    // going away.
    QCoro::Task<> abrirNoLugar(QString fica, QString sai) override {
        abertasNoLugar.append({fica, sai});
        if (aberta && aberta->id == sai) aberta = co_await servicos::db().getConversation(fica);
    }
    void recalcularLista() override { ++recalculos; }
    // Really deletes the row, so later reads through the database agree with the recorded request,
    // and then reports success.
    QCoro::Task<bool> apagarConversaLocal(QString id) override {
        apagadas.append(id);
        co_await servicos::db().excluirConversa(id);
        co_return true;
    }
    QCoro::Task<> lembrarAvisoMcp(QString id, std::optional<AvisoMcp> a) override {
        avisosMcp.append({id, a});
        co_return;
    }
    void recuperarPlanosAprovados(QString id) override { planosRecuperados.append(id); }
    QCoro::Task<> acertarMotorDe(Conversation c, bool codigo) override {
        motores.append({c.id, codigo});
        co_return;
    }
    void avisarDaConversa(QString conversa, QString titulo, QString texto) override {
        avisos.append({conversa, titulo, texto});
    }
    void esquecerSessaoMcp() override { ++sessoesMcpEsquecidas; }
    // True when the recorded revision is at least the one asked about: with 2 recorded, revisions
    // 1 and 2 are covered and 3 is not. An unknown id is never covered.
    bool legadoJaJuntado(const QString& id, qint64 revisao) const override {
        return legados.contains(id) && legados.value(id) >= revisao;
    }
    void conversaDaContaChegou(QString id) override { chegadas.append(id); }
    QList<Json> projetosDoEspaco() const override { return projetos; }
    QCoro::Task<> substituirProjetosDoEspaco(QList<Json> p) override {
        substituicoesDeProjetos.append(p);
        projetos = p;
        co_return;
    }
    QString esteAparelho() const override { return aparelho; }
    QHash<QString, QString> pastaDoChat;
    QSet<QString> pastasComChat, chatsZu, chatsCodigo;
    const QHash<QString, QString>& pastaDoChatNaConta() const override { return pastaDoChat; }
    const QSet<QString>& chatsZuNaConta() const override { return chatsZu; }
    // All four views are replaced together, so an entry left out of the new sets disappears
    // instead of being merged with the old ones.
    void definirVistasDoEspaco(QHash<QString, QString> p, QSet<QString> pc, QSet<QString> z,
                               QSet<QString> c) override {
        pastaDoChat = std::move(p);
        pastasComChat = std::move(pc);
        chatsZu = std::move(z);
        chatsCodigo = std::move(c);
    }
};

class EspelhoTeste : public ::testing::Test {
public:
    // Milliseconds, as the local rows use. remota() takes seconds, so its 1'699'999'000 lies 1000
    // seconds before this start.
    static constexpr qint64 kInicioMs = 1'700'000'000'000;

    void SetUp() override {
        // Installed first, so that whatever the services stamp during the rest of the setup
        // already uses the fixed time.
        relogio::RelogioManual::instalar(kInicioMs);
        ASSERT_TRUE(pasta.isValid());
        apoio::reiniciarBanco({pasta.path(), 5000});
        // Reset first: it lets a write of the case before end, which would bring the file back.
        apoio::reiniciarStore(std::make_unique<apoio::CofreNaMemoria>());
        // Removed before init(), so the store does not load preferences left by the previous case.
        QFile::remove(Store::caminhoDasPreferencias());
        apoio::aguardar(servicos::store().init());
        // The function captures the fixture and fills linhas, which escreveu() searches.
        // TearDown() must detach it, or a later log line would write into a destroyed object.
        depuracao::desviarParaTeste([this](const QString& l) { linhas.append(l); });
        ProviderProfile p;
        p.id = QStringLiteral("zu");
        p.name = QStringLiteral("Lumora");
        p.baseUrl = conta.base();
        p.model = QStringLiteral("zu-padrao");
        p.zuSync = true;
        host.perfil = p;
        espelho = std::make_unique<EspelhoDaConta>(host);
    }

    void TearDown() override {
        // Detached work (a workspace pass started by a link) ends before the mirror goes.
        apoio::girarAte([this] { return espelho->ocioso(); });
        // The mirror goes while the host and the database it works with still exist. The event
        // loop then turns a few times so that events already queued can run before the database
        // closes.
        espelho.reset();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        // Closed before the fixture's members are destroyed, because the temporary folder holding
        // the database is removed with them.
        apoio::aguardar(servicos::db().fechar());
        apoio::reiniciarBanco();
        depuracao::desviarParaTeste({});
        relogio::RelogioManual::desinstalar();
    }

    // Takes the task as an rvalue, so a named task must be moved in and cannot be awaited a second
    // time.
    template <typename T> static T aguardar(QCoro::Task<T>&& t) { return apoio::aguardar(std::move(t)); }

    bool escreveu(const QString& trecho) const {
        return std::any_of(linhas.cbegin(), linhas.cend(),
                           [&](const QString& l) { return l.contains(trecho); });
    }

    // A local conversation of the test's owner, stored.
    Conversation local(const QString& id, std::optional<QString> remoto = std::nullopt,
                       qint64 criada = kInicioMs) {
        Conversation c(id, u"Local "_qs + id, QStringLiteral("zu"), QStringLiteral("modelo-local"), criada,
                       criada, host.dono);
        // The state becomes "synced" when a remote id is given; without one it keeps the default
        // of a new conversation. The object returned is a copy of what was stored, so later
        // changes need another upsert.
        c.remoteId = std::move(remoto);
        if (c.remoteId) c.syncState = QStringLiteral("synced");
        aguardar(servicos::db().upsertConversation(c));
        return c;
    }
    // criada is in milliseconds and serves as both times of the message. Small values such as 1
    // and 2 are enough when a test needs just the order.
    Message mensagem(const QString& conversa, const QString& id, const QString& papel, const QString& texto,
                     qint64 criada) {
        Message m(id, conversa, papel, {ContentPart::text(texto)}, criada, criada);
        aguardar(servicos::db().upsertMessage(m));
        return m;
    }

    // A server conversation with one user message and one answer.
    static Json remota(const QString& id, qint64 revisao, qint64 atualizada, const QString& clientId = {},
                       const QString& pergunta = u"Como faço um bolo de cenoura?"_qs) {
        // Times are in seconds and derive from the update time: for 1'699'999'000 the conversation
        // starts at 1'699'998'900, the prompt is at 1'699'998'910 and the answer at 1'699'998'920.
        // A given client id names the local conversation the copy belongs to.
        return Json{{"id", json::utf8(id)},
                    {"title", "Bolo " + json::utf8(id)},
                    {"model", "zu-servidor"},
                    {"created_at", atualizada - 100},
                    {"updated_at", atualizada},
                    {"revision", revisao},
                    {"client_id", json::utf8(clientId)},
                    {"messages", Json::array({{{"id", "u1"},
                                               {"role", "user"},
                                               {"content", json::utf8(pergunta)},
                                               {"created_at", atualizada - 90}},
                                              {{"id", "a1"},
                                               {"role", "assistant"},
                                               {"content", "Misture tudo."},
                                               {"created_at", atualizada - 80},
                                               {"parent_id", "u1"}}})}};
    }

    // Members are destroyed in reverse order, so the mirror goes before the host it was given, and
    // the folder goes last.
    QTemporaryDir pasta;
    apoio::ContaSimulada conta;
    AnfitriaoDeTeste host;
    std::unique_ptr<EspelhoDaConta> espelho;
    QStringList linhas;
};
