// An answer written on this desktop for a shared room: the end reaches the room (or the answer
// stays here shown as not delivered), nothing is told to the room once the session that began
// it is over, and the AI's actions reach the room without secrets, media or internal context.
// The turn itself is scripted by a host of the test; the room is the account server's stand-in.

#include "equipe/chat_compartilhado.h"

#include "apoio/tarefa.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/base/assincrono.h"
#include "core/base/relogio.h"
#include "core/base/sinal_de_fim.h"
#include "core/registros/ids.h"
#include "core/texto/contexto_interno.h"
#include "core/texto/redator.h"
#include "data/db.h"
#include "equipe/equipe_apoio.h"
#include "equipe/equipe_estado.h"

#include <gtest/gtest.h>

using namespace equipe_teste;
using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

const QString kPergunta = u"Qual vitrine montamos?"_s;
const QString kTexto = u"A de inverno."_s;
// What the pulses carried while it was written.
const QString kParcial = u"A de"_s;

// The send path as the engine sees it, scripted: the turn writes `resposta` (visible as the
// live answer meanwhile) and ends when `portao` opens.
class TurnoRoteirizado final : public AnfitriaoDoChatCompartilhado {
public:
    LogLocal& log() override { return servicos::log(); }
    QCoro::Task<std::optional<Message>> gerarPedidoCompartilhado(Conversation conversa,
                                                                 Message pedido) override {
        ++turnos;
        Message r(u"resposta-local"_s, conversa.id, u"assistant"_s, {ContentPart::text(kParcial)},
                  pedido.createdAt + 1, pedido.createdAt + 1);
        r.status = QString::fromLatin1(models::statusConcluida);
        r.model = u"Lumora"_s;
        r.acoes = acoes;
        vivo = r;
        pedido.status = QString::fromLatin1(models::statusConcluida);
        co_await servicos::db().upsertMessage(pedido);
        co_await portao->aguardar();
        r.parts = {ContentPart::text(kTexto)};
        vivo.reset();
        co_await servicos::db().upsertMessage(r);
        co_return r;
    }
    std::optional<Message> respostaVivaDe(const QString&) const override { return vivo; }
    QCoro::Task<> recarregarConversaExterna(QString) override { co_return; }
    std::optional<QString> conversaAbertaId() const override { return std::nullopt; }
    QCoro::Task<> conversaApagada(QString) override { co_return; }
    QCoro::Task<> ajustarConversaCompartilhada(QString, std::optional<QStringList>, std::optional<QString>,
                                               std::optional<QString>, std::optional<QString>) override {
        co_return;
    }
    AjustesDoDono ajustesDoDono(const Conversation&) const override { return {}; }
    QSet<QString> conversasListadas() const override { return {}; }
    // No private media in these answers.
    QCoro::Task<std::optional<QByteArray>> baixarMidiaPrivada(QString, QNetworkAccessManager*) override {
        co_return std::nullopt;
    }

    std::shared_ptr<SinalDeFim> portao = std::make_shared<SinalDeFim>();
    QList<AcaoDaIa> acoes;
    std::optional<Message> vivo;
    int turnos = 0;
};

