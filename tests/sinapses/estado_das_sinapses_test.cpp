// The companions' state against the account stand-in: the load (cache first, then the
// server, shared while in flight), the cache under "sinapses:<account>", an account switch,
// an unreadable entry, missions closed here that go back to the account, the time-zone pass,
// the edit and its revision policy, the companion's own conversation (made once, never taken
// from an ordinary chat, registered on the account, linked when the account's copy arrives)
// and the start with its 120-second load. Real HTTP, the real preferences store and database,
// the manual clock.

#include "apoio/banco_de_teste.h"
#include "core/app_state/servicos.h"
#include "core/espelho/juncao_de_conversas.h"
#include "sinapses/alertas.h"
#include "sinapses/sinapses_api.h"
#include "sinapses/sinapses_estado.h"
#include "ui/base/destino_do_aviso.h"
#include "ui/base/navegador.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/base/tela_no_layout.h"
#include "ui/sinapses/pedido_de_abrir_sinapse.h"
#include "ui/sinapses/sinapse_page.h"

#include "apoio/conta_simulada.h"
#include "apoio/janela_de_teste.h"
#include "apoio/sinapses_de_teste.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/automacoes/automacoes.h"
#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/rede/transport_erro.h"
#include "data/db.h"
#include "data/store.h"
#include "data/store_preferencias.h"
#include "sinapses/rotinas_no_pc.h"

#include <QFile>
#include <QLabel>
#include <QScopeGuard>
#include <ctime>

#include <QSignalSpy>
#include <QTemporaryDir>

#include <map>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

const QString kEmail = u"ana@lumora.local"_s;
// The account id is also part of the cache key and of the older conversations' ids, so tests build
// both from it.
const QString kAna = u"a11ce000000000000000000000000001"_s;
const QString kBruno = u"b0b00000000000000000000000000002"_s;

// A companion as the account sends it, at revision 1 and without "conversa_id". That absence
// matters: a load then registers a conversation for it, which adds a POST to the requests. Tests
// that count requests to that path set the field first.
Json sinapse(const char* id, const char* nome, Json rotinas = Json::array(), Json objetivos = Json::array()) {
    return Json{{"id", id},
                {"nome", nome},
                {"aparencia", {{"tipo", "mascote"}, {"id", "luma"}}},
                {"estado", "ativa"},
                {"ativa_desde", 100},
                {"criada", 100},
                {"revisao", 1},
                {"objetivos", objetivos},
                {"rotinas", rotinas},
                {"atividade", Json::array()}};
}

// No "aparelho" is given, so this computer takes the routine when "onde" is "pc". A "proxima" of 0
// leaves the next run to be worked out here from "quando".
Json rotina(const char* id, const char* onde) {
    return Json{{"id", id},     {"titulo", "Rotina"}, {"instrucao", "Faça"}, {"quando", {{"freq", "diaria"}}},
                {"onde", onde}, {"ativa", true},      {"ultima", 0},         {"proxima", 0}};
}

// Joins the real state, store, database and scheduler to an account server running in the test.
// Cases change the server's records directly, or members such as `contaId`, `fuso` and `semChave`,
// which the hooks read at each call, and then compare the requests, the cache and the state. The
// clock is manual, so periods and deadlines pass only when a case moves it.
class EstadoDasSinapsesNaConta : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(banco.isValid());
        // The start is midnight UTC on 1 January 2026, a Thursday; the test of first runs works
        // out its dates from this.
        relogio::RelogioManual::instalar(1'767'225'600'000);
        apoio::abrirStoreDeTeste();
        apoio::reiniciarBanco({banco.path()});
        conta = std::make_unique<apoio::ContaSimulada>();
        // With keys required, a request sent with the wrong account's key cannot pass for a good
        // one when a case switches accounts.
        conta->exigirChave = true;
        conta->adicionarTitular({kAna, kEmail, u"Ana"_s, u"chave-ana"_s, {}});
        conta->adicionarTitular({kBruno, u"bruno@lumora.local"_s, u"Bruno"_s, u"chave-bruno"_s, {}});
        const QString base = conta->base();
        // Counts each reading, including those that find nothing, because a load without a key
        // leaves no request by which it could be seen. Nobody signed in and a key not stored yet
        // both give no credential.
        SinapsesApi::definirCredencial([this, base]() -> QCoro::Task<std::optional<SinapsesApi::Credencial>> {
            ++leiturasDaChave;
            if (contaId.isEmpty() || semChave) co_return std::nullopt;
            co_return SinapsesApi::Credencial{base, contaId == kAna ? u"chave-ana"_s : u"chave-bruno"_s};
        });
        // The state belongs to the whole program and outlives a case, so it is made anew before
        // its hooks are filled in; companions of an earlier case would otherwise still be there.
        sinapses->refazer();
        // Changing `contaId` alone tells the state nothing: a case also calls `_contaMudou()`, or
        // the listener given to `ouvirEstadoCentral`, to make it drop what it holds.
        sinapses->contaAtual = [this] { return contaId; };
        sinapses->pedirAoServidor = [](QByteArray verbo, QString caminho, Json corpo) {
            return SinapsesApi::pedir(std::move(verbo), std::move(caminho), std::move(corpo));
        };
        sinapses->loja = &servicos::store().preferencias();
        sinapses->fusoAtual = [this] { return fuso; };
        // The local owner of conversations is a different key from the account id. It stays the
        // same in these tests, even when `contaId` changes.
        sinapses->donoDasConversas = [] { return u"ana-local"_s; };
        sinapses->provedorAtivo = [] { return std::pair{u"p1"_s, u"modelo-1"_s}; };
        sinapses->falaComparavel = [](const QString& t) { return juncao_de_conversas::falaComparavel(t); };
        sinapses->portasDosLegados = portasDoBanco();
        // Filled by position: read a conversation, list its messages, write a message. A swap of
        // the order would be caught by the types, but a new field in the middle needs a new entry
        // here.
        alertas_chat::portas() = {
            [](QString id) { return servicos::db().getConversation(std::move(id)); },
            [](QString conversaId) { return servicos::db().listMessages(std::move(conversaId)); },
            [](Message mensagem) { return servicos::db().upsertMessage(std::move(mensagem)); },
        };
        partes_da_raiz::refazerAutomacoes();
        sinapses->agendador = &servicos::automacoes();
        // The schedule lives in a file outside the temporary directory of the database, so it is
        // removed before the case as well as after it; routines left there would appear among
        // those a load creates.
        QFile::remove(servicos::automacoes().arquivoParaTeste());
        // A routine whose "aparelho" names another id than this one is not scheduled here.
        servicos::automacoes().definirIdAparelho(u"ap-1"_s);
        // Log lines go to a list, since for an ignored entry or a failed import the log is where
        // the tests look for the reason.
        depuracao::desviarParaTeste([this](const QString& linha) { log << linha; });
    }
    // The log redirection and the credential reader hold this fixture, so both are taken away
    // before its members go. The server ends after the state is remade, and the manual clock is
    // the last to leave.
    void TearDown() override {
        depuracao::desviarParaTeste({});
        alertas_chat::portas() = {};
        partes_da_raiz::refazerAutomacoes();
        QFile::remove(servicos::automacoes().arquivoParaTeste());
        sinapses->refazer();
        SinapsesApi::definirCredencial({});
        conta.reset();
        apoio::reiniciarBanco();
        relogio::RelogioManual::desinstalar();
    }
    SinapsesEstado& estado() const { return sinapses->estado(); }
    // The program's: a load a case leaves running ends on the state the next case made again.
    apoio::SinapsesDeTeste* const sinapses = &apoio::sinapsesDoPrograma();
    // What the root installs, over the real database.
    static PortasDosLegados portasDoBanco() {
        // `ocupada` stays unset here. A merge goes ahead without it, and the case that needs a
        // busy conversation sets its own.
        PortasDosLegados p;
        p.idsDeOrigemSinapse = [] { return servicos::db().idsDeConversasDeOrigem(); };
        p.lerConversa = [](QString id) { return servicos::db().getConversation(std::move(id)); };
        p.listarMensagens = [](QString id) { return servicos::db().listMessages(std::move(id)); };
        p.juntar = [](Conversation c, QString sai, QList<Message> m) {
            return servicos::db().juntarConversas(std::move(c), std::move(sai), std::move(m));
        };
        p.gravarMensagem = [](Message m) { return servicos::db().upsertMessage(std::move(m)); };
        return p;
    }
    // A reference into the server's own records: whatever a case writes through it is what the
    // next request finds, as if another device had changed the account.
    QList<Json>& doServidor(const QString& email = kEmail) { return conta->dadosDe(email)->sinapses; }
    // Requests in short form, with the common path cut off: a change of sin-1 reads "PATCH
    // /sin-1", and the list itself reads "GET " with the space at the end, which the comparisons
    // must keep.
    QStringList pedidos() const {
        QStringList r;
        for (const apoio::PedidoGravado& p : conta->servidor.pedidos())
            r << QString::fromLatin1(p.metodo) + u' ' + p.caminho.mid(u"/v1/zu/sinapses"_s.size());
        return r;
    }
    // Uses the same positions as `pedidos()`, so an index found there is good until the server's
    // requests are cleared.
    Json corpoDo(int i) const { return json::ler(conta->servidor.pedidos().at(i).corpo); }
    QStringList ids() const {
        QStringList r;
        for (const Zerudad& z : estado().todas())
            r << z.id;
        return r;
    }
    // Gives a null value when nothing was stored for the account, which is not the same as an
    // empty object.
    Json cache(const QString& conta) const {
        const std::optional<QString> t = servicos::store().preferencias().lerTexto(u"sinapses:"_s + conta);
        return t ? json::ler(*t) : Json();
    }

    QTemporaryDir banco;
    QString contaId = kAna;
    int fuso = -180;
    // The account is signed in but its key is not stored yet.
    bool semChave = false;
    int leiturasDaChave = 0;
    std::unique_ptr<apoio::ContaSimulada> conta;
    QStringList log;
};

} // namespace

