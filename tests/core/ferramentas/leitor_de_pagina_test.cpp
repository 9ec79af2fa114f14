// The page fence and reader: refusals by the address's text, the public-address rule, the
// connector's checks with fake lookups, and real reads from loopback stand-ins that play
// public sites through the connector (redirects, types, sizes, TLS).

#include "core/ferramentas/leitor_de_pagina.h"

#include "apoio/servidor_simulado.h"
#include "apoio/store_de_teste.h"
#include "apoio/tls_simulado.h"
#include "core/base/json.h"

#include <QTcpServer>

#include "core/documentos/leitura_pagina.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

const QString kFalhaDeRede =
    u"Não consegui abrir a fonte. A rede ou o site pode estar indisponível; o conteúdo não foi conferido."_s;

QString falhaDe(QCoro::Task<QString> tarefa) {
    try {
        const QString texto = aguardar(std::move(tarefa));
        return u"(leu) "_s + texto.left(200);
    } catch (const FalhaLeituraPagina& f) {
        return f.mensagem();
    }
}

// Every name is "public" (a documentation-free public address) and really connects to
// the stand-in on loopback; the fence runs as it does for real.
LeitorDePagina::Conector paraOStandIn(quint16 porta, int* conexoes = nullptr) {
    return [porta, conexoes](QUrl url) -> QCoro::Task<CercaDePagina::Destino> {
        auto publico = [](QString) { return QList<QHostAddress>{QHostAddress(u"93.184.216.34"_s)}; };
        co_await CercaDePagina::conectar(url, publico);
        if (conexoes) ++*conexoes;
        co_return CercaDePagina::Destino{QHostAddress::LocalHost, porta};
    };
}

TEST(CercaDePagina, RefusesByTheAddressTextAlone) {
    struct Caso {
        QString endereco;
        std::optional<QString> recusa;
    };
    const QString interna = u"Não abro endereços da rede interna."_s;
    const QString ip = u"Não abro endereços de IP direto, só nomes de site."_s;
    const QList<Caso> casos = {
        {u"http://localhost:3000"_s, interna},
        {u"https://impressora.local/"_s, interna},
        {u"https://api.internal/x"_s, interna},
        {u"http://app.localhost/"_s, interna},
        {u"https://10.0.0.1"_s, ip},
        {u"https://[::1]/"_s, ip},
        {u"https://192.168.0.1.nip.io/"_s, interna},
        {u"ftp://arquivos.exemplo.com/a"_s, u"Só abro endereços https (ou http). Este é \"ftp\"."_s},
        {u"exemplo.com/pagina"_s, u"Endereço inválido. Use algo como https://www.exemplo.com.br/pagina"_s},
        {u"  https://www.exemplo.com/pagina  "_s, std::nullopt},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.endereco.toStdString());
        EXPECT_EQ(CercaDePagina::recusa(c.endereco), c.recusa);
    }
}

TEST(CercaDePagina, KnowsWhichAddressesArePublic) {
    const QList<std::pair<QString, bool>> casos = {
        {u"8.8.8.8"_s, true},      {u"100.64.0.1"_s, false},       {u"100.128.0.1"_s, true},
        {u"198.18.0.1"_s, false},  {u"198.51.100.7"_s, false},     {u"198.51.101.7"_s, true},
        {u"203.0.113.9"_s, false}, {u"169.254.1.1"_s, false},      {u"172.31.0.1"_s, false},
        {u"172.32.0.1"_s, true},   {u"224.0.0.1"_s, false},        {u"192.0.0.8"_s, false},
        {u"2001:db8::1"_s, false}, {u"fd00::1"_s, false},          {u"2606:4700::1"_s, true},
        {u"::1"_s, false},         {u"::ffff:127.0.0.1"_s, false}, {u"::ffff:8.8.8.8"_s, true},
        {u"fe80::1"_s, false},     {u"ff02::1"_s, false},
    };
    for (const auto& [endereco, publico] : casos) {
        SCOPED_TRACE(endereco.toStdString());
        EXPECT_EQ(CercaDePagina::enderecoPublico(QHostAddress(endereco)), publico);
    }
}

