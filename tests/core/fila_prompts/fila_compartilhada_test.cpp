// Shared prompt queues against the loopback stand-in of the account server, which checks
// every signed request against its pairing's secret: two devices of one account (each with
// its own home, database, vault and preferences; switching device is a restart of that
// device) sharing one conversation's queue, sealed items the server cannot read, leases
// kept and lost under the manual clock, snapshots applied on a following device, the key
// synchronisation, discovery, an account switch in flight and plan items.

#include "apoio/banco_de_teste.h"
#include "apoio/conta_simulada.h"
#include "apoio/raiz_nova.h"
#include "apoio/store_de_teste.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/estado_apoio.h"
#include "core/app_state/plano/plano_da_conversa.h"
#include "core/app_state/servicos.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/base/erros.h"
#include "core/fila_prompts/app_chaves.h"
#include "core/fila_prompts/fila_compartilhada.h"
#include "core/fila_prompts/indisponibilidade_da_fila.h"
#include "core/permissoes/executor_channel.h"
#include "core/portas/chaves_da_fila.h"
#include "core/registros/plano_do_turno.h"
#include "core/terminal/ambiente.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using namespace estado_teste;

namespace {

const QString kRemota = u"srv-1"_s;

QString texto(const Json& objeto, const char* chave) {
    const Json* v = json::campo(objeto, chave);
    return v && v->is_string() ? json::qs(*v) : QString();
}

struct Aparelho {
    QString id;
    QString conversa; // the local id of the shared conversation on this device
    QTemporaryDir casa;
    QMap<QString, QString> cofre;
};

class FilaCompartilhada : public TurnoDoDono {
protected:
    void SetUp() override {
        TurnoDoDono::SetUp();
        casaOriginal = qgetenv("HOME");
        filas.exigirProva = true;
        // The conversation both devices mirror.
        conta.por(Json{{"id", json::js(kRemota)},
                       {"title", "Conversa"},
                       {"client_id", "c-a"},
                       {"revision", 1},
                       {"updated_at", conta.agoraSeg},
                       {"messages", Json::array()}});
        a.id = u"aparelho-a"_s;
        a.conversa = u"c-a"_s;
        b.id = u"aparelho-b"_s;
        b.conversa = u"c-b"_s;
    }
    void TearDown() override {
        if (atual) sair();
        qputenv("HOME", casaOriginal);
        TurnoDoDono::TearDown();
    }

    // Starts the app as device `ap`: its own home, preferences, vault and database.
    void entrar(Aparelho& ap) {
        if (atual) sair();
        qputenv("HOME", ap.casa.path().toUtf8());
        auto novoCofre = std::make_unique<apoio::CofreNaMemoria>();
        novoCofre->itens = ap.cofre;
        cofre = novoCofre.get();
        apoio::reiniciarStore(std::move(novoCofre));
        aguardar(servicos::store().init());
        apoio::reiniciarBanco({ap.casa.path()});
        apoio::raizNova();
        ASSERT_TRUE(aguardar(servicos::store().setContaLocal(u"eu"_s)));
        ASSERT_TRUE(aguardar(servicos::store().setIdAparelho(ap.id)));
        ProviderProfile sync = perfil(u"sync"_s);
        sync.baseUrl = conta.base();
        sync.zuSync = true;
        estado().provedores().definirProvedores({perfil(u"p1"_s), sync});
        cofre->itens.insert(u"apikey_sync"_s, u"chave-s"_s);
        estado().sessaoDaConta().definirContaParaTeste(ZuAccount::fromJson(
            json::ler(std::string_view(R"({"id":"u1","email":"eu@x.com","plan":"pro"})"))));
        atual = &ap;
        Conversation c = nova(ap.conversa);
        // A titled conversation: no provisional title goes to the account's copy.
        c.title = u"Conversa"_s;
        c.tituladaPorIa = true;
        c.remoteId = kRemota;
        c.sincroniza = true;
        if (!aguardar(servicos::db().getConversation(c.id))) aguardar(servicos::db().upsertConversation(c));
    }
    // Closes the app of the current device once its turns, its drain and the work they left
    // behind (the account mirror's writes) ended: nothing reaches the server for a while.
    void sair() {
        ate([] {
            for (const auto& s : estado().sessoesDoTurno().sessoes())
                if (s->ocupada()) return false;
            return !estado().envio().drenando();
        });
        // A database step after theirs ends after them (one writer, in order).
        qsizetype antes = -1;
        for (int estaveis = 0, i = 0; estaveis < 3 && i < 100; ++i) {
            estaveis = antes == conta.servidor.pedidos().size() ? estaveis + 1 : 0;
            antes = conta.servidor.pedidos().size();
            aguardar(servicos::db().getConversation(atual->conversa));
            girar(20);
        }
        atual->cofre = cofre->itens;
        apoio::raizNova();
        atual = nullptr;
    }
    Conversation conversaAtual() { return *aguardar(servicos::db().getConversation(atual->conversa)); }
    void preparar(bool criar = false) {
        aguardar(FilasDePrompts::prepararFilaCompartilhada(conversaAtual(), criar, false));
    }
    std::shared_ptr<FilaRemota> cliente() { return FilasDePrompts::filaCompartilhadaDe(atual->conversa); }
    // The queue as the server keeps it.
    Json itemNoServidor(const QString& id) {
        for (const Json& i : filas.fila(kRemota).value("items", Json::array()))
            if (texto(i, "id") == id) return i;
        return Json::object();
    }
    QString estadoNoServidor(const QString& id) { return texto(itemNoServidor(id), "state"); }
    void mudarNoServidor(const std::function<void(Json&)>& mudanca) {
        Json& f = filas.fila(kRemota);
        mudanca(f);
        f["revision"] = f.value("revision", 0) + 1;
    }
    int pedidosA(const QString& trecho, const QByteArray& metodo = {}) {
        int n = 0;
        for (const auto& p : conta.servidor.pedidos())
            if (p.caminho.contains(trecho) && (metodo.isEmpty() || p.metodo == metodo)) ++n;
        return n;
    }
    // The 3-second poll is stopped so that every pass below is the test's own.
    static void semRelogio() {
        estado().envio().mudarEstadoParaTeste([](EstadoFilasPrompts& f) {
            if (f.relogioDeConsulta) f.relogioDeConsulta->parar();
        });
    }
    static void passar() { aguardar(FilasDePrompts::consultarFilasCompartilhadasParaTeste()); }
    // Waits while the clock moves on, 20 ms a turn (the run looks again every 300 ms), slowly
    // enough that a request on a loaded machine does not time out on this clock.
    template <typename F> void ateNoRelogio(F&& pronto) {
        EXPECT_TRUE(apoio::girarAte([&] {
            relogio::RelogioManual::atual()->avancar(20);
            return pronto();
        })) << "the queue on the server: "
            << filas.fila(kRemota).dump();
    }
    std::optional<Message> copiaLocal(const QString& id) { return guardada(atual->conversa, id); }
    // A pairs as the queue's executor, B registers its queue key, A delivers the envelope and B
    // opens it: both devices then hold the channel and the content key. Ends as B.
    void compartilharComB() {
        entrar(a);
        preparar(true);
        ASSERT_TRUE(cliente());
        entrar(b);
        aguardar(ChavesCompartilhadasDaFila::sincronizarChavesDaFila());
        entrar(a);
        estado().conversaAberta().mudarAtual(conversaAtual());
        aguardar(ChavesCompartilhadasDaFila::sincronizarChavesDaFila());
        entrar(b);
        aguardar(ChavesCompartilhadasDaFila::sincronizarChavesDaFila());
        preparar();
        ASSERT_TRUE(cliente());
        ASSERT_FALSE(cliente()->executor());
    }

