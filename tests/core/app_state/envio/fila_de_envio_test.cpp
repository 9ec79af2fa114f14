// The send service on its own, under a plain host whose fields the tests set and read: its
// place as the host of the prompt queues, the stop records other blocks write, the queues
// that count as moving work, the owner change and which writes tell the listeners.

#include "core/app_state/envio/fila_de_envio.h"

#include "apoio/caixa_de_teste.h"
#include "core/app_state/servicos.h"
#include "core/fila_prompts/fila_compartilhada.h"
#include "core/registros/ids.h"
#include "data/db.h"
#include "data/store.h"
#include "equipe/caixa_equipe.h"
#include "equipe/chat_compartilhado.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Stands in for the app around the send service. Most overrides return a fixed empty or neutral
// answer; behaviour a test can steer goes through the four fields below. The coroutine overrides
// finish without waiting on anything, so no test needs a running event loop to get their results.
class AnfitriaoDeTeste : public AnfitriaoDoEnvio {
public:
    // Empty until a test sets it, and then mudarConversaAberta has nothing to change.
    std::optional<Conversation> aberta;
    QList<Message> abertas;
    // One set backs several answers: conversaOcupada, conversaGerando, algoAndando and
    // esperarRespostaEncerrar read it, while pararConversa and pararResposta take the id out. A
    // stop therefore takes effect at once, with no turn winding down in between.
    QSet<QString> ocupadas;
    // A count and not a flag, so a test can show that a later step did not cancel the waits a
    // second time.
    int esperasCanceladas = 0;

    QList<ProviderProfile> provedores() const override { return {}; }
    std::optional<ProviderProfile> provedorDaSincronia() const override { return std::nullopt; }
    QCoro::Task<QString> chaveDoPerfil(QString) override { co_return QString(); }
    QCoro::Task<QString> garantirIdAparelho() override { co_return u"este"_s; }
    std::optional<ZuAccount> conta() const override { return std::nullopt; }
    QString contaDasConversas() const override { return u"ana@x.com"_s; }
    std::optional<Conversation> conversaAberta() const override { return aberta; }
    QList<Message> mensagensAbertas() const override { return abertas; }
    // Messages for a conversation that is not open are dropped, so a late answer for another
    // conversation cannot overwrite the list on screen.
    void mostrarMensagensGuardadas(const QString& id, QList<Message> guardadas) override {
        if (estaAberta(id)) abertas = std::move(guardadas);
    }
    QList<Conversation> conversasDaLista() const override { return {}; }
    bool modoCodigoDe(const Conversation& c) const override { return c.codigo; }
    bool conversaOcupada(const QString& id) const override { return ocupadas.contains(id); }
    bool conversaGerando(const QString& id) const override { return ocupadas.contains(id); }
    std::optional<Message> respostaVivaDe(const QString&) const override { return std::nullopt; }
    void pararConversa(const QString& id) override { ocupadas.remove(id); }
    QCoro::Task<> gerar(Conversation, Message) override { co_return; }
    QString erroParaTela(const std::optional<QString>& erro) const override {
        return erro.value_or(QString());
    }
    QCoro::Task<Json> lerPlanoDoServidor(QString, QString) override { co_return Json::object(); }
    QString hashDoPlano(const QString& texto) const override { return texto; }
    // The store, the database and the long missions come from the process-wide services, not from
    // this object, so a second host in the same test would share them.
    Store& store() const override { return servicos::store(); }
    Db& db() const override { return servicos::db(); }
    MissoesLongas& missoesLongas() const override { return servicos::missoesLongas(); }
    bool planoJaTemResposta(const QList<Message>&, const Message&) const override { return false; }