TEST(CercaDePagina, TheConnectorChecksEveryAnswerOfTheLookup) {
    auto resolvendoPara = [](QStringList enderecos) {
        return [enderecos](QString) {
            QList<QHostAddress> l;
            for (const QString& e : enderecos)
                l << QHostAddress(e);
            return l;
        };
    };
    auto erroDe = [](QCoro::Task<CercaDePagina::Destino> t) -> std::string {
        try {
            aguardar(std::move(t));
            return "conectou";
        } catch (const json::ErroDeFormato& e) {
            return e.what();
        }
    };
    const QUrl url(u"https://site.exemplo.com/a"_s);
    EXPECT_EQ(erroDe(CercaDePagina::conectar(url, resolvendoPara({u"192.168.1.10"_s}))),
              "FormatException: page_private_address");
    EXPECT_EQ(erroDe(CercaDePagina::conectar(url, resolvendoPara({u"93.184.216.34"_s, u"10.1.2.3"_s}))),
              "FormatException: page_private_address");
    EXPECT_EQ(erroDe(CercaDePagina::conectar(url, resolvendoPara({}))),
              "FormatException: page_private_address");
    EXPECT_EQ(erroDe(CercaDePagina::conectar(QUrl(u"http://127.0.0.1:8080/"_s), resolvendoPara({}))),
              "FormatException: page_address_refused");
    EXPECT_EQ(erroDe(CercaDePagina::conectar(QUrl(u"https://eu:senha@site.exemplo.com/"_s),
                                             resolvendoPara({u"93.184.216.34"_s}))),
              "FormatException: page_address_refused");

    const auto d =
        aguardar(CercaDePagina::conectar(url, resolvendoPara({u"2606:4700::1"_s, u"93.184.216.34"_s})));
    EXPECT_EQ(d.endereco, QHostAddress(u"2606:4700::1"_s));
    EXPECT_EQ(d.porta, 443);
    EXPECT_EQ(aguardar(CercaDePagina::conectar(QUrl(u"http://site.exemplo.com:8081/"_s),
                                               resolvendoPara({u"93.184.216.34"_s})))
                  .porta,
              8081);
}

class Leitor : public ::testing::Test {
protected:
    void SetUp() override { apoio::abrirStoreDeTeste(); }
    apoio::ServidorSimulado site;
    int conexoes = 0;
    LeitorDePagina leitor{u"Teste/1"_s, paraOStandIn(site.porta(), &conexoes)};
    static apoio::Roteiro html(const QByteArray& corpo) {
        apoio::Roteiro r;
        r.tipo = "text/html; charset=utf-8";
        r.corpo = corpo;
        return r;
    }
    static apoio::Roteiro redirecionar(const QByteArray& para) {
        apoio::Roteiro r;
        r.status = 302;
        r.tipo = "text/html";
        r.cabecalhos = {{"Location", para}};
        return r;
    }
};

TEST_F(Leitor, ReadsAPageAsTextSendingTheSitesOwnNameAndAgent) {
    site.roteirizar("GET", u"/artigo"_s, html("<h1>Título</h1><p>Um &amp; dois</p><script>x()</script>"));
    EXPECT_EQ(aguardar(leitor.ler(u"http://noticias.exemplo.com/artigo"_s)), u"Título\n Um & dois"_s);
    ASSERT_EQ(site.pedidos().size(), 1);
    EXPECT_EQ(site.pedidos()[0].cabecalho("Host"), "noticias.exemplo.com");
    EXPECT_EQ(site.pedidos()[0].cabecalho("User-Agent"), "Teste/1");
}