    apoio::ContaSimulada conta;
    apoio::FilasDePrompts& filas = conta.filas;
    Aparelho a, b;
    Aparelho* atual = nullptr;
    QByteArray casaOriginal;
};

// This device follows a queue that another device ("aparelho-a") executes; the channel and
// the content key are already stored here.
class Seguidor : public FilaCompartilhada {
protected:
    void SetUp() override {
        FilaCompartilhada::SetUp();
        const qint64 expira = relogio::agoraMs() / 1000 + 3 * 86'400;
        filas.pareamentos.insert(kPar, Json{{"secret", json::js(kSegredo)},
                                            {"state", "accepted"},
                                            {"conversation_id", json::js(kRemota)},
                                            {"executor_id", "aparelho-a"}});
        filas.vinculos.insert(kRemota, Json{{"pairing_id", json::js(kPar)},
                                            {"conversation_id", json::js(kRemota)},
                                            {"executor_id", "aparelho-a"},
                                            {"expires_at", expira}});
        filas.criar(kRemota, Json{{"protocol", 1},
                                  {"pairing_id", json::js(kPar)},
                                  {"executor_id", "aparelho-a"},
                                  {"supported_requirements", Json::array({"plan_readonly_v1"})}});
        entrar(b);
        aguardar(servicos::store().salvarCanalDaFila(kPar, kSegredo, expira));
        aguardar(servicos::store().salvarConteudoDaFila(kPar, kConteudo));
        preparar();
        ASSERT_TRUE(cliente());
        semRelogio();
    }
    // An item as the executor's device would have sealed it.
    Json selado(const QString& id, const QString& pedido) {
        const Json payload{{"domain", json::js(QString::fromUtf16(kDominioDoPedidoDaFila))},
                           {"conversation_id", json::js(kRemota)},
                           {"item_id", json::js(id)},
                           {"source_device", "aparelho-a"},
                           {"parts", Json::array({ContentPart::text(pedido).toJson()})},
                           {"model", "modelo-a"},
                           {"mode", "chat"}};
        return CanalExecutorCrypto::cifrar(payload, QString::fromUtf16(kRotuloDaChaveDaFila) + kConteudo)
            .toJson();
    }
    void porItem(const QString& id, const QString& estado) {
        const Json item{
            {"id", json::js(id)}, {"state", json::js(estado)}, {"payload", selado(id, id)}, {"version", 1}};
        mudarNoServidor([&](Json& f) { f["items"].push_back(item); });
    }
    void porEstado(const QString& id, const QString& estado) {
        mudarNoServidor([&](Json& f) {
            for (Json& i : f["items"])
                if (texto(i, "id") == id) i["state"] = json::js(estado);
        });
    }
    void aplicar() {
        const auto f = cliente();
        aguardar(f->sincronizar());
        aguardar(FilasDePrompts::aplicarFilaCompartilhada(atual->conversa, f));
    }
    QStringList naFila() {
        QStringList ids;
        for (const Message& m : estado().envio().filaDe(atual->conversa))
            ids << m.id;
        return ids;
    }

    const QString kPar = u"pair-0123456789abcdef0123456789abcdef"_s;
    const QString kSegredo = u"segredo-do-canal-com-mais-de-32-caracteres"_s;
    const QString kConteudo = ChavesDaFila::b64(QByteArray(32, '\x07'));
};

} // namespace

TEST_F(FilaCompartilhada, DoisAparelhosCompartilhamUmaFilaSemOServidorLerOsPedidos) {
    // A queues on its synced conversation: the queue does not exist yet, so A pairs as its
    // executor, makes the content key and runs its own prompt.
    entrar(a);
    EXPECT_EQ(aguardar(estado().envio().enviarEm(a.conversa, u"primeiro pedido"_s, {}, true)),
              ResultadoEnvio::enfileirado);
    ASSERT_EQ(filas.pareamentos.size(), 1);
    const QString par = filas.pareamentos.keys().first();
    EXPECT_EQ(texto(filas.vinculos.value(kRemota), "executor_id"), a.id);
    ASSERT_TRUE(cliente());
    EXPECT_TRUE(cliente()->executor());
    ateNoRelogio([&] {
        const Json itens = filas.fila(kRemota).value("items", Json::array());
        return itens.size() == 1 && texto(itens[0], "state") == u"completed";
    });
    ASSERT_TRUE(aguardar(servicos::store().lerConteudoDaFila(par)));
    // A made the content key and shows its fingerprint to compare with B's.
    const QString impressaoDeA = FilasDePrompts::impressaoDaChaveNova(a.conversa);
    EXPECT_EQ(impressaoDeA,
              ChavesDaFila::impressaoDoConteudo(*aguardar(servicos::store().lerConteudoDaFila(par))));
    ASSERT_FALSE(impressaoDeA.isEmpty());

    // B registers its queue key; A, with the conversation open, then delivers the envelope.
    entrar(b);
    aguardar(ChavesCompartilhadasDaFila::sincronizarChavesDaFila());
    EXPECT_TRUE(filas.aparelhos.contains(b.id));
    EXPECT_FALSE(cliente()) << "without the content key B has no client";
    entrar(a);
    estado().conversaAberta().mudarAtual(conversaAtual());
    aguardar(ChavesCompartilhadasDaFila::sincronizarChavesDaFila());
    ASSERT_EQ(filas.envelopes.size(), 1);
    EXPECT_EQ(texto(filas.envelopes[0], "device_id"), b.id);
    EXPECT_EQ(texto(filas.envelopes[0], "pairing_id"), par);
    const QString conteudoDeA = *aguardar(servicos::store().lerConteudoDaFila(par));

    // B opens it, stores channel and key, and queues a prompt that travels sealed.
    entrar(b);
    aguardar(ChavesCompartilhadasDaFila::sincronizarChavesDaFila());
    EXPECT_EQ(aguardar(servicos::store().lerConteudoDaFila(par)).value_or(QString()), conteudoDeA);
    EXPECT_EQ(FilasDePrompts::impressaoDaChaveNova(b.conversa), impressaoDeA)
        << "B shows the fingerprint A shows for the key it received";
    const auto canais = aguardar(servicos::store().canaisFilaPrompts());
    ASSERT_EQ(canais.size(), 1u);
    EXPECT_EQ(canais[0].id, par);
    EXPECT_EQ(aguardar(estado().envio().enviarEm(b.conversa, u"segundo pedido secreto"_s, {}, true)),
              ResultadoEnvio::enfileirado);
    ASSERT_TRUE(cliente());
    EXPECT_FALSE(cliente()->executor());
    const Json itens = filas.fila(kRemota).value("items", Json::array());
    ASSERT_EQ(itens.size(), 2u);
    const QString idDeB = texto(itens[1], "id");
    EXPECT_EQ(texto(itens[1], "state"), u"queued");
    EXPECT_EQ(copiaLocal(idDeB)->status, u"queued");
    for (const auto& p : conta.servidor.pedidos())
        if (p.caminho.contains(u"/prompt-queue"))
            EXPECT_FALSE(p.corpo.contains("secreto") || p.corpo.contains("primeiro pedido"))
                << p.caminho.toStdString();
    // Whoever holds the key opens the item: it names its domain, queue and item.
    const Json aberto = CanalExecutorCrypto::decifrar(texto(itens[1]["payload"], "nonce"),
                                                      texto(itens[1]["payload"], "ciphertext"),
                                                      QString::fromUtf16(kRotuloDaChaveDaFila) + conteudoDeA);
    EXPECT_EQ(texto(aberto, "domain"), QString::fromUtf16(kDominioDoPedidoDaFila));
    EXPECT_EQ(texto(aberto, "item_id"), idDeB);
    EXPECT_EQ(texto(aberto, "source_device"), b.id);
    EXPECT_EQ(texto(aberto["parts"][0], "text"), u"segundo pedido secreto");

    // A claims B's item, runs it and finishes it; B's copy follows.
    entrar(a);
    preparar();
    ateNoRelogio([&] { return estadoNoServidor(idDeB) == u"completed"; });
    // The model received B's words on A, opened from the sealed item.
    bool recebido = false;
    for (const auto& historico : transporte->historicos)
        recebido = recebido ||
                   (!historico.isEmpty() && historico.last().content.contains(u"segundo pedido secreto"_s));
    EXPECT_TRUE(recebido);
    EXPECT_EQ(filas.recusadas, 0);
    entrar(b);
    EXPECT_EQ(copiaLocal(idDeB)->status, u"queued");
    preparar();
    EXPECT_EQ(copiaLocal(idDeB)->status, u"completed");
    const Json resultado = estado().envio().estado().itensAbertos.value(idDeB);
    EXPECT_EQ(texto(resultado, "domain"), QString::fromUtf16(kDominioDoResultadoDaFila));
    EXPECT_EQ(texto(resultado, "error"), QString());
}