// Bruno, a guest of Ana's room, asks; his desktop answers.
class RespostaCompartilhada : public NaContaDaEquipe {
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
        antes = chat().anfitriao();
        chat().ligar(&turno);
        entrar(kBruno);
        const std::optional<Conversation> c =
            aguardar(chat().garantirConversa(sala, u"bruno@lumora.local"_s));
        ASSERT_TRUE(c);
        conversaId = c->id;
    }
    void TearDown() override {
        turno.portao->completar();
        // What an answer still does after its end (stamping it, the room's sync) is over before
        // the next case.
        ate([] { return chat().respostasEmCursoParaTeste() == 0; });
        girar();
        chat().ligar(antes);
        partes_da_raiz::refazerChatCompartilhado();
        NaContaDaEquipe::TearDown();
    }
    static ChatCompartilhado& chat() { return servicos::chatCompartilhado(); }

    // Bruno's prompt goes into the room and its turn comes: answers its queue request.
    Json perguntar() {
        Message m(app_state::newId(), conversaId, u"user"_s, {ContentPart::text(kPergunta)},
                  app_state::nowMs(), app_state::nowMs());
        m.status = QString::fromLatin1(models::statusNaFila);
        aguardar(servicos::db().upsertMessage(m));
        assincrono::soltar(
            chat().levarAFila(conversaId, m, Json{{"id", json::js(kBruno)}, {"nome", "Bruno"}}),
            u"[teste] "_s);
        ate([&] { return turno.turnos == 1; });
        Json ultimo;
        for (const Json& p : conta.equipes.pedidos)
            if (p.value("sala_id", Json()) == json::js(sala)) ultimo = p;
        return ultimo;
    }
    // A fresh engine and turn; what the room still runs from an earlier case is over.
    void novaVez() {
        partes_da_raiz::refazerChatCompartilhado();
        (*conta.equipes.sala(sala))["compartilhamento_ativo"] = true;
        entrar(kBruno);
        turno.portao->completar();
        girar();
        turno.portao = std::make_shared<SinalDeFim>();
        turno.turnos = 0;
        for (Json& p : conta.equipes.pedidos)
            p["estado"] = "concluido";
        aguardar(servicos::db().excluirMensagem(u"resposta-local"_s));
    }
    QList<apoio::PedidoGravado> fins(const QString& fid) const {
        return pedidosEm(u"/fila/"_s + fid + u"/fim"_s);
    }
    std::optional<Message> local(const QString& id) const {
        for (const Message& m : aguardar(servicos::db().listMessages(conversaId)))
            if (m.id == id) return m;
        return std::nullopt;
    }
    bool temCopiaDaSala(const QString& respostaId) const { return local(u"eq_"_s + respostaId).has_value(); }
    // The answer's first pulse: the clock moves once, by the pulse timer's period, and the room
    // records what that tick sent. The clock then stands still while the pulse crosses a busy
    // computer: moved on meanwhile, it would run out the pulse's own deadline and a second pulse
    // would go in its place.
    void primeiroPulso(const QString& fid) {
        ASSERT_TRUE(relogio::RelogioManual::atual()->venceEm(700)) << "the pulse timer is armed";
        avancar(700);
        ate([&] { return !pedidosEm(u"/fila/"_s + fid + u"/pulso"_s).isEmpty(); });
    }
    // Moves the manual clock on in steps until `pronto`, at most `limite` ms; answers the time taken.
    qint64 avancarAte(const std::function<bool()>& pronto, qint64 limite = 30'000) {
        qint64 passado = 0;
        girar();
        while (!pronto() && passado < limite) {
            avancar(100);
            passado += 100;
            girar();
        }
        return passado;
    }

    TurnoRoteirizado turno;
    // The send path registered before this suite's own, given back at its end.
    AnfitriaoDoChatCompartilhado* antes = nullptr;
    QString sala;
    QString conversaId;
};

