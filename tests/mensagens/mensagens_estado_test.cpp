// The messaging state against the account server's messaging stand-in and the real encrypted
// store: loading and device registration, the long-poll receiver and event application
// (forged, replayed, huge and malformed items among them), the human box and its unread
// count, desktop notices, presence and typing.

#include "mensagens/mensagens_estado.h"

#include "mensagens/atendente/atendente_estado.h"

#include "mensagens_apoio.h"

#include "apoio/cofre_na_memoria.h"
#include "core/app_state/servicos.h"
#include "core/avisos/imagem_publica_aviso.h"
#include "core/avisos/notificacoes.h"
#include "core/base/erros.h"
#include "core/portas/chaves_da_fila.h"

using namespace Qt::StringLiterals;
using namespace mensagens_teste;

namespace {

QString opDoSite(int n) {
    return u"cw-op:%1-1111-4111-8111-111111111111"_s.arg(n, 8, 10, QLatin1Char('0'));
}

class EstadoDasMensagens : public MensagensBase {
protected:
    // Loads one WhatsApp account and waits for the receiver's registration and first poll.
    void ligarComWhats(Json contas = Json::array({contaWhats()})) {
        carregarCom(contas);
        ASSERT_TRUE(apoio::girarAte([&] { return !servidor.mensagens.pedidos("GET", u"/fila"_s).isEmpty(); },
                                    20'000));
    }
    int avisos() const {
        int n = 0;
        for (const auto& p : servicos::notificacoes().pedidosParaTeste())
            if (p.metodo == u"avisar") ++n;
        return n;
    }
    void processar(Json l) { aguardar(estado().processarLote(std::move(l))); }
};

TEST_F(EstadoDasMensagens, CargaPedeAsContasRegistraOAparelhoQuandoPedidoERepete) {
    servidor.mensagens.pedirRegistro = true;
    ligarComWhats();
    const auto cargas = servidor.mensagens.pedidos("GET", u"/"_s);
    ASSERT_GE(cargas.size(), 2);
    EXPECT_EQ(cargas[0].consulta, u"bridge_chatwoot_v1=1&aparelho=aparelho-1");
    const auto registros = servidor.mensagens.pedidos("POST", u"/aparelho"_s);
    ASSERT_GE(registros.size(), 1);
    const Json corpo = json::ler(registros[0].corpo);
    EXPECT_EQ(json::qs(corpo["aparelho"]), u"aparelho-1");
    EXPECT_EQ(ChavesDaFila::deB64(json::qs(corpo["chave_publica"])).size(), 32);
    EXPECT_FALSE(json::qs(corpo["chave_publica"]).contains(u'='));
    EXPECT_EQ(corpo["bridge_chatwoot_v1"], true);
    EXPECT_TRUE(corpo.contains("plataforma"));
    ASSERT_EQ(estado().contas().size(), 1);
    EXPECT_EQ(estado().contas()[0].id, u"whatsapp:1");
    EXPECT_EQ(estado().contagemDoTrilho(), 0);
    // The device key is one per account, named by a hash frozen for good.
    EXPECT_EQ(MensagensEstado::nomeDaChaveDoAparelhoParaTeste(u"ana"_s),
              u"mensagens_aparelho_"_s + QString::number(Notificacoes::hashEstavel(u"ana"_s)));
}

TEST_F(EstadoDasMensagens, ContaQueOServidorNaoListaMaisTemSuasLinhasApagadas) {
    const auto b = banco();
    MensagemMsg m = MensagemMsg::deEvento(doCliente(u"5511"_s, u"w1"_s, agoraS()));
    aguardar(b->gravarMensagem(m, u"ana"_s));
    m.conta_id = u"whatsapp:velha"_s;
    aguardar(b->gravarMensagem(m, u"ana"_s));
    carregarCom(Json::array({contaWhats()}));
    // (The account check at the start closed the handle taken before.)
    const QSet<QString> guardadas = aguardar(banco()->contasGuardadas());
    EXPECT_EQ(guardadas, QSet<QString>{u"whatsapp:1"_s});
    // An empty list still replaces the accounts, and the inbox hides.
    servidor.mensagens.contas = Json::array();
    aguardar(estado().carregar());
    EXPECT_FALSE(estado().visivel());
    EXPECT_TRUE(aguardar(banco()->contasGuardadas()).isEmpty());
    EXPECT_EQ(estado().contagemDoTrilho(), std::nullopt);
}

TEST_F(EstadoDasMensagens, CargaSuperadaNaoApagaContaLigadaDepoisNemSubstituiALista) {
    const auto b = banco();
    MensagemMsg m = MensagemMsg::deEvento(doCliente(u"5511"_s, u"w1"_s, agoraS()));
    m.conta_id = u"whatsapp:2"_s;
    aguardar(b->gravarMensagem(m, u"ana"_s));
    // The first load's answer (without the new account) comes late; the second's at once.
    int vez = 0;
    servidor.servidor.roteirizar("GET", u"/v1/zu/mensagens/"_s, [&](const apoio::PedidoGravado&) {
        ++vez;
        apoio::Roteiro r = apoio::Roteiro::json(
            200, json::bytes(
                     Json{{"contas", vez == 1 ? Json::array({contaWhats()})
                                              : Json::array({contaWhats(), contaWhats(u"whatsapp:2"_s)})}}));
        if (vez == 1) r.segurarCabecaMs = 5'000;
        return r;
    });
    auto velha = estado().carregar();
    ASSERT_TRUE(apoio::girarAte([&] { return vez == 1; }, 20'000));
    aguardar(estado().carregar());
    ASSERT_EQ(estado().contas().size(), 2);
    avancar(6'000, 1'000);
    aguardar(std::move(velha));
    EXPECT_EQ(estado().contas().size(), 2);
    EXPECT_TRUE(aguardar(b->contasGuardadas()).contains(u"whatsapp:2"_s));
}

TEST_F(EstadoDasMensagens, ConversasDoSiteVaoEmLotesDe500EUmPedidoMesmoSemNenhuma) {
    const Json site = Json{{"id", "site:a"}, {"canal", "site"}, {"papel", "dono"}};
    servidor.mensagens.janelas.insert(u"site:a"_s, Json{{"site_conversas_v1", true}});
    carregarCom(Json::array({site}));
    ASSERT_TRUE(apoio::girarAte(
        [&] { return !servidor.mensagens.pedidos("POST", u"/conta/site:a/site-conversas"_s).isEmpty(); },
        20'000));
    auto pedidos = servidor.mensagens.pedidos("POST", u"/conta/site:a/site-conversas"_s);
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_EQ(json::ler(pedidos[0].corpo), (Json{{"conversas", Json::array()}}));
    // The id went percent-encoded into the path.
    EXPECT_TRUE(pedidos[0].alvo.contains("/conta/site%3Aa/site-conversas"));

    const auto b = banco();
    for (int i = 0; i < 1'201; ++i) {
        MensagemMsg m = MensagemMsg::deEvento(evento(
            u"msg"_s, u"v%1"_s.arg(i),
            Json{{"id", json::js(u"s%1"_s.arg(i))}, {"ts", agoraS()}, {"origem", "site"}}, u"site:a"_s));
        aguardar(b->gravarMensagem(m, u"ana"_s));
    }
    servidor.servidor.limparPedidos();
    aguardar(estado().sincronizarConversasSite(u"site:a"_s, MensagensApi::capturarSessao()));
    pedidos = servidor.mensagens.pedidos("POST", u"/conta/site:a/site-conversas"_s);
    ASSERT_EQ(pedidos.size(), 3);
    QList<int> tamanhos;
    for (const auto& p : pedidos)
        tamanhos << int(json::ler(p.corpo)["conversas"].size());
    EXPECT_EQ(tamanhos, (QList<int>{500, 500, 201}));
}

TEST_F(EstadoDasMensagens, ReceptorVaiDeMenosUmAVersaoEConfirmaSoOQueDeveNoMesmoLote) {
    ligarComWhats();
    EXPECT_EQ(
        QUrlQuery(servidor.mensagens.pedidos("GET", u"/fila"_s)[0].consulta).queryItemValue(u"versao"_s),
        u"-1");
    servidor.mensagens.enfileirar(11, doCliente(u"5511"_s, u"w11"_s, agoraS()));
    servidor.mensagens.enfileirarForjado(12, doCliente(u"5511"_s, u"w12"_s, agoraS()));
    servidor.mensagens.enfileirarCru(Json{{"envelope", "sem id"}});
    servidor.mensagens.enfileirarCru(Json("não é mapa"));
    // An envelope past the cap opens as nothing, without reading it.
    servidor.mensagens.enfileirarCru(Json{{"id", 13}, {"envelope", std::string(5 * 1024 * 1024, 'A')}});
    servidor.mensagens.enfileirarCru(Json{{"id", 14}, {"envelope", Json{{"objeto", true}}}});
    // The held poll answers with what arrived together; after its pause the next poll
    // carries the version that batch gave.
    const auto antes = servidor.mensagens.pedidos("GET", u"/fila"_s).size();
    ASSERT_TRUE(apoio::girarAte([&] { return !servidor.mensagens.confirmados.isEmpty(); }, 20'000));
    girar(50);
    EXPECT_EQ(servidor.mensagens.confirmados, (QList<qint64>{11, 12, 13, 14}));
    avancar(1'000, 250);
    ASSERT_TRUE(apoio::girarAte([&] { return servidor.mensagens.pedidos("GET", u"/fila"_s).size() > antes; },
                                20'000));
    const auto filas = servidor.mensagens.pedidos("GET", u"/fila"_s);
    EXPECT_EQ(QUrlQuery(filas.last().consulta).queryItemValue(u"versao"_s), u"7");
    EXPECT_EQ(QUrlQuery(filas.last().consulta).queryItemValue(u"espera"_s), u"25");
    const auto c = aguardar(banco()->conversa(u"whatsapp:1"_s, u"5511"_s));
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->nao_lidas, 1);
}

TEST_F(EstadoDasMensagens, EventoQueFalhaTresVezesEConfirmadoNaTerceira) {
    ligarComWhats(
        Json::array({contaWhats(), Json{{"id", "site:cw.2.3"}, {"canal", "site"}, {"papel", "dono"}}}));
    ASSERT_TRUE(apoio::girarAte([&] { return !estado().aparelho().isEmpty(); }, 20'000));
    const Json falho = evento(u"status"_s, u"c"_s,
                              Json{{"id", json::js(opDoSite(1))}, {"status", "inventado"}}, u"site:cw.2.3"_s);
    for (int vez = 1; vez <= 3; ++vez) {
        processar(lote(Json::array({item(40, falho)})));
        EXPECT_EQ(servidor.mensagens.pedidos("POST", u"/fila/confirmar"_s).size(), vez == 3 ? 1 : 0) << vez;
        EXPECT_EQ(estado().falhasDoEventoParaTeste(40), vez == 3 ? 0 : vez);
    }
    EXPECT_EQ(json::ler(servidor.mensagens.pedidos("POST", u"/fila/confirmar"_s)[0].corpo)["ids"],
              Json::array({40}));
}

TEST_F(EstadoDasMensagens, SeisFalhasDaFilaEsperam2_2_2_2_2_15Segundos) {
    servidor.mensagens.falhar("GET", u"/fila"_s, QList<int>(7, 500));
    ligarComWhats();
    QList<qint64> quando{relogio::agoraMs()};
    for (qint64 t = 0; t < 30'000 && quando.size() < 7; t += 500) {
        avancar(500, 500);
        const auto n = servidor.mensagens.pedidos("GET", u"/fila"_s).size();
        while (quando.size() < n)
            quando << relogio::agoraMs();
    }
    ASSERT_EQ(quando.size(), 7);
    QList<qint64> esperas;
    for (int i = 1; i < quando.size(); ++i)
        esperas << (quando[i] - quando[i - 1]) / 1000;
    EXPECT_EQ(esperas, (QList<qint64>{2, 2, 2, 2, 2, 15}));
}

// Switched off as the program quits, the receiver ends wherever it was: at once from its pause
// between polls or its wait after a failed poll, and from a poll the server holds as soon as
// that answers, without polling again. Nothing of it stays waiting on the clock, and switched
// on again it receives again.
TEST_F(EstadoDasMensagens, DesligadoOReceptorTerminaSemNadaEsperandoEReligaDepois) {
    struct Caso {
        const char* nome;
        bool falhaAntes;
        bool comEvento;
        qint64 esperaVista; // the wait the receiver is found in, 0 for the held poll
    };
    const Caso casos[] = {
        {"pausa entre consultas", false, true, MensagensEstado::kPausaEntrePollsMs},
        {"espera depois de uma falha", true, false, MensagensEstado::kEsperaCurtaMs},
        {"consulta segurada", false, false, 0},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        reiniciarEstados();
        avancar(servidor.mensagens.esperaDaFilaMs + MensagensEstado::kEsperaLongaMs + 1'000, 5'000);
        ASSERT_TRUE(apoio::girarAte([] { return !estado().recebendo(); }, 5'000));
        if (caso.falhaAntes) servidor.mensagens.falhar("GET", u"/fila"_s, {500});
        if (caso.comEvento) servidor.mensagens.enfileirar(21, doCliente(u"5511"_s, u"d21"_s, agoraS()));
        ligarComWhats();
        relogio::RelogioManual& r = *relogio::RelogioManual::atual();
        if (caso.esperaVista > 0)
            ASSERT_TRUE(apoio::girarAte([&] { return r.venceEm(caso.esperaVista); }, 20'000));
        else
            girar(50);
        ASSERT_TRUE(estado().recebendo());
        const auto consultas = servidor.mensagens.pedidos("GET", u"/fila"_s).size();
        const int pendentes = r.pendentes();
        estado().desligar();
        // A poll in flight keeps its request until the server answers it; then it stops.
        if (caso.esperaVista == 0) avancar(servidor.mensagens.esperaDaFilaMs + 1'000, 5'000);
        EXPECT_TRUE(apoio::girarAte([] { return !estado().recebendo(); }, 5'000))
            << "the receiver ran to its end";
        if (caso.esperaVista > 0) {
            EXPECT_FALSE(r.venceEm(caso.esperaVista)) << "its wait was cut short";
            // The wait and the periodic reload are gone from the clock.
            EXPECT_LE(r.pendentes(), pendentes - 2);
        }
        EXPECT_EQ(servidor.mensagens.pedidos("GET", u"/fila"_s).size(), consultas) << "no poll after";
        estado().ligar();
        EXPECT_TRUE(apoio::girarAte(
            [&] { return servidor.mensagens.pedidos("GET", u"/fila"_s).size() > consultas; }, 20'000))
            << "switched on again, it polls again";
    }
}

TEST_F(EstadoDasMensagens, ErroDeAparelhoDesconhecidoRegistraDeNovo) {
    servidor.mensagens.falhar("GET", u"/fila"_s, {404},
                              R"({"error":{"type":"mensagens_aparelho","message":"quem?"}})");
    ligarComWhats();
    avancar(3'000, 500);
    ASSERT_TRUE(
        apoio::girarAte([&] { return servidor.mensagens.pedidos("GET", u"/fila"_s).size() >= 2; }, 20'000));
    EXPECT_EQ(servidor.mensagens.pedidos("POST", u"/aparelho"_s).size(), 2);
}

TEST(CaixaHumana, PrimeiraRegraQueValeDecide) {
    using politica_caixa_humana::entraNaCaixaHumana;
    struct Caso {
        bool precisa, acompanhada, minha, atribuida;
        const char16_t* estado;
        bool arquivo, spam, esperado;
    };
    const Caso casos[] = {
        {false, true, false, false, u"ia", false, false, true},
        {false, false, false, false, u"pessoa", false, true, false},
        {false, false, false, false, u"pessoa", false, false, true},
        {false, false, false, false, u"aguardando", false, false, true},
        {false, false, false, false, u"ia", false, false, false},
        {true, true, true, true, u"concluida", false, false, false},
        {false, false, false, true, u"resolvida", false, false, false},
        {false, false, true, false, u"ia", false, false, true},
        {false, true, false, false, u"pessoa", true, false, false},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(entraNaCaixaHumana(c.precisa, c.acompanhada, c.minha, c.atribuida,
                                     QString::fromUtf16(c.estado), c.arquivo, c.spam),
                  c.esperado)
            << QString::fromUtf16(c.estado).toStdString();
}

TEST_F(EstadoDasMensagens, NaoLidasContamSoAsConversasQueEsperamUmaPessoa) {
    Json whats = contaWhats();
    whats["acompanhadas"] = Json::array({"seguida"});
    ligarComWhats(Json::array({whats}));
    ASSERT_TRUE(apoio::girarAte([&] { return !estado().aparelho().isEmpty(); }, 20'000));
    processar(lote(Json::array({
        item(1, doCliente(u"seguida"_s, u"a1"_s, agoraS())),
        item(2, evento(u"estado"_s, u"seguida"_s, Json{{"estado", "ia"}})),
        item(3, doCliente(u"spam"_s, u"b1"_s, agoraS())),
        item(4, evento(u"estado"_s, u"spam"_s, Json{{"estado", "pessoa"}, {"spam", true}})),
        item(5, doCliente(u"ia"_s, u"c1"_s, agoraS())),
        item(6, evento(u"estado"_s, u"ia"_s, Json{{"estado", "ia"}})),
        item(7, doCliente(u"pessoa"_s, u"d1"_s, agoraS())),
        item(8, doCliente(u"pessoa"_s, u"d2"_s, agoraS())),
        item(9, evento(u"estado"_s, u"pessoa"_s, Json{{"estado", "pessoa"}})),
    })));
    EXPECT_EQ(estado().naoLidas(), 3);
    EXPECT_EQ(estado().contagemDoTrilho(), 3);
    // Signed out, nothing counts.
    conta.trocar(QString());
    girar(30);
    EXPECT_EQ(estado().naoLidas(), 0);
    EXPECT_EQ(estado().contagemDoTrilho(), std::nullopt);
}

TEST_F(EstadoDasMensagens, ClienteNoFundoAvisaUmaVezNaVagaDaConversa) {
    ligarComWhats();
    ASSERT_TRUE(apoio::girarAte([&] { return !estado().aparelho().isEmpty(); }, 20'000));
    processar(lote(Json::array({item(1, evento(u"estado"_s, u"5511"_s, Json{{"estado", "pessoa"}}))})));
    const Json msg = doCliente(u"5511"_s, u"w1"_s, agoraS(), u"quero falar com alguém"_s);
    processar(lote(Json::array({item(2, msg)})));
    // The same event delivered again raises nothing.
    processar(lote(Json::array({item(2, msg), item(3, msg)})));
    ASSERT_EQ(avisos(), 1);
    const auto& p = servicos::notificacoes().pedidosParaTeste().last();
    EXPECT_EQ(p.id, Notificacoes::idDaConversa(u"canal:whatsapp:1/5511"_s));
    EXPECT_GE(p.id, 5000);
    EXPECT_LE(p.id, 8999);
    EXPECT_EQ(p.texto, u"quero falar com alguém");
    EXPECT_EQ(p.titulo, u"Bia");
}

TEST_F(EstadoDasMensagens, FotoDoVisitanteSoEBuscadaPeloCaminhoCercadoEOAvisoSaiSemEla) {
    ligarComWhats();
    ASSERT_TRUE(apoio::girarAte([&] { return !estado().aparelho().isEmpty(); }, 20'000));
    QStringList resolvidos;
    ImagensPublicasDosAvisos::Rede rede;
    rede.resolver = [&resolvidos](QString host) -> QCoro::Task<QList<QHostAddress>> {
        resolvidos << host;
        co_return QList<QHostAddress>{};
    };
    ImagensPublicasDosAvisos::definirRedeParaTeste(rede);
    struct Caso {
        QString foto;
        bool buscada;
    };
    const Caso casos[] = {
        {u"https://fotos.exemplo.com/bia.png"_s, true},
        // Longer than 2,048 characters, plain http, another port, user information: never fetched.
        {u"https://fotos.exemplo.com/"_s + QString(2'100, u'a'), false},
        {u"http://fotos.exemplo.com/bia.png"_s, false},
        {u"https://fotos.exemplo.com:8443/bia.png"_s, false},
        {u"https://eu:senha@fotos.exemplo.com/bia.png"_s, false},
    };
    int n = 0;
    for (const Caso& c : casos) {
        const QString conversa = u"f%1"_s.arg(++n);
        resolvidos.clear();
        processar(lote(
            Json::array({item(300 + n, evento(u"estado"_s, conversa,
                                              Json{{"estado", "pessoa"}, {"foto", json::js(c.foto)}}))})));
        const int antes = avisos();
        processar(lote(Json::array({item(400 + n, doCliente(conversa, u"p%1"_s.arg(n), agoraS()))})));
        EXPECT_EQ(avisos() - antes, 1) << n;
        EXPECT_EQ(!resolvidos.isEmpty(), c.buscada) << n;
    }
    ImagensPublicasDosAvisos::definirRedeParaTeste({});
}

TEST_F(EstadoDasMensagens, AvisoSoParaEventoDeAteTrezentosSegundosENoFundo) {
    ligarComWhats();
    ASSERT_TRUE(apoio::girarAte([&] { return !estado().aparelho().isEmpty(); }, 20'000));
    struct Caso {
        qint64 distancia;
        bool frente;
        int avisos;
    };
    const Caso casos[] = {{-301, false, 0}, {301, false, 0}, {-300, false, 1}, {0, true, 0}};
    int n = 0;
    for (const Caso& c : casos) {
        const QString conversa = u"c%1"_s.arg(++n);
        primeiroPlano = false;
        processar(
            lote(Json::array({item(100 + n, evento(u"estado"_s, conversa, Json{{"estado", "pessoa"}}))})));
        primeiroPlano = c.frente;
        const int antes = avisos();
        processar(
            lote(Json::array({item(200 + n, doCliente(conversa, u"m%1"_s.arg(n), agoraS() + c.distancia))})));
        EXPECT_EQ(avisos() - antes, c.avisos) << c.distancia << " frente=" << c.frente;
    }
}

TEST_F(EstadoDasMensagens, ConversaAbertaComOAppNoFundoAindaContaEAvisa) {
    ligarComWhats();
    ASSERT_TRUE(apoio::girarAte([&] { return !estado().aparelho().isEmpty(); }, 20'000));
    processar(lote(Json::array({item(1, evento(u"estado"_s, u"5511"_s, Json{{"estado", "pessoa"}}))})));
    estado().abrirNaVista(u"whatsapp:1"_s, u"5511"_s, nullptr, MensagensApi::capturarSessao());
    processar(lote(Json::array({item(2, doCliente(u"5511"_s, u"w1"_s, agoraS()))})));
    EXPECT_EQ(avisos(), 1);
    EXPECT_EQ(estado().naoLidas(), 1);
    // In front, an open conversation is read: no count, no notice, a read mark instead.
    primeiroPlano = true;
    processar(lote(Json::array({item(3, doCliente(u"5511"_s, u"w2"_s, agoraS()))})));
    EXPECT_EQ(avisos(), 1);
    EXPECT_EQ(estado().naoLidas(), 1);
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            return !servidor.mensagens.pedidos("POST", u"/conta/whatsapp:1/conversa/5511/lida"_s).isEmpty();
        },
        20'000));
}

TEST_F(EstadoDasMensagens, PresencaMalformadaNaoSeguraOsEventosEExpira) {
    ligarComWhats();
    ASSERT_TRUE(apoio::girarAte([&] { return !estado().aparelho().isEmpty(); }, 20'000));
    Json l = lote(Json::array({item(1, doCliente(u"5511"_s, u"w1"_s, agoraS()))}));
    l["presenca"] =
        Json{{"whatsapp:1", Json{{"5511", Json{{"nome", "Caio"}}}, {"ruim", "texto"}}}, {"outra", 3}};
    processar(l);
    EXPECT_EQ(json::ler(servidor.mensagens.pedidos("POST", u"/fila/confirmar"_s).last().corpo)["ids"],
              Json::array({1}));
    const auto quem = estado().quemResponde(u"whatsapp:1"_s, u"5511"_s);
    ASSERT_TRUE(quem.has_value());
    EXPECT_EQ(json::qs((*quem)["nome"]), u"Caio");
    // Without "ate" an entry lives 6 s.
    avancar(5'000, 1'000);
    EXPECT_TRUE(estado().quemResponde(u"whatsapp:1"_s, u"5511"_s).has_value());
    avancar(2'000, 1'000);
    EXPECT_FALSE(estado().quemResponde(u"whatsapp:1"_s, u"5511"_s).has_value());
}

TEST_F(EstadoDasMensagens, LoteAtrasadoDeOutraContaNaoEntraNoBancoDaNova) {
    // The poll's answer carries a customer message and comes only after the switch.
    const Json l = lote(Json::array({item(1, doCliente(u"5511"_s, u"w1"_s, agoraS()))}));
    servidor.servidor.roteirizar("GET", apoio::MensagensDaConta::prefixo() + u"/fila"_s,
                                 [&](const apoio::PedidoGravado&) {
                                     apoio::Roteiro r = apoio::Roteiro::json(200, json::bytes(l));
                                     r.segurarCabecaMs = 5'000;
                                     return r;
                                 });
    ligarComWhats();
    conta.trocar(u"bia"_s);
    avancar(6'000, 1'000);
    girar(100);
    EXPECT_TRUE(servidor.mensagens.confirmados.isEmpty());
    EXPECT_FALSE(aguardar(banco()->conversa(u"whatsapp:1"_s, u"5511"_s)).has_value());
    conta.conta = u"ana"_s;
    EXPECT_FALSE(aguardar(banco()->conversa(u"whatsapp:1"_s, u"5511"_s)).has_value());
}

TEST_F(EstadoDasMensagens, ChaveDoBancoIlegivelNaoViraChaveNovaNemConfirmaEventos) {
    ligarComWhats();
    ASSERT_TRUE(apoio::girarAte([&] { return !estado().aparelho().isEmpty(); }, 20'000));
    processar(lote(Json::array({item(1, doCliente(u"5511"_s, u"w1"_s, agoraS()))})));
    const auto confirmadosAntes = servidor.mensagens.pedidos("POST", u"/fila/confirmar"_s).size();
    // The store's key is replaced in the vault by one that does not open its rows.
    aguardar(BancoMensagens::fechar());
    reiniciarEstados();
    auto& cofre = static_cast<apoio::CofreNaMemoria&>(servicos::store().cofre());
    const QString nome = u"mensagens_chave_"_s + BancoMensagens::nomeDeParaTeste(u"ana"_s);
    const QString certa = cofre.itens.value(nome);
    ASSERT_FALSE(certa.isEmpty());
    cofre.itens[nome] = ChavesDaFila::b64(QByteArray(32, '\x11'));
    EXPECT_ANY_THROW(processar(lote(Json::array({item(2, doCliente(u"5511"_s, u"w2"_s, agoraS()))}))));
    // Nothing was confirmed (the server delivers the event again), the kept key is untouched,
    // and with the right key back the stored conversation is all there.
    EXPECT_EQ(servidor.mensagens.pedidos("POST", u"/fila/confirmar"_s).size(), confirmadosAntes);
    EXPECT_EQ(cofre.itens.value(nome), ChavesDaFila::b64(QByteArray(32, '\x11')));
    cofre.itens[nome] = certa;
    const auto c = aguardar(banco()->conversa(u"whatsapp:1"_s, u"5511"_s));
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->nao_lidas, 1);
}

TEST_F(EstadoDasMensagens, CadaTipoDeEventoMexeSoNoQueLheCabe) {
    Json site = Json{{"id", "site:a"}, {"canal", "site"}, {"papel", "dono"}};
    ligarComWhats(Json::array({contaWhats(), site}));
    ASSERT_TRUE(apoio::girarAte([&] { return !estado().aparelho().isEmpty(); }, 20'000));
    const Json pessoa = Json{{"id", "u9"}, {"nome", "Rui"}};
    processar(lote(Json::array({
        item(1, doCliente(u"5511"_s, u"w1"_s, agoraS())),
        item(2, evento(u"atribuicao"_s, u"5511"_s, Json{{"para", pessoa}})),
        item(3, evento(u"conta_estado"_s, u"5511"_s, Json{{"historico_progresso", 40}})),
        item(4, evento(u"contato"_s, u"5511"_s, Json{{"nome_agenda", "Bia da Padaria"}})),
        item(5, evento(u"sugestao"_s, u"5511"_s, Json{{"texto", "Posso ajudar?"}, {"agente", "a1"}})),
        // A website-chat state for a WhatsApp account changes nothing.
        item(6, evento(u"site_estado"_s, u"5511"_s, Json{{"estado", "concluida"}, {"excluida", true}})),
        // A kind this client does not know is confirmed and ignored.
        item(7, evento(u"desconhecido"_s, u"5511"_s)),
    })));
    EXPECT_EQ(json::ler(servidor.mensagens.pedidos("POST", u"/fila/confirmar"_s).last().corpo)["ids"],
              Json::array({1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(estado().atribuidaA(u"whatsapp:1"_s, u"5511"_s), std::optional<Json>(pessoa));
    EXPECT_EQ(estado().metaDaConta(u"whatsapp:1"_s)["historico_progresso"], 40);
    auto c = aguardar(banco()->conversa(u"whatsapp:1"_s, u"5511"_s));
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->nome(), u"Bia da Padaria");
    EXPECT_NE(c->estado, u"concluida");
    EXPECT_EQ(c->nao_lidas, 1);
    processar(lote(Json::array({item(8, evento(u"atribuicao"_s, u"5511"_s, Json{{"para", nullptr}})),
                                item(9, evento(u"lida"_s, u"5511"_s))})));
    EXPECT_FALSE(estado().atribuidaA(u"whatsapp:1"_s, u"5511"_s).has_value());
    EXPECT_EQ(aguardar(banco()->conversa(u"whatsapp:1"_s, u"5511"_s))->nao_lidas, 0);
    // The server says an account is gone: its rows go and it leaves the list.
    servidor.mensagens.contas = Json::array({site});
    processar(lote(Json::array({item(10, evento(u"conta_removida"_s, QString()))})));
    EXPECT_FALSE(estado().conta(u"whatsapp:1"_s).has_value());
    EXPECT_FALSE(aguardar(banco()->contasGuardadas()).contains(u"whatsapp:1"_s));
    girar(100);
    EXPECT_FALSE(estado().conta(u"whatsapp:1"_s).has_value());
    EXPECT_TRUE(estado().conta(u"site:a"_s).has_value());
}

TEST_F(EstadoDasMensagens, PedidoDePessoaDoAtendentePoeAConversaNaCaixaHumanaAteResolver) {
    ligarComWhats();
    ASSERT_TRUE(apoio::girarAte([&] { return !estado().aparelho().isEmpty(); }, 20'000));
    processar(lote(Json::array({item(1, doCliente(u"5511"_s, u"w1"_s, agoraS())),
                                item(2, evento(u"estado"_s, u"5511"_s, Json{{"estado", "ia"}}))})));
    EXPECT_EQ(estado().naoLidas(), 0);
    EXPECT_EQ(atendente().modo(u"whatsapp:1"_s, u"5511"_s), u"automatico");
    processar(lote(Json::array(
        {item(3, evento(u"precisa_humano"_s, u"5511"_s, Json{{"motivo", "pediu"}, {"ts", 5}}))})));
    EXPECT_EQ(atendente().precisa(u"whatsapp:1"_s, u"5511"_s),
              std::optional<Json>(Json{{"motivo", "pediu"}, {"em", 5}}));
    EXPECT_EQ(estado().naoLidas(), 1);
    processar(lote(Json::array({item(4, evento(u"precisa_resolvido"_s, u"5511"_s))})));
    EXPECT_EQ(estado().naoLidas(), 0);
    // A burst of configuration changes reloads the attendant once, 400 ms after the last.
    servidor.servidor.limparPedidos();
    processar(lote(Json::array({item(5, evento(u"atendente_mudou"_s, u"5511"_s)),
                                item(6, evento(u"atendente_mudou"_s, u"5511"_s))})));
    avancar(300, 100);
    EXPECT_TRUE(servidor.mensagens.pedidos("GET", u"/atendente"_s).isEmpty());
    avancar(300, 100);
    ASSERT_TRUE(apoio::girarAte([&] { return !servidor.mensagens.pedidos("GET", u"/atendente"_s).isEmpty(); },
                                20'000));
    girar(50);
    EXPECT_EQ(servidor.mensagens.pedidos("GET", u"/atendente"_s).size(), 1);
    // An account switch forgets the hand-overs.
    processar(lote(Json::array({item(7, evento(u"precisa_humano"_s, u"5511"_s))})));
    conta.trocar(u"bia"_s);
    EXPECT_FALSE(atendente().precisa(u"whatsapp:1"_s, u"5511"_s).has_value());
}

// ---- Typing

class DigitacaoDasMensagens : public EstadoDasMensagens {
protected:
    QList<std::pair<qint64, Json>> publicadas() const {
        QList<std::pair<qint64, Json>> r;
        for (const auto& p :
             servidor.mensagens.pedidos("POST", u"/conta/whatsapp:1/conversa/5511/respondendo"_s))
            r << std::pair{qint64(0), json::ler(p.corpo)};
        return r;
    }
    QObject vistaA, vistaB;
};

TEST_F(DigitacaoDasMensagens, TeclaACadaSegundoPublicaA0_3_6_9EParaQuatroSegundosDepois) {
    carregarCom(Json::array({contaWhats()}));
    const ContaMensageiro c = *estado().conta(u"whatsapp:1"_s);
    const SessaoDeMensagens s = MensagensApi::capturarSessao();
    QList<qint64> ativos;
    qint64 parada = -1;
    const qint64 inicio = relogio::agoraMs();
    int vistos = 0;
    const auto anotar = [&] {
        girar(20);
        const auto lista = publicadas();
        for (; vistos < lista.size(); ++vistos) {
            const qint64 t = (relogio::agoraMs() - inicio) / 1000;
            if (lista[vistos].second["ativo"] == true)
                ativos << t;
            else
                parada = t;
        }
    };
    for (int segundo = 0; segundo < 10; ++segundo) {
        estado().digitandoDaVista(&vistaA, c, u"5511"_s, true, u"digitando"_s, s, u"wamid.9"_s);
        anotar();
        avancar(1'000, 1'000);
        anotar();
    }
    for (int i = 0; i < 6; ++i) {
        avancar(1'000, 1'000);
        anotar();
    }
    EXPECT_EQ(ativos, (QList<qint64>{0, 3, 6, 9}));
    EXPECT_EQ(parada, 13);
    const auto lista = publicadas();
    EXPECT_EQ(lista.first().second, (Json{{"ativo", true}, {"estado", "digitando"}, {"ultima", "wamid.9"}}));
    EXPECT_EQ(lista.last().second, (Json{{"ativo", false}, {"estado", "digitando"}}));
}

TEST_F(DigitacaoDasMensagens, GravandoGanhaDeDigitandoEPapelVerNuncaPublica) {
    carregarCom(Json::array({contaWhats(), contaWhats(u"whatsapp:ver"_s, u"ver"_s)}));
    const SessaoDeMensagens s = MensagensApi::capturarSessao();
    const ContaMensageiro c = *estado().conta(u"whatsapp:1"_s);
    estado().digitandoDaVista(&vistaA, c, u"5511"_s, true, u"digitando"_s, s, {});
    estado().digitandoDaVista(&vistaB, c, u"5511"_s, true, u"gravando"_s, s, {});
    // Typing, then recording at once: two publications, the second one recording, in that order.
    ASSERT_TRUE(apoio::girarAte([&] { return publicadas().size() >= 2; }, 20'000));
    girar(50);
    QList<Json> corpos;
    for (const auto& p : publicadas())
        corpos << p.second;
    EXPECT_EQ(corpos, (QList<Json>{Json{{"ativo", true}, {"estado", "digitando"}},
                                   Json{{"ativo", true}, {"estado", "gravando"}}}));
    const ContaMensageiro so = *estado().conta(u"whatsapp:ver"_s);
    estado().digitandoDaVista(&vistaA, so, u"5511"_s, true, u"digitando"_s, s, {});
    avancar(6'000, 1'000);
    EXPECT_TRUE(
        servidor.mensagens.pedidos("POST", u"/conta/whatsapp:ver/conversa/5511/respondendo"_s).isEmpty());
}

TEST_F(DigitacaoDasMensagens, APublicacaoEsperaAAnteriorESoOEstadoMaisNovoSegue) {
    carregarCom(Json::array({contaWhats()}));
    const SessaoDeMensagens s = MensagensApi::capturarSessao();
    const ContaMensageiro c = *estado().conta(u"whatsapp:1"_s);
    // The first publication's answer is slow: what is said meanwhile must not overtake it.
    apoio::Falha lenta;
    lenta.status = 0;
    lenta.atrasoMs = 2'000;
    servidor.falharAssim(
        "POST", apoio::MensagensDaConta::prefixo() + u"/conta/whatsapp:1/conversa/5511/respondendo"_s, lenta);
    estado().digitandoDaVista(&vistaA, c, u"5511"_s, true, u"digitando"_s, s, {});
    ASSERT_TRUE(apoio::girarAte([&] { return publicadas().size() == 1; }, 20'000));
    // Recording starts and ends, then typing ends too, all before the server answered.
    estado().digitandoDaVista(&vistaB, c, u"5511"_s, true, u"gravando"_s, s, {});
    estado().digitandoDaVista(&vistaB, c, u"5511"_s, false, u"gravando"_s, s, {});
    estado().pararDigitacaoDaVista(&vistaA);
    girar(200);
    EXPECT_EQ(publicadas().size(), 1);
    // Once the answer came, only the newest state follows: the stop.
    avancar(2'500, 250);
    ASSERT_TRUE(apoio::girarAte([&] { return publicadas().size() >= 2; }, 20'000));
    girar(100);
    const auto lista = publicadas();
    ASSERT_EQ(lista.size(), 2);
    EXPECT_EQ(lista[0].second, (Json{{"ativo", true}, {"estado", "digitando"}}));
    EXPECT_EQ(lista[1].second, (Json{{"ativo", false}, {"estado", "digitando"}}));
}

} // namespace