TEST_F(Seguidor, TamanhoDoPedidoRepeticaoEFilaCheia) {
    Conversation c = conversaAtual();
    auto mensagemCom = [&](const QString& id, const QString& corpo) {
        Message m(id, c.id, u"user"_s, {ContentPart::text(corpo)}, 1, 1);
        m.status = u"queued"_s;
        return m;
    };
    // The payload around a text: measured from a sealed item, opened with the key.
    const Json pequeno = aguardar(FilasDePrompts::selarItemDaFilaParaTeste(c, mensagemCom(u"m-1"_s, u"x"_s)));
    const Json aberto = CanalExecutorCrypto::decifrar(texto(pequeno, "nonce"), texto(pequeno, "ciphertext"),
                                                      QString::fromUtf16(kRotuloDaChaveDaFila) + kConteudo);
    const qsizetype resto = json::bytes(aberto).size() - 1;
    const QString noLimite(kMaximoDoPayloadDaFila - resto, u'a');
    const Json cheio = aguardar(FilasDePrompts::selarItemDaFilaParaTeste(c, mensagemCom(u"m-1"_s, noLimite)));
    const Json abertoCheio =
        CanalExecutorCrypto::decifrar(texto(cheio, "nonce"), texto(cheio, "ciphertext"),
                                      QString::fromUtf16(kRotuloDaChaveDaFila) + kConteudo);
    EXPECT_EQ(json::bytes(abertoCheio).size(), 262'128);
    try {
        aguardar(FilasDePrompts::selarItemDaFilaParaTeste(c, mensagemCom(u"m-1"_s, noLimite + u'a')));
        ADD_FAILURE() << "one byte over the limit was sealed";
    } catch (const json::ErroDeFormato& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  u"FormatException: O prompt excede o tamanho permitido na fila compartilhada.");
    }

    // The same message twice: queued both times, one item.
    const Message m = mensagemCom(u"m-2"_s, u"uma vez"_s);
    EXPECT_EQ(aguardar(FilasDePrompts::enfileirarMensagemCompartilhadaParaTeste(c, m)),
              ResultadoEnvio::enfileirado);
    EXPECT_EQ(aguardar(FilasDePrompts::enfileirarMensagemCompartilhadaParaTeste(c, m)),
              ResultadoEnvio::enfileirado);
    int comEsseId = 0;
    for (const Json& i : filas.fila(kRemota)["items"])
        comEsseId += texto(i, "id") == u"m-2";
    EXPECT_EQ(comEsseId, 1);

    // 15 waiting ("queued" or not yet accepted) fill the queue; a running one does not count.
    porItem(u"rodando"_s, u"running"_s);
    for (int i = 0; i < 13; ++i)
        porItem(u"q"_s + QString::number(i), u"queued"_s);
    aplicar();
    cliente()->caixaDeSaida.append(Json{{"op_id", "x"},
                                        {"action", "add"},
                                        {"item_id", "pendente"},
                                        {"payload", selado(u"pendente"_s, u"p"_s)}});
    const int antes = pedidosA(u"/prompt-queues/"_s);
    EXPECT_EQ(aguardar(FilasDePrompts::enfileirarMensagemCompartilhadaParaTeste(
                  c, mensagemCom(u"m-3"_s, u"não cabe"_s))),
              ResultadoEnvio::filaCheia);
    EXPECT_EQ(pedidosA(u"/prompt-queues/"_s), antes);
}

TEST_F(Seguidor, InstantaneosAplicadosNasCopiasLocais) {
    // Queued, then removed: the still-waiting copy goes.
    porItem(u"i1"_s, u"queued"_s);
    aplicar();
    ASSERT_TRUE(copiaLocal(u"i1"_s));
    EXPECT_EQ(copiaLocal(u"i1"_s)->status, u"queued");
    EXPECT_EQ(copiaLocal(u"i1"_s)->text(), u"i1");
    EXPECT_EQ(naFila(), QStringList{u"i1"_s});
    porEstado(u"i1"_s, u"removed"_s);
    aplicar();
    EXPECT_FALSE(copiaLocal(u"i1"_s));
    EXPECT_TRUE(naFila().isEmpty());

    // Running, then back to queued: the copy waits again.
    porItem(u"i2"_s, u"running"_s);
    aplicar();
    EXPECT_EQ(copiaLocal(u"i2"_s)->status, u"completed");
    EXPECT_TRUE(naFila().isEmpty());
    porEstado(u"i2"_s, u"queued"_s);
    aplicar();
    EXPECT_EQ(copiaLocal(u"i2"_s)->status, u"queued");
    EXPECT_EQ(naFila(), QStringList{u"i2"_s});

    // Answered here, then put back into the queue by the server: it never waits again.
    porItem(u"i4"_s, u"running"_s);
    aplicar();
    Message resposta(u"r4"_s, atual->conversa, u"assistant"_s, {ContentPart::text(u"feito"_s)},
                     app_state::nowMs(), app_state::nowMs());
    resposta.parentId = u"i4"_s;
    aguardar(servicos::db().upsertMessage(resposta));
    porEstado(u"i4"_s, u"completed"_s);
    aplicar();
    porEstado(u"i4"_s, u"queued"_s);
    aplicar();
    EXPECT_EQ(copiaLocal(u"i4"_s)->status, u"completed");
    EXPECT_EQ(naFila(), QStringList{u"i2"_s});

    // Paused on the server: the queue stops as switched off; resumed elsewhere, it goes on.
    mudarNoServidor([](Json& f) { f["paused"] = true; });
    aplicar();
    ASSERT_TRUE(estado().envio().filaParadaDe(atual->conversa));
    EXPECT_EQ(estado().envio().filaParadaDe(atual->conversa)->motivo, MotivoDaParada::desativada);
    mudarNoServidor([](Json& f) { f["paused"] = false; });
    aplicar();
    EXPECT_FALSE(estado().envio().filaParadaDe(atual->conversa));

    // An unchanged (revision, outbox) pair is not applied again: nothing is opened or written.
    aguardar(servicos::db().excluirMensagem(u"i2"_s));
    const QString chave = estado().envio().estado().chavesDeConteudo.value(kPar);
    estado().envio().mudarEstadoParaTeste([&](EstadoFilasPrompts& f) {
        f.chavesDeConteudo.insert(kPar, ChavesDaFila::b64(QByteArray(32, '\x01')));
    });
    EXPECT_NO_THROW(aplicar());
    EXPECT_FALSE(copiaLocal(u"i2"_s));
    estado().envio().mudarEstadoParaTeste(
        [&](EstadoFilasPrompts& f) { f.chavesDeConteudo.insert(kPar, chave); });
    mudarNoServidor([](Json&) {});
    aplicar();
    EXPECT_TRUE(copiaLocal(u"i2"_s));

    // A waiting item that vanishes was never run here: its copy is not reported as done.
    porItem(u"i3"_s, u"queued"_s);
    aplicar();
    mudarNoServidor([](Json& f) {
        Json resto = Json::array();
        for (const Json& i : f["items"])
            if (texto(i, "id") != u"i3") resto.push_back(i);
        f["items"] = resto;
    });
    aplicar();
    EXPECT_EQ(copiaLocal(u"i3"_s)->status, u"failed");

    // An item id that could name another folder is not taken.
    porItem(u".."_s, u"queued"_s);
    EXPECT_NO_THROW(aplicar());
    EXPECT_FALSE(naFila().contains(u".."_s));
}

TEST_F(Seguidor, ItemQueNaoAbreNaoSeguraOsOutros) {
    porItem(u"i1"_s, u"queued"_s);
    // Sealed under a key this device does not hold.
    Json ilegivel{{"id", "i2"}, {"state", "queued"}, {"version", 1}};
    ilegivel["payload"] =
        CanalExecutorCrypto::cifrar(Json{{"domain", json::js(QString::fromUtf16(kDominioDoPedidoDaFila))}},
                                    QString::fromUtf16(kRotuloDaChaveDaFila) +
                                        ChavesDaFila::b64(QByteArray(32, '\x02')))
            .toJson();
    mudarNoServidor([&](Json& f) { f["items"].push_back(ilegivel); });
    porItem(u"i3"_s, u"queued"_s);
    EXPECT_NO_THROW(aplicar());
    EXPECT_EQ(naFila(), (QStringList{u"i1"_s, u"i3"_s}));
    EXPECT_FALSE(copiaLocal(u"i2"_s));
    EXPECT_EQ(FilasDePrompts::avisosDaFila(atual->conversa).size(), 1);

    // Once it is gone, so is the notice.
    mudarNoServidor([](Json& f) {
        Json resto = Json::array();
        for (const Json& i : f["items"])
            if (texto(i, "id") != u"i2") resto.push_back(i);
        f["items"] = resto;
    });
    aplicar();
    EXPECT_TRUE(FilasDePrompts::avisosDaFila(atual->conversa).isEmpty());
}

