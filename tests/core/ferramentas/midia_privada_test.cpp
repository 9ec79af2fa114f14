// Private media of the account: the address of a route on the account's server, and the
// download with the account's key against a real HTTPS stand-in of the server, refused when
// the account, the provider or the key changes while it runs.

#include "core/ferramentas/midia_privada.h"

#include "apoio/cliente_tls_de_teste.h"
#include "apoio/retransmissor_tls.h"
#include "apoio/servidor_simulado.h"
#include "apoio/tarefa.h"
#include "core/base/relogio.h"
#include "core/portas/conta_de_sync.h"
#include "core/rede/download_limitado.h"
#include "ui/arquivos/visualizador_de_imagens.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;
using apoio::Pedaco;
using apoio::Roteiro;

namespace {

const QString kHex = u"0123456789abcdef0123456789abcdef"_s;
const QString kBiblioteca = u"/v1/zu/library/files/"_s + kHex;
const QString kCapa = u"/v1/zu/video/"_s + kHex + u"/capa"_s;

class ContaDeTeste : public app_state::ContaDeSync {
public:
    QString conta = u"ana"_s;
    std::optional<app_state::PerfilDeSync> casa;
    QString chave = u"chave-da-ana"_s;
    std::optional<app_state::PerfilDeSync> provedorDaSincronia() const override { return std::nullopt; }
    std::optional<app_state::PerfilDeSync> provedorDaCasa() const override { return casa; }
    QString idDaConta() const override { return conta; }
    QCoro::Task<QString> chaveDoPerfil(QString) override { co_return QString(chave); }
};

std::optional<QString> caminhoDe(const QString& rota, const QString& base) {
    const auto url = midia_privada::enderecoDaMidiaPrivada(rota, base);
    if (!url) return std::nullopt;
    return url->toString(QUrl::FullyEncoded);
}

class MidiaPrivada : public ::testing::Test {
protected:
    void SetUp() override {
        tls = std::make_unique<apoio::RetransmissorTls>(servidor.porta());
        original = apoio::ClienteTlsDeTeste::instalar(tls->porta());
        conta.casa = app_state::PerfilDeSync{u"casa"_s, apoio::ClienteTlsDeTeste::endereco(u"/v1/"_s), false, false};
        app_state::instalarContaDeSync(&conta);
    }
    void TearDown() override {
        app_state::instalarContaDeSync(nullptr);
        transport::clienteHttp() = original;
    }
    std::optional<QByteArray> baixar(const QString& rota) {
        return aguardar(midia_privada::baixarMidiaPrivadaDaConta(rota));
    }
    static Roteiro emPedacos(const QByteArray& corpo, std::shared_ptr<apoio::Comporta> comporta = {}) {
        Roteiro r;
        r.tipo = "application/octet-stream";
        const qsizetype metade = corpo.size() / 2;
        r.pedacos = {Pedaco{0, corpo.left(metade), {}}, Pedaco{0, corpo.mid(metade), std::move(comporta)}};
        return r;
    }
    static Roteiro inteiro(const QByteArray& corpo) {
        Roteiro r;
        r.tipo = "application/octet-stream";
        r.corpo = corpo;
        return r;
    }

    apoio::ServidorSimulado servidor;
    std::unique_ptr<apoio::RetransmissorTls> tls;
    transport::FabricaDeClientes original;
    ContaDeTeste conta;
};

} // namespace