// The end: tried until the room takes it, 2, 5, 8, 11, 14 s apart; a refusal that says the turn
// is over is not tried again; an end the room never took leaves the answer here as written,
// marked as not delivered, and the room's stale copy of it (its last pulse) never replaces it.
TEST_F(RespostaCompartilhada, TheEndReachesTheRoomOrTheAnswerStaysHereShownAsNotDelivered) {
    const struct {
        const char* caso;
        QList<int> falhas;
        qsizetype tentativas;
        bool entregue;
    } casos[] = {
        {"taken at once", {}, 1, true},
        {"taken on the third attempt", {500, 503}, 3, true},
        {"never taken", {500, 500, 500, 500, 500, 500}, 6, false},
        {"the turn is over", {409}, 1, false},
        {"the request is gone", {404}, 1, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        novaVez();
        const Json pedido = perguntar();
        const QString fid = json::formaDeTexto(pedido.value("id", Json("")));
        const QString respostaId = json::formaDeTexto(pedido.value("resposta_id", Json("")));
        ASSERT_FALSE(respostaId.isEmpty());
        // The room sees the answer grow before its end.
        primeiroPulso(fid);
        if (!c.falhas.isEmpty()) conta.falhar("POST", u"/v1/zu/equipe/fila/"_s + fid + u"/fim"_s, c.falhas);
        turno.portao->completar();
        ate([&] { return fins(fid).size() == 1; });
        // Each wait after a refused attempt, and the last one before the answer is marked: the
        // clock stands still until the end waits on it, and what follows comes when the wait is
        // over, not a moment before.
        const auto esperaArmada = [](qint64 ms) {
            return apoio::girarAte([ms] { return relogio::RelogioManual::atual()->venceEm(ms); }, 10'000);
        };
        const qint64 esperas[] = {2'000, 5'000, 8'000, 11'000, 14'000};
        for (qsizetype vistos = 1; vistos < c.tentativas; ++vistos) {
            const qint64 espera = esperas[vistos - 1];
            ASSERT_TRUE(esperaArmada(espera)) << "wait after attempt " << vistos;
            avancar(espera - 1);
            girar();
            EXPECT_EQ(fins(fid).size(), vistos) << "tried again before its wait, after attempt " << vistos;
            avancar(1);
            ASSERT_TRUE(apoio::girarAte([&] { return fins(fid).size() > vistos; }, 10'000)) << vistos;
        }
        if (c.tentativas == 6) {
            ASSERT_TRUE(esperaArmada(17'000)) << "the wait after the last attempt";
            avancar(16'999);
            girar();
            EXPECT_TRUE(chat().respondendo(respostaId)) << "marked before the last wait was over";
            avancar(1);
        }
        // The last attempt is answered and the answer marked with the clock standing still: moved
        // on while the answer crosses a busy computer, it would run out the attempt's deadline.
        ate([&] { return !chat().respondendo(respostaId); });
        // Past the last wait, nothing more is sent.
        avancarAte([] { return false; }, 20'000);
        EXPECT_EQ(fins(fid).size(), c.tentativas);
        EXPECT_FALSE(chat().respondendo(respostaId));
        const std::optional<Message> r = local(u"resposta-local"_s);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->text(), kTexto) << "the text written here is kept";
        ASSERT_TRUE(r->autor().has_value() == c.entregue);
        if (c.entregue) {
            EXPECT_EQ(r->autor()->texto("sid"), respostaId) << "stamped with the room's answer";
            EXPECT_EQ(r->status, u"completed");
            EXPECT_FALSE(chat().naoEntregue(respostaId));
        } else {
            EXPECT_EQ(r->status, u"failed");
            EXPECT_EQ(r->error.value_or(QString()), u"A resposta não chegou à conversa compartilhada.");
            EXPECT_TRUE(chat().naoEntregue(respostaId));
            // The room's copy holds the last pulse; a pull of the room makes no second copy of it.
            aguardar(chat().sincronizar(sala));
            EXPECT_FALSE(temCopiaDaSala(respostaId));
            EXPECT_EQ(local(u"resposta-local"_s)->text(), kTexto);
        }
    }
}

// Everything the answer tells the room belongs to the session that began it: once the sharing
// ended, the account changed or the team key behind it went, the pulses stop, no end is sent
// and the answer stays here unstamped.
TEST_F(RespostaCompartilhada, NothingReachesTheRoomOnceTheSessionThatBeganTheAnswerIsOver) {
    const struct {
        const char* caso;
        std::function<void()> encerrar;
        bool espelhoSai;
    } casos[] = {
        {"another account signed in", [this] { entrar(kCarla); }, false},
        {"signed out", [this] { sair(); }, false},
        {"the team key was let go", [] { EquipeApi::esquecer(); }, false},
        // Last: the guest's mirror goes with the access.
        {"the owner stopped sharing",
         [this] {
             (*conta.equipes.sala(sala))["compartilhamento_ativo"] = false;
             conta.equipes.mudou();
             // A guest of a room no longer shared is refused it, asked twice, and loses it.
             EXPECT_THROW(aguardar(chat().sincronizar(sala)), std::exception);
         },
         true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        novaVez();
        const Json pedido = perguntar();
        const QString fid = json::formaDeTexto(pedido.value("id", Json("")));
        const QString respostaId = json::formaDeTexto(pedido.value("resposta_id", Json("")));
        const QString pulsos = u"/fila/"_s + fid + u"/pulso"_s;
        primeiroPulso(fid);
        c.encerrar();
        const qsizetype antes = pedidosEm(pulsos).size();
        // More text comes, and then the end.
        turno.vivo->parts = {ContentPart::text(u"A de inverno, com luzes"_s)};
        avancar(2'100);
        girar();
        EXPECT_EQ(pedidosEm(pulsos).size(), antes) << "no pulse after the session ended";
        turno.portao->completar();
        ate([&] { return !chat().respondendo(respostaId); });
        avancarAte([] { return false; }, 60'000);
        EXPECT_TRUE(fins(fid).isEmpty()) << "no end is sent";
        if (c.espelhoSai) {
            EXPECT_FALSE(aguardar(servicos::db().getConversation(conversaId))) << "the mirror went";
            continue;
        }
        const std::optional<Message> r = local(u"resposta-local"_s);
        ASSERT_TRUE(r);
        EXPECT_FALSE(r->autor().has_value()) << "not stamped as the room's";
        EXPECT_EQ(r->status, u"completed") << "the local answer keeps its state";
        EXPECT_FALSE(chat().naoEntregue(respostaId));
    }
}

// The AI's actions go with the pulses and the end: each text without internal context and with
// its secrets redacted, no medium (a medium names a file of this desktop), at most 40.
TEST_F(RespostaCompartilhada, TheActionsReachTheRoomWithoutSecretsMediaOrInternalContext) {
    const QString segredo = u"sk-abcdefghijklmnop1234"_s;
    AcaoDaIa::Campos campos;
    campos.id = u"call_1"_s;
    campos.ferramenta = u"terminal"_s;
    campos.rotulo = u"Rodou o script"_s;
    campos.detalhe = u"feito "_s + contexto_interno::blocoDeContextoInterno(u"só para o modelo"_s, u"nota"_s);
    campos.saida = u"a chave "_s + segredo + u" vazou"_s;
    campos.diff = u"+Authorization: Bearer abcdefghijklmnopqrstuvwxyz"_s;
    MidiaDaAcao chave;
    chave.fonte = u"/home/ana/.ssh/id_ed25519"_s;
    chave.mime = u"image/png"_s;
    chave.nome = u"id_ed25519"_s;
    campos.midias = {chave};
    turno.acoes = {AcaoDaIa(campos)};

    const Json pedido = perguntar();
    const QString fid = json::formaDeTexto(pedido.value("id", Json("")));
    const QString respostaId = json::formaDeTexto(pedido.value("resposta_id", Json("")));
    ASSERT_FALSE(respostaId.isEmpty());
    primeiroPulso(fid);
    turno.portao->completar();
    ate([&] { return fins(fid).size() == 1; });
    // The room's answer to the end comes back and the answer is over here too: nothing of it is
    // left waiting when the case signs out. The clock stands still meanwhile, so the end's own
    // deadline never runs out on a busy computer.
    ate([&] { return !chat().respondendo(respostaId); });
    const Json pulso = json::ler(pedidosEm(u"/fila/"_s + fid + u"/pulso"_s).first().corpo);
    const Json fim = json::ler(fins(fid).first().corpo);
    for (const auto& [onde, corpo] : {std::pair{"pulse", pulso}, std::pair{"end", fim}}) {
        SCOPED_TRACE(onde);
        const Json extra = corpo.value("extra", Json::object());
        QStringList chaves;
        for (auto it = extra.begin(); it != extra.end(); ++it)
            chaves << QString::fromStdString(it.key());
        EXPECT_EQ(chaves, (QStringList{u"modelo"_s, u"acoes"_s})) << "in this order";
        const Json acoes = extra.value("acoes", Json::array());
        ASSERT_EQ(acoes.size(), 1u);
        const Json& a = acoes[0];
        EXPECT_EQ(a.value("rotulo", Json()), "Rodou o script");
        EXPECT_EQ(a.value("saida", Json()),
                  json::utf8(u"a chave "_s + RedatorDeSegredos::kMarca + u" vazou"_s));
        EXPECT_EQ(json::qs(a.value("detalhe", Json(""))).trimmed(), u"feito"_s);
        EXPECT_FALSE(a.contains("midias"));
        const QString tudo = QString::fromUtf8(json::bytes(a));
        EXPECT_FALSE(tudo.contains(segredo));
        EXPECT_FALSE(tudo.contains(u"abcdefghijklmnopqrstuvwxyz"_s));
        EXPECT_FALSE(tudo.contains(u"lumora_contexto_interno"_s));
        EXPECT_FALSE(tudo.contains(u".ssh"_s));
    }
    // The room keeps what it was told.
    for (const Json& m : conta.equipes.mensagensDe(sala))
        if (m.value("tipo", Json()) == "ia" && m.contains("extra"))
            EXPECT_FALSE(json::bytes(m["extra"]).contains(segredo.toUtf8()));

    // Any list of action maps: only maps, the first 40, a secret-named key's value redacted.
    Json muitas = Json::array({"não é um mapa"});
    for (int i = 0; i < 45; ++i)
        muitas.push_back(Json{{"id", json::utf8(u"a"_s + QString::number(i))}, {"token", 1234}});
    const Json publicas = ChatCompartilhado::acoesPublicas(muitas);
    ASSERT_EQ(publicas.size(), 40u);
    EXPECT_EQ(publicas[0].value("id", Json()), "a0");
    EXPECT_EQ(publicas[39].value("id", Json()), "a39");
    EXPECT_NE(publicas[0].value("token", Json()), Json(1234));
    EXPECT_TRUE(ChatCompartilhado::acoesPublicas(Json::object()).empty());
}

} // namespace
