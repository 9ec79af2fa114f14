#include "core/avisos/imagem_publica_aviso.h"

#include "apoio/retransmissor_tls.h"
#include "apoio/servidor_simulado.h"
#include "apoio/tarefa.h"
#include "core/base/relogio.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

namespace {

QByteArray png(int lado = 8) {
    QImage img(lado, lado, QImage::Format_ARGB32);
    img.fill(Qt::red);
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return b;
}

// The image host: "imagens.lumora.teste" resolves to a public address; the socket that
// was checked against it is sent to the local HTTPS stand-in instead.
class ImagemPublicaTest : public ::testing::Test {
protected:
    void SetUp() override {
        ImagensPublicasDosAvisos::limpar();
        ImagensPublicasDosAvisos::conexoesTentadasParaTeste();
        definirResolucao({QHostAddress(u"93.184.216.34"_qs)});
    }
    void TearDown() override {
        ImagensPublicasDosAvisos::definirRedeParaTeste({});
        ImagensPublicasDosAvisos::limpar();
    }
    void definirResolucao(QList<QHostAddress> enderecos) {
        ImagensPublicasDosAvisos::definirRedeParaTeste(
            tls.rede([enderecos](const QString&) { return enderecos; }));
    }
    std::optional<QByteArray> baixar(const QString& caminho) {
        return apoio::aguardar(
            ImagensPublicasDosAvisos::baixar(u"https://imagens.lumora.teste"_qs + caminho));
    }

    apoio::ServidorSimulado servidor;
    apoio::RetransmissorTls tls{servidor.porta()};
};

apoio::Roteiro imagem(const QByteArray& corpo, const QByteArray& tipo = "image/png") {
    apoio::Roteiro r;
    r.tipo = tipo;
    r.corpo = corpo;
    return r;
}

} // namespace

TEST_F(ImagemPublicaTest, DownloadsASmallPublicImageOverHttpsAndCachesIt) {
    servidor.roteirizar("GET", u"/foto.png"_qs, imagem(png()));
    const auto bytes = baixar(u"/foto.png?v=2"_qs);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(*bytes, png());
    ASSERT_EQ(servidor.pedidos().size(), 1);
    EXPECT_EQ(servidor.pedidos()[0].consulta, u"v=2");
    EXPECT_EQ(servidor.pedidos()[0].cabecalho("accept"), "image/*");
    EXPECT_EQ(servidor.pedidos()[0].cabecalho("accept-encoding"), "identity");
    EXPECT_EQ(servidor.pedidos()[0].cabecalho("host"), "imagens.lumora.teste");
    EXPECT_EQ(baixar(u"/foto.png?v=2"_qs), bytes);
    EXPECT_EQ(servidor.pedidos().size(), 1) << "a segunda vem do cache";
    EXPECT_EQ(ImagensPublicasDosAvisos::tamanhoDoCacheParaTeste(), 1);
}