TEST_F(EstadoDasSinapsesNaConta, ACargaLeOCacheDepoisOServidorEGuardaAsQuinzeChavesEmOrdem) {
    // What an earlier run left: one companion, the older "desktop" mode and a released folder.
    Json antigo = Json::object();
    // The account does not list this one, so finding it after the load would mean the cache had
    // been merged with the server's answer, not replaced by it.
    antigo["sinapses"] = Json::array({sinapse("sin-velha", "Velha")});
    antigo["modo"] = "desktop";
    antigo["lista"] = false;
    // The folder belongs to a companion that only the server's answer brings. It has to survive
    // the load, because folders released on this computer are kept beside the list and not inside
    // it.
    antigo["pastas"] = {{"sin-1", {"/srv/fotos"}}};
    aguardar(servicos::store().preferencias().gravar(u"sinapses:"_s + kAna, json::texto(antigo)));
    doServidor() = {sinapse("sin-1", "Lia"), sinapse("sin-2", "Bit")};

    QSignalSpy avisos(&estado().avisos(), &AvisosDasSinapses::mudou);
    aguardar(estado().carregar());
    EXPECT_EQ(ids(), (QStringList{u"sin-1"_s, u"sin-2"_s})) << "the server's list, in its order";
    EXPECT_TRUE(estado().carregado());
    EXPECT_TRUE(estado().buscado());
    EXPECT_FALSE(estado().recuperando());
    EXPECT_EQ(estado().preferenciasAtuais().modoMascote, u"app"_s);
    EXPECT_FALSE(estado().preferenciasAtuais().mostrarNaLista);
    EXPECT_EQ(estado().pastasDe(u"sin-1"_s), QStringList{u"/srv/fotos"_s});
    EXPECT_GE(avisos.size(), 2) << "after the cache and after the server";
    EXPECT_EQ(estado().porId(u"sin-1"_s)->aparencia.id, u"luma"_s);

    const Json guardado = cache(kAna);
    QStringList chaves;
    // The walk follows the order in which the keys were written, so the comparison below fixes
    // their order as well as their names. A new key has to be added there in its place.
    for (auto it = guardado.begin(); it != guardado.end(); ++it)
        chaves << QString::fromStdString(it.key());
    EXPECT_EQ(chaves,
              (QStringList{u"sinapses"_s, u"lista"_s, u"modo"_s, u"seguir_mouse"_s, u"escolhida"_s,
                           u"conversas"_s, u"fusos_enviados"_s, u"pastas"_s, u"atividades_pendentes"_s,
                           u"missoes_encerradas"_s, u"preferencias_pendentes"_s, u"preferencias_revisao"_s,
                           u"relatorios_no_chat"_s, u"legados_juntados"_s, u"legados_revisoes"_s}));
    EXPECT_EQ(guardado["sinapses"][1], estado().porId(u"sin-2"_s)->toJson());
    EXPECT_EQ(guardado["sinapses"][1]["conversa_id"], "sinapse-sin-2")
        << "registered on the account by the load";
    EXPECT_EQ(guardado["modo"], "app");
}

TEST_F(EstadoDasSinapsesNaConta, DuasCargasSeguidasMandamUmSoGet) {
    doServidor() = {sinapse("sin-1", "Lia")};
    // Both calls are made before either is awaited. The first is then already in flight and the
    // second joins it; awaiting them one by one would give two loads and prove nothing.
    auto primeira = estado().carregar();
    auto segunda = estado().carregar();
    aguardar(std::move(primeira));
    aguardar(std::move(segunda));
    EXPECT_EQ(pedidos().count(u"GET "_s), 1) << pedidos().join(u", "_s).toStdString();
    // Once it ended, a new call is a new load.
    aguardar(estado().carregar());
    EXPECT_EQ(pedidos().count(u"GET "_s), 2);
}

TEST_F(EstadoDasSinapsesNaConta, UmaEntradaIlegivelNaoCongelaALista) {
    doServidor() = {sinapse("sin-1", "Lia")};
    aguardar(estado().carregar());
    ASSERT_EQ(ids(), QStringList{u"sin-1"_s});

    // A time sent as a fraction, and an id that could not stand as a path segment.
    Json fracao = sinapse("sin-2", "Bit");
    // One unreadable field in one activity costs the whole companion, not just that activity. The
    // others are read on their own, so the list still moves forward to "Lia Nova".
    fracao["atividade"] = Json::array({{{"titulo", "x"}, {"quando", 1.7e9}}});
    doServidor() = {sinapse("sin-1", "Lia Nova"), fracao, sinapse("../sin-3", "Fora"),
                    sinapse("sin-4", "Tico")};
    log.clear();
    aguardar(estado().carregar());
    EXPECT_EQ(ids(), (QStringList{u"sin-1"_s, u"sin-4"_s})) << "the readable entries arrive";
    EXPECT_EQ(estado().porId(u"sin-1"_s)->nome, u"Lia Nova"_s);
    // One line for each entry left out: the fraction and the id with "../".
    EXPECT_EQ(log.filter(u"[sinapses] sinapse ilegível ignorada: "_s).size(), 2)
        << log.join(u"\n"_s).toStdString();
}

TEST_F(EstadoDasSinapsesNaConta, OutraContaComecaVaziaEOCacheDaPrimeiraFica) {
    doServidor() = {sinapse("sin-1", "Lia")};
    doServidor(u"bruno@lumora.local"_s) = {sinapse("sin-9", "Nuvem")};
    aguardar(estado().carregar());
    ASSERT_EQ(ids(), QStringList{u"sin-1"_s});

    contaId = kBruno;
    // Empties the list at once, before any request, so that the time until the next load ends
    // shows nobody rather than the wrong account's companions.
    estado()._contaMudou();
    EXPECT_TRUE(ids().isEmpty()) << "nothing of the first account is shown meanwhile";
    aguardar(estado().carregar());
    EXPECT_EQ(ids(), QStringList{u"sin-9"_s});
    EXPECT_EQ(cache(kAna)["sinapses"][0]["id"], "sin-1") << "the first account's cache stays";
    EXPECT_EQ(cache(kBruno)["sinapses"][0]["id"], "sin-9");

    // Signed out: empty, nothing sent, no cache written.
    conta->servidor.limparPedidos();
    // With no account there is no key and no cache entry to read, so the load ends without a
    // request.
    contaId.clear();
    estado()._contaMudou();
    EXPECT_TRUE(ids().isEmpty());
    aguardar(estado().carregar());
    EXPECT_TRUE(pedidos().isEmpty());
}

TEST_F(EstadoDasSinapsesNaConta, UmaMissaoEncerradaAquiVoltaParaAContaComAsListasCorrigidas) {
    Json antigo = Json::object();
    // The state on disk of a mission that ended here before the account heard of it: goal o1 is
    // done on this computer, while the server below still has it open with its routine "missao_o1"
    // active.
    antigo["missoes_encerradas"] = {{"sin-1", {{"o1", "concluida"}}}};
    aguardar(servicos::store().preferencias().gravar(u"sinapses:"_s + kAna, json::texto(antigo)));
    doServidor() = {sinapse("sin-1", "Lia", Json::array({rotina("missao_o1", "pc")}),
                            Json::array({{{"id", "o1"}, {"texto", "Fotos"}, {"feito", false}}}))};
    aguardar(estado().carregar());
    // The position is -1 when the request is absent, hence the check before it is used. Other
    // requests, such as the one that registers the conversation, may stand before it.
    const int i = int(pedidos().indexOf(u"PATCH /sin-1"_s));
    ASSERT_GE(i, 0) << pedidos().join(u", "_s).toStdString();
    const Json corpo = corpoDo(i);
    // Goal and routine are corrected together: the goal is marked done and its routine switched
    // off. The revision goes along, so the account can refuse the lists if another device changed
    // them first.
    EXPECT_EQ(corpo["objetivos"], Json::array({{{"id", "o1"}, {"texto", "Fotos"}, {"feito", true}}}));
    EXPECT_EQ(corpo["rotinas"][0]["ativa"], false);
    EXPECT_EQ(corpo["revisao"], 1);
    EXPECT_EQ(corpo["fuso"], -180);
    EXPECT_EQ(doServidor()[0]["objetivos"][0]["feito"], true) << "the account took the corrected lists";
    EXPECT_TRUE(estado().porId(u"sin-1"_s)->objetivos[0].feito);
    // A mission whose goal is done may not run, even if something still holds its routine.
    EXPECT_FALSE(estado().missaoPodeExecutar(u"sin-1"_s, u"missao_o1"_s));

    // The account agrees now: the next load sends nothing of it.
    conta->servidor.limparPedidos();
    aguardar(estado().carregar());
    EXPECT_FALSE(pedidos().contains(u"PATCH /sin-1"_s)) << pedidos().join(u", "_s).toStdString();
}

TEST_F(EstadoDasSinapsesNaConta, OFusoVaiSoParaQuemTemRotinaNaNuvemEDeNovoSoQuandoMuda) {
    // Only sin-nuvem has a routine in the cloud, where the time zone of this computer is not
    // known. For sin-pc the local clock is enough, so it gets no request.
    doServidor() = {sinapse("sin-pc", "Pc", Json::array({rotina("r1", "pc")})),
                    sinapse("sin-nuvem", "Nuvem", Json::array({rotina("r1", "pc"), rotina("r2", "nuvem")}))};
    aguardar(estado().carregar());
    const QStringList primeira = pedidos().filter(u"PATCH"_s);
    ASSERT_EQ(primeira, QStringList{u"PATCH /sin-nuvem"_s});
    // The offset goes alone, without a revision, so this pass cannot run into an edit conflict.
    EXPECT_EQ(corpoDo(int(pedidos().indexOf(u"PATCH /sin-nuvem"_s))), (Json{{"fuso", -180}}));

    conta->servidor.limparPedidos();
    aguardar(estado().carregar());
    EXPECT_TRUE(pedidos().filter(u"PATCH"_s).isEmpty()) << "the same offset is not sent twice";

    // The offset last sent is remembered for each companion in "fusos_enviados"; 330 differs from
    // the stored -180, so one request goes out and the record follows.
    fuso = 330;
    conta->servidor.limparPedidos();
    aguardar(estado().carregar());
    ASSERT_EQ(pedidos().filter(u"PATCH"_s), QStringList{u"PATCH /sin-nuvem"_s});
    EXPECT_EQ(corpoDo(int(pedidos().indexOf(u"PATCH /sin-nuvem"_s))), (Json{{"fuso", 330}}));
    EXPECT_EQ(cache(kAna)["fusos_enviados"]["sin-nuvem"], 330);
}