TEST(EnderecoDaMidiaPrivada, TheRouteLandsOnTheServersPathAndOnlyACleanHttpsBaseGivesOne) {
    const QString b = u"https://zu.exemplo"_s;
    struct Caso {
        QString rota, base;
        std::optional<QString> esperado;
    };
    const Caso casos[] = {
        {kBiblioteca, b + u"/v1/"_s, b + kBiblioteca},
        {kBiblioteca, b, b + kBiblioteca},
        {kBiblioteca, u"  "_s + b + u"/api  "_s, b + u"/api"_s + kBiblioteca},
        {kCapa, b + u"/api/v1"_s, b + u"/api"_s + kCapa},
        {kBiblioteca, u"http://zu.exemplo"_s, std::nullopt},
        {kBiblioteca, u"https://ana@zu.exemplo"_s, std::nullopt},
        {kBiblioteca, b + u"/?x=1"_s, std::nullopt},
        {kBiblioteca, b + u"/#x"_s, std::nullopt},
        {kBiblioteca, b + u"/a b"_s, std::nullopt},
        {kBiblioteca, b + u"/a\\b"_s, std::nullopt},
        {kBiblioteca, b + u"/a/../b"_s, std::nullopt},
        {kBiblioteca, b + u"/a%2Fb"_s, std::nullopt},
        {kBiblioteca, b + u"/%2e%2e/b"_s, std::nullopt},
        {kBiblioteca, b + u"/a%zz"_s, std::nullopt},
        {kBiblioteca, u"https:///sem-host"_s, std::nullopt},
        // Routes that are not private.
        {u"/v1/zu/library/files/"_s + kHex.toUpper(), b, std::nullopt},
        {u"/v1/zu/library/files/"_s + kHex.chopped(1), b, std::nullopt},
        {kBiblioteca + u"/x"_s, b, std::nullopt},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(caminhoDe(c.rota, c.base), c.esperado) << c.rota.toStdString() << " @ " << c.base.toStdString();
}

TEST(EnderecoDaMidiaPrivada, DeclaredLengthsAreDigitsWithinTheLimit) {
    const std::pair<QByteArray, bool> casos[] = {{"12", true}, {"4194304", true}, {"4194305", false},
                                                 {"12a", false}, {"-1", false},    {"", false}};
    for (const auto& [declarado, aceito] : casos)
        EXPECT_EQ(download_limitado::comprimentoAceito(declarado, midia_privada::kLimiteDaCapa), aceito)
            << declarado.toStdString();
}

TEST_F(MidiaPrivada, TheAccountsKeyFetchesTheBytesUpToTheLimitOfTheRoute) {
    const QByteArray capa(midia_privada::kLimiteDaCapa, 'c');
    servidor.roteirizar("GET", kCapa, inteiro(capa));
    EXPECT_EQ(baixar(kCapa), capa);
    ASSERT_EQ(servidor.pedidosEm(kCapa).size(), 1);
    const apoio::PedidoGravado pedido = servidor.pedidosEm(kCapa).first();
    EXPECT_EQ(pedido.cabecalho("authorization"), "Bearer chave-da-ana");
    EXPECT_EQ(pedido.cabecalho("x-lumora-client"), "parlatro-zu");

    // One byte more is refused, whether the server declared the length or not.
    servidor.roteirizar("GET", kCapa, inteiro(capa + 'x'));
    EXPECT_FALSE(baixar(kCapa));
    servidor.roteirizar("GET", kCapa, emPedacos(capa + 'x'));
    EXPECT_FALSE(baixar(kCapa));
    servidor.roteirizar("GET", kCapa, emPedacos(capa));
    EXPECT_EQ(baixar(kCapa), capa);
    // A library file has the larger limit.
    const QByteArray arquivo(5 * 1024 * 1024, 'b');
    servidor.roteirizar("GET", kBiblioteca, emPedacos(arquivo));
    EXPECT_EQ(baixar(kBiblioteca), arquivo);
}

TEST_F(MidiaPrivada, RefusalsGiveNothing) {
    servidor.roteirizar("GET", kBiblioteca, inteiro("bytes"));
    ASSERT_EQ(baixar(kBiblioteca), QByteArray("bytes"));

    // A redirect is not followed, even to a valid route.
    Roteiro desvio = inteiro({});
    desvio.status = 302;
    desvio.cabecalhos.append({"Location", apoio::ClienteTlsDeTeste::endereco(kCapa).toUtf8()});
    servidor.roteirizar("GET", kBiblioteca, desvio);
    servidor.roteirizar("GET", kCapa, inteiro("capa"));
    EXPECT_FALSE(baixar(kBiblioteca));
    EXPECT_TRUE(servidor.pedidosEm(kCapa).isEmpty());
    servidor.roteirizar("GET", kBiblioteca, Roteiro::json(404, "{}"));
    EXPECT_FALSE(baixar(kBiblioteca));
    servidor.roteirizar("GET", kBiblioteca, inteiro({}));
    EXPECT_FALSE(baixar(kBiblioteca)) << "an empty body";

    servidor.roteirizar("GET", kBiblioteca, inteiro("bytes"));
    servidor.limparPedidos();
    conta.chave.clear();
    EXPECT_FALSE(baixar(kBiblioteca));
    conta.chave = u"chave-da-ana"_s;
    conta.casa->acessoConvidado = true;
    EXPECT_FALSE(baixar(kBiblioteca));
    conta.casa->acessoConvidado = false;
    conta.conta.clear();
    EXPECT_FALSE(baixar(kBiblioteca));
    conta.conta = u"ana"_s;
    conta.casa->baseUrl = u"http://127.0.0.1:1/v1"_s;
    EXPECT_FALSE(baixar(kBiblioteca));
    EXPECT_FALSE(baixar(kBiblioteca.toUpper()));
    EXPECT_TRUE(servidor.pedidos().isEmpty()) << "nothing was asked of the server";
}

TEST_F(MidiaPrivada, AChangeWhileTheBodyStreamsGivesNothing) {
    const QByteArray corpo(64 * 1024, 'm');
    struct Mudanca {
        const char* nome;
        std::function<void(ContaDeTeste&)> mudar;
    };
    const Mudanca mudancas[] = {
        {"signed out", [](ContaDeTeste& c) { c.conta.clear(); }},
        {"another account", [](ContaDeTeste& c) { c.conta = u"bia"_s; }},
        {"another base", [](ContaDeTeste& c) { c.casa->baseUrl += u"/"_s; }},
        {"another key", [](ContaDeTeste& c) { c.chave = u"outra"_s; }},
    };
    for (const Mudanca& m : mudancas) {
        SCOPED_TRACE(m.nome);
        conta.conta = u"ana"_s;
        conta.chave = u"chave-da-ana"_s;
        conta.casa->baseUrl = apoio::ClienteTlsDeTeste::endereco(u"/v1/"_s);
        auto comporta = std::make_shared<apoio::Comporta>();
        servidor.roteirizar("GET", kBiblioteca, emPedacos(corpo, comporta));
        servidor.limparPedidos();
        QCoro::Task<std::optional<QByteArray>> download = midia_privada::baixarMidiaPrivadaDaConta(kBiblioteca);
        ASSERT_TRUE(apoio::girarAte([&] { return !servidor.pedidosEm(kBiblioteca).isEmpty(); }));
        m.mudar(conta);
        comporta->abrir();
        EXPECT_FALSE(aguardar(std::move(download)));
    }
}

TEST_F(MidiaPrivada, AStalledServerGivesNothingAfterTwentySeconds) {
    relogio::RelogioManual& relogio = relogio::RelogioManual::instalar();
    auto comporta = std::make_shared<apoio::Comporta>();
    servidor.roteirizar("GET", kBiblioteca, emPedacos(QByteArray(1024, 'x'), comporta));
    QCoro::Task<std::optional<QByteArray>> download = midia_privada::baixarMidiaPrivadaDaConta(kBiblioteca);
    ASSERT_TRUE(apoio::girarAte([&] { return !servidor.pedidosEm(kBiblioteca).isEmpty(); }));
    relogio.avancar(midia_privada::kPrazoMs - 1);
    EXPECT_FALSE(download.isReady());
    relogio.avancar(1);
    EXPECT_FALSE(aguardar(std::move(download)));
    // The rest arriving later is never delivered anywhere.
    comporta->abrir();
    apoio::girarAte([] { return false; }, 100);
    relogio::RelogioManual::desinstalar();
}

// The image viewer's sources: a private route of the account becomes a local file.
TEST_F(MidiaPrivada, TheViewerMakesARouteAFileOfTheAccountsBytes) {
    servidor.roteirizar("GET", kBiblioteca, inteiro("\x89PNG-bytes"));
    const QString arquivo = aguardar(visualizador_de_imagens::arquivoDaFonte(kBiblioteca, u"image/png"_s));
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << arquivo.toStdString();
    EXPECT_EQ(f.readAll(), QByteArray("\x89PNG-bytes"));
    f.remove();
}