TEST_F(ImagemPublicaTest, RefusesUnsafeAddressesWithoutTouchingTheNetwork) {
    const QString refusados[] = {
        u"http://imagens.lumora.teste/a.png"_qs,
        u"https://imagens.lumora.teste:8443/a.png"_qs,
        u"https://ana:senha@imagens.lumora.teste/a.png"_qs,
        u"https://imagens.lumora.teste/a.png#frag"_qs,
        u"https:///a.png"_qs,
        u"https://imagens.lumora.teste/"_qs + QString(2'040, u'a'),
    };
    for (const QString& e : refusados)
        EXPECT_FALSE(apoio::aguardar(ImagensPublicasDosAvisos::baixar(e)).has_value())
            << e.left(60).toStdString();
    EXPECT_EQ(ImagensPublicasDosAvisos::conexoesTentadasParaTeste(), 0);
    EXPECT_TRUE(servidor.pedidos().isEmpty());
}

TEST_F(ImagemPublicaTest, RefusesHostsThatResolveToPrivateAddresses) {
    servidor.roteirizar("GET", u"/a.png"_qs, imagem(png()));
    const QList<QList<QHostAddress>> resolucoes = {
        {QHostAddress(u"10.0.0.5"_qs)},
        {QHostAddress(u"::1"_qs)},
        {QHostAddress(u"93.184.216.34"_qs), QHostAddress(u"192.168.0.9"_qs)},
        {},
    };
    for (const auto& r : resolucoes) {
        definirResolucao(r);
        EXPECT_FALSE(baixar(u"/a.png"_qs).has_value());
    }
    EXPECT_EQ(ImagensPublicasDosAvisos::conexoesTentadasParaTeste(), 0);
    EXPECT_FALSE(
        apoio::aguardar(ImagensPublicasDosAvisos::baixar(u"https://127.0.0.1/a.png"_qs)).has_value());
    EXPECT_EQ(ImagensPublicasDosAvisos::conexoesTentadasParaTeste(), 0);
}

TEST_F(ImagemPublicaTest, RefusesRedirectsWrongTypesAndOversizedBodies) {
    apoio::Roteiro redirecionar = imagem(png());
    redirecionar.status = 301;
    redirecionar.cabecalhos = {{"location", "https://imagens.lumora.teste/outra.png"}};
    servidor.roteirizar("GET", u"/301.png"_qs, redirecionar);
    servidor.roteirizar("GET", u"/outra.png"_qs, imagem(png()));
    servidor.roteirizar("GET", u"/texto"_qs, imagem("<html>", "text/html"));
    servidor.roteirizar("GET", u"/grande.png"_qs, imagem(QByteArray(131'073, 'x')));
    apoio::Roteiro emPedacos;
    emPedacos.tipo = "image/png";
    emPedacos.pedacos = {{0, QByteArray(100'000, 'x')}, {0, QByteArray(40'000, 'x')}};
    servidor.roteirizar("GET", u"/pedacos.png"_qs, emPedacos);
    servidor.roteirizar("GET", u"/limite.png"_qs, imagem(QByteArray(131'072, 'x')));

    EXPECT_FALSE(baixar(u"/301.png"_qs).has_value());
    EXPECT_EQ(servidor.pedidosEm(u"/outra.png"_qs).size(), 0);
    EXPECT_FALSE(baixar(u"/texto"_qs).has_value());
    EXPECT_FALSE(baixar(u"/grande.png"_qs).has_value());
    EXPECT_FALSE(baixar(u"/pedacos.png"_qs).has_value());
    EXPECT_EQ(baixar(u"/limite.png"_qs).value_or(QByteArray()).size(), 131'072);
    EXPECT_EQ(ImagensPublicasDosAvisos::tamanhoDoCacheParaTeste(), 1);
}

TEST_F(ImagemPublicaTest, ACertificateForAnotherHostIsRefused) {
    servidor.roteirizar("GET", u"/a.png"_qs, imagem(png()));
    EXPECT_FALSE(apoio::aguardar(ImagensPublicasDosAvisos::baixar(u"https://outro.lumora.teste/a.png"_qs))
                     .has_value());
    EXPECT_TRUE(servidor.pedidos().isEmpty());
}

TEST_F(ImagemPublicaTest, ADownloadOvertakenByClearingIsNotCached) {
    apoio::Roteiro lento = imagem(png());
    lento.segurarCabecaMs = 200;
    servidor.roteirizar("GET", u"/lenta.png"_qs, lento);
    auto baixando = ImagensPublicasDosAvisos::baixar(u"https://imagens.lumora.teste/lenta.png"_qs);
    ImagensPublicasDosAvisos::limpar();
    EXPECT_FALSE(apoio::aguardar(std::move(baixando)).has_value());
    EXPECT_EQ(ImagensPublicasDosAvisos::tamanhoDoCacheParaTeste(), 0);
}

TEST_F(ImagemPublicaTest, GivesUpAfterFiveSecondsInAll) {
    auto& relogio = relogio::RelogioManual::instalar();
    apoio::Roteiro mudo = imagem(png());
    mudo.segurarCabecaMs = 60'000;
    servidor.roteirizar("GET", u"/muda.png"_qs, mudo);
    bool fim = false;
    std::optional<QByteArray> r = QByteArray("nada");
    auto baixando = [](std::optional<QByteArray>* saida, bool* terminou) -> QCoro::Task<> {
        *saida = co_await ImagensPublicasDosAvisos::baixar(u"https://imagens.lumora.teste/muda.png"_qs);
        *terminou = true;
    }(&r, &fim);
    ASSERT_TRUE(apoio::girarAte([&] { return !servidor.pedidosEm(u"/muda.png"_qs).isEmpty(); }));
    relogio.avancar(4'999);
    apoio::girarAte([] { return false; }, 50);
    EXPECT_FALSE(fim);
    relogio.avancar(1);
    ASSERT_TRUE(apoio::girarAte([&] { return fim; }));
    EXPECT_FALSE(r.has_value());
    relogio::RelogioManual::desinstalar();
}

TEST(ImagemPublicaEnderecos, PublicAddresses) {
    struct Caso {
        const char* endereco;
        bool publico;
    };
    const Caso casos[] = {
        {"93.184.216.34", true},    {"8.8.8.8", true},           {"0.1.2.3", false},
        {"10.0.0.5", false},        {"127.0.0.1", false},        {"224.0.0.1", false},
        {"255.255.255.255", false}, {"100.64.0.1", false},       {"100.128.0.1", true},
        {"169.254.1.1", false},     {"172.16.0.1", false},       {"172.32.0.1", true},
        {"192.168.1.1", false},     {"192.0.2.1", false},        {"198.18.0.1", false},
        {"198.20.0.1", true},       {"2606:4700::1111", true},   {"::1", false},
        {"fe80::1", false},         {"fc00::1", false},          {"2001:0:1::1", false},
        {"2001:db8::1", false},     {"2002:c000:204::1", false}, {"::ffff:10.0.0.5", false},
        {"2001:4860::8888", true},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(ImagensPublicasDosAvisos::publico(QHostAddress(QString::fromLatin1(c.endereco))), c.publico)
            << c.endereco;
}
