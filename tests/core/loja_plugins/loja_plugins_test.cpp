#include "core/loja_plugins/loja_plugins.h"
#include "apoio/idioma_de_teste.h"

#include "apoio/cliente_tls_de_teste.h"
#include "apoio/retransmissor_tls.h"
#include "apoio/tarefa.h"
#include "core/base/relogio.h"
#include "core/rede/servidor_http.h"
#include "core/rede/transport_erro.h"
#include "core/rede/transport_http.h"
#include "core/texto/idioma.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

QByteArray manifesto(const char* id, const char* autor = "Ana", const char* esquema = "lumora.plugin.v1") {
    Json m{{"schema", esquema},
           {"id", id},
           {"nome", "Plugin"},
           {"versao", "1.0.0"},
           {"origem", "externo"},
           {"componentes", Json::array({Json{{"tipo", "hook"}, {"id", "aviso"}}})},
           {"habilitado", true}};
    if (autor) m["autor"] = autor;
    return json::bytes(m);
}

class LojaDePlugins : public ::testing::Test {
protected:
    LojaPlugins loja;
    void SetUp() override {
        http.rotaPadrao(
            [this](const servidor_http::PedidoAoServidorHttp& p, servidor_http::RespostaDoServidorHttp* r) {
                caminhos << p.caminho;
                r->responder(status, corpo, "application/json");
            });
        ASSERT_TRUE(http.ouvir());
        tls = std::make_unique<apoio::RetransmissorTls>(http.porta());
        original = apoio::ClienteTlsDeTeste::instalar(tls->porta());
    }
    void TearDown() override { transport::clienteHttp() = original; }
    void confiar(bool sim) { apoio::ClienteTlsDeTeste::instalar(tls->porta(), sim); }
    static QString endereco(const QString& caminho) { return apoio::ClienteTlsDeTeste::endereco(caminho); }
    template <class T> static QString falhaDe(QCoro::Task<T>&& t) {
        try {
            aguardar(std::move(t));
        } catch (const ErroDaLoja& e) {
            return e.mensagem();
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return u"(sem falha)"_s;
    }

    servidor_http::ServidorHttp http;
    std::unique_ptr<apoio::RetransmissorTls> tls;
    transport::FabricaDeClientes original;
    int status = 200;
    QByteArray corpo;
    QStringList caminhos;
};

TEST_F(LojaDePlugins, ACatalogueOverHttpsWithItsSizeAndStatusRules) {
    corpo = "[{\"manifesto\":" + manifesto("primeiro.plugin") + "}]";
    const auto itens = aguardar(loja.catalogo(endereco(u"/plugins/catalogo.json"_s)));
    ASSERT_EQ(itens.size(), 1);
    EXPECT_EQ(itens[0].manifesto.id, u"primeiro.plugin"_s);
    EXPECT_FALSE(itens[0].manifesto.habilitado);
    EXPECT_EQ(caminhos, QStringList{u"/plugins/catalogo.json"_s});

    // Exactly 512 KiB passes; one byte more is refused.
    const QByteArray lista = "[{\"manifesto\":" + manifesto("primeiro.plugin") + "}]";
    corpo = lista + QByteArray(LojaPlugins::kTetoDoCorpo - lista.size(), ' ');
    EXPECT_EQ(aguardar(loja.catalogo(endereco(u"/c"_s))).size(), 1);
    corpo += ' ';
    EXPECT_EQ(falhaDe(loja.catalogo(endereco(u"/c"_s))), u"O arquivo passou do tamanho aceito."_s);

    for (const int s : {204, 404, 500}) {
        status = s;
        corpo = s == 204 ? QByteArray() : QByteArray("[]");
        EXPECT_EQ(falhaDe(loja.catalogo(endereco(u"/c"_s))),
                  u"O catálogo respondeu "_s + QString::number(s) + u"."_s);
    }
    status = 200;

    const qsizetype antes = caminhos.size();
    EXPECT_EQ(falhaDe(loja.catalogo(u"http://127.0.0.1:"_s + QString::number(http.porta()) + u"/c"_s)),
              u"A loja só aceita endereços HTTPS."_s);
    EXPECT_EQ(falhaDe(loja.manifestoDeUrl(u"http://h.example/m.json"_s)),
              u"Informe um endereço HTTPS de manifesto."_s);
    EXPECT_EQ(falhaDe(loja.manifestoDeUrl(u"   "_s)), u"Informe um endereço HTTPS de manifesto."_s);
    EXPECT_EQ(caminhos.size(), antes); // nothing was asked for
}

TEST_F(LojaDePlugins, AStoreWhoseCertificateIsNotTrustedOrThatIsNotThereIsRefused) {
    corpo = "[]";
    confiar(false);
    const QString semConfianca = falhaDe(loja.catalogo(endereco(u"/c"_s)));
    EXPECT_NE(semConfianca, u"(sem falha)"_s);
    EXPECT_TRUE(caminhos.isEmpty()) << semConfianca.toStdString();

    confiar(true);
    QTcpServer fechado;
    ASSERT_TRUE(fechado.listen(QHostAddress::LocalHost, 0));
    const quint16 porta = fechado.serverPort();
    fechado.close();
    apoio::ClienteTlsDeTeste::instalar(porta);
    EXPECT_TRUE(falhaDe(loja.catalogo(endereco(u"/c"_s))).startsWith(u"Não consegui alcançar a loja: "_s));
    // The store knows the failure by what it is, not by the transport's words, which follow
    // the person's language.
    Idioma::aplicar(u"en"_s);
    const QString emIngles = falhaDe(loja.catalogo(endereco(u"/c"_s)));
    apoio::refazerIdioma();
    EXPECT_TRUE(emIngles.startsWith(u"Não consegui alcançar a loja: "_s)) << emIngles.toStdString();
}

// A store that takes the connection and never finishes its handshake is given up at 20 s.
TEST_F(LojaDePlugins, AStoreThatNeverConnectsIsGivenUpAtTwentySeconds) {
    relogio::RelogioManual& relogio = relogio::RelogioManual::instalar();
    QTcpServer mudo;
    ASSERT_TRUE(mudo.listen(QHostAddress::LocalHost, 0));
    QList<QTcpSocket*> aceitos;
    QObject::connect(&mudo, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* s = mudo.nextPendingConnection())
            aceitos << s;
    });
    apoio::ClienteTlsDeTeste::instalar(mudo.serverPort());
    QCoro::Task<QList<ItemDaLoja>> busca = loja.catalogo(endereco(u"/c"_s));
    ASSERT_TRUE(apoio::girarAte([&] { return !aceitos.isEmpty(); }));
    relogio.avancar(LojaPlugins::kLimiteDaConexaoMs - 1);
    apoio::girarAte([] { return false; }, 50);
    EXPECT_FALSE(busca.isReady());
    relogio.avancar(1);
    EXPECT_EQ(falhaDe(std::move(busca)), QString::fromUtf16(transport::kTextoConexaoDemorou));
    relogio::RelogioManual::desinstalar();
}

