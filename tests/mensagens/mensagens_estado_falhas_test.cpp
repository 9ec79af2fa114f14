// The messaging state when this device or the server fails it: a store that cannot be written
// or opened, a load answer without its list, queue ids that are no integers, envelopes that do
// not open (sealed for a lost key, or past the size cap), events of accounts this person does not
// have, and the links its notices open.

#include "mensagens/mensagens_estado.h"

#include "mensagens_apoio.h"

#include "apoio/cofre_na_memoria.h"
#include "core/app_state/servicos.h"
#include "core/avisos/notificacoes.h"
#include "core/avisos/push.h"
#include "core/diagnostico/log_local.h"
#include "core/portas/chaves_da_fila.h"
#include "data/db_desktop.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;
using namespace mensagens_teste;

namespace {

class EstadoSobFalha : public MensagensBase {
protected:
    void ligarComWhats() {
        carregarCom(Json::array({contaWhats()}));
        ASSERT_TRUE(apoio::girarAte([&] { return !estado().aparelho().isEmpty(); }, 20'000));
    }
    void processar(Json l) { aguardar(estado().processarLote(std::move(l))); }
    // The notices of the inbox itself (not of a conversation), in order.
    QStringList avisosDaCaixa() const {
        QStringList r;
        for (const auto& p : servicos::notificacoes().pedidosParaTeste())
            if (p.metodo == u"avisar" && p.id == MensagensEstado::idDoAvisoDaCaixa()) r << p.texto;
        return r;
    }
    qint64 mensagensCom(const QString& id) {
        return aguardar(banco()->conexao().valor(u"SELECT count(*) FROM mensagens WHERE id = ?"_s,
                                                 db_desktop::parametros(id)))
            .toLongLong();
    }
};

} // namespace

// A full disk or a read-only store is no fault of the event: nothing is confirmed however many
// batches bring it, the person is told once that messages wait, and once there is room again the
// message is stored once.
TEST_F(EstadoSobFalha, BancoSemEspacoOuSoLeituraNaoConfirmaNemPerde) {
    struct Caso {
        const char* nome;
        std::function<QString(qint64 paginas)> travar;
        QString destravar;
    };
    const Caso casos[] = {
        {"full", [](qint64 paginas) { return u"PRAGMA max_page_count = %1"_s.arg(paginas); },
         u"PRAGMA max_page_count = 1073741823"_s},
        {"read-only", [](qint64) { return u"PRAGMA query_only = 1"_s; }, u"PRAGMA query_only = 0"_s},
    };
    ligarComWhats();
    qint64 id = 77;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString mensagem = u"w%1"_s.arg(id);
        const Json ev = doCliente(u"5511"_s, mensagem, agoraS(), QString(200'000, u'x'));
        const qint64 paginas = aguardar(banco()->conexao().valor(u"PRAGMA page_count"_s)).toLongLong();
        aguardar(banco()->conexao().executar(c.travar(paginas)));
        const auto confirmacoes = servidor.mensagens.pedidos("POST", u"/fila/confirmar"_s).size();
        const int avisosAntes = int(avisosDaCaixa().size());
        for (int vez = 0; vez < 10; ++vez) {
            EXPECT_THROW(processar(lote(Json::array({item(id, ev)}))), db_desktop::ErroSqlite) << vez;
            EXPECT_EQ(estado().falhasDoEventoParaTeste(id), 0) << vez;
        }
        EXPECT_EQ(servidor.mensagens.pedidos("POST", u"/fila/confirmar"_s).size(), confirmacoes);
        EXPECT_EQ(estado().problemaDoBanco(), ProblemaDoBanco::naoGrava);
        ASSERT_EQ(avisosDaCaixa().size(), avisosAntes + 1);
        EXPECT_EQ(avisosDaCaixa().last(),
                  u"Não há espaço (ou permissão) para guardar as mensagens novas neste "
                  u"aparelho. Elas esperam no servidor e chegam quando houver espaço.");

        aguardar(banco()->conexao().executar(c.destravar));
        processar(lote(Json::array({item(id, ev)})));
        EXPECT_EQ(json::ler(servidor.mensagens.pedidos("POST", u"/fila/confirmar"_s).last().corpo)["ids"],
                  Json::array({id}));
        EXPECT_EQ(mensagensCom(mensagem), 1);
        EXPECT_EQ(estado().problemaDoBanco(), ProblemaDoBanco::nenhum);
        ++id;
    }
    const auto c = aguardar(banco()->conversa(u"whatsapp:1"_s, u"5511"_s));
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->nao_lidas, 2);
}

// A load whose answer names no list of accounts changed nothing: not the accounts shown, not
// the conversations stored for them.
TEST_F(EstadoSobFalha, CargaSemListaDeContasNaoApagaNada) {
    ligarComWhats();
    processar(lote(Json::array({item(1, doCliente(u"5511"_s, u"w1"_s, agoraS()))})));
    ASSERT_TRUE(aguardar(banco()->conversa(u"whatsapp:1"_s, u"5511"_s)).has_value());
    struct Caso {
        const char* nome;
        int status;
        QByteArray corpo;
    };
    const Caso casos[] = {
        {"204 without a body", 204, {}},
        {"an empty object", 200, "{}"},
        {"maintenance", 200, R"({"manutencao": true})"},
        {"a null list", 200, R"({"contas": null})"},
        {"a list that is no list", 200, R"({"contas": {"id": "whatsapp:1"}})"},
        {"truncated", 200, R"({"contas": [{"id": )"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        servidor.mensagens.falhar("GET", u"/"_s, {c.status}, c.corpo);
        const auto cargas = servidor.mensagens.pedidos("GET", u"/"_s).size();
        aguardar(estado().carregar());
        EXPECT_EQ(servidor.mensagens.pedidos("GET", u"/"_s).size(), cargas + 1);
        EXPECT_TRUE(estado().carregado());
        EXPECT_EQ(estado().idsDasContas(), QSet<QString>{u"whatsapp:1"_s});
        EXPECT_TRUE(aguardar(banco()->conversa(u"whatsapp:1"_s, u"5511"_s)).has_value());
        EXPECT_EQ(aguardar(banco()->contasGuardadas()), QSet<QString>{u"whatsapp:1"_s});
    }
    // A list, even an empty one, still says the account is gone.
    servidor.mensagens.contas = Json::array();
    aguardar(estado().carregar());
    EXPECT_TRUE(aguardar(banco()->contasGuardadas()).isEmpty());
}

// A queue id is taken only when it is an integer: a fraction would confirm another event, a
// number past 64 bits cannot be converted at all. Those items are neither applied nor confirmed,
// and a queue version of the same kind leaves the version as it was.
TEST_F(EstadoSobFalha, SoInteirosExatosSaoIdsDaFila) {
    ligarComWhats();
    struct Caso {
        const char* nome;
        Json id;
        std::optional<qint64> confirmado;
    };
    const Caso casos[] = {
        {"1e300", Json(1e300), std::nullopt},   {"-1e300", Json(-1e300), std::nullopt},
        {"9.3e18", Json(9.3e18), std::nullopt}, {"9.75", Json(9.75), std::nullopt},
        {"1.5", Json(1.5), std::nullopt},       {"a text", Json("12"), std::nullopt},
        {"an integer", Json(12), 12},           {"an integer written 13.0", Json(13.0), 13},
    };
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString mensagem = u"q%1"_s.arg(++n);
        const auto confirmacoes = servidor.mensagens.pedidos("POST", u"/fila/confirmar"_s).size();
        const qint64 versao = estado().versao();
        processar(Json{
            {"versao", c.id},
            {"eventos",
             Json::array({Json{{"id", c.id},
                               {"envelope", json::js(selado(doCliente(u"5511"_s, mensagem, agoraS())))}}})}});
        const auto depois = servidor.mensagens.pedidos("POST", u"/fila/confirmar"_s);
        if (c.confirmado) {
            ASSERT_EQ(depois.size(), confirmacoes + 1);
            EXPECT_EQ(json::ler(depois.last().corpo)["ids"], Json::array({*c.confirmado}));
            EXPECT_EQ(mensagensCom(mensagem), 1);
            EXPECT_EQ(estado().versao(), *c.confirmado);
        } else {
            EXPECT_EQ(depois.size(), confirmacoes);
            EXPECT_EQ(mensagensCom(mensagem), 0);
            EXPECT_EQ(estado().versao(), versao);
        }
    }
}

// After the vault lost the device key a new one is made, and the events sealed for the old one
// can only be dropped: they are, as before, but their count is written to the log and shown.
TEST_F(EstadoSobFalha, EnvelopesDeUmaChavePerdidaSaoContadosNoLogEMostrados) {
    ligarComWhats();
    // Three events the server sealed for the key it knew.
    for (qint64 id : {501, 502, 503})
        servidor.mensagens.enfileirarCru(item(id, doCliente(u"5511"_s, u"k%1"_s.arg(id), agoraS())));
    const QByteArray antiga = aguardar(estado().chaveDoAparelhoParaTeste(MensagensApi::capturarSessao()));
    // The keyring is emptied; the inbox starts again and makes a new device key.
    reiniciarEstados();
    auto& cofre = static_cast<apoio::CofreNaMemoria&>(servicos::store().cofre());
    ASSERT_EQ(cofre.itens.remove(MensagensEstado::nomeDaChaveDoAparelhoParaTeste(u"ana"_s)), 1);
    estado().ligar();
    ASSERT_TRUE(apoio::girarAte([&] { return servidor.mensagens.confirmados.size() == 3; }, 20'000));
    EXPECT_NE(aguardar(estado().chaveDoAparelhoParaTeste(MensagensApi::capturarSessao())), antiga);
    EXPECT_EQ(servidor.mensagens.confirmados, (QList<qint64>{501, 502, 503}));
    EXPECT_EQ(mensagensCom(u"k501"_s), 0);
    EXPECT_EQ(estado().envelopesDescartados(), 3);
    ASSERT_FALSE(avisosDaCaixa().isEmpty());
    EXPECT_EQ(
        avisosDaCaixa().last(),
        u"3 mensagens chegaram seladas para uma chave que este aparelho não tem e não puderam ser abertas.");
    servicos::log().esperarTudoParaTeste();
    QFile log(QDir(LogLocal::_pasta()).filePath(u"lumora.jsonl"_s));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    QList<Json> linhas;
    for (const QByteArray& l : log.readAll().split('\n'))
        if (auto j = json::tentarLer(l); j && (*j)["evento"] == "mensagens_envelopes_descartados")
            linhas << *j;
    ASSERT_FALSE(linhas.isEmpty());
    EXPECT_EQ(linhas.last()["nivel"], "aviso");
    EXPECT_EQ(linhas.last()["dados"]["total"], 3);
}

// The size cap on envelopes: one sealed at exactly 4 MiB of text opens and is applied; the next
// size one can seal (two characters more) never opens, however well sealed, and nothing of it
// is applied; it is dropped, counted with the envelopes that do not open.
TEST_F(EstadoSobFalha, EnvelopeNoLimiteAbreEUmAlemNuncaEAplicado) {
    ligarComWhats();
    const auto comEnvelopeDe = [&](qsizetype caracteres, const QString& id) {
        Json ev = doCliente(u"5511"_s, id, agoraS(), QString());
        // Sealed bytes: 32 + 12 + the event + 16, written as base64url without padding.
        const qsizetype bytes = caracteres / 4 * 3 + (caracteres % 4 == 0 ? 0 : caracteres % 4 - 1);
        ev["texto"] = std::string(size_t(bytes - 60 - json::bytes(ev).size()), 'x');
        const QString envelope = selado(ev);
        EXPECT_EQ(envelope.size(), caracteres);
        return std::pair{ev, envelope};
    };
    const auto [noLimite, envelopeNoLimite] = comEnvelopeDe(CriptoMensagens::kMaximoDoEnvelope, u"cap"_s);
    const auto [alem, envelopeAlem] = comEnvelopeDe(CriptoMensagens::kMaximoDoEnvelope + 2, u"alem"_s);
    const QByteArray segredo = aguardar(estado().chaveDoAparelhoParaTeste(MensagensApi::capturarSessao()));
    EXPECT_EQ(aguardar(CriptoMensagens::abrirEnvelope(u"aparelho-1"_s, envelopeNoLimite, segredo))["id"],
              "cap");
    EXPECT_THROW(aguardar(CriptoMensagens::abrirEnvelope(u"aparelho-1"_s, envelopeAlem, segredo)),
                 EnvelopeInvalido);

    processar(lote(Json::array({Json{{"id", 801}, {"envelope", json::js(envelopeNoLimite)}},
                                Json{{"id", 802}, {"envelope", json::js(envelopeAlem)}}})));
    EXPECT_EQ(mensagensCom(u"cap"_s), 1);
    EXPECT_EQ(mensagensCom(u"alem"_s), 0);
    EXPECT_EQ(estado().envelopesDescartados(), 1);
    EXPECT_EQ(json::ler(servidor.mensagens.pedidos("POST", u"/fila/confirmar"_s).last().corpo)["ids"],
              Json::array({801, 802}));
}

// The inbox whose store does not open is unavailable, not empty: the state says so and the
// person is told once; with the right key back, it opens again.
TEST_F(EstadoSobFalha, BancoQueNaoAbreFicaIndisponivelEAvisaUmaVez) {
    ligarComWhats();
    processar(lote(Json::array({item(1, doCliente(u"5511"_s, u"w1"_s, agoraS()))})));
    aguardar(BancoMensagens::fechar());
    reiniciarEstados();
    auto& cofre = static_cast<apoio::CofreNaMemoria&>(servicos::store().cofre());
    const QString nome = u"mensagens_chave_"_s + BancoMensagens::nomeDeParaTeste(u"ana"_s);
    const QString certa = cofre.itens.value(nome);
    cofre.itens[nome] = ChavesDaFila::b64(QByteArray(32, '\x33'));
    carregarCom(Json::array({contaWhats()}));
    EXPECT_EQ(estado().problemaDoBanco(), ProblemaDoBanco::naoAbre);
    EXPECT_FALSE(aguardar(estado().banco(MensagensApi::capturarSessao())));
    EXPECT_EQ(avisosDaCaixa(),
              QStringList{u"As mensagens guardadas neste aparelho não puderam ser abertas. Nada "
                          u"foi apagado; as mensagens novas esperam no servidor."_s});
    cofre.itens[nome] = certa;
    EXPECT_TRUE(aguardar(estado().banco(MensagensApi::capturarSessao())));
    EXPECT_EQ(estado().problemaDoBanco(), ProblemaDoBanco::nenhum);
    EXPECT_TRUE(aguardar(banco()->conversa(u"whatsapp:1"_s, u"5511"_s)).has_value());
}

// Events of a channel account this person does not have (any more) keep nothing here; the
// removal of such an account still applies.
TEST_F(EstadoSobFalha, EventosDeContaNaoLigadaNaoFicamNoAparelho) {
    ligarComWhats();
    const Json deOutra =
        evento(u"msg"_s, u"5511"_s,
               Json{{"id", "w1"}, {"ts", agoraS()}, {"origem", "webhook"}, {"texto", "oi"}}, u"whatsapp:9"_s);
    processar(lote(Json::array(
        {item(1, deOutra),
         item(2, evento(u"nota"_s, u"5511"_s, Json{{"id", "n1"}, {"texto", "x"}}, u"whatsapp:9"_s)),
         item(3, evento(u"estado"_s, u"5522"_s, Json{{"estado", "pessoa"}}, u"whatsapp:9"_s)),
         item(4, doCliente(u"5511"_s, u"w2"_s, agoraS()))})));
    // Nothing of them waits on the server either: they were looked at and are done with.
    EXPECT_EQ(json::ler(servidor.mensagens.pedidos("POST", u"/fila/confirmar"_s).last().corpo)["ids"],
              Json::array({1, 2, 3, 4}));
    EXPECT_EQ(mensagensCom(u"w1"_s), 0);
    EXPECT_EQ(mensagensCom(u"n1"_s), 0);
    EXPECT_EQ(aguardar(banco()->contasGuardadas()), QSet<QString>{u"whatsapp:1"_s});
    EXPECT_EQ(mensagensCom(u"w2"_s), 1);
}

// A notice's link names the conversation with each id as one path segment: an id's "?" or "/"
// cannot add an action or a segment to where the click leads.
TEST_F(EstadoSobFalha, OLinkDoAvisoCodificaCadaId) {
    struct Caso {
        QString conta, conversa;
        bool abre;
    };
    const Caso casos[] = {
        {u"whatsapp:1"_s, u"5511987654321"_s, true},
        {u"whatsapp:1"_s, u"5511?acao=assumir"_s, false},
        {u"whatsapp:1"_s, u"5511/../../conversa/x"_s, false},
        {u"whatsapp:1#x"_s, u"5511"_s, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.conversa.toStdString());
        const QString link = MensagensEstado::linkDaConversaParaTeste(c.conta, c.conversa);
        EXPECT_TRUE(QUrl(link).query().isEmpty());
        EXPECT_TRUE(QUrl(link).fragment().isEmpty());
        const auto destino = push::destinoDoLink(link);
        ASSERT_EQ(destino.has_value(), c.abre) << link.toStdString();
        if (!destino) continue;
        EXPECT_EQ(destino->contaDoCanal, c.conta);
        EXPECT_EQ(destino->conversaDoCanal, c.conversa);
        EXPECT_FALSE(destino->acao.has_value());
    }
}

// The customer writes while the person's own message is being kept: the customer's message
// still counts as unread and still keeps the 24-hour window open, every time.
TEST_F(EstadoSobFalha, MensagemDoClienteEEnvioJuntosNaoPerdemAConversa) {
    ligarComWhats();
    const SessaoDeMensagens sessao = MensagensApi::capturarSessao();
    for (int volta = 1; volta <= 50; ++volta) {
        MensagemMsg minha = MensagemMsg::deEvento(evento(u"msg"_s, u"5511"_s,
                                                         Json{{"id", json::js(u"e%1"_s.arg(volta))},
                                                              {"ts", agoraS() - 100 + volta},
                                                              {"origem", "app"},
                                                              {"autor_tipo", "humano"},
                                                              {"por", Json{{"id", "colega"}}},
                                                              {"texto", "resposta"}}));
        auto cliente = estado().aplicar(doCliente(u"5511"_s, u"c%1"_s.arg(volta), agoraS() - 100 + volta));
        auto envio = estado().guardarEnviada(minha, sessao);
        aguardar(std::move(envio));
        aguardar(std::move(cliente));
        const ConversaMsg c = *aguardar(banco()->conversa(u"whatsapp:1"_s, u"5511"_s));
        ASSERT_EQ(c.nao_lidas, volta) << volta;
        ASSERT_EQ(c.ultima_entrada_id, u"c%1"_s.arg(volta)) << volta;
        ASSERT_GE(c.janelaS(), 1) << volta;
    }
}