TEST_F(Leitor, FollowsOneCheckedRedirectAndNoMore) {
    site.roteirizar("GET", u"/um"_s, redirecionar("/dois"));
    site.roteirizar("GET", u"/dois"_s, html("<p>chegou</p>"));
    site.roteirizar("GET", u"/a"_s, redirecionar("http://outro.exemplo.com/b"));
    site.roteirizar("GET", u"/b"_s, redirecionar("/c"));
    site.roteirizar("GET", u"/loop"_s, redirecionar("http://127.0.0.1:9/admin"));
    site.roteirizar("GET", u"/cred"_s, redirecionar("http://eu:x@outro.exemplo.com/"));
    site.roteirizar("GET", u"/vazio"_s, redirecionar(""));

    EXPECT_EQ(falhaDe(leitor.ler(u"http://site.exemplo.com/um"_s)), u"(leu) chegou"_s);
    EXPECT_EQ(falhaDe(leitor.ler(u"http://site.exemplo.com/a"_s)),
              u"Não consegui conferir a fonte: redirecionamento sem destino ou em cadeia."_s);
    EXPECT_EQ(site.pedidosEm(u"/c"_s).size(), 0);
    const qsizetype antes = site.pedidos().size();
    for (const QString& caminho : {u"/loop"_s, u"/cred"_s}) {
        SCOPED_TRACE(caminho.toStdString());
        EXPECT_EQ(falhaDe(leitor.ler(u"http://site.exemplo.com"_s + caminho)),
                  u"Essa página redireciona para um endereço que eu não abro."_s);
    }
    EXPECT_EQ(site.pedidos().size(), antes + 2); // nothing sent to the refused target
    EXPECT_EQ(falhaDe(leitor.ler(u"http://site.exemplo.com/vazio"_s)),
              u"Não consegui conferir a fonte: redirecionamento sem destino ou em cadeia."_s);
}

TEST_F(Leitor, ReportsEveryBadAnswerAsAnUncheckedSource) {
    apoio::Roteiro pdf = html("%PDF-1.4");
    pdf.tipo = "application/pdf";
    apoio::Roteiro semTipo = html("linha simples");
    semTipo.tipo = "";
    apoio::Roteiro json = html("{\"a\": 1}");
    json.tipo = "application/json";
    apoio::Roteiro erro = html("<p>sumiu</p>");
    erro.status = 404;
    site.roteirizar("GET", u"/pdf"_s, pdf);
    site.roteirizar("GET", u"/sem-tipo"_s, semTipo);
    site.roteirizar("GET", u"/json"_s, json);
    site.roteirizar("GET", u"/404"_s, erro);
    site.roteirizar("GET", u"/grande"_s, html(QByteArray(3 * 1024 * 1024, 'a')));
    site.roteirizar("GET", u"/scripts"_s, html("<script>a()</script><style>p{}</style><!-- nada -->"));

    const QList<std::pair<QString, QString>> casos = {
        {u"/pdf"_s, u"A fonte não devolveu uma página de texto. O conteúdo não foi conferido."_s},
        {u"/sem-tipo"_s, u"(leu) linha simples"_s},
        {u"/json"_s, u"(leu) {\"a\": 1}"_s},
        {u"/404"_s, u"Não consegui conferir a fonte: o site respondeu HTTP 404."_s},
        {u"/grande"_s, u"A fonte ultrapassa o limite de 2 MB. O conteúdo não foi conferido."_s},
        {u"/scripts"_s, u"A página não devolveu texto legível. O conteúdo não foi conferido."_s},
    };
    for (const auto& [caminho, esperado] : casos) {
        SCOPED_TRACE(caminho.toStdString());
        EXPECT_EQ(falhaDe(leitor.ler(u"http://site.exemplo.com"_s + caminho)), esperado);
    }
}