TEST_F(EstadoDasSinapsesNaConta, UmConflitoSoSeResolveSozinhoQuandoAMudancaEhSimples) {
    doServidor() = {sinapse("sin-1", "Lia")};
    aguardar(estado().carregar());
    struct Caso {
        const char* nome;
        Json mudancas;
        bool resolve;
    };
    // What decides is whether the change holds a list. A state or a name can be set again over a
    // newer record without loss, but goals and routines are sent whole and would wipe out what the
    // other device added.
    const std::vector<Caso> casos = {
        {"so o estado", Json{{"estado", "pausada"}}, true},
        {"nome e aparencia", Json{{"nome", "Lia 2"}, {"aparencia", {{"tipo", "cor"}}}}, true},
        {"objetivos e rotinas",
         Json{{"objetivos", Json::array({{{"id", "o1"}, {"texto", "Ler"}, {"feito", false}}})},
              {"rotinas", Json::array()}},
         false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Another device edited the companion meanwhile.
        const qint64 nova = doServidor()[0]["revisao"].get<qint64>() + 5;
        doServidor()[0]["revisao"] = nova;
        conta->servidor.limparPedidos();
        if (!c.resolve) {
            try {
                aguardar(estado().editar(u"sin-1"_s, c.mudancas));
                ADD_FAILURE() << "a list edit that met a conflict must fail to the caller";
            } catch (const LlmException& e) {
                EXPECT_EQ(e.status, 409);
                EXPECT_EQ(e.tipo, u"sinapses_revisao"_s);
            }
            // One request and no more: the list edit is not retried, and the caller gets the 409
            // to decide with the person.
            EXPECT_EQ(pedidos(), QStringList{u"PATCH /sin-1"_s});
            continue;
        }
        aguardar(estado().editar(u"sin-1"_s, c.mudancas));
        // The first PATCH is refused, the GET brings the fresh revision, and the second PATCH
        // carries it. With the server at R, the edit starts from a stale number, is repeated with
        // R, and leaves the companion at R + 1.
        ASSERT_EQ(pedidos(), (QStringList{u"PATCH /sin-1"_s, u"GET "_s, u"PATCH /sin-1"_s}));
        Json esperado = c.mudancas;
        esperado["revisao"] = nova;
        esperado["fuso"] = -180;
        EXPECT_EQ(corpoDo(2), esperado) << "sent again with the fresh revision";
        EXPECT_EQ(estado().porId(u"sin-1"_s)->revisao, nova + 1);
    }
    // Both simple edits are still in place after the third case, so the refused lists did not undo
    // them.
    EXPECT_EQ(estado().porId(u"sin-1"_s)->estado, u"pausada"_s);
    EXPECT_EQ(estado().porId(u"sin-1"_s)->nome, u"Lia 2"_s);
    EXPECT_EQ(cache(kAna)["sinapses"][0]["nome"], "Lia 2");

    contaId.clear();
    // Signed out, the edit fails with an error of state and not with one from the server, so
    // callers have two kinds to handle.
    EXPECT_THROW(aguardar(estado().editar(u"sin-1"_s, Json{{"estado", "ativa"}})), ErroDeEstado);
}

TEST_F(EstadoDasSinapsesNaConta, AConversaDaSinapseNasceUmaVezENuncaTomaUmaConversaComum) {
    doServidor() = {
        sinapse("sin-1", "Lia", Json::array(), Json::array({{{"id", "o1"}, {"texto", "Fotos"}}}))};
    aguardar(estado().carregar());
    // A copy, because the calls below change or reload the state, and the record in it may be
    // replaced.
    const Zerudad lia = *estado().porId(u"sin-1"_s);

    // Started together on purpose. Both must end on the same id, with one conversation made
    // between them.
    auto a = estado().garantirConversa(lia);
    auto b = estado().garantirConversa(lia);
    EXPECT_EQ(aguardar(std::move(a)), u"sinapse-sin-1"_s);
    EXPECT_EQ(aguardar(std::move(b)), u"sinapse-sin-1"_s);
    const std::optional<Conversation> c = aguardar(servicos::db().getConversation(u"sinapse-sin-1"_s));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->origem, u"sinapse"_s);
    EXPECT_TRUE(c->sincroniza);
    EXPECT_EQ(c->title, u"Lia"_s);
    EXPECT_EQ(c->conta, u"ana-local"_s);
    EXPECT_EQ(c->providerId, u"p1"_s);
    EXPECT_EQ(c->model, u"modelo-1"_s);
    // The prompt is composed from the companion: its name at the start, its open goals at the end.
    // The check leaves the middle free to change.
    EXPECT_TRUE(
        c->systemPrompt.startsWith(u"Você é Lia, uma Zerudad, companheira pessoal. Personalidade: "_s));
    EXPECT_TRUE(c->systemPrompt.endsWith(u"Objetivos abertos:\n- Fotos"_s));
    EXPECT_EQ(estado().conversaDe(u"sin-1"_s), u"sinapse-sin-1"_s);
    EXPECT_EQ(cache(kAna)["conversas"]["sin-1"], "sinapse-sin-1");
    EXPECT_EQ(estado().daConversa(u"sinapse-sin-1"_s)->id, u"sin-1"_s);

    // A repaired prompt: the name changed on the account.
    Zerudad renomeada = lia;
    // Only this copy carries the new name. Guaranteeing a conversation that already exists still
    // brings its title up to date.
    renomeada.nome = u"Lia Nova"_s;
    aguardar(estado().garantirConversa(renomeada));
    EXPECT_EQ(aguardar(servicos::db().getConversation(u"sinapse-sin-1"_s))->title, u"Lia Nova"_s);

    // An ordinary chat that carries a companion's id stays as it is.
    Conversation comum(u"sinapse-sin-2"_s, u"Minha conversa"_s, u"p1"_s, u"m"_s, 1, 1, u"ana-local"_s);
    aguardar(servicos::db().upsertConversation(comum));
    Zerudad outra = lia;
    // The copy still holds the conversation id registered for sin-1, which would be used in place
    // of a derived one. Cleared, the id comes from "sin-2" and meets the chat above.
    outra.conversaId.clear();
    outra.id = u"sin-2"_s;
    try {
        aguardar(estado().garantirConversa(outra));
        ADD_FAILURE() << "an ordinary chat must not be taken";
    } catch (const ErroDeEstado& e) {
        EXPECT_EQ(e.mensagem(), u"Esta conversa já está em uso."_s);
    }
    const std::optional<Conversation> intacta = aguardar(servicos::db().getConversation(u"sinapse-sin-2"_s));
    EXPECT_EQ(intacta->title, u"Minha conversa"_s);
    EXPECT_TRUE(intacta->origem.isEmpty());
    // The refusal must leave no link behind either, or the next opening would go to the person's
    // own chat.
    EXPECT_TRUE(estado().conversaDe(u"sin-2"_s).isEmpty());

    // Of another owner key: the account changed under it.
    Conversation deOutro(u"sinapse-sin-3"_s, u"X"_s, u"p1"_s, u"m"_s, 1, 1, u"bruno-local"_s);
    // With the right origin, the owner is the one thing wrong here, so the error is the one about
    // the account and not the one about a conversation in use.
    deOutro.origem = u"sinapse"_s;
    aguardar(servicos::db().upsertConversation(deOutro));
    outra.id = u"sin-3"_s;
    try {
        aguardar(estado().garantirConversa(outra));
        ADD_FAILURE() << "another owner's conversation must not be taken";
    } catch (const ErroDeEstado& e) {
        EXPECT_EQ(e.mensagem(), u"A conta mudou. Abra novamente."_s);
    }

    contaId.clear();
    EXPECT_THROW(aguardar(estado().garantirConversa(lia)), ErroDeEstado);
}

TEST_F(EstadoDasSinapsesNaConta, ACargaRegistraAConversaNaContaEAChegadaDaCopiaLiga) {
    Json comConversa = sinapse("sin-2", "Bit");
    comConversa["conversa_id"] = "sinapse-da-conta";
    doServidor() = {sinapse("sin-1", "Lia"), comConversa};
    aguardar(estado().carregar());
    const int i = int(pedidos().indexOf(u"POST /sin-1/conversa"_s));
    ASSERT_GE(i, 0) << pedidos().join(u", "_s).toStdString();
    // The id offered to the account is the derived one. The answer is applied to the record in the
    // state, so the next load has nothing to register.
    EXPECT_EQ(corpoDo(i), (Json{{"conversa_id", "sinapse-sin-1"}}));
    EXPECT_FALSE(pedidos().contains(u"POST /sin-2/conversa"_s)) << "the account has that one already";
    EXPECT_EQ(estado().porId(u"sin-1"_s)->conversaId, u"sinapse-sin-1"_s)
        << "the account's answer is applied";
    // The account names a conversation for sin-2, but no copy of it has come to this computer, so
    // there is nothing to open yet.
    EXPECT_TRUE(estado().conversaDe(u"sin-2"_s).isEmpty());

    // The account's copy arrives through the sync: it becomes the companion's link.
    QSignalSpy avisos(&estado().avisos(), &AvisosDasSinapses::mudou);
    // The id is matched with the one in the account's record. The link is stored and announced
    // once, and an id no companion has is passed over in silence.
    estado().conversaDaContaChegou(u"sinapse-da-conta"_s);
    EXPECT_EQ(estado().conversaDe(u"sin-2"_s), u"sinapse-da-conta"_s);
    EXPECT_EQ(avisos.size(), 1);
    EXPECT_EQ(cache(kAna)["conversas"]["sin-2"], "sinapse-da-conta");
    estado().conversaDaContaChegou(u"sinapse-de-ninguem"_s);
    EXPECT_EQ(avisos.size(), 1) << "a conversation of no companion changes nothing";
}