    bool encerrando() const override { return false; }
    bool emPrimeiroPlano() const override { return true; }
    bool temProvedores() const override { return true; }
    std::optional<ProviderProfile> provedorAtivo() const override { return std::nullopt; }
    bool temProvedorPara(const Conversation&) const override { return true; }
    bool carregandoConta() const override { return false; }
    QString normalizarDono(const QString& conta) const override { return conta.trimmed().toLower(); }
    bool pertenceAoDono(const QString& conta, const QString& dono) const override {
        return normalizarDono(conta) == dono;
    }
    void acrescentarMensagemAberta(const Message& m) override {
        if (estaAberta(m.conversationId)) abertas.append(m);
    }
    // Replaces in place by id, keeping the message's position. An id that is not in the list
    // changes nothing; it is not appended.
    void substituirMensagemAberta(const Message& m) override {
        if (!estaAberta(m.conversationId)) return;
        for (Message& a : abertas)
            if (a.id == m.id) a = m;
    }
    void removerMensagemAberta(const QString& id, const QString& mensagemId) override {
        if (estaAberta(id)) abertas.removeIf([&](const Message& m) { return m.id == mensagemId; });
    }
    void substituirMensagensAbertas(const QString& id, QList<Message> mensagens) override {
        if (estaAberta(id)) abertas = std::move(mensagens);
    }
    // The callback edits the open conversation directly and is not run at all when another
    // conversation, or none, is open.
    void mudarConversaAberta(const QString& id, const std::function<void(Conversation&)>& mudar) override {
        if (aberta && aberta->id == id) mudar(*aberta);
    }
    // Each call gives the same id, "nova", so two new conversations in one test would not be told
    // apart by id.
    QCoro::Task<Conversation> novaConversa() override {
        co_return Conversation(u"nova"_s, u"Nova conversa"_s, QString(), QString(), 0, 0, QString());
    }
    QCoro::Task<> recarregarLista() override { co_return; }
    QCoro::Task<> tituloProvisorio(Conversation, QString) override { co_return; }
    bool reconectando(const QString&) const override { return false; }
    bool religadorEsperando(const QString&) const override { return false; }
    std::optional<ResultadoEnvio> bloqueioDePesquisa(const Conversation&, const QString&) const override {
        return std::nullopt;
    }
    QCoro::Task<> registrarBloqueioDePesquisa(Conversation, QString, QList<ContentPart>,
                                              ResultadoEnvio) override {
        co_return;
    }
    QCoro::Task<bool> entregarAoAgenteDaVps(Conversation, QString, QList<ContentPart>, QString) override {
        co_return false;
    }
    QSet<QString> mcpsCravadosDe(const Conversation&) const override { return {}; }
    Json ajustesDaConversa(const Conversation&) const override { return Json::object(); }
    QString provedorDaNuvem() const override { return {}; }
    QCoro::Task<> ajustarConversaCompartilhada(QString, std::optional<QStringList>, std::optional<QString>,
                                               std::optional<QString>, std::optional<QString>) override {
        co_return;
    }
    PoliticaTarefasLongas politicaTarefasLongas() const override { return {}; }
    bool modoPlanoEm(const QString&) const override { return false; }
    QString conferirContaDoPlano(const Conversation& c, const std::optional<QString>&) const override {
        return c.conta;
    }
    bool algoAndando() const override { return !ocupadas.isEmpty(); }
    void pararResposta(const QString& id) override { ocupadas.remove(id); }
    // Answers from the present state without waiting: true when the conversation is not in
    // ocupadas, false while it still is.
    QCoro::Task<bool> esperarRespostaEncerrar(QString id) override { co_return !ocupadas.contains(id); }
    // The finishing task is discarded without being run, so nothing that depends on its effects
    // can be checked through this host.
    void acompanharFinalizacao(std::function<QCoro::Task<>()>) override {}
    void cancelarEsperasDosTurnos() override { ++esperasCanceladas; }
    QString idRemotoDaMensagem(const Conversation&, const Message& m) const override { return m.id; }
    void definirErroDeSincronia(QString) override {}
    ChatCompartilhado& chatCompartilhado() override { return chat; }

    // A shared chats' engine of its own, with no room.
    apoio::AnfitriaoDaCaixaDeTeste anfitriaoDaCaixa;
    // Member order matters from here: the box takes the host declared just above it, and the chat
    // engine reaches the box, so each is built after what it uses and destroyed before it.
    CaixaDaEquipe caixa{anfitriaoDaCaixa};
    // The engine gets functions and not references, so the database and store are looked up at the
    // time of each call. The last one captures this, which ties the engine to this object's
    // address: the host must stay where it was built.
    ChatCompartilhado chat{[]() -> Db& { return servicos::db(); },
                           []() -> Store& { return servicos::store(); },
                           [this]() -> CaixaDaEquipe& { return caixa; }};
};

// Builds a queued user message. A fresh id on each call keeps two messages with the same text
// distinct, and the status set afterwards is what marks the message as waiting in the queue.
Message naFila(const QString& conversaId, const QString& texto) {
    Message m(app_state::newId(), conversaId, u"user"_s, {ContentPart::text(texto)}, 1, 1);
    m.status = QString::fromLatin1(models::statusNaFila);
    return m;
}