TEST_F(LojaDePlugins, ReadingACatalogueSkipsWhatCannotBeOffered) {
    const QByteArray entradas = "[{\"manifesto\":" + manifesto("um.plugin") + "}," +              //
                                "{\"manifesto\":" + manifesto("sem.autor", nullptr) + "}," +      //
                                "{\"manifesto\":" + manifesto("autor.vazio", "  ") + "}," +       //
                                "{\"outra\":1}," +                                               //
                                "{\"manifesto\":[1]}," +                                         //
                                "7," +                                                           //
                                "{\"manifesto\":" + manifesto("v2", "Ana", "lumora.plugin.v2") + "}," +
                                "{\"manifesto\":" + manifesto("um.plugin", "Outro autor") + "}," +
                                "{\"manifesto\":" + manifesto("dois.plugin", "Bia") + "}]";
    const auto lista = LojaPlugins::lerCatalogo(QString::fromUtf8(entradas));
    const auto objeto = LojaPlugins::lerCatalogo(QString::fromUtf8("{\"plugins\":" + entradas + "}"));
    for (const auto& itens : {lista, objeto}) {
        ASSERT_EQ(itens.size(), 2);
        EXPECT_EQ(itens[0].manifesto.id, u"um.plugin"_s);
        EXPECT_EQ(itens[0].manifesto.autor, u"Ana"_s); // the first of two wins
        EXPECT_EQ(itens[1].manifesto.id, u"dois.plugin"_s);
        EXPECT_FALSE(itens[0].manifesto.habilitado);
    }
    for (const char* texto : {R"({"itens":[]})", R"({"plugins":{}})", R"("x")"}) {
        try {
            LojaPlugins::lerCatalogo(QString::fromUtf8(texto));
            ADD_FAILURE() << texto;
        } catch (const ErroDaLoja& e) {
            EXPECT_EQ(e.mensagem(), u"O catálogo precisa ser uma lista de plugins."_s) << texto;
        }
    }
}

TEST_F(LojaDePlugins, OneManifestByAddress) {
    corpo = manifesto("por.link");
    const ManifestoPluginLumora m = aguardar(loja.manifestoDeUrl(u"  "_s + endereco(u"/m.json"_s)));
    EXPECT_EQ(m.id, u"por.link"_s);
    EXPECT_FALSE(m.habilitado); // "habilitado": true in the file
    corpo = manifesto("por.link", nullptr);
    EXPECT_EQ(falhaDe(loja.manifestoDeUrl(endereco(u"/m.json"_s))),
              u"Manifesto sem autor não é instalável."_s);
    corpo = "[1]";
    EXPECT_EQ(falhaDe(loja.manifestoDeUrl(endereco(u"/m.json"_s))),
              u"O manifesto precisa ser um objeto JSON."_s);
    corpo = manifesto("x1", "Ana", "outro");
    EXPECT_EQ(falhaDe(loja.manifestoDeUrl(endereco(u"/m.json"_s))),
              u"FormatException: Esquema de plugin incompatível."_s);
    status = 404;
    EXPECT_EQ(falhaDe(loja.manifestoDeUrl(endereco(u"/m.json"_s))), u"O catálogo respondeu 404."_s);
}

} // namespace