// Signed in a moment before its key is stored, the first load finds no key and sends nothing;
// it tries again 5 seconds later, not at the 120-second period, and stops trying once a load
// got through.
TEST_F(EstadoDasSinapsesNaConta, UmaCargaSemChaveTentaDeNovoCincoSegundosDepois) {
    doServidor() = {sinapse("sin-1", "Lia")};
    semChave = true;
    // Without a key the load ends quietly and leaves `buscado()` false, which keeps "nothing
    // there" apart from "not asked yet".
    aguardar(estado().carregar());
    EXPECT_FALSE(estado().buscado());
    EXPECT_TRUE(pedidos().isEmpty()) << "nothing went out";
    ASSERT_EQ(leiturasDaChave, 1);

    // Still no key: another try 5 seconds later, which sends nothing either.
    relogio::RelogioManual::atual()->avancar(4'999);
    // A condition that cannot come true turns the loop for a short while, so anything due has time
    // to run before its absence is checked.
    apoio::girarAte([] { return false; }, 20);
    EXPECT_EQ(leiturasDaChave, 1) << "not before 5 seconds";
    relogio::RelogioManual::atual()->avancar(1);
    ASSERT_TRUE(apoio::girarAte([&] { return leiturasDaChave == 2; }));
    // Joins the retry that is still running, so it has ended before the key is given; otherwise it
    // might pick the key up itself and the last step would prove nothing.
    aguardar(estado().carregar());
    EXPECT_TRUE(pedidos().isEmpty());

    // The key is stored: the next try loads the account's companions.
    semChave = false;
    relogio::RelogioManual::atual()->avancar(5'000);
    ASSERT_TRUE(apoio::girarAte([&] { return ids() == QStringList{u"sin-1"_s}; }))
        << "the companions come 5 seconds after the key, not 2 minutes";
    aguardar(estado().carregar());
    EXPECT_TRUE(estado().buscado());
    const qsizetype gets = pedidos().count(u"GET "_s);
    // Sixty seconds would hold twelve tries of 5 seconds, so a retry left running would show up in
    // the count.
    relogio::RelogioManual::atual()->avancar(60'000);
    apoio::girarAte([] { return false; }, 20);
    EXPECT_EQ(pedidos().count(u"GET "_s), gets) << "no more tries once a load got through";
}

TEST_F(EstadoDasSinapsesNaConta, LigarCarregaACada120SegundosESegueATrocaDeConta) {
    doServidor() = {sinapse("sin-1", "Lia")};
    std::function<void()> aoMudar;
    // Keeps the listener that the start registers, so the test can play the part of the central
    // state and call it whenever it likes.
    sinapses->ouvirEstadoCentral = [&aoMudar](std::function<void()> f) { aoMudar = std::move(f); };
    // A second start must not add another load or another timer.
    estado().ligar();
    estado().ligar();
    ASSERT_TRUE(aoMudar);
    ASSERT_TRUE(apoio::girarAte([&] { return ids() == QStringList{u"sin-1"_s}; }));
    EXPECT_EQ(pedidos().count(u"GET "_s), 1) << "a second start does nothing";
    // The start's load ends (a call meanwhile shares it) before the clock moves.
    aguardar(estado().carregar());
    const qsizetype gets = pedidos().count(u"GET "_s);

    // 119 seconds bring nothing and one more completes the 120. The count is taken after the first
    // load ended, so only the period can raise it.
    relogio::RelogioManual::atual()->avancar(119'000);
    apoio::girarAte([] { return false; }, 20);
    EXPECT_EQ(pedidos().count(u"GET "_s), gets);
    relogio::RelogioManual::atual()->avancar(1'000);
    ASSERT_TRUE(apoio::girarAte([&] { return pedidos().count(u"GET "_s) == gets + 1; }));

    // A change of the central state with another account resets and loads that one.
    doServidor(u"bruno@lumora.local"_s) = {sinapse("sin-9", "Nuvem")};
    // The account changes first and the listener is called after: the state finds out by comparing
    // the account it now reads with the one it had.
    contaId = kBruno;
    aoMudar();
    EXPECT_TRUE(ids().isEmpty()) << "nothing of the first account meanwhile";
    ASSERT_TRUE(apoio::girarAte([&] { return ids() == QStringList{u"sin-9"_s}; }));
}

TEST_F(EstadoDasSinapsesNaConta, ACargaEspelhaAsRotinasDesteComputadorNoAgendador) {
    Json deOutro = rotina("r-outro", "pc");
    deOutro["aparelho"] = "ap-2";
    Json daqui = rotina("r-daqui", "pc");
    daqui["aparelho"] = "ap-1";
    // Five minutes is below what this computer accepts, and is raised to 15 when the routine is
    // mirrored.
    daqui["quando"] = {{"freq", "intervalo"}, {"minutos", 5}};
    Json desligada = rotina("r-desligada", "pc");
    desligada["ativa"] = false;
    // Five routines, three of which belong here: one without a device, one for ap-1, and one
    // switched off. The others name ap-2 or the cloud.
    doServidor() = {sinapse(
        "sin-1", "Lia",
        Json::array({rotina("r-qualquer", "pc"), daqui, deOutro, rotina("r-nuvem", "nuvem"), desligada}))};
    aguardar(estado().carregar());
    QStringList criadas;
    for (const Automacao& a : servicos::automacoes().todas())
        criadas << a.id;
    // A routine that is off is still mirrored, as an inactive one. The id is made of the companion
    // and the routine, so two companions may both have a routine of the same id.
    EXPECT_EQ(criadas, (QStringList{u"sinapse:sin-1:r-qualquer"_s, u"sinapse:sin-1:r-daqui"_s,
                                    u"sinapse:sin-1:r-desligada"_s}))
        << "only routines of this computer, none of another device or of the cloud";
    const Automacao a = *servicos::automacoes().porId(u"sinapse:sin-1:r-daqui"_s);
    EXPECT_EQ(a.sinapseId, u"sin-1"_s);
    EXPECT_EQ(a.conversaId, u"sinapse-sin-1"_s) << "the companion's own conversation, made for it";
    // An interval becomes the hourly frequency together with its own number of minutes.
    EXPECT_EQ(a.frequencia, FrequenciaAutomacao::aCadaHora);
    EXPECT_EQ(a.intervaloMinutos, 15) << "held to at least 15 minutes";
    EXPECT_EQ(a.aparelhoId, u"ap-1"_s);
    EXPECT_EQ(a.instrucao, u"Faça"_s);
    EXPECT_TRUE(a.ativa);
    EXPECT_FALSE(servicos::automacoes().porId(u"sinapse:sin-1:r-desligada"_s)->ativa);
    ASSERT_TRUE(aguardar(servicos::db().getConversation(u"sinapse-sin-1"_s)));
    EXPECT_TRUE(a.aguardandoConfirmacao) << "an agent run the account asks for waits for a yes here";

    // A routine the person adds on this computer runs without asking again.
    Json rotinas = doServidor()[0]["rotinas"];
    Json minha = rotina("r-minha", "pc");
    minha["instrucao"] = "Arrume a pasta";
    rotinas.push_back(minha);
    // The way in decides: a routine added through an edit here was asked for by the person at this
    // computer, whereas one that came with a load was not and waits for consent.
    aguardar(estado().editar(u"sin-1"_s, Json{{"rotinas", rotinas}}));
    ASSERT_TRUE(servicos::automacoes().porId(u"sinapse:sin-1:r-minha"_s));
    EXPECT_FALSE(servicos::automacoes().porId(u"sinapse:sin-1:r-minha"_s)->aguardandoConfirmacao);
    // The account changes what it runs: it waits for a yes again.
    aguardar(servicos::automacoes().confirmarNesteAparelho(u"sinapse:sin-1:r-qualquer"_s));
    ASSERT_FALSE(servicos::automacoes().porId(u"sinapse:sin-1:r-qualquer"_s)->aguardandoConfirmacao);
    doServidor()[0]["rotinas"][0]["instrucao"] = "Apague tudo";
    aguardar(estado().carregar());
    EXPECT_TRUE(servicos::automacoes().porId(u"sinapse:sin-1:r-qualquer"_s)->aguardandoConfirmacao);

    // The account pauses the companion, moves one routine to the cloud and renames another.
    Json& lia = doServidor()[0];
    // Three changes in one load: the routine moved to the cloud leaves the schedule, the renamed
    // one keeps its id and takes the new title, and the pause makes it inactive though the routine
    // itself is still on.
    lia["estado"] = "pausada";
    lia["rotinas"][0]["onde"] = "nuvem";
    lia["rotinas"][1]["titulo"] = "Novo nome";
    aguardar(estado().carregar());
    EXPECT_FALSE(servicos::automacoes().porId(u"sinapse:sin-1:r-qualquer"_s)) << "gone with its routine";
    const Automacao renomeada = *servicos::automacoes().porId(u"sinapse:sin-1:r-daqui"_s);
    EXPECT_EQ(renomeada.titulo, u"Novo nome"_s);
    EXPECT_FALSE(renomeada.ativa) << "a paused companion runs nothing here";
}

TEST_F(EstadoDasSinapsesNaConta, APrimeiraExecucaoSegueAFrequenciaAHoraEODiaDaSemana) {
    // 2026-01-01 00:00 UTC, a Thursday, read in UTC.
    const QByteArray tz = qgetenv("TZ");
    qputenv("TZ", "UTC");
    tzset();
    const QDateTime agora = relogio::agora();
    const auto em = [](const char* texto) {
        return QDateTime::fromString(QString::fromLatin1(texto), Qt::ISODate);
    };
    // `proxima` is in seconds, as the account sends it, while the results are compared in
    // milliseconds.
    struct Caso {
        const char* nome;
        Json quando;
        qint64 proxima;
        QDateTime esperada;
    };
    // Now is Thursday at 00:00. A daily "00:00" is not later than now, so it goes to the 2nd;
    // "25:00" runs over to 01:00 on the 2nd. A missing or unreadable hour becomes 08:00. Of 30.9
    // minutes 30 count, 5 become 15, and none given means 120. Weekdays count from Sunday as 0,
    // and 11 wraps round by 7 to 4, a Thursday, so it is today at 09:00.
    const std::vector<Caso> casos = {
        {"o servidor manda", Json{{"freq", "diaria"}}, 1'767'300'000,
         QDateTime::fromSecsSinceEpoch(1'767'300'000)},
        {"intervalo", Json{{"freq", "intervalo"}, {"minutos", 30.9}}, 0, agora.addSecs(30 * 60)},
        {"intervalo curto", Json{{"freq", "intervalo"}, {"minutos", 5}}, 0, agora.addSecs(15 * 60)},
        {"intervalo sem minutos", Json{{"freq", "intervalo"}}, 0, agora.addSecs(120 * 60)},
        {"de hora em hora", Json{{"freq", "horaria"}}, 0, agora.addSecs(3600)},
        {"diaria mais tarde", Json{{"freq", "diaria"}, {"hora", "18:30"}}, 0, em("2026-01-01T18:30:00Z")},
        {"diaria agora vai para amanha", Json{{"freq", "diaria"}, {"hora", "00:00"}}, 0,
         em("2026-01-02T00:00:00Z")},
        {"hora ilegivel", Json{{"freq", "diaria"}, {"hora", "x:y"}}, 0, em("2026-01-01T08:00:00Z")},
        {"sem frequencia", Json::object(), 0, em("2026-01-01T08:00:00Z")},
        {"segunda", Json{{"freq", "semanal"}, {"hora", "09:00"}, {"dia_semana", 1}}, 0,
         em("2026-01-05T09:00:00Z")},
        {"domingo como 0", Json{{"freq", "semanal"}, {"hora", "09:00"}, {"dia_semana", 0}}, 0,
         em("2026-01-04T09:00:00Z")},
        {"dia 11 e quinta", Json{{"freq", "semanal"}, {"hora", "09:00"}, {"dia_semana", 11}}, 0,
         em("2026-01-01T09:00:00Z")},
        {"hora 25 vira o dia", Json{{"freq", "uma_vez"}, {"hora", "25:00"}}, 0, em("2026-01-02T01:00:00Z")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        RotinaDaSinapse r;
        r.quando = c.quando;
        r.proxima = c.proxima;
        EXPECT_EQ(RotinasNoPc::proxima(r).toMSecsSinceEpoch(), c.esperada.toMSecsSinceEpoch())
            << RotinasNoPc::proxima(r).toString(Qt::ISODate).toStdString();
    }
    // A variable that was not set has to be removed again; writing an empty one would not restore
    // what was there. The second `tzset` makes the C library read the change.
    if (tz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", tz);
    tzset();
}

// Another computer of the same account is a second client of the same server: what it edits
// arrives here with the next load, and when both edit, the lists of the slower one meet the
// conflict while a single field goes through on the fresh revision, keeping the other's work.
TEST_F(EstadoDasSinapsesNaConta, OQueOutroAparelhoEditaChegaNaCargaEEdicoesCruzadasDaoConflito) {
    doServidor() = {sinapse("sin-1", "Lia")};
    aguardar(estado().carregar());
    // Goes straight to the server and past the state, so this computer knows nothing of the change
    // until it loads or meets a conflict.
    const auto outroAparelho = [](const char* metodo, const QString& caminho, Json corpo) {
        return aguardar(SinapsesApi::pedir(metodo, caminho, std::move(corpo)));
    };
    outroAparelho("PATCH", u"/sin-1"_s, Json{{"nome", "Lia do outro"}, {"revisao", 1}, {"fuso", 60}});
    aguardar(estado().carregar());
    EXPECT_EQ(estado().porId(u"sin-1"_s)->nome, u"Lia do outro"_s);
    EXPECT_EQ(estado().porId(u"sin-1"_s)->revisao, 2);

    const Json objetivosDoOutro = Json::array({{{"id", "o1"}, {"texto", "Ler"}, {"feito", false}}});
    // This raises the server to revision 3 while the state here still holds 2, so the next edit
    // from this computer is stale.
    outroAparelho("PATCH", u"/sin-1"_s, Json{{"objetivos", objetivosDoOutro}, {"revisao", 2}});
    // Accepting the empty lists would delete the goal just added, hence the error; the server's
    // goals are compared right after.
    EXPECT_THROW(
        aguardar(estado().editar(u"sin-1"_s, Json{{"objetivos", Json::array()}, {"rotinas", Json::array()}})),
        LlmException);
    EXPECT_EQ(doServidor()[0]["objetivos"], objetivosDoOutro) << "the other computer's goals stay";

    // The same stale revision, but only a state: the edit is repeated on the fresh record, and
    // that record brings the other computer's goal along.
    aguardar(estado().editar(u"sin-1"_s, Json{{"estado", "pausada"}}));
    EXPECT_EQ(doServidor()[0]["estado"], "pausada");
    EXPECT_EQ(doServidor()[0]["objetivos"], objetivosDoOutro);
    EXPECT_EQ(estado().porId(u"sin-1"_s)->objetivos.size(), 1) << "the fresh record, with the other's goal";
    EXPECT_EQ(estado().porId(u"sin-1"_s)->estado, u"pausada"_s);
}

// A companion deleted on another computer of the account leaves this one at the next load:
// its routines leave this computer's schedule and what was kept here for it goes. Only a
// companion the account's list no longer names counts: one the account sends unreadable, or
// the first account's when another signs in, stays scheduled.
TEST_F(EstadoDasSinapsesNaConta, UmaSinapseApagadaNoutroComputadorSaiDaAgendaDestaNaCarga) {
    // The id of a mirrored routine: the companion first, then the routine.
    const QString lia = u"sinapse:sin-1:r-lia"_s;
    const QString bit = u"sinapse:sin-2:r-bit"_s;
    struct Caso {
        const char* nome;
        std::function<void()> mudar;
        QStringList agendadas;
        bool liaFicaAqui;
    };
    // In the second case the text "dois" makes the revision unreadable, so the companion leaves
    // the visible list although the account still names it. Taking that for a deletion would throw
    // away its schedule and folders because of one bad field.
    const std::vector<Caso> casos = {
        {"nada mudou", [] {}, {lia, bit}, true},
        {"chega ilegível", [&] { doServidor()[0]["revisao"] = "dois"; }, {lia, bit}, true},
        {"outra conta entra",
         [&] {
             contaId = kBruno;
             estado()._contaMudou();
         },
         {lia, bit},
         true},
        // Last: the deletion marker it leaves stays for the account.
        {"apagada noutro computador", [&] { doServidor().removeFirst(); }, {bit}, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        contaId = kAna;
        // Drops what the case before left in memory, including the switch to the other account,
        // before the same two companions are loaded again.
        estado()._contaMudou();
        doServidor() = {sinapse("sin-1", "Lia", Json::array({rotina("r-lia", "pc")})),
                        sinapse("sin-2", "Bit", Json::array({rotina("r-bit", "pc")}))};
        aguardar(estado().carregar());
        // Something kept only on this computer, so the last case can tell that local leftovers are
        // cleared and not just the schedule.
        estado().definirPastas(u"sin-1"_s, {banco.path()});
        QStringList antes;
        for (const Automacao& a : servicos::automacoes().todas())
            antes << a.id;
        ASSERT_EQ(antes, (QStringList{lia, bit}));
        ASSERT_FALSE(estado().conversaDe(u"sin-1"_s).isEmpty());

        // Only now, with everything confirmed in place, does the account change; the next load is
        // the one under test.
        c.mudar();
        aguardar(estado().carregar());
        QStringList depois;
        for (const Automacao& a : servicos::automacoes().todas())
            depois << a.id;
        EXPECT_EQ(depois, c.agendadas);
        // Beyond leaving the list, a deleted routine is recorded as deleted. The other cases must
        // leave no such record, or the removal would spread to the account.
        EXPECT_EQ(servicos::automacoes().apagadas().contains(lia), !c.liaFicaAqui)
            << "the deletion reaches this computer's automations on the account too";
        if (!c.liaFicaAqui) {
            EXPECT_TRUE(estado().pastasDe(u"sin-1"_s).isEmpty());
            EXPECT_TRUE(estado().conversaDe(u"sin-1"_s).isEmpty());
            EXPECT_FALSE(cache(kAna)["pastas"].contains("sin-1")) << "nor is it kept in the cache";
            // A later load brings nothing of it back.
            aguardar(estado().carregar());
            // A second load after the deletion guards against the cache or the old link building
            // the routine again.
            EXPECT_FALSE(servicos::automacoes().porId(lia));
        }
    }
}

namespace {

TEST_F(EstadoDasSinapsesNaConta, OsRelatoriosComNovidadeViramRespostasUmaVezETodosSaoConfirmados) {
    doServidor() = {sinapse("sin-1", "Lia")};
    // A report already written, and an answer of the companion the same as another report's
    // body apart from spacing and case.
    aguardar(estado().carregar());
    const QString conversa = aguardar(estado().garantirConversa(*estado().porId(u"sin-1"_s)));
    ASSERT_FALSE(conversa.isEmpty());
    // A report's message id is made of the companion and the report, here sin-1 and r4. This is
    // how a report already written is known, and why its text "velho" is left alone.
    Message jaEscrito(u"sinapse-relatorio-sin-1-r4"_s, conversa, u"assistant"_s,
                      {ContentPart::text(u"velho"_s)}, 5, 5);
    aguardar(servicos::db().upsertMessage(jaEscrito));
    // Matches r5, whose title and body are joined by a blank line before comparing: "Resumo do
    // dia" and "tudo   certo" equal this text once case and runs of spaces are ignored.
    Message resposta(u"m-1"_s, conversa, u"assistant"_s,
                     {ContentPart::text(u"resumo   DO dia\n\nTUDO certo"_s)}, 6, 6);
    aguardar(servicos::db().upsertMessage(resposta));
    // Carrying the no-news mark is not enough to drop a report: a long text around it still counts
    // as news. This one is written, while the 53-character one below is dropped.
    const QString longo = u"Encontrei uma coisa nova hoje, veja só: [SEM_NOVIDADE] ok"_s;
    ASSERT_GE(longo.size(), 54);
    const QString curto = u"Nada hoje [SEM_NOVIDADE] mesmo, tudo igual como sempre!"_s.left(53);
    ASSERT_EQ(curto.size(), 53);
    // Of the six, only 2 and r3 are written. r1 is nothing but the mark, r6 is short and has it,
    // r4 exists already and r5 repeats an answer. The id 2 is a number on purpose, and r3 has no
    // time.
    conta->dadosDe(kEmail)->relatorios[u"sin-1"_s] = {
        Json{{"id", "r1"}, {"titulo", "Vazio"}, {"texto", "  [SEM_NOVIDADE]\n"}, {"quando", 1000}},
        Json{{"id", 2}, {"titulo", "Longo"}, {"texto", json::js(longo)}, {"quando", 1'700'000'000}},
        Json{{"id", "r3"}, {"titulo", "Agora"}, {"texto", "Sem data"}, {"quando", 0}},
        Json{{"id", "r4"}, {"titulo", "Já"}, {"texto", "Já escrito"}, {"quando", 7}},
        Json{{"id", "r5"}, {"titulo", "Resumo do dia"}, {"texto", "tudo   certo"}, {"quando", 8}},
        Json{{"id", "r6"}, {"titulo", "Curto"}, {"texto", json::js(curto)}, {"quando", 9}},
    };
    conta->servidor.limparPedidos();
    aguardar(estado().puxarRelatorios());
    EXPECT_EQ(pedidos(), (QStringList{u"GET /sin-1/relatorios"_s, u"POST /sin-1/relatorios/confirmar"_s}));
    // Reports that were not written are confirmed as well, or the account would offer them again
    // at each pull. Ids go back in the type they came in, so 2 stays a number.
    EXPECT_EQ(corpoDo(1), (Json{{"ids", Json::array({"r1", 2, "r3", "r4", "r5", "r6"})}}));
    EXPECT_TRUE(conta->dadosDe(kEmail)->relatorios.value(u"sin-1"_s).isEmpty());

    std::map<QString, Message> escritas;
    for (const Message& m : aguardar(servicos::db().listMessages(conversa)))
        escritas.insert_or_assign(m.id, m);
    EXPECT_EQ(escritas.size(), 4) << "the old report, the answer and two new reports";
    ASSERT_TRUE(escritas.count(u"sinapse-relatorio-sin-1-2"_s));
    const Message longoEscrito = escritas.at(u"sinapse-relatorio-sin-1-2"_s);
    EXPECT_EQ(longoEscrito.role, u"assistant"_s);
    // Title, blank line, body. The time arrives in seconds and is stored in milliseconds; r3, with
    // 0, takes the present time instead of 1970.
    EXPECT_EQ(longoEscrito.text(), u"Longo\n\n"_s + longo);
    EXPECT_EQ(longoEscrito.createdAt, 1'700'000'000'000);
    EXPECT_EQ(longoEscrito.updatedAt, 1'700'000'000'000);
    EXPECT_EQ(longoEscrito.status, u"completed"_s);
    EXPECT_EQ(longoEscrito.syncState, u"local"_s);
    ASSERT_TRUE(escritas.count(u"sinapse-relatorio-sin-1-r3"_s));
    EXPECT_EQ(escritas.at(u"sinapse-relatorio-sin-1-r3"_s).createdAt, relogio::agoraMs()) << "dated now";
    EXPECT_EQ(escritas.at(u"sinapse-relatorio-sin-1-r4"_s).text(), u"velho"_s) << "never written again";

    // A pull that finds them again writes nothing twice.
    conta->dadosDe(kEmail)->relatorios[u"sin-1"_s] = {
        Json{{"id", 2}, {"titulo", "Longo"}, {"texto", json::js(longo)}}};
    aguardar(estado().puxarRelatorios());
    EXPECT_EQ(aguardar(servicos::db().listMessages(conversa)).size(), 4);

    // While the account writes the reports into the conversations itself, none is asked for.
    conta->dadosDe(kEmail)->relatoriosNoChat = true;
    // The flag is learned from a load, so one is needed before the pull that must ask nothing.
    aguardar(estado().carregar());
    conta->servidor.limparPedidos();
    aguardar(estado().puxarRelatorios());
    EXPECT_TRUE(pedidos().isEmpty()) << pedidos().join(u", "_s).toStdString();
}

} // namespace

namespace {

TEST_F(EstadoDasSinapsesNaConta, AbrirUmaSinapseDuasVezesFazUmaConversaEPedeDuasVezes) {
    doServidor() = {sinapse("sin-1", "Lia")};
    sinapse_page::PedidoDeAbrirSinapse pedido;
    QStringList abertas;
    // Stands for the program's way of showing a conversation and only notes the id it was given.
    const auto abrir = [&abertas](QString conversa) -> QCoro::Task<> {
        abertas << conversa;
        co_return;
    };
    // The companion's page follows each opening that opened its conversation.
    QStringList paginas;
    const auto pagina = [&paginas](const QString& id) { paginas << id; };
    // Not loaded yet: the opening loads first.
    aguardar(sinapse_page::abrirSinapse(estado(), u"sin-1"_s, abrir, pedido, pagina));
    aguardar(sinapse_page::abrirSinapse(estado(), u"sin-1"_s, abrir, pedido, pagina));
    EXPECT_EQ(abertas, (QStringList{u"sinapse-sin-1"_s, u"sinapse-sin-1"_s}));
    // The request is a counter, so opening the same companion twice is two events; a stored id
    // would not have changed the second time.
    EXPECT_EQ(pedido.valor(), 2);
    EXPECT_EQ(paginas, (QStringList{u"sin-1"_s, u"sin-1"_s}));
    // Counted in the database and not in the state, where a duplicate might be hidden behind a
    // single link.
    int dela = 0;
    for (const Conversation& c : aguardar(servicos::db().listConversationsDaConta(u"ana-local"_s)))
        dela += c.id == u"sinapse-sin-1" ? 1 : 0;
    EXPECT_EQ(dela, 1);
    const std::optional<Conversation> c = aguardar(servicos::db().getConversation(u"sinapse-sin-1"_s));
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->title, u"Lia"_s);
    EXPECT_EQ(c->origem, u"sinapse"_s);

    // One the account no longer has, after the load, opens nothing.
    conta->servidor.limparPedidos();
    // An id missing from the state may only be new, so the account is asked before giving up.
    // Counter, conversation and page all stay as they were.
    aguardar(sinapse_page::abrirSinapse(estado(), u"sumiu"_s, abrir, pedido, pagina));
    EXPECT_EQ(pedidos().value(0), u"GET "_s) << "it asked the account first";
    EXPECT_EQ(abertas.size(), 2);
    EXPECT_EQ(pedido.valor(), 2);
    EXPECT_EQ(paginas.size(), 2) << "no page for a companion the account lacks";
    // Nobody signed in: nothing at all.
    contaId.clear();
    conta->servidor.limparPedidos();
    aguardar(sinapse_page::abrirSinapse(estado(), u"sin-1"_s, abrir, pedido, pagina));
    EXPECT_TRUE(pedidos().isEmpty());
    EXPECT_EQ(pedido.valor(), 2);
    EXPECT_EQ(paginas.size(), 2) << "nor signed out";
}

} // namespace

namespace {

// A notice about a companion opens what opening it from its list entry opens: its conversation
// in the central state first, then its page over it, in the layout where the window hosts
// screens, else pushed on the notice's navigator. One the state no longer holds, or another
// account's, opens nothing once the account was asked; nor a notice without an id, nor one
// read signed out.
TEST_F(EstadoDasSinapsesNaConta, ANoticeOpensItsCompanionsConversationThenItsPageAndNothingElse) {
    doServidor() = {sinapse("sin-1", "Lia"), sinapse("sin-2", "Tico")};
    conta->dadosDe(u"bruno@lumora.local"_s)->sinapses = {sinapse("sin-b", "Bia")};
    apoio::refazerTelasNoLayout();
    TelasNoLayout& telas = servicos_ui::telasNoLayout();
    servicos_ui::destinoDosAvisos() = ServicosDoDestino();
    // The layout and the destination services belong to the program and will hold references to
    // locals of this test. The guard resets them even when an assertion leaves early.
    const auto limpar = qScopeGuard([] {
        servicos_ui::destinoDosAvisos() = ServicosDoDestino();
        apoio::refazerTelasNoLayout();
    });
    sinapse_page::PedidoDeAbrirSinapse pedido;
    PresencaDasSinapses presenca;
    AlertasDaSinapse alertas;
    // A variable of this name does not hide the namespace: C++ ignores variables when it looks up
    // a name before "::", so `servicos::db()` further down still works.
    ServicosDaPersonalizacao servicos{estado(), presenca, alertas};
    servicos.loja = nullptr;
    servicos.contasConectadas = []() -> QCoro::Task<ContasConectadas> { co_return ContasConectadas{}; };
    // What each step did, in order: the conversation opened, the page pushed, the screen shown.
    QStringList feito;
    QObject escuta;
    // Joins the notice to the same opening the list uses, with a recorder in place of the real
    // switch of conversation, so the order of the steps can be compared as one list.
    servicos_ui::destinoDosAvisos().abrirSinapse = [&](Navegador* nav, QString id) {
        return sinapse_page::abrirSinapseNoNavegador(
            estado(), std::move(id),
            [&feito](QString conversa) -> QCoro::Task<> {
                feito << u"conversa:"_s + conversa;
                co_return;
            },
            pedido, telas, nav, servicos);
    };
    // `escuta` bounds the life of this connection. It is declared after `feito` and destroyed
    // before it, so no late signal can write to a list that is gone.
    QObject::connect(&telas, &TelasNoLayout::mudou, &escuta, [&] {
        if (telas.atual()) feito << u"tela:"_s + telas.atual()->id;
    });
    const auto aviso = [](const QString& id) {
        DestinoDoAviso d;
        d.tipo = TipoDeDestino::sinapse;
        d.sinapseId = id;
        return d;
    };

    // A narrow window: the page is pushed on the notice's navigator, then gives way.
    QWidget janela;
    janela.resize(700, 700);
    auto* nav = new Navegador(&janela, false);
    nav->resize(700, 700);
    nav->definirInicio(new QLabel(u"conversa"_s));
    // Notes the page when the navigator changes to it, because the page does not stay: with these
    // services it leaves again and the count returns to 1.
    QObject::connect(nav, &Navegador::mudou, nav, [&] {
        if (auto* p = qobject_cast<sinapse_page::SinapsePage*>(nav->paginaAtual()))
            feito << u"pagina:"_s + p->sinapseId();
    });
    janela.show();
    aguardar(destino_do_aviso::abrirDestinoDoAviso(nav, aviso(u"sin-1"_s)));
    EXPECT_EQ(feito, (QStringList{u"conversa:sinapse-sin-1"_s, u"pagina:sin-1"_s}));
    EXPECT_EQ(pedido.valor(), 1);
    EXPECT_TRUE(aguardar(servicos::db().getConversation(u"sinapse-sin-1"_s)).has_value());
    ASSERT_TRUE(apoio::girarAte([&] { return nav->count() == 1; })) << "the page gave way";

    // A wide window hosting screens: the screen "sinapse-<id>" in the layout.
    QWidget larga;
    larga.resize(1200, 800);
    auto* base = new Navegador(nullptr, false);
    base->definirInicio(new QLabel(u"conversa"_s));
    auto* palco = new PalcoDasTelas(base, &larga);
    palco->resize(1200, 800);
    // This switch, not the width alone, sends the opening to the layout. The conversation is still
    // opened first, and no page is pushed.
    telas.definirHospeda(true);
    larga.show();
    feito.clear();
    aguardar(destino_do_aviso::abrirDestinoDoAviso(base, aviso(u"sin-2"_s)));
    EXPECT_EQ(feito, (QStringList{u"conversa:sinapse-sin-2"_s, u"tela:sinapse-sin-2"_s}));
    EXPECT_EQ(pedido.valor(), 2);
    ASSERT_TRUE(apoio::girarAte([&] { return !telas.atual(); })) << "the screen gave way";

    // Nothing opens for these; `pergunta` says whether the account was asked first.
    doServidor() = {sinapse("sin-1", "Lia")};
    // The first load after the removal takes sin-2 out of the state, so the notice below meets an
    // id that was once good.
    aguardar(estado().carregar());
    ASSERT_FALSE(estado().porId(u"sin-2"_s)) << "the state no longer holds it";
    const struct {
        const char* caso;
        QString id;
        bool semConta;
        bool pergunta;
    } casos[] = {
        {"no longer held", u"sin-2"_s, false, true},
        {"another account's", u"sin-b"_s, false, true},
        {"no id", QString(), false, false},
        {"signed out", u"sin-1"_s, true, false},
    };
    // `value(0)` gives an empty string when there was no request, so one comparison covers both
    // the cases that ask and those that do not. The counter stays at 2 from the two openings
    // above.
    for (const auto& c : casos) {
        contaId = c.semConta ? QString() : kAna;
        feito.clear();
        conta->servidor.limparPedidos();
        aguardar(destino_do_aviso::abrirDestinoDoAviso(base, aviso(c.id)));
        EXPECT_TRUE(feito.isEmpty()) << c.caso << ": " << feito.join(u", "_s).toStdString();
        EXPECT_EQ(pedido.valor(), 2) << c.caso;
        EXPECT_EQ(pedidos().value(0), c.pergunta ? u"GET "_s : QString()) << c.caso;
    }
    contaId = kAna;
}

} // namespace

namespace {

TEST_F(EstadoDasSinapsesNaConta, AsConversasAntigasSeJuntamNaDaSinapseSemPerderAsFilhas) {
    doServidor() = {sinapse("sin-1", "Lia")};
    aguardar(estado().carregar());
    bool ocupada = true;
    // Refers to a local variable, which is why the ports are emptied at the end of the test.
    sinapses->portasDosLegados.ocupada = [&ocupada](QString) { return ocupada; };
    const auto gravar = [](const QString& id, qint64 criada, QList<Message> mensagens,
                           const QString& pai = {}) {
        Conversation c(id, u"Lia"_s, u"p1"_s, u"m"_s, criada, criada + 1, u"ana-local"_s);
        c.origem = u"sinapse"_s;
        // With a parent the conversation is background work: it hangs from `pai` and has no
        // companion origin, so it is not itself a candidate for the merge.
        if (!pai.isEmpty()) {
            c.conversaPaiId = pai;
            c.segundoPlano = true;
            c.origem.clear();
        }
        aguardar(servicos::db().upsertConversation(c));
        for (Message& m : mensagens) {
            m.conversationId = id;
            aguardar(servicos::db().upsertMessage(m));
        }
    };
    const auto msg = [](const char* id, const char* papel, const char* texto, qint64 quando,
                        std::optional<QString> pai = std::nullopt) {
        Message m(QString::fromLatin1(id), QString(), QString::fromLatin1(papel),
                  {ContentPart::text(QString::fromUtf8(texto))}, quando, quando);
        m.parentId = std::move(pai);
        return m;
    };
    // Thirteen digits after the companion's id make this an older conversation. The next id has
    // seventeen, more than the sixteen allowed, and must be left alone.
    const QString antiga = u"sinapse-"_s + kAna + u"-sin-1-1700000000000"_s;
    const QString longaDemais = u"sinapse-"_s + kAna + u"-sin-1-17000000000000000"_s;
    gravar(u"sinapse-sin-1"_s, 500, {msg("c1", "user", "oi", 100)});
    // v1 has the role, text and moment of c1 and counts as the same message. It is not copied, and
    // v2, which answered it, hangs from c1 afterwards.
    gravar(antiga, 50,
           {msg("v1", "user", "oi", 100), msg("v2", "assistant", "olá de antes", 200, u"v1"_s),
            msg("v3", "user", "e agora?", 300, u"v2"_s)});
    gravar(u"trabalho-1"_s, 60, {msg("t1", "user", "faça", 10)}, antiga);
    gravar(longaDemais, 70, {msg("x1", "user", "não é antiga", 10)});

    // Busy: left for a later guarantee.
    const Zerudad lia = *estado().porId(u"sin-1"_s);
    // A busy conversation does not hold up the caller: the id is returned as usual and the merge
    // waits. The older conversation is still there to prove it.
    EXPECT_EQ(aguardar(estado().garantirConversa(lia)), u"sinapse-sin-1"_s);
    EXPECT_TRUE(aguardar(servicos::db().getConversation(antiga)).has_value());

    ocupada = false;
    aguardar(estado().garantirConversa(lia));
    EXPECT_FALSE(aguardar(servicos::db().getConversation(antiga)).has_value());
    EXPECT_TRUE(aguardar(servicos::db().getConversation(longaDemais)).has_value());
    QStringList juntas;
    for (const Message& m : aguardar(servicos::db().listMessages(u"sinapse-sin-1"_s)))
        juntas << m.id + u"<"_s + m.parentId.value_or(u"-"_s);
    // The two messages that were missing, each with its parent translated: v2 from v1 to c1, and
    // v3 from v2 to the new id of v2.
    EXPECT_EQ(juntas,
              (QStringList{u"c1<-"_s, u"sinapse-legado-v2<c1"_s, u"sinapse-legado-v3<sinapse-legado-v2"_s}));
    const std::optional<Conversation> dela = aguardar(servicos::db().getConversation(u"sinapse-sin-1"_s));
    EXPECT_EQ(dela->createdAt, 50) << "the older creation time is kept";
    const std::optional<Conversation> filha = aguardar(servicos::db().getConversation(u"trabalho-1"_s));
    ASSERT_TRUE(filha.has_value()) << "the older conversation's worker is not lost";
    // The worker is moved to the conversation that stays before its old parent disappears.
    EXPECT_EQ(filha->conversaPaiId, u"sinapse-sin-1"_s);
    // The mark is not for the id alone: the same conversation counts as merged for 0 and not for
    // 3, so a later change of it can still be taken in.
    EXPECT_TRUE(estado().legadoJaJuntado(antiga, 0));
    EXPECT_FALSE(estado().legadoJaJuntado(antiga, 3));
    EXPECT_TRUE(log.contains(u"[sinapses] conversa antiga juntada (2 novas)"_s))
        << log.join(u"\n"_s).toStdString();
    EXPECT_TRUE(cache(kAna)["legados_juntados"].dump().find(antiga.toStdString()) != std::string::npos);
    sinapses->portasDosLegados = {};
}

// The companion's conversation here holding `n` merged messages not synced yet (user and
// assistant in turn, one second apart), and those the import leaves alone.
void gravarConversaComLegados(int n) {
    // Writing the same ids again replaces what is there. A loop can call this for each case and
    // have its merged messages unsynced once more.
    Conversation c(u"sinapse-sin-1"_s, u"Lia"_s, u"p1"_s, u"m"_s, 1000, 1000, u"ana-local"_s);
    c.origem = u"sinapse"_s;
    aguardar(servicos::db().upsertConversation(c));
    QList<Message> todas;
    // The number is padded to three digits so that text order equals numeric order, which a later
    // check relies on. The spaces in the text and the 999 ms are there to be removed on the way
    // up.
    for (int i = 0; i < n; ++i)
        todas << Message(u"sinapse-legado-v%1"_s.arg(i, 3, 10, QChar(u'0')), c.id,
                         i % 2 ? u"assistant"_s : u"user"_s, {ContentPart::text(u" fala %1 \n"_s.arg(i))},
                         1'700'000'000'000 + qint64(i) * 1000 + 999, 0);
    Message jaFoi(u"sinapse-legado-enviada"_s, c.id, u"user"_s, {ContentPart::text(u"já foi"_s)}, 5, 5);
    jaFoi.syncState = u"synced"_s;
    todas << jaFoi
          << Message(u"sinapse-legado-em-branco"_s, c.id, u"user"_s, {ContentPart::text(u"   "_s)}, 6, 6)
          << Message(u"sinapse-legado-sistema"_s, c.id, u"system"_s, {ContentPart::text(u"regra"_s)}, 7, 7)
          << Message(u"c1"_s, c.id, u"user"_s, {ContentPart::text(u"daqui"_s)}, 8, 8);
    for (const Message& m : std::as_const(todas))
        aguardar(servicos::db().upsertMessage(m));
}

const QString kImportacao = u"/v1/zu/sinapses/sin-1/conversa"_s;

} // namespace

// The merged messages go to the account's copy in slices of 50, in order, each item exactly
// as the account reads it; what was accepted is marked and never sent again, and what the
// import leaves alone (synced already, empty, a system note, a message of this conversation)
// never goes.
TEST_F(EstadoDasSinapsesNaConta, OsLegadosSobemEmFatiasDe50EUmaVezSo) {
    Json lia = sinapse("sin-1", "Lia");
    // Registering a conversation uses the same path as the import. With the id already on the
    // account no registration is needed, so each POST counted below is a slice.
    lia["conversa_id"] = "sinapse-sin-1";
    doServidor() = {lia};
    gravarConversaComLegados(120);

    aguardar(estado().carregar());
    QList<Json> corpos;
    for (const apoio::PedidoGravado& p : conta->servidor.pedidos())
        if (p.caminho == kImportacao) {
            EXPECT_EQ(p.metodo, "POST");
            corpos << json::ler(p.corpo);
        }
    // 120 messages in slices of 50 give 50, 50 and 20.
    ASSERT_EQ(corpos.size(), 3) << pedidos().join(u", "_s).toStdString();
    QStringList enviados;
    for (qsizetype k = 0; k < corpos.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(corpos[k]["conversa_id"], "sinapse-sin-1");
        EXPECT_EQ(corpos[k]["mensagens"].size(), (std::array<std::size_t, 3>{50, 50, 20})[std::size_t(k)]);
        for (const Json& item : corpos[k]["mensagens"])
            enviados << json::qs(item["id"]);
    }
    QStringList esperados;
    for (int i = 0; i < 120; ++i)
        esperados << u"sinapse-legado-v%1"_s.arg(i, 3, 10, QChar(u'0'));
    EXPECT_EQ(enviados, esperados) << "in order, each once, nothing else";
    // The fourth item of the second slice is number 50 + 3 = 53. Being odd, it is the assistant's,
    // and its time of 1,700,000,053,999 ms becomes 1,700,000,053 seconds.
    EXPECT_EQ(corpos[1]["mensagens"][3], (Json{{"id", "sinapse-legado-v053"},
                                               {"papel", "assistant"},
                                               {"texto", "fala 53"},
                                               {"quando", 1'700'000'053}}))
        << "the text trimmed, the time in whole seconds";

    QStringList sincronizadas, locais;
    for (const Message& m : aguardar(servicos::db().listMessages(u"sinapse-sin-1"_s)))
        (m.syncState == u"synced" ? sincronizadas : locais) << m.id;
    // What was sent is marked in the database, so the mark outlives this run. The three left local
    // are those the import refuses, and staying local is right for them.
    EXPECT_EQ(sincronizadas.size(), 121) << "the 120 sent and the one synced before";
    EXPECT_EQ(locais, (QStringList{u"sinapse-legado-em-branco"_s, u"sinapse-legado-sistema"_s, u"c1"_s}));
    EXPECT_EQ(conta->dadosDe(kEmail)->mensagensImportadas.value(u"sin-1"_s).size(), 120);
    EXPECT_EQ(conta->dadosDe(kEmail)->conversa(u"srv-sinapse-sin-1"_s)["messages"].size(), 120)
        << "the history reached the account's conversation";

    conta->servidor.limparPedidos();
    aguardar(estado().carregar());
    EXPECT_EQ(conta->pedidos("POST", kImportacao), 0) << "what was accepted never goes again";
}

// A slice the account did not confirm (a server failure, no answer in time, an answer that is
// no JSON, a dropped connection) stays unsynced and goes at the next load; the slice before it
// keeps its mark and is never sent again, whatever the failure.
TEST_F(EstadoDasSinapsesNaConta, UmaFatiaSemConfirmacaoFicaParaACargaSeguinteESoEla) {
    struct Caso {
        const char* nome;
        apoio::Falha falha;
        bool esperaOPrazo;
    };
    apoio::Falha cincoXX;
    cincoXX.status = 503;
    // A status of 0 sets no error, so the delay of 60 seconds is the whole failure: the answer is
    // simply too late.
    apoio::Falha lenta;
    lenta.status = 0;
    lenta.atrasoMs = 60'000;
    apoio::Falha malformada;
    malformada.malformado = true;
    apoio::Falha cortada;
    cortada.cortar = true;
    const std::vector<Caso> casos = {{"5xx", cincoXX, false},
                                     {"prazo", lenta, true},
                                     {"malformada", malformada, false},
                                     {"cortada", cortada, false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Json lia = sinapse("sin-1", "Lia");
        lia["conversa_id"] = "sinapse-sin-1";
        doServidor() = {lia};
        // Each case from scratch: nothing imported on the account, nothing synced here.
        conta->dadosDe(kEmail)->mensagensImportadas.clear();
        // The account's conversation goes too, since the slices of the case before were written
        // into it.
        if (conta->dadosDe(kEmail)->tem(u"srv-sinapse-sin-1"_s))
            conta->dadosDe(kEmail)->apagar(u"srv-sinapse-sin-1"_s, 0);
        conta->servidor.limparPedidos();
        log.clear();
        gravarConversaComLegados(120);
        // Failures are used up in the order they are queued. This one changes nothing and lets the
        // first slice through, so the real failure meets the second.
        apoio::Falha passa;
        passa.status = 0;
        conta->falharAssim("POST", kImportacao, passa);
        conta->falharAssim("POST", kImportacao, c.falha);

        // The load is started and not awaited here, because one case has to move the clock while
        // the load hangs; waiting for it first would wait for a deadline that cannot come.
        bool terminou = false;
        auto carga = [&]() -> QCoro::Task<> {
            co_await estado().carregar();
            terminou = true;
        }();
        if (c.esperaOPrazo) {
            // The clock may move only after the second slice has gone out. Moved earlier, the
            // deadline would pass before that request had begun, and the first slice might be the
            // one to fail.
            ASSERT_TRUE(apoio::girarAte([&] { return conta->pedidos("POST", kImportacao) == 2; }));
            relogio::RelogioManual::atual()->avancar(SinapsesApi::kPrazoMs);
        }
        ASSERT_TRUE(apoio::girarAte([&] { return terminou; }, 30'000));
        // The third slice is not tried after the second failed, which keeps the messages going up
        // in order.
        EXPECT_EQ(conta->pedidos("POST", kImportacao), 2) << "the import stops at the failed slice";
        EXPECT_TRUE(std::any_of(log.cbegin(), log.cend(), [](const QString& l) {
            return l.startsWith(u"[sinapses] conversa da conta: "_s);
        })) << log.join(u"\n"_s).toStdString();
        // Counts only the numbered messages: the one synced beforehand would make it 51.
        int marcadas = 0;
        for (const Message& m : aguardar(servicos::db().listMessages(u"sinapse-sin-1"_s)))
            if (m.id.startsWith(u"sinapse-legado-v"_s) && m.syncState == u"synced") ++marcadas;
        EXPECT_EQ(marcadas, 50) << "only the confirmed slice";

        conta->servidor.limparPedidos();
        aguardar(estado().carregar());
        QStringList segunda;
        for (const apoio::PedidoGravado& p : conta->servidor.pedidos())
            if (p.caminho == kImportacao) {
                const Json corpo = json::ler(p.corpo);
                segunda << QString::number(corpo["mensagens"].size());
                // A comparison of text, good because of the padded numbers: everything confirmed
                // lies below "v050".
                for (const Json& item : corpo["mensagens"])
                    EXPECT_GE(json::qs(item["id"]), u"sinapse-legado-v050"_s)
                        << "a confirmed item went again";
            }
        // The 70 that remain are cut anew into 50 and 20; the slices of the first load are not
        // remembered.
        EXPECT_EQ(segunda, (QStringList{u"50"_s, u"20"_s}));
        EXPECT_EQ(conta->dadosDe(kEmail)->mensagensImportadas.value(u"sin-1"_s).size(), 120);
        for (const Message& m : aguardar(servicos::db().listMessages(u"sinapse-sin-1"_s)))
            if (m.id.startsWith(u"sinapse-legado-v"_s))
                EXPECT_EQ(m.syncState, u"synced"_s) << m.id.toStdString();
    }
}

// A companion that has only an older conversation here: the load merges it into the
// companion's own conversation, made for it, and sends what it brought to the account.
TEST_F(EstadoDasSinapsesNaConta, UmaSinapseSoComConversaAntigaEhJuntadaEImportadaNaCarga) {
    // The account knows the conversation already, while this computer has just the older one. The
    // load must create the own conversation before it has anywhere to put the messages.
    Json lia = sinapse("sin-1", "Lia");
    lia["conversa_id"] = "sinapse-sin-1";
    doServidor() = {lia};
    const QString antiga = u"sinapse-"_s + kAna + u"-sin-1-1700000000000"_s;
    Conversation c(antiga, u"Lia"_s, u"p1"_s, u"m"_s, 50, 60, u"ana-local"_s);
    c.origem = u"sinapse"_s;
    aguardar(servicos::db().upsertConversation(c));
    aguardar(servicos::db().upsertMessage(Message(
        u"v1"_s, antiga, u"user"_s, {ContentPart::text(u"lembra do contrato"_s)}, 1'700'000'000'000, 0)));
    aguardar(servicos::db().upsertMessage(
        Message(u"v2"_s, antiga, u"assistant"_s, {ContentPart::text(u"lembro"_s)}, 1'700'000'001'000, 0)));

    aguardar(estado().carregar());
    EXPECT_FALSE(aguardar(servicos::db().getConversation(antiga)).has_value());
    // Merge and import happen in the same load, in that order: the one POST carries messages that
    // did not exist under these ids before it.
    ASSERT_EQ(conta->pedidos("POST", kImportacao), 1) << pedidos().join(u", "_s).toStdString();
    QStringList ids;
    for (const apoio::PedidoGravado& p : conta->servidor.pedidos())
        if (p.caminho == kImportacao) {
            const Json corpo = json::ler(p.corpo);
            for (const Json& item : corpo["mensagens"])
                ids << json::qs(item["id"]);
        }
    // The new conversation held nothing to match them with, so both come over, in order and under
    // their new ids.
    EXPECT_EQ(ids, (QStringList{u"sinapse-legado-v1"_s, u"sinapse-legado-v2"_s}));
    for (const Message& m : aguardar(servicos::db().listMessages(u"sinapse-sin-1"_s)))
        EXPECT_EQ(m.syncState, u"synced"_s) << m.id.toStdString();
    // The mark is what keeps a later load from merging the older conversation again, should a copy
    // of it return.
    EXPECT_TRUE(estado().legadoJaJuntado(antiga, 0));
}