TEST_F(Leitor, ReadsABodyOfExactlyTwoMegabytesAndThePagesOwnCharacterSet) {
    // "<p>" + filler + "</p>" is exactly the ceiling; one byte more is refused.
    const QByteArray exato = "<p>" + QByteArray(leitura_pagina::kMaiorCorpo - 7, 'a') + "</p>";
    ASSERT_EQ(exato.size(), leitura_pagina::kMaiorCorpo);
    site.roteirizar("GET", u"/exato"_s, html(exato));
    site.roteirizar("GET", u"/demais"_s, html(exato + " "));
    EXPECT_TRUE(aguardar(leitor.ler(u"http://site.exemplo.com/exato"_s)).startsWith(u"aaaa"_s));
    EXPECT_EQ(falhaDe(leitor.ler(u"http://site.exemplo.com/demais"_s)),
              u"A fonte ultrapassa o limite de 2 MB. O conteúdo não foi conferido."_s);

    apoio::Roteiro latin = html("<p>a\xe7\xe3o</p>");
    latin.tipo = "text/html; charset=ISO-8859-1";
    site.roteirizar("GET", u"/latin"_s, latin);
    EXPECT_EQ(aguardar(leitor.ler(u"http://site.exemplo.com/latin"_s)), u"ação"_s);
    apoio::Roteiro janelas = html("<p>caf\xe9</p>");
    janelas.tipo = "text/html; charset=\"windows-1252\"";
    site.roteirizar("GET", u"/janelas"_s, janelas);
    EXPECT_EQ(aguardar(leitor.ler(u"http://site.exemplo.com/janelas"_s)), u"café"_s);
    apoio::Roteiro desconhecido = html("<p>ol\xc3\xa1</p>");
    desconhecido.tipo = "text/html; charset=x-inventado";
    site.roteirizar("GET", u"/desconhecido"_s, desconhecido);
    EXPECT_EQ(aguardar(leitor.ler(u"http://site.exemplo.com/desconhecido"_s)), u"olá"_s);
}

TEST_F(Leitor, CutsALongPageWithANotice) {
    site.roteirizar("GET", u"/longa"_s, html("<p>" + QByteArray(70'000, 'x') + "</p>"));
    const QString texto = aguardar(leitor.ler(u"http://site.exemplo.com/longa"_s));
    EXPECT_EQ(texto, QString(60'000, u'x') +
                         u"\n\n[...página cortada aqui: ela é maior que o que cabe numa resposta]"_s);
}

TEST_F(Leitor, ANameOnTheInternalNetworkOrAnUnreachableSiteIsANetworkFailure) {
    site.roteirizar("GET", u"/*"_s, html("<p>segredo</p>"));
    // The real connector with a lookup that answers a private address: nothing is sent.
    LeitorDePagina::definirRedeParaTeste(
        {[](QString) { return QList<QHostAddress>{QHostAddress(u"192.168.1.10"_s)}; },
         [porta = site.porta()](QHostAddress, quint16) {
             return std::pair{QHostAddress::LocalHost, porta};
         }});
    const LeitorDePagina padrao(u"Teste/1"_s);
    EXPECT_EQ(falhaDe(padrao.ler(u"http://roteador.exemplo.com/"_s)), kFalhaDeRede);
    LeitorDePagina::definirRedeParaTeste({});
    EXPECT_TRUE(site.pedidos().isEmpty());
    // Refused by its text before any lookup.
    EXPECT_EQ(falhaDe(padrao.ler(u"http://127.0.0.1:"_s + QString::number(site.porta()) + u"/"_s)),
              u"Não abro endereços de IP direto, só nomes de site."_s);

    // A port where nothing listens.
    QTcpServer fechado;
    ASSERT_TRUE(fechado.listen(QHostAddress::LocalHost));
    const quint16 porta = fechado.serverPort();
    fechado.close();
    const LeitorDePagina semSite(u"Teste/1"_s, paraOStandIn(porta));
    EXPECT_EQ(falhaDe(semSite.ler(u"http://fora.exemplo.com/"_s)), kFalhaDeRede);
}

TEST_F(Leitor, AnHttpsPageGoesToTheCheckedAddressAndItsCertificateIsVerified) {
    // The stand-in's certificate is signed by itself: reaching it through the checked
    // address starts a handshake, and the verification refuses it.
    apoio::ServidorTlsSimulado tls;
    int vezes = 0;
    const LeitorDePagina seguro(u"Teste/1"_s, paraOStandIn(tls.porta(), &vezes));
    EXPECT_EQ(falhaDe(seguro.ler(u"https://banco.exemplo.com/extrato"_s)), kFalhaDeRede);
    EXPECT_EQ(vezes, 1);
    EXPECT_GE(tls.conexoes(), 1);
}

} // namespace