class FilaDeEnvioIsolada : public ::testing::Test {
protected:
    // Linking comes before each test body, so the queue code already reads this service's state
    // when the first call is made.
    void SetUp() override { envio.ligar(); }

    // Declared before the service because the service is built from it; in reverse order of
    // destruction, the host also outlives it.
    AnfitriaoDeTeste anfitriao;
    FilaDeEnvio envio{anfitriao};
};

// The queues of core/fila_prompts read the state of the service that was last linked, and
// the host it replaced comes back when it goes.
TEST(FilaDeEnvioLigada, AnfitriaoDasFilasVoltaAoAnteriorQuandoOServicoSai) {
    // Both services share one host, so any difference seen below comes from which service is
    // linked, not from the host. The fixture is not used, since the test needs to control when
    // each service is linked and destroyed.
    AnfitriaoDeTeste anfitriao;
    FilaDeEnvio primeira(anfitriao);
    primeira.ligar();
    primeira.colocarNaFilaParaTeste(u"c"_s, naFila(u"c"_s, u"da primeira"_s));
    {
        FilaDeEnvio segunda(anfitriao);
        segunda.ligar();
        // The same conversation id already has a message in the first service. An empty queue here
        // shows that each service holds its own state and that linking does not copy it over.
        EXPECT_TRUE(FilasDePrompts::estadoDasFilas().filaDe(u"c"_s).isEmpty());
        segunda.colocarNaFilaParaTeste(u"c"_s, naFila(u"c"_s, u"da segunda"_s));
        EXPECT_EQ(FilasDePrompts::estadoDasFilas().filaDe(u"c"_s).first().text(), u"da segunda"_s);
    }
    // Asserted, not just expected: the next line reads through the linked host and would have
    // nothing to read if none had come back.
    ASSERT_TRUE(FilasDePrompts::temAnfitriao());
    EXPECT_EQ(FilasDePrompts::estadoDasFilas().filaDe(u"c"_s).first().text(), u"da primeira"_s);
}

// A failed end of a turn always leaves "falhou" (over any other stop record); the shared
// item pauses its queue at its end only when the turn began under the current generation.
TEST_F(FilaDeEnvioIsolada, FalhaDoTurnoParaAFilaEPausaOItemSoNaMesmaGeracao) {
    envio.colocarNaFilaParaTeste(u"c"_s, naFila(u"c"_s, u"x"_s));
    // An earlier stop record with another reason is put in place first, so the failure below has
    // something to overwrite.
    envio.pausarFila(u"c"_s, MotivoDaParada::reaberta, QString());
    const qint64 geracao = envio.geracaoDasFilas();

    // One below the current generation plays a turn that began before the queues were last reset.
    // The stop record is still written; only the pause at the end is withheld.
    envio.pararFilaPorFalha(u"c"_s, u"quebrou"_s, geracao - 1);
    ASSERT_TRUE(envio.filaParadaDe(u"c"_s));
    EXPECT_EQ(envio.filaParadaDe(u"c"_s)->motivo, MotivoDaParada::falhou);
    EXPECT_EQ(envio.filaParadaDe(u"c"_s)->detalhe, u"quebrou"_s);
    EXPECT_FALSE(envio.estado().pausarAoTerminar.contains(u"c"_s)) << "a turn of an earlier generation";

    // The same call with the current generation now adds the pause as well, and the new detail
    // replaces "quebrou".
    envio.pararFilaPorFalha(u"c"_s, u"de novo"_s, geracao);
    EXPECT_EQ(envio.filaParadaDe(u"c"_s)->detalhe, u"de novo"_s);
    EXPECT_TRUE(envio.estado().pausarAoTerminar.contains(u"c"_s));
}