TEST_F(Seguidor, PedidoQueNaoChegaAoDiscoNaoFicaNaFila) {
    // The preferences file cannot be replaced: a directory with something in it holds its name.
    const QString preferencias = Store::caminhoDasPreferencias();
    ASSERT_TRUE(QFile::remove(preferencias));
    ASSERT_TRUE(QDir().mkpath(preferencias + u"/ocupado"_s));
    const int adicoes = filas.porAcao.value(u"add"_s);
    EXPECT_EQ(aguardar(FilasDePrompts::enfileirarCompartilhada(conversaAtual(), u"nao fica"_s, {})),
              ResultadoEnvio::indisponivel);
    EXPECT_TRUE(cliente()->caixaDeSaida.isEmpty());
    EXPECT_EQ(filas.porAcao.value(u"add"_s), adicoes);
    EXPECT_TRUE(naFila().isEmpty());
    QDir(preferencias).removeRecursively();
}

TEST_F(Seguidor, TokenDoLeaseFicaNoCofre) {
    porItem(u"i1"_s, u"running"_s);
    aplicar();
    // A finish the server does not take yet (it does not know this lease) stays pending.
    const QString token = u"token-do-lease-que-so-este-aparelho-tem"_s;
    cliente()->leases.insert(u"i1"_s, token);
    EXPECT_ANY_THROW(aguardar(cliente()->terminar(u"i1"_s, u"completed"_s, Json::object())));
    ASSERT_TRUE(cliente()->temFinalizacoesPendentes());
    const QString salvo = servicos::store().filaPromptsSalva(atual->conversa);
    EXPECT_TRUE(salvo.contains(u"i1"_s));
    EXPECT_FALSE(salvo.contains(token));
    bool noCofre = false;
    for (auto it = cofre->itens.cbegin(); it != cofre->itens.cend(); ++it)
        noCofre = noCofre || (it.key().startsWith(u"prompt_queue_leases_"_s) && it.value().contains(token));
    EXPECT_TRUE(noCofre);

    // After a restart the pending finish carries its token again.
    estado().envio().limparFilasDaMemoria();
    preparar();
    ASSERT_TRUE(cliente());
    const Json forma = cliente()->persistivel();
    ASSERT_EQ(forma["finishes"].size(), 1u);
    EXPECT_EQ(texto(forma["finishes"][0], "lease"), token);
}

