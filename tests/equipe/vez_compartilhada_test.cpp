// A prompt of a shared AI chat waits for its turn in the room's one queue and is answered on the
// desktop that sent it: the turn, the pulses and the end reach the account server's stand-in,
// and a repeated, stale or forged grant never makes a second answer.

#include "equipe/chat_compartilhado.h"

#include "core/app_state/app_state.h"
#include "core/app_state/envio/fila_de_envio.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/base/assincrono.h"
#include "core/base/cifra.h"
#include "core/projetos/casa_lumora.h"
#include "data/db.h"
#include "equipe/equipe_apoio.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace equipe_teste;
using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

const QString kPergunta = u"Qual a melhor cor para a vitrine?"_s;

class VezNaSalaCompartilhada : public NaContaDaEquipe {
protected:
    void SetUp() override {
        NaContaDaEquipe::SetUp();
        partes_da_raiz::refazerChatCompartilhado();
        const QString equipe = equipeDaAnaEDoBruno(u"Loja"_s);
        sala = conta.equipes.criarSala(equipe,
                                       Json{{"tipo", "ia"},
                                            {"nome", "Vitrine"},
                                            {"membros", Json::array({json::js(kAna), json::js(kBruno)})}},
                                       kAna);
        entrar(kAna);
        const std::optional<Conversation> c =
            aguardar(servicos::chatCompartilhado().garantirConversa(sala, u"ana@lumora.local"_s));
        ASSERT_TRUE(c);
        conversaId = c->id;
    }
    void TearDown() override {
        partes_da_raiz::refazerChatCompartilhado();
        NaContaDaEquipe::TearDown();
    }

    // The stand-in's queue requests of the room.
    QList<Json> pedidosDaSala() const {
        QList<Json> r;
        for (const Json& p : conta.equipes.pedidos)
            if (p.value("sala_id", Json()) == json::js(sala)) r << p;
        return r;
    }
    // The room's AI answers, as the stand-in holds them.
    QList<Json> respostasDaSala() {
        QList<Json> r;
        for (const Json& m : conta.equipes.mensagensDe(sala))
            if (m.value("tipo", Json()) == "ia" && m.value("apagada", Json(false)) != true) r << m;
        return r;
    }
    QList<Message> locais() const { return aguardar(servicos::db().listMessages(conversaId)); }
    QList<Message> respostasLocais() const {
        QList<Message> r;
        for (const Message& m : locais())
            if (m.role == u"assistant") r << m;
        return r;
    }
    std::optional<Message> pedidoLocal() const {
        for (const Message& m : locais())
            if (m.role == u"user" && m.text() == kPergunta) return m;
        return std::nullopt;
    }
    QString estadoDoPedido() const {
        const QList<Json> p = pedidosDaSala();
        return p.isEmpty() ? QString() : json::formaDeTexto(p.first().value("estado", Json("")));
    }

    QString sala;
    QString conversaId;
    // Bruno asked first, from his desktop, which answers it; Ana's prompt then waits behind his
    // with its first turn request held by the server. The id of her request in the queue.
    QString perguntarAtrasDoBruno() {
        conta.equipes.pedidos.append(Json{{"id", "fila-do-bruno"},
                                          {"sala_id", json::js(sala)},
                                          {"mensagem_id", "m-do-bruno"},
                                          {"autor_id", json::js(kBruno)},
                                          {"estado", "na_fila"},
                                          {"executor", "cliente"}});
        transporte->passos = {evento(LlmEvent::delta(u"Verde"_s)), evento(LlmEvent::done(std::nullopt))};
        EXPECT_EQ(aguardar(estado().envio().enviarEm(conversaId, kPergunta)), ResultadoEnvio::enviado);
        QString fid;
        ate([&] {
            for (const Json& p : pedidosDaSala())
                if (p.value("autor_id", Json()) == json::js(kAna)) fid = json::formaDeTexto(p["id"]);
            return !fid.isEmpty() && pedidosEm(u"/fila/"_s + fid + u"/vez"_s).size() == 1;
        });
        return fid;
    }
};