// Moving work: conversations with a queue and no stop record, in the order they got a queue;
// taking a queue out leaves its stop record until that is cleared too.
TEST_F(FilaDeEnvioIsolada, FilasAndandoNaOrdemEmQueApareceram) {
    // The ids are deliberately out of alphabetical order, so a result sorted by id would fail.
    // With "c" stopped, b, a, c, d leaves b, a, d.
    for (const QString& id : {u"b"_s, u"a"_s, u"c"_s, u"d"_s})
        envio.colocarNaFilaParaTeste(id, naFila(id, id));
    envio.definirParadaParaTeste(u"c"_s, ParadaDaFila{QString(), MotivoDaParada::desativada});
    EXPECT_EQ(envio.conversasComFilaAndando(), (QList<QString>{u"b"_s, u"a"_s, u"d"_s}));

    // Taking the queue out hands its messages back to the caller, who then holds the only copy the
    // test can look at.
    const QList<Message> tirada = envio.tirarFilaDe(u"c"_s);
    ASSERT_EQ(tirada.size(), 1);
    EXPECT_EQ(tirada.first().text(), u"c"_s);
    // Looks in the raw records because filaParadaDe reports nothing once the queue is gone, which
    // would hide a record left behind.
    EXPECT_TRUE(envio.estado().paradas.contains(u"c"_s));
    envio.limparParadaDe(u"c"_s);
    EXPECT_FALSE(envio.estado().paradas.contains(u"c"_s));

    // Without its queue a stop record means nothing; with it back, the queue waits again.
    envio.definirParadaParaTeste(u"a"_s, ParadaDaFila{QString(), MotivoDaParada::interrompida});
    envio.tirarFilaDe(u"a"_s);
    EXPECT_FALSE(envio.filaParadaDe(u"a"_s));
    envio.colocarNaFilaParaTeste(u"a"_s, naFila(u"a"_s, u"outra"_s));
    // "c" is missing because its queue was taken out, and "a" because its old stop record applies
    // again to the new queue, leaving b and d.
    EXPECT_EQ(envio.conversasComFilaAndando(), (QList<QString>{u"b"_s, u"d"_s}));
}

// An owner change forgets every queue and stop record, raises the generation and stops the
// turns' waits; the stored rows are not the service's to touch.
TEST_F(FilaDeEnvioIsolada, TrocaDeDonoEsqueceAsFilasEParaAsEsperasDosTurnos) {
    envio.colocarNaFilaParaTeste(u"c"_s, naFila(u"c"_s, u"x"_s));
    envio.definirParadaParaTeste(u"c"_s, ParadaDaFila{QString(), MotivoDaParada::falhou});
    // Marks the conversation as linked too, so that the reset is checked against a local queue, a
    // stop record and a link at once.
    envio.mudarEstadoParaTeste([](EstadoFilasPrompts& f) { f.vinculadas.insert(u"c"_s); });
    const qint64 geracao = envio.geracaoDasFilas();

    envio.limparFilasDaMemoria();
    EXPECT_TRUE(envio.estado().locais.ordem.isEmpty());
    EXPECT_TRUE(envio.estado().paradas.isEmpty());
    EXPECT_FALSE(envio.vinculada(u"c"_s));
    EXPECT_EQ(envio.geracaoDasFilas(), geracao + 1);
    EXPECT_EQ(anfitriao.esperasCanceladas, 1);

    // At shutdown only the shared side goes: a local queue stays for the next start's rows.
    envio.colocarNaFilaParaTeste(u"c"_s, naFila(u"c"_s, u"y"_s));
    envio.esquecerFilasCompartilhadas();
    EXPECT_EQ(envio.filaDe(u"c"_s).size(), 1);
    // Each of the two calls raised the generation by exactly one, so turns begun before either of
    // them count as belonging to an earlier generation.
    EXPECT_EQ(envio.geracaoDasFilas(), geracao + 2);
    EXPECT_EQ(anfitriao.esperasCanceladas, 1);
}

// Switching a queue off tells the listeners once; switching off nothing tells nobody.
TEST_F(FilaDeEnvioIsolada, DesativarSoAvisaQuandoHaFila) {
    // Created before the first call, as a spy counts only signals sent after it is connected.
    QSignalSpy avisos(&envio, &FilaDeEnvio::mudou);
    envio.desativarFilaEm(u"vazia"_s);
    EXPECT_EQ(avisos.count(), 0);
    // No stop record is left for a conversation without a queue; otherwise a queue added later
    // would start out stopped.
    EXPECT_FALSE(envio.estado().paradas.contains(u"vazia"_s));

    envio.colocarNaFilaParaTeste(u"c"_s, naFila(u"c"_s, u"x"_s));
    envio.pausarFila(u"c"_s, MotivoDaParada::interrompida, u"parou"_s);
    EXPECT_EQ(avisos.count(), 0) << "a stop written during a turn's end is told by that end";
    envio.desativarFilaEm(u"c"_s);
    EXPECT_EQ(avisos.count(), 1);
    EXPECT_EQ(envio.filaParadaDe(u"c"_s)->motivo, MotivoDaParada::desativada);
    // Switching off replaces the whole record and not just the reason, so the earlier "parou" does
    // not linger beside the new one.
    EXPECT_TRUE(envio.filaParadaDe(u"c"_s)->detalhe.isEmpty());
}

} // namespace