TEST_F(Seguidor, ValidadeDoVinculoQueNaoCabeEmMilissegundos) {
    // A device that holds no keys for the queue yet.
    for (const QString& nome : cofre->itens.keys())
        if (nome.startsWith(u"prompt_queue_content_"_s) || nome.startsWith(u"prompt_queue_auth_"_s))
            cofre->itens.remove(nome);
    estado().envio().limparFilasDaMemoria();
    aguardar(ChavesCompartilhadasDaFila::sincronizarChavesDaFila());
    const QByteArray privada = QByteArray::fromBase64(
        cofre->itens.value(cofre->itens.keys().filter(u"prompt_queue_private_"_s).value(0)).toLatin1(),
        QByteArray::Base64UrlEncoding);
    ASSERT_EQ(privada.size(), 32);
    const QByteArray minha = ChavesDaFila::publicaX25519(privada);
    // A binding expiry whose product by 1000 wraps around 2^64 to just after the envelope's.
    const qint64 envelopeMs = relogio::agoraMs() + 86'400'000;
    const qint64 vinculo = 18'446'744'073'709'551LL + (envelopeMs + 616 + 999) / 1000;
    filas.vinculos[kRemota]["expires_at"] = vinculo;
    const EscopoDaChaveDaFila escopo{u"u1"_s, b.id,       kRemota,
                                     kPar,    envelopeMs, ChavesDaFila::digestPublica(minha)};
    filas.envelopes = {aguardar(ChavesDaFila::selar(
        escopo, minha,
        json::texto(Json{{"auth_secret", json::js(kSegredo)}, {"content_key", json::js(kConteudo)}})))};
    relogio::RelogioManual::atual()->avancar(10'000);
    aguardar(ChavesCompartilhadasDaFila::sincronizarChavesDaFila());
    EXPECT_FALSE(aguardar(servicos::store().lerConteudoDaFila(kPar)));
    EXPECT_TRUE(estado().envio().estado().envelopesRecebidos.isEmpty());
}

// The plaintext of a sealed item, byte for byte, as every client of the queue reads it.
TEST_F(Seguidor, ItemSeladoTemAFormaFixa) {
    Conversation c = conversaAtual();
    c.model = u"modelo-x"_s;
    const Message m(u"m-fixo"_s, c.id, u"user"_s, {ContentPart::text(u"olá"_s)}, 1, 1);
    const Json caixa = aguardar(FilasDePrompts::selarItemDaFilaParaTeste(c, m));
    const Json aberto = CanalExecutorCrypto::decifrar(texto(caixa, "nonce"), texto(caixa, "ciphertext"),
                                                      QString::fromUtf16(kRotuloDaChaveDaFila) + kConteudo);
    EXPECT_EQ(QString::fromUtf8(json::bytes(aberto)),
              uR"({"domain":"lumora-filas-prompt/v1","conversation_id":"srv-1","item_id":"m-fixo",)"
              uR"("source_device":"aparelho-b","parts":[)"_s +
                  json::texto(ContentPart::text(u"olá"_s).toJson()) +
                  uR"(],"model":"modelo-x","mode":"chat"})"_s);
    EXPECT_EQ(QString::fromUtf16(kRotuloDaChaveDaFila), u"lumora-fila-chv|"_s);
}

TEST_F(Seguidor, FilaDeOutraConversaNaoEntra) {
    porItem(u"i1"_s, u"queued"_s);
    aplicar();
    ASSERT_EQ(naFila(), QStringList{u"i1"_s});

    // The server answers with another conversation's queue: the snapshot is not taken.
    const auto deOutra = [&] {
        mudarNoServidor([](Json& f) {
            f["conversation_id"] = "srv-outra";
            f["items"] = Json::array();
        });
    };
    deOutra();
    EXPECT_ANY_THROW(aplicar());
    EXPECT_EQ(texto(cliente()->retrato, "conversation_id"), kRemota);
    EXPECT_EQ(naFila(), QStringList{u"i1"_s});

    // Nor at set-up.
    estado().envio().limparFilasDaMemoria();
    preparar();
    EXPECT_FALSE(cliente());
}

TEST_F(Seguidor, ReordenarItensCompartilhadosPeloServidor) {
    for (const QString& id : {u"i1"_s, u"i2"_s, u"i3"_s})
        porItem(id, u"queued"_s);
    porItem(u"feito"_s, u"completed"_s);
    aplicar();
    ASSERT_EQ(naFila(), (QStringList{u"i1"_s, u"i2"_s, u"i3"_s}));
    auto ordemNoServidor = [&] {
        QStringList ids;
        for (const Json& i : filas.fila(kRemota)["items"])
            ids << texto(i, "id");
        return ids;
    };

    // The first to the end: the server is told the whole new order, every device follows it.
    EXPECT_TRUE(aguardar(FilasDePrompts::reordenarFilaEm(atual->conversa, 0, 3)));
    EXPECT_EQ(ordemNoServidor(), (QStringList{u"i2"_s, u"i3"_s, u"i1"_s, u"feito"_s}));
    EXPECT_EQ(naFila(), (QStringList{u"i2"_s, u"i3"_s, u"i1"_s}));
    EXPECT_TRUE(aguardar(estado().envio().moverMensagemDaFilaParaBaixo(atual->conversa, u"i2"_s)));
    EXPECT_EQ(naFila(), (QStringList{u"i3"_s, u"i2"_s, u"i1"_s}));
    EXPECT_EQ(filas.porAcao.value(u"reorder"_s), 2);

    // Another device changed the queue meanwhile: the move is refused once, not sent again,
    // and the order stays the server's.
    mudarNoServidor([](Json&) {});
    try {
        aguardar(FilasDePrompts::reordenarFilaEm(atual->conversa, 2, 0));
        ADD_FAILURE() << "a move on an old revision went through";
    } catch (const ConflitoNaFila& c) {
        EXPECT_EQ(c.codigo, u"queue_changed");
    }
    EXPECT_EQ(filas.porAcao.value(u"reorder"_s), 3);
    EXPECT_EQ(ordemNoServidor(), (QStringList{u"i3"_s, u"i2"_s, u"i1"_s, u"feito"_s}));

    // A local prompt between shared items: no order both could keep, nothing is sent.
    Message local = usuario(atual->conversa, u"só aqui"_s, 5'000, models::statusNaFila);
    estado().envio().colocarNaFilaParaTeste(atual->conversa, local);
    EXPECT_FALSE(aguardar(FilasDePrompts::reordenarFilaEm(atual->conversa, 3, 0)));
    EXPECT_EQ(filas.porAcao.value(u"reorder"_s), 3);
}

TEST_F(Seguidor, PausarERetomarPassamPeloServidor) {
    porItem(u"i1"_s, u"queued"_s);
    aplicar();
    const QString id = atual->conversa;

    // Switched off here: paused on the server, for every device; the stop record comes with
    // the paused snapshot.
    estado().envio().desativarFilaEm(id);
    ate([&] { return estado().envio().filaParadaDe(id).has_value(); });
    EXPECT_TRUE(filas.fila(kRemota).value("paused", false));
    EXPECT_EQ(estado().envio().filaParadaDe(id)->motivo, MotivoDaParada::desativada);

    // A resume the server refuses leaves the queue stopped.
    filas.conflitosForcados = 1;
    try {
        aguardar(FilasDePrompts::retomarFila(id));
        ADD_FAILURE() << "a refused resume went through";
    } catch (const ConflitoNaFila& c) {
        EXPECT_EQ(c.codigo, u"queue_changed");
    }
    EXPECT_TRUE(estado().envio().filaParadaDe(id).has_value());
    EXPECT_TRUE(filas.fila(kRemota).value("paused", false));

    estado().envio().retomarFilaEm(id);
    ate([&] { return !estado().envio().filaParadaDe(id).has_value(); });
    EXPECT_FALSE(filas.fila(kRemota).value("paused", true));
    // Applying the queue again does not stop it: the server holds it running.
    mudarNoServidor([](Json&) {});
    aplicar();
    EXPECT_FALSE(estado().envio().filaParadaDe(id).has_value());
}

TEST_F(Seguidor, PlanoPedeSuporteDoExecutor) {
    Conversation c = conversaAtual();
    Message m(u"plano-1"_s, c.id, u"user"_s,
              {ContentPart::text(u"planeje"_s),
               ContentPart::metadado(u"{\"texto\":\"\",\"estado\":\"pedido\"}"_s, u"plano"_s)},
              1, 1);
    mudarNoServidor([](Json& f) { f["supported_requirements"] = Json::array(); });
    aplicar();
    try {
        aguardar(FilasDePrompts::enfileirarMensagemCompartilhadaParaTeste(c, m));
        ADD_FAILURE() << "a plan went to an executor that cannot run it";
    } catch (const ErroDeEstado& e) {
        EXPECT_EQ(e.mensagem(), u"Atualize o executor para usar o modo Plano na fila compartilhada.");
    }
    mudarNoServidor([](Json& f) { f["supported_requirements"] = Json::array({"plan_readonly_v1"}); });
    aplicar();
    EXPECT_EQ(aguardar(FilasDePrompts::enfileirarMensagemCompartilhadaParaTeste(c, m)),
              ResultadoEnvio::enfileirado);
    EXPECT_EQ(itemNoServidor(u"plano-1"_s)["requirements"], Json::array({"plan_readonly_v1"}));
}

TEST_F(Seguidor, TrocaDeContaNoMeioDoPedido) {
    const auto f = cliente();
    const QString salvo = servicos::store().filaPromptsSalva(atual->conversa);
    auto pausa = f->operar(u"pause"_s, Json::object(), std::nullopt);
    // The request is on its way when the local owner's queues are cleared.
    estado().envio().limparFilasDaMemoria();
    try {
        aguardar(std::move(pausa));
        ADD_FAILURE() << "a call of the old owner went through";
    } catch (const ConflitoNaFila& c) {
        EXPECT_EQ(c.codigo, u"account_changed");
    }
    EXPECT_EQ(servicos::store().filaPromptsSalva(atual->conversa), salvo);
    EXPECT_FALSE(FilasDePrompts::filaCompartilhadaDe(atual->conversa));
}

TEST_F(Seguidor, DescobertaAteUmaVezACada15sEOEventoLibera) {
    auto descobertas = [&] {
        return pedidosA(u"/v1/zu/prompt-queues"_s, "GET") - pedidosA(u"/prompt-queues/"_s, "GET");
    };
    const int antes = descobertas();
    aguardar(FilasDePrompts::descobrirFilasCompartilhadasParaTeste());
    aguardar(FilasDePrompts::descobrirFilasCompartilhadasParaTeste());
    EXPECT_EQ(descobertas(), antes + 1);
    EXPECT_TRUE(estado().envio().estado().consultarLogo.contains(atual->conversa));
    relogio::RelogioManual::atual()->avancar(14'999);
    aguardar(FilasDePrompts::descobrirFilasCompartilhadasParaTeste());
    EXPECT_EQ(descobertas(), antes + 1);
    aguardar(FilasDePrompts::filaMudouPeloEvento(kRemota));
    ate([&] { return descobertas() == antes + 2 && !estado().envio().estado().descobrindo; });
}

TEST_F(Seguidor, LeituraSemFilaESemEstadoSalvoNaoDeixaClienteNemErro) {
    // Another conversation whose binding names a queue the server no longer has.
    Conversation outra = nova(u"c-2"_s);
    outra.remoteId = u"srv-2"_s;
    aguardar(servicos::db().upsertConversation(outra));
    filas.vinculos.insert(u"srv-2"_s, Json{{"pairing_id", json::js(kPar)},
                                           {"conversation_id", "srv-2"},
                                           {"executor_id", "aparelho-a"},
                                           {"expires_at", relogio::agoraMs() / 1000 + 3600}});
    EXPECT_NO_THROW(aguardar(FilasDePrompts::prepararFilaCompartilhada(outra, false, false)));
    EXPECT_FALSE(FilasDePrompts::filaCompartilhadaDe(outra.id));
}

TEST_F(Seguidor, EstadoSalvoIlegivelOuDeFilaExtintaNaoPrendeAConversa) {
    const QString id = atual->conversa;
    // Each case is a restart of this device with the saved state left as it was.
    const auto reabrir = [&] {
        estado().envio().limparFilasDaMemoria();
        preparar();
    };

    // An unreadable saved state is dropped: the queue is read again and a client made.
    aguardar(servicos::store().salvarFilaPrompts(id, u"{corrompido"_s));
    reabrir();
    ASSERT_TRUE(cliente());
    EXPECT_TRUE(json::tentarLer(servicos::store().filaPromptsSalva(id)).value_or(Json()).is_object());

    // A saved state whose queue the server no longer has is dropped too; the binding, which
    // shows no work, then decides, and prompts are no longer refused.
    porItem(u"i1"_s, u"queued"_s);
    aplicar();
    ASSERT_TRUE(estado().envio().vinculada(id));
    filas.apagar(kRemota);
    reabrir();
    EXPECT_FALSE(cliente());
    EXPECT_TRUE(servicos::store().filaPromptsSalva(id).isEmpty());
    EXPECT_FALSE(estado().envio().vinculada(id));
    EXPECT_FALSE(FilasDePrompts::indisponibilidadeDaFila(id, false));
}

TEST_F(FilaCompartilhada, SincroniaDeChavesEntregaRecebeERecusa) {
    entrar(a);
    preparar(true);
    ASSERT_TRUE(cliente());
    semRelogio();
    estado().conversaAberta().mudarAtual(conversaAtual());
    const QString par = filas.pareamentos.keys().first();

    // Devices: a good one, one whose digest does not match its key, one with a zero key.
    const QByteArray publicaBoa = ChavesDaFila::publicaX25519(QByteArray(32, '\x05'));
    auto aparelho = [](const QString& id, const QByteArray& chave, const QString& digest) {
        return Json{{"device_id", json::js(id)},
                    {"public_key", json::js(ChavesDaFila::b64(chave))},
                    {"public_key_digest", json::js(digest)}};
    };
    filas.aparelhos.insert(u"bom"_s, aparelho(u"bom"_s, publicaBoa, ChavesDaFila::digestPublica(publicaBoa)));
    filas.aparelhos.insert(u"torto"_s, aparelho(u"torto"_s, publicaBoa, QString(64, u'0')));
    filas.aparelhos.insert(u"zerado"_s, aparelho(u"zerado"_s, QByteArray(32, '\0'), QString(64, u'1')));

    // Held back for 10 s after a complete run; the pairing just made lifted the wait once.
    const int leiturasAntes = pedidosA(u"/prompt-queue-keys"_s, "GET");
    aguardar(ChavesCompartilhadasDaFila::sincronizarChavesDaFila());
    EXPECT_EQ(pedidosA(u"/prompt-queue-keys"_s, "GET"), leiturasAntes);
    relogio::RelogioManual::atual()->avancar(10'000);
    aguardar(ChavesCompartilhadasDaFila::sincronizarChavesDaFila());
    EXPECT_EQ(pedidosA(u"/prompt-queue-keys"_s, "GET"), leiturasAntes + 1);
    ASSERT_EQ(filas.envelopes.size(), 1);
    EXPECT_EQ(texto(filas.envelopes[0], "device_id"), u"bom");
    // The good device opens it with its private key.
    EscopoDaChaveDaFila escopo{u"u1"_s,
                               u"bom"_s,
                               kRemota,
                               par,
                               json::inteiroTruncado(filas.envelopes[0], "expires_at_ms").value_or(0),
                               ChavesDaFila::digestPublica(publicaBoa)};
    const QString segredo = aguardar(ChavesDaFila::abrir(escopo, filas.envelopes[0], QByteArray(32, '\x05')));
    EXPECT_EQ(texto(json::ler(segredo.toUtf8()), "content_key"),
              aguardar(servicos::store().lerConteudoDaFila(par)).value_or(QString()));

    // Delivered once per queue-state lifetime.
    relogio::RelogioManual::atual()->avancar(10'000);
    aguardar(ChavesCompartilhadasDaFila::sincronizarChavesDaFila());
    EXPECT_EQ(filas.envelopes.size(), 1);
    EXPECT_EQ(pedidosA(u"/prompt-queue-keys"_s, "POST"), 1);

    // The server relays envelopes for the queue this device runs: none is taken, whatever
    // the binding it shows then, even while the content key is not made yet.
    const QString canalDeA = aguardar(servicos::store().canaisFilaPrompts()).at(0).segredo;
    const QString conteudoDeA = aguardar(servicos::store().lerConteudoDaFila(par)).value_or(QString());
    ASSERT_FALSE(conteudoDeA.isEmpty());
    const QByteArray privada = QByteArray::fromBase64(
        cofre->itens.value(cofre->itens.keys().filter(u"prompt_queue_private_"_s).value(0)).toLatin1(),
        QByteArray::Base64UrlEncoding);
    ASSERT_EQ(privada.size(), 32);
    const QByteArray minha = ChavesDaFila::publicaX25519(privada);
    EscopoDaChaveDaFila meu{
        u"u1"_s, a.id, kRemota, par, escopo.validoAteMs, ChavesDaFila::digestPublica(minha)};
    const QString deles = ChavesDaFila::b64(QByteArray(32, '\x09'));
    const QString canalDeles = u"canal-que-o-servidor-conhece-0123456789"_s;
    const QString chaveDoConteudo = cofre->itens.keys().filter(u"prompt_queue_content_"_s).value(0);
    ASSERT_FALSE(chaveDoConteudo.isEmpty());
    const struct {
        const char* caso;
        const char* executorNoVinculo;
        bool semConteudo;
    } casos[] = {{"the binding names this device", "aparelho-a", false},
                 {"the binding names another device", "outro", false},
                 {"another device, before the content key exists", "outro", true}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        filas.vinculos[kRemota]["executor_id"] = c.executorNoVinculo;
        if (c.semConteudo) cofre->itens.remove(chaveDoConteudo);
        filas.envelopes.append(aguardar(ChavesDaFila::selar(
            meu, minha,
            json::texto(Json{{"auth_secret", json::js(canalDeles)}, {"content_key", json::js(deles)}}))));
        relogio::RelogioManual::atual()->avancar(10'000);
        aguardar(ChavesCompartilhadasDaFila::sincronizarChavesDaFila());
        EXPECT_EQ(aguardar(servicos::store().lerConteudoDaFila(par)).value_or(QString()),
                  c.semConteudo ? QString() : conteudoDeA);
        const auto canais = aguardar(servicos::store().canaisFilaPrompts());
        ASSERT_EQ(canais.size(), 1u);
        EXPECT_EQ(canais[0].segredo, canalDeA);
        // The fingerprint shown stays the one of the key made here.
        EXPECT_EQ(FilasDePrompts::impressaoDaChaveNova(a.conversa),
                  ChavesDaFila::impressaoDoConteudo(conteudoDeA));
    }
    filas.vinculos[kRemota]["executor_id"] = json::js(a.id);
}

// Envelopes a follower receives for a queue whose keys it already holds: the kept keys win,
// the person is told of a mismatch, and the same keys only bring a later expiry.
TEST_F(Seguidor, EnvelopeNaoTrocaAsChavesGuardadas) {
    aguardar(ChavesCompartilhadasDaFila::sincronizarChavesDaFila());
    const QByteArray privada = QByteArray::fromBase64(
        cofre->itens.value(cofre->itens.keys().filter(u"prompt_queue_private_"_s).value(0)).toLatin1(),
        QByteArray::Base64UrlEncoding);
    ASSERT_EQ(privada.size(), 32);
    const QByteArray minha = ChavesDaFila::publicaX25519(privada);
    const qint64 expira = json::inteiroTruncado(filas.vinculos[kRemota], "expires_at").value_or(0);
    const QString outroConteudo = ChavesDaFila::b64(QByteArray(32, '\x09'));
    const QString outroCanal = u"canal-que-o-servidor-conhece-0123456789"_s;
    const auto canal = [&] { return aguardar(servicos::store().canaisFilaPrompts()).at(0); };
    const struct {
        const char* caso;
        QString auth, conteudo;
        qint64 expiraS;
        bool conflito;
        bool recebido;
    } casos[] = {
        {"one text for both secrets", kConteudo, kConteudo, expira, false, false},
        {"another content key", kSegredo, outroConteudo, expira, true, true},
        {"another channel secret", outroCanal, kConteudo, expira, true, true},
        {"the same keys, a later expiry", kSegredo, kConteudo, expira + 86'400, false, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        estado().envio().mudarEstadoParaTeste([](EstadoFilasPrompts& f) {
            f.conflitosDeChave.clear();
            f.envelopesRecebidos.clear();
        });
        filas.vinculos[kRemota]["expires_at"] = c.expiraS;
        const EscopoDaChaveDaFila escopo{
            u"u1"_s, b.id, kRemota, kPar, c.expiraS * 1000, ChavesDaFila::digestPublica(minha)};
        filas.envelopes = {aguardar(ChavesDaFila::selar(
            escopo, minha,
            json::texto(Json{{"auth_secret", json::js(c.auth)}, {"content_key", json::js(c.conteudo)}})))};
        relogio::RelogioManual::atual()->avancar(10'000);
        aguardar(ChavesCompartilhadasDaFila::sincronizarChavesDaFila());
        EXPECT_EQ(aguardar(servicos::store().lerConteudoDaFila(kPar)).value_or(QString()), kConteudo);
        EXPECT_EQ(canal().segredo, kSegredo);
        EXPECT_EQ(canal().expiraEm, c.expiraS);
        EXPECT_EQ(estado().envio().estado().envelopesRecebidos.size(), c.recebido ? 1 : 0);
        EXPECT_EQ(FilasDePrompts::avisosDaFila(atual->conversa).size(), c.conflito ? 1 : 0);
        EXPECT_EQ(FilasDePrompts::impressaoDaChaveNova(atual->conversa), QString())
            << "no key began to be used here";
    }
}

TEST_F(FilaCompartilhada, LeasesPulsosEInterrupcoesNoExecutor) {
    entrar(a);
    preparar(true);
    ASSERT_TRUE(cliente());
    semRelogio();
    auto portao = std::make_shared<Portao>();
    transporte->passos = {espera(portao), evento(LlmEvent::delta(u"feito"_s)),
                          evento(LlmEvent::done(std::nullopt))};
    EXPECT_EQ(aguardar(estado().envio().enviarEm(a.conversa, u"demorado"_s, {}, true)),
              ResultadoEnvio::enfileirado);
    ate([&] { return estado().sessoesDoTurno().conversaGerando(a.conversa); });
    const QString item = cliente()->leases.keys().value(0);
    ASSERT_FALSE(item.isEmpty());
    EXPECT_EQ(estadoNoServidor(item), u"running");

    // A heartbeat only once the last good one is 12 s old.
    relogio::RelogioManual::atual()->avancar(11'999);
    passar();
    EXPECT_EQ(filas.porAcao.value(u"heartbeat"_s), 0);
    relogio::RelogioManual::atual()->avancar(1);
    passar();
    EXPECT_EQ(filas.porAcao.value(u"heartbeat"_s), 1);

    // Heartbeats fail from now on: 60,000 ms after the last good one the turn goes on; 1 ms
    // later it is stopped, and the item finishes interrupted.
    filas.recusarPulsos = true;
    relogio::RelogioManual::atual()->avancar(60'000);
    FilasDePrompts::vigiarLeasesDaFilaParaTeste();
    passar();
    girar();
    EXPECT_TRUE(estado().sessoesDoTurno().conversaGerando(a.conversa));
    relogio::RelogioManual::atual()->avancar(1);
    FilasDePrompts::vigiarLeasesDaFilaParaTeste();
    ateNoRelogio([&] { return estadoNoServidor(item) == u"interrupted"; });
    filas.recusarPulsos = false;

    // A peer asks to stop the next running item: the consult stops the turn.
    auto outro = std::make_shared<Portao>();
    transporte->passos = {espera(outro), evento(LlmEvent::delta(u"feito"_s)),
                          evento(LlmEvent::done(std::nullopt))};
    EXPECT_EQ(aguardar(estado().envio().enviarEm(a.conversa, u"de novo"_s, {}, true)),
              ResultadoEnvio::enfileirado);
    ate([&] {
        return estado().sessoesDoTurno().conversaGerando(a.conversa) && cliente()->leases.size() == 1;
    });
    const QString segundo = cliente()->leases.keys().value(0);
    mudarNoServidor([&](Json& f) {
        for (Json& i : f["items"])
            if (texto(i, "id") == segundo) i["interrupt"] = true;
    });
    passar();
    ateNoRelogio([&] { return estadoNoServidor(segundo) == u"interrupted"; });
}

// The turn rewrites a claimed item's row (an approved plan becomes the prompt it runs) while a
// pass that applies the queue may have read the rows before: that pass leaves the row to the
// turn. Each round starts a pass and writes the turn's text while it runs; the pass's read and
// write fall on either side of that write in most rounds, and a pass that puts its copy back
// shows in one of them.
TEST_F(FilaCompartilhada, AplicarAFilaDeixaALinhaDoItemTomadoParaOTurno) {
    entrar(a);
    preparar(true);
    ASSERT_TRUE(cliente());
    semRelogio();
    estado().conversaAberta().mudarAtual(conversaAtual());
    auto portao = std::make_shared<Portao>();
    transporte->passos = {espera(portao), evento(LlmEvent::delta(u"feito"_s)),
                          evento(LlmEvent::done(std::nullopt))};
    EXPECT_EQ(aguardar(estado().envio().enviarEm(a.conversa, u"como enfileirado"_s, {}, true)),
              ResultadoEnvio::enfileirado);
    ate([&] { return estado().sessoesDoTurno().conversaGerando(a.conversa); });
    const QString item = cliente()->leases.keys().value(0);
    ASSERT_FALSE(item.isEmpty());
    ASSERT_EQ(estadoNoServidor(item), u"running");

    QString escrito;
    for (int rodada = 0; rodada < 12; ++rodada) {
        // The pass applies the queue again (its last application forgotten).
        estado().envio().mudarEstadoParaTeste([&](EstadoFilasPrompts& f) { f.aplicadas.remove(a.conversa); });
        Message daVez = *copiaLocal(item);
        escrito = u"como o turno roda "_s + QString::number(rodada);
        daVez.parts = {ContentPart::text(escrito)};
        auto passe = FilasDePrompts::aplicarFilaCompartilhada(a.conversa, cliente());
        aguardar(servicos::db().upsertMessage(daVez));
        aguardar(std::move(passe));
        EXPECT_EQ(copiaLocal(item)->text(), escrito) << rodada;
        if (HasFailure()) break;
    }

    portao->completar();
    ateNoRelogio([&] { return estadoNoServidor(item) == u"completed"; });
    EXPECT_EQ(copiaLocal(item)->text(), escrito);
}

TEST_F(FilaCompartilhada, ItensDePlanoNoExecutor) {
    entrar(a);
    preparar(true);
    ASSERT_TRUE(cliente());
    semRelogio();
    const Conversation c = conversaAtual();
    auto terminado = [&](const QString& id) {
        ateNoRelogio([&] {
            const QString e = estadoNoServidor(id);
            return e == u"completed" || e == u"failed" || e == u"interrupted";
        });
        return estadoNoServidor(id);
    };

    // A plan request runs as a plan-mode turn; the same request with two plans runs nothing.
    auto pedido = [&](const QString& id, int planos) {
        QList<ContentPart> partes{ContentPart::text(u"planeje"_s)};
        for (int i = 0; i < planos; ++i)
            partes << ContentPart::metadado(u"{\"texto\":\"\",\"estado\":\"pedido\"}"_s, u"plano"_s);
        Message m(id, c.id, u"user"_s, partes, 1, 1);
        m.status = u"queued"_s;
        return m;
    };
    EXPECT_EQ(aguardar(FilasDePrompts::enfileirarMensagemCompartilhadaParaTeste(c, pedido(u"pedido-1"_s, 1))),
              ResultadoEnvio::enfileirado);
    EXPECT_EQ(itemNoServidor(u"pedido-1"_s)["requirements"], Json::array({"plan_readonly_v1"}));
    EXPECT_EQ(terminado(u"pedido-1"_s), u"completed");
    const qsizetype turnos = transporte->historicos.size();
    EXPECT_GE(turnos, 1);
    EXPECT_EQ(aguardar(FilasDePrompts::enfileirarMensagemCompartilhadaParaTeste(c, pedido(u"pedido-2"_s, 2))),
              ResultadoEnvio::enfileirado);
    EXPECT_EQ(terminado(u"pedido-2"_s), u"failed");
    EXPECT_EQ(transporte->historicos.size(), turnos);

    // An approved plan runs as its text; one whose account copy changed runs nothing.
    const QString plano = u"## Passos\n1. Ler\n"_s;
    auto aprovar = [&](const QString& aprovacao, const QString& mensagem, const QString& naConta) {
        conta.planos.insert(kRemota + u'|' + mensagem,
                            Json{{"texto", json::js(naConta)},
                                 {"estado", "aprovado"},
                                 {"executor", json::js(a.id)},
                                 {"aprovacao_id", json::js(aprovacao)},
                                 {"revision", json::js(app_state::hashDoPlano(naConta))}});
        aguardar(FilasDePrompts::enfileirarPlanoCompartilhado(
            c, PlanoDoTurno(plano, u"aprovado"_s, a.id, aprovacao), std::nullopt, mensagem,
            app_state::hashDoPlano(plano)));
        return terminado(aprovacao);
    };
    EXPECT_EQ(aprovar(u"aprovacao.lumora_0001:um"_s, u"m-plano-1"_s, plano), u"completed");
    ASSERT_EQ(transporte->historicos.size(), turnos + 1);
    const QString enviado = transporte->historicos.last().last().content;
    EXPECT_TRUE(enviado.contains(u"Execute o plano aprovado abaixo:\n\n## Passos"_s))
        << enviado.toStdString();
    EXPECT_EQ(aprovar(u"aprovacao.lumora_0002:dois"_s, u"m-plano-2"_s, plano + u"mudou"_s), u"failed");
    EXPECT_EQ(transporte->historicos.size(), turnos + 1);
}

TEST(FilaCompartilhadaRegras, IdsDeItemEReferenciaDoPlano) {
    const struct {
        QString id;
        bool seguro;
    } ids[] = {{u"3f2a-11:b.c_d"_s, true}, {u".."_s, false},   {u"."_s, false},
               {u"a/b"_s, false},          {QString(), false}, {QString(180, u'a'), true},
               {QString(181, u'a'), false}};
    for (const auto& c : ids)
        EXPECT_EQ(FilasDePrompts::idDeItemSeguro(c.id), c.seguro) << c.id.toStdString();

    const QString rev(64, u'a');
    const struct {
        Json plano;
        bool valido;
    } planos[] = {
        {Json{{"message_id", "m-1"}, {"revision", json::js(rev)}, {"executor", "eu"}}, true},
        {Json{{"message_id", "m-1"}, {"revision", json::js(rev)}, {"executor", "outro"}}, false},
        {Json{{"message_id", "m/1"}, {"revision", json::js(rev)}, {"executor", "eu"}}, false},
        {Json{{"message_id", "m-1"}, {"revision", "ABC"}, {"executor", "eu"}}, false},
        {Json{{"message_id", "m-1"}, {"revision", json::js(rev)}, {"executor", "eu"}, {"extra", 1}}, false},
    };
    for (const auto& c : planos)
        EXPECT_EQ(FilasDePrompts::planoDaFilaValido(c.plano, u"eu"_s), c.valido) << c.plano.dump();
}

TEST_F(FilaCompartilhada, PlanoAprovadoNoSeguidorRodaNoExecutor) {
    compartilharComB();
    semRelogio();
    const QString plano = u"## Passos\n1. Ler\n\n## Arquivos\n- a.c\n\n## Riscos\nNenhum\n"_s;
    Message pedido = usuario(b.conversa, u"planeje"_s, 1'000);
    pedido.id = u"p1"_s;
    aguardar(servicos::db().upsertMessage(pedido));
    Message resposta(u"r1"_s, b.conversa, u"assistant"_s,
                     PlanoDoTurno(plano).emPartes({ContentPart::text(plano)}), 2'000, 2'000);
    resposta.parentId = pedido.id;
    aguardar(servicos::db().upsertMessage(resposta));
    const auto aprovar = [&] { aguardar(estado().plano().aprovarPlano(b.conversa, u"r1"_s, false)); };
    const auto falhaDe = [&](const std::function<void()>& passo) {
        try {
            passo();
        } catch (const ErroDeEstado& e) {
            return e.mensagem();
        }
        return QString();
    };

    // An executor that cannot run plans from the queue: refused before the account approves.
    mudarNoServidor([](Json& f) { f["supported_requirements"] = Json::array(); });
    EXPECT_EQ(falhaDe(aprovar), u"Atualize o executor para usar o modo Plano na fila compartilhada.");
    for (const Json& p : std::as_const(conta.planos))
        EXPECT_NE(p.value("estado", Json("")), "aprovado");
    mudarNoServidor([](Json& f) { f["supported_requirements"] = Json::array({"plan_readonly_v1"}); });

    // Approved on B for the queue's executor: the plan goes into the queue sealed, with its
    // requirement; nothing runs on B.
    const qsizetype turnosAntes = transporte->historicos.size();
    aprovar();
    const QString aprovacao = conta.idDeAprovacao;
    const auto guardado = PlanoDoTurno::daMensagem(*copiaLocal(u"r1"_s));
    ASSERT_TRUE(guardado);
    EXPECT_EQ(guardado->estado, u"aprovado");
    EXPECT_EQ(guardado->executor, a.id);
    EXPECT_EQ(guardado->aprovacaoId, aprovacao);
    const Json item = itemNoServidor(aprovacao);
    EXPECT_EQ(texto(item, "state"), u"queued");
    EXPECT_EQ(item["requirements"], Json::array({"plan_readonly_v1"}));
    EXPECT_FALSE(json::bytes(item).contains("Passos"));
    ASSERT_TRUE(copiaLocal(aprovacao));
    EXPECT_EQ(copiaLocal(aprovacao)->status, u"queued");
    girar();
    EXPECT_EQ(transporte->historicos.size(), turnosAntes);
    // Approving again finds the queued request and adds nothing.
    aguardar(estado().plano().aprovarPlano(b.conversa, u"r1"_s, true));
    EXPECT_EQ(filas.fila(kRemota)["items"].size(), 1u);

    // A claims it, reads the approved plan on the account and runs its text.
    entrar(a);
    preparar();
    ateNoRelogio([&] { return estadoNoServidor(aprovacao) == u"completed"; });
    ASSERT_GT(transporte->historicos.size(), turnosAntes);
    // The turn that ran it got the plan under its instruction. Another request may come after
    // it and quote the plan bare, so every request since is looked at, not only the last.
    QStringList comOPlano;
    for (qsizetype i = turnosAntes; i < transporte->historicos.size(); ++i)
        if (!transporte->historicos[i].isEmpty() &&
            transporte->historicos[i].last().content.contains(u"## Passos"_s))
            comOPlano << transporte->historicos[i].last().content;
    EXPECT_TRUE(std::any_of(comOPlano.cbegin(), comOPlano.cend(), [](const QString& enviado) {
        return enviado.startsWith(u"Execute o plano aprovado abaixo:\n\n## Passos"_s);
    })) << comOPlano.join(u"\n----\n"_s).toStdString();
    // The turn's look at this computer's programs goes on by itself; it ends before the test.
    aguardar(servicos::ambiente().sondar());

    entrar(b);
    preparar();
    EXPECT_EQ(copiaLocal(aprovacao)->status, u"completed");
}

TEST(FilaCompartilhadaRegras, PayloadsGrandesSelamEAbremForaDaInterface) {
    const QString chave =
        QString::fromUtf16(kRotuloDaChaveDaFila) + ChavesDaFila::b64(QByteArray(32, '\x03'));
    // {"t":"…"} is 8 bytes around its text.
    const auto payload = [](qsizetype bytes) { return Json{{"t", json::js(QString(bytes - 8, u'x'))}}; };
    const struct {
        qsizetype bytes;
        bool naInterface; // small work is not worth a thread
        bool sela;
    } casos[] = {{100, true, true},
                 {65'000, true, true},
                 {70'000, false, true},
                 {262'128, false, true},
                 {262'129, false, false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.bytes);
        ASSERT_EQ(json::bytes(payload(c.bytes)).size(), c.bytes);
        auto selar = FilasDePrompts::selarPayloadDaFilaParaTeste(payload(c.bytes), chave, u"grande demais"_s);
        // Work on a worker resumes the caller from the event loop, never at once.
        EXPECT_EQ(selar.isReady(), c.naInterface);
        if (!c.sela) {
            try {
                apoio::aguardar(std::move(selar));
                ADD_FAILURE() << "sealed over the limit";
            } catch (const json::ErroDeFormato& e) {
                EXPECT_EQ(QString::fromUtf8(e.what()), u"FormatException: grande demais");
            }
            continue;
        }
        const Json caixa = apoio::aguardar(std::move(selar));
        auto abrir = FilasDePrompts::abrirCaixaDaFilaParaTeste(caixa, chave);
        EXPECT_EQ(abrir.isReady(), texto(caixa, "ciphertext").size() <= 65'535);
        EXPECT_EQ(apoio::aguardar(std::move(abrir)), payload(c.bytes));
    }
    // A box sealed under another key does not open, on the worker either.
    const Json caixa =
        apoio::aguardar(FilasDePrompts::selarPayloadDaFilaParaTeste(payload(200'000), chave, QString()));
    EXPECT_ANY_THROW(apoio::aguardar(FilasDePrompts::abrirCaixaDaFilaParaTeste(caixa, chave + u'x')));
}