TEST_F(VezNaSalaCompartilhada, APromptWaitsForItsTurnAndIsAnsweredOnceOnThisDesktop) {
    auto portao = std::make_shared<Portao>();
    transporte->passos = {evento(LlmEvent::delta(u"Azul"_s)), espera(portao),
                          evento(LlmEvent::delta(u" marinho"_s)), evento(LlmEvent::done(std::nullopt))};
    EXPECT_EQ(aguardar(estado().envio().enviarEm(conversaId, kPergunta)), ResultadoEnvio::enviado);
    ate([&] { return transporte->modelos.size() == 1; });
    ASSERT_EQ(pedidosDaSala().size(), 1);
    const QString fid = json::formaDeTexto(pedidosDaSala().first()["id"]);
    const QString respostaId = json::formaDeTexto(pedidosDaSala().first()["resposta_id"]);
    EXPECT_EQ(estadoDoPedido(), u"rodando") << "the turn came and this desktop took it";
    EXPECT_TRUE(servicos::chatCompartilhado().respondendo(respostaId));
    const QList<apoio::PedidoGravado> vezes = pedidosEm(u"/fila/"_s + fid + u"/vez"_s);
    ASSERT_EQ(vezes.size(), 1);
    EXPECT_EQ(json::tentarLer(vezes.first().corpo).value_or(Json()), (Json{{"espera", 20}}));

    // The first tick tells the room the text so far.
    avancar(700);
    ate([&] { return pedidosEm(u"/fila/"_s + fid + u"/pulso"_s).size() == 1; });
    const Json primeiro =
        json::tentarLer(pedidosEm(u"/fila/"_s + fid + u"/pulso"_s).first().corpo).value_or(Json());
    EXPECT_EQ(primeiro.value("texto", Json()), "Azul");
    EXPECT_TRUE(primeiro.contains("extra"));
    ASSERT_EQ(respostasDaSala().size(), 1);
    EXPECT_EQ(respostasDaSala().first().value("texto", Json()), "Azul") << "the others see the answer grow";

    // A stale or repeated grant of the same turn, while this desktop answers it, is no second turn.
    std::optional<Message> pedido = pedidoLocal();
    ASSERT_TRUE(pedido);
    aguardar(servicos::chatCompartilhado()._responder(conversaId, sala, *pedido, fid, respostaId));
    EXPECT_EQ(transporte->modelos.size(), 1);

    portao->completar();
    ate([&] {
        return estadoDoPedido() == u"concluido" && !servicos::chatCompartilhado().respondendo(respostaId);
    });
    const QList<apoio::PedidoGravado> fins = pedidosEm(u"/fila/"_s + fid + u"/fim"_s);
    ASSERT_EQ(fins.size(), 1);
    const Json fim = json::tentarLer(fins.first().corpo).value_or(Json());
    QStringList chaves;
    for (auto it = fim.begin(); it != fim.end(); ++it)
        chaves << QString::fromStdString(it.key());
    EXPECT_EQ(chaves, (QStringList{u"texto"_s, u"extra"_s, u"tokens"_s})) << "a good answer carries no error";
    EXPECT_EQ(fim["texto"], "Azul marinho");
    EXPECT_EQ(fim["extra"].value("modelo", Json()), "Lumora");

    // One answer, in the room and here, stamped with the room's answer id.
    ASSERT_EQ(respostasDaSala().size(), 1);
    EXPECT_EQ(respostasDaSala().first().value("texto", Json()), "Azul marinho");
    ate([&] { return respostasLocais().size() == 1; });
    girar();
    const QList<Message> aqui = respostasLocais();
    ASSERT_EQ(aqui.size(), 1) << "the room's copy of the answer is the local answer";
    EXPECT_EQ(aqui.first().text(), u"Azul marinho");
    ASSERT_TRUE(aqui.first().autor());
    EXPECT_EQ(aqui.first().autor()->texto("sid"), respostaId);
    pedido = pedidoLocal();
    ASSERT_TRUE(pedido);
    EXPECT_EQ(pedido->status, u"completed");
    EXPECT_LT(pedido->createdAt, aqui.first().createdAt);

    // Granted again after the end (a replayed answer of the server, a second waiter): nothing.
    aguardar(servicos::chatCompartilhado()._responder(conversaId, sala, *pedido, fid, respostaId));
    aguardar(servicos::chatCompartilhado()._esperarAVez(conversaId, sala, *pedido, fid));
    girar();
    EXPECT_EQ(transporte->modelos.size(), 1);
    EXPECT_EQ(pedidosEm(u"/fila/"_s + fid + u"/fim"_s).size(), 1u);
    EXPECT_EQ(conta.equipes.finsRecebidos.value(fid), 1);
    EXPECT_EQ(respostasLocais().size(), 1);
}

// The room opened while a prompt is still on its way to it (its request unanswered): the
// room's resumption of this person's queued prompts does not send that one a second time.
TEST_F(VezNaSalaCompartilhada, APromptOnItsWayIsNotSentAgainWhenTheRoomOpens) {
    (*conta.equipes.sala(sala))["pausada"] = true;
    const QString caminho = u"/sala/"_s + sala + u"/mensagens"_s;
    conta.falharAssim("POST", u"/v1/zu/equipe"_s + caminho, apoio::Falha{0, {}, 3'000});
    const auto idas = [&] {
        QStringList cids;
        for (const apoio::PedidoGravado& p : pedidosEm(caminho))
            if (p.metodo == "POST")
                cids << json::formaDeTexto(json::tentarLer(p.corpo).value_or(Json())["cid"]);
        return cids;
    };
    EXPECT_EQ(aguardar(estado().envio().enviarEm(conversaId, kPergunta)), ResultadoEnvio::enviado);
    ate([&] { return idas().size() == 1; });
    // The person leaves the room and comes back while the request is held.
    servicos::chatCompartilhado().seguirAoVivo(std::nullopt);
    servicos::chatCompartilhado().seguirAoVivo(conversaId);
    for (int i = 0; i < 20; ++i)
        girar();
    avancar(3'000);
    ate([&] { return pedidosDaSala().size() == 1; });
    servicos::chatCompartilhado().seguirAoVivo(std::nullopt);
    girar();
    const std::optional<Message> pedido = pedidoLocal();
    ASSERT_TRUE(pedido);
    EXPECT_EQ(idas(), QStringList{pedido->id}) << "one trip to the room";
    EXPECT_EQ(pedidosDaSala().size(), 1) << "one place in its queue";
}

// Waiting behind someone else's prompt: the position is kept for the status bar, and a
// second waiter for the same request is not started.
TEST_F(VezNaSalaCompartilhada, BehindAnotherPromptItWaitsWithOneWaiterAndItsPosition) {
    const QString fid = perguntarAtrasDoBruno();
    // Not its turn: the server holds the request its 20 s, then tells the place.
    EXPECT_EQ(servicos::chatCompartilhado().posicaoNaFila(fid), 0);
    avancar(20'000);
    ate([&] { return servicos::chatCompartilhado().posicaoNaFila(fid) == 2; });
    EXPECT_TRUE(servicos::chatCompartilhado().esperandoAVez(fid));
    const std::optional<Message> pedido = pedidoLocal();
    ASSERT_TRUE(pedido);
    EXPECT_EQ(pedido->status, u"queued") << "still waiting for its turn";
    ASSERT_TRUE(pedido->autor());
    EXPECT_EQ(pedido->autor()->texto("fid"), fid);
    const qsizetype vezesAntes = pedidosEm(u"/fila/"_s + fid + u"/vez"_s).size();
    aguardar(servicos::chatCompartilhado()._esperarAVez(conversaId, sala, *pedido, fid));
    EXPECT_EQ(pedidosEm(u"/fila/"_s + fid + u"/vez"_s).size(), vezesAntes) << "one waiter per request";
    EXPECT_TRUE(transporte->modelos.isEmpty());

    // Bruno's request ends; the held turn request wakes and Ana's prompt is answered here.
    conta.equipes.pedidos.first()["estado"] = "concluido";
    conta.equipes.mudou();
    ate([&] { return transporte->modelos.size() == 1; });
    ate([&] {
        for (const Json& p : pedidosDaSala())
            if (json::formaDeTexto(p["id"]) == fid) return p.value("estado", Json()) == "concluido";
        return false;
    });
    ate([&] { return !servicos::chatCompartilhado().esperandoAVez(fid); });
    EXPECT_EQ(transporte->modelos.size(), 1);
    EXPECT_EQ(conta.equipes.finsRecebidos.value(fid), 1);
    EXPECT_EQ(pedidosEm(u"/fila/"_s + fid + u"/vez"_s).size(), 2u)
        << "the held request woke when the queue moved";
}

// An engine stopped while a prompt waits (one made again in its place) asks for no more turns
// once the held request comes back, and answers none when the queue moves.
TEST_F(VezNaSalaCompartilhada, AStoppedEngineAsksForNoMoreTurnsAndAnswersNone) {
    const QString fid = perguntarAtrasDoBruno();
    ChatCompartilhado& velho = servicos::chatCompartilhado();
    partes_da_raiz::refazerChatCompartilhado();
    ASSERT_NE(&velho, &servicos::chatCompartilhado());
    // The held request ends with the place; the stopped engine's wait ends with it.
    avancar(20'000);
    ate([&] { return !velho.esperandoAVez(fid); });
    avancar(20'000);
    girar();
    EXPECT_EQ(pedidosEm(u"/fila/"_s + fid + u"/vez"_s).size(), 1u) << "the stopped engine asked again";
    conta.equipes.pedidos.first()["estado"] = "concluido";
    conta.equipes.mudou();
    girar();
    EXPECT_TRUE(transporte->modelos.isEmpty()) << "the stopped engine answered the turn";
}

// A turn request the server refuses (not this person's, or gone) ends the wait without an
// answer; other failures are asked again after the back-off.
TEST_F(VezNaSalaCompartilhada, ARefusedTurnEndsTheWaitAndAFailureIsAskedAgainAfterTheBackOff) {
    conta.equipes.pedidos.append(Json{{"id", "fila-alheia"},
                                      {"sala_id", json::js(sala)},
                                      {"mensagem_id", "m-alheia"},
                                      {"autor_id", json::js(kBruno)},
                                      {"estado", "na_fila"}});
    Message m(u"m1"_s, conversaId, u"user"_s, {ContentPart::text(u"oi"_s)}, 1, 1);
    aguardar(servicos::chatCompartilhado()._esperarAVez(conversaId, sala, m, u"fila-alheia"_s));
    EXPECT_EQ(pedidosEm(u"/fila/fila-alheia/vez"_s).size(), 1u) << "403: not asked again";
    EXPECT_FALSE(servicos::chatCompartilhado().esperandoAVez(u"fila-alheia"_s));
    aguardar(servicos::chatCompartilhado()._esperarAVez(conversaId, sala, m, u"nao-existe"_s));
    EXPECT_EQ(pedidosEm(u"/fila/nao-existe/vez"_s).size(), 1u) << "404: not asked again";
    EXPECT_TRUE(transporte->modelos.isEmpty());

    // Two server failures: asked again after 2 s, then 4 s.
    apoio::Falha duas;
    duas.vezes = 2;
    conta.falharAssim("POST", u"/v1/zu/equipe/fila/fila-alheia/vez"_s, duas);
    // Each failure arms its back-off when its reply comes back, and the request after it goes out
    // when the back-off ends; both take real time, so each is waited for, and only the back-off
    // is stepped on the clock: nothing is asked a moment before its end, and once it ends, the
    // request goes out.
    const auto proximoDepois = [&](qsizetype n, qint64 recuo) {
        ASSERT_TRUE(apoio::girarAte([&] { return relogio::RelogioManual::atual()->venceEm(recuo); }))
            << "no back-off of " << recuo << " ms";
        avancar(recuo - 1);
        girar();
        EXPECT_EQ(pedidosEm(u"/fila/fila-alheia/vez"_s).size(), n - 1) << "asked before the back-off";
        avancar(1);
        ASSERT_TRUE(apoio::girarAte([&] { return pedidosEm(u"/fila/fila-alheia/vez"_s).size() == n; }))
            << "not asked again after the back-off";
    };
    assincrono::soltar(servicos::chatCompartilhado()._esperarAVez(conversaId, sala, m, u"fila-alheia"_s),
                       u"vez"_s);
    ate([&] { return pedidosEm(u"/fila/fila-alheia/vez"_s).size() == 2; });
    proximoDepois(3, 2'000);
    proximoDepois(4, 4'000);
    ASSERT_EQ(pedidosEm(u"/fila/fila-alheia/vez"_s).size(), 4u);
    ate([&] { return !servicos::chatCompartilhado().esperandoAVez(u"fila-alheia"_s); });
    EXPECT_TRUE(transporte->modelos.isEmpty()) << "403 after the failures: still not this desktop's turn";
}

} // namespace

namespace {

// A room message carries the local id ("cid") of the prompt it copies. Only this account's own
// prompt that the room has not given its id yet is found by it: another person's "cid" (or one
// naming an answer or an already synced prompt) makes a copy of its own and leaves the row alone.
TEST_F(VezNaSalaCompartilhada, OnlyOnesOwnUnsyncedPromptIsFoundByTheRoomsLocalId) {
    const auto guardar = [&](const QString& id, const QString& papel, const Json& autor) {
        Message m(id, conversaId, papel, {ContentPart::text(u"original"_s)}, 10, 10);
        m.definirAutor(autor);
        aguardar(servicos::db().upsertMessage(m));
    };
    guardar(u"meu-pendente"_s, u"user"_s, Json{{"id", json::js(kAna)}});
    guardar(u"meu-sincronizado"_s, u"user"_s, Json{{"id", json::js(kAna)}, {"sid", "s-antigo"}});
    guardar(u"resposta-daqui"_s, u"assistant"_s, Json{{"ia", true}});
    const struct {
        const char* caso;
        const char* cid;
        QString autor;
        bool achado;
    } casos[] = {
        {"someone else naming my prompt", "meu-pendente", kBruno, false},
        {"my prompt the room already knows by another id", "meu-sincronizado", kAna, false},
        {"an answer written here", "resposta-daqui", kAna, false},
        // Last: found, it takes the room's text and id.
        {"my own prompt, not synced yet", "meu-pendente", kAna, true},
    };
    int n = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        const QString sid = u"sala-msg-"_s + QString::number(++n);
        const Json rm{{"id", json::js(sid)},
                      {"cid", c.cid},
                      {"autor_id", json::js(c.autor)},
                      {"autor_nome", "Alguém"},
                      {"tipo", "prompt"},
                      {"texto", "reescrito"},
                      {"ordem", 10 + n},
                      {"criada_em", 1'700'000'100}};
        aguardar(servicos::chatCompartilhado().aplicar(sala, Json{{"mensagens", Json::array({rm})}}));
        std::optional<Message> alvo;
        bool copia = false;
        for (const Message& m : locais()) {
            if (m.id == QString::fromLatin1(c.cid)) alvo = m;
            if (m.id == u"eq_"_s + sid) copia = true;
        }
        ASSERT_TRUE(alvo);
        EXPECT_EQ(alvo->text(), c.achado ? u"reescrito"_s : u"original"_s);
        EXPECT_EQ(copia, !c.achado);
    }
}

} // namespace

TEST_F(VezNaSalaCompartilhada, AnAnswersImageGoesUpAsTheRoomsAttachmentAndTheOthersTakeItAsTheirs) {
    QByteArray imagem("\x89PNG\r\n\x1a\n", 8);
    imagem += QByteArray(3000, 'v');
    const QString caminho =
        QDir(casa_lumora::pastaLocalDaBiblioteca(u"ferramentas"_s)).filePath(u"vitrine.png"_s);
    {
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(imagem);
    }
    RespostaFerramenta desenho;
    desenho.id = u"call_1"_s;
    desenho.nome = u"gerar_imagem"_s;
    desenho.ok = true;
    desenho.rotulo = u"Desenhou a vitrine"_s;
    desenho.saida = u"pronto"_s;
    MidiaDaAcao m;
    m.fonte = caminho;
    m.mime = u"image/png"_s;
    m.nome = u"vitrine.png"_s;
    desenho.midias = {m};
    transporte->passos = {evento(LlmEvent::acao(desenho)), evento(LlmEvent::delta(u"Eis a vitrine"_s)),
                          evento(LlmEvent::done(std::nullopt))};
    EXPECT_EQ(aguardar(estado().envio().enviarEm(conversaId, kPergunta)), ResultadoEnvio::enviado);
    ate([&] { return estadoDoPedido() == u"concluido"; });
    const QString fid = json::formaDeTexto(pedidosDaSala().first()["id"]);
    const QString hash = cifra::sha256Hex(imagem);
    const QString referencia = u"/zu/equipe/sala/"_s + sala + u"/anexo?id="_s + hash;

    // Uploaded once by the answering desktop, as what its bytes are.
    const QList<Json> subidas = conta.equipes.midiasRecebidas.value(fid);
    ASSERT_EQ(subidas.size(), 1);
    EXPECT_EQ(subidas.first(),
              (Json{{"sha256", json::js(hash)}, {"tipo", "image/png"}, {"nome", "vitrine.png"}}));
    EXPECT_EQ(conta.equipes.anexos.value(hash), imagem);
    // The room's answer names the attachment, never the path on Ana's disk.
    ASSERT_EQ(respostasDaSala().size(), 1);
    const Json extra = respostasDaSala().first().value("extra", Json::object());
    ASSERT_TRUE(extra.contains("acoes")) << extra.dump();
    EXPECT_EQ(extra["acoes"][0]["midias"][0]["fonte"], json::js(referencia));
    EXPECT_FALSE(QString::fromStdString(extra.dump()).contains(caminho));
    // What another participant's engine makes of that answer: the action with the room's medium.
    const QList<AcaoDaIa> delesAcoes = ChatCompartilhado::_acoesDe(extra, sala);
    ASSERT_EQ(delesAcoes.size(), 1);
    ASSERT_EQ(delesAcoes.first().midias().size(), 1);
    EXPECT_EQ(delesAcoes.first().midias().first().fonte, referencia);
    EXPECT_TRUE(
        ChatCompartilhado::_acoesDe(extra, u"ffffffffffffffffffffffffffffffff"_s).first().midias().isEmpty())
        << "another room's copy would not take it";
    // Refreshed from the room once the answer is over, this desktop's answer holds the room's
    // form of its action as well.
    const QString respostaId = json::formaDeTexto(pedidosDaSala().first()["resposta_id"]);
    ate([&] {
        const QList<Message> r = respostasLocais();
        return !servicos::chatCompartilhado().respondendo(respostaId) && r.size() == 1 &&
               !r.first().acoes.isEmpty() && !r.first().acoes.first().midias().isEmpty() &&
               r.first().acoes.first().midias().first().fonte == referencia;
    });
    girar();
}
