// Reading on the house server through its loopback stand-in: the request, its answers
// and every failure as a reason.

#include "core/turno/extrator_remoto.h"

#include "core/app_state/estado_apoio.h"

using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

class Extrator : public EstadoTeste {
protected:
    void SetUp() override {
        EstadoTeste::SetUp();
        abrirStore();
        ProviderProfile casa = perfil(u"casa"_s);
        casa.presetId = u"lumora"_s;
        casa.baseUrl = servidor.url() + u"//"_s;
        estado().provedores = {perfil(u"outro"_s), casa};
        cofre->itens.insert(u"apikey_casa"_s, u"chave-casa"_s);
    }
    LeituraDoc ler(const QByteArray& bytes, const QString& mime) {
        return aguardar(ExtratorRemoto::lerImagem(estado(), bytes, mime));
    }
    LeituraDoc anexar(const QByteArray& bytes, const QString& mime) {
        return aguardar(ExtratorRemoto::guardarAnexo(estado(), bytes, mime));
    }
    apoio::ServidorSimulado servidor;
};

} // namespace

TEST_F(Extrator, OcrPostsTheImageWithTheHouseKey) {
    servidor.roteirizar("POST", u"/zu/extrair"_s,
                        apoio::Roteiro::json(200, R"({"ok":true,"texto":"  Olá, mundo \n"})"));
    EXPECT_TRUE(ExtratorRemoto::disponivel(estado()));

    const LeituraDoc png = ler("\x89PNG dados", u"image/png"_s);
    EXPECT_TRUE(png.ok());
    EXPECT_EQ(png.texto, u"Olá, mundo"_s);
    const LeituraDoc heic = ler("outros", u"image/heic"_s);
    EXPECT_EQ(heic.texto, u"Olá, mundo"_s);

    const auto pedidos = servidor.pedidosEm(u"/zu/extrair"_s);
    ASSERT_EQ(pedidos.size(), 2);
    EXPECT_EQ(pedidos[0].cabecalho("Authorization"), "Bearer chave-casa");
    EXPECT_EQ(pedidos[0].cabecalho("Content-Type"), "application/json");
    EXPECT_EQ(
        json::ler(pedidos[0].corpo),
        (Json{{"nome", "imagem.png"}, {"arquivo", QByteArray("\x89PNG dados").toBase64().toStdString()}}));
    EXPECT_EQ(json::qs(json::ler(pedidos[1].corpo)["nome"]), u"imagem.jpg"_s);
}

TEST_F(Extrator, AnswersAndFailuresBecomeReasons) {
    struct Caso {
        const char* nome;
        bool anexo;
        int status;
        QByteArray corpo;
        QString texto;
        QString motivo;
    } casos[] = {
        {"blank OCR text",
         false,
         200,
         R"({"ok":true,"texto":"  "})",
         {},
         u"o OCR não achou texto nesta imagem"_s},
        {"not JSON", false, 200, "<html>", {}, u"o OCR não achou texto nesta imagem"_s},
        {"ok false", false, 200, R"({"ok":false,"texto":"x"})", {}, u"o OCR não achou texto nesta imagem"_s},
        {"401", false, 401, "{}", {}, u"sua conta não tem acesso à leitura no servidor"_s},
        {"403 on a mark", true, 403, "{}", {}, u"sua conta não tem acesso à leitura no servidor"_s},
        {"500", false, 500, "{}", {}, u"o servidor não conseguiu ler este arquivo"_s},
        {"a mark", true, 200, R"({"ok":true,"marca":" [anexo:abc123] "})", u"[anexo:abc123]"_s, {}},
        {"a mark without anexo:",
         true,
         200,
         R"({"ok":true,"marca":"abc"})",
         {},
         u"o servidor não guardou o anexo"_s},
        {"a mark answered with text",
         true,
         200,
         R"({"ok":true,"texto":"anexo:1"})",
         {},
         u"o servidor não guardou o anexo"_s},
    };
    for (const Caso& c : casos) {
        servidor.limparPedidos();
        servidor.roteirizar("POST", u"/zu/extrair"_s, apoio::Roteiro::json(c.status, c.corpo));
        const LeituraDoc r = c.anexo ? anexar("img", u"image/webp"_s) : ler("img", u"image/gif"_s);
        EXPECT_EQ(r.texto, c.texto) << c.nome;
        EXPECT_EQ(r.motivo.value_or(QString()), c.motivo) << c.nome;
        ASSERT_EQ(servidor.pedidos().size(), 1) << c.nome;
        const Json corpo = json::ler(servidor.pedidos()[0].corpo);
        EXPECT_EQ(corpo.contains("modo"), c.anexo) << c.nome;
        if (c.anexo) EXPECT_EQ(json::qs(corpo["modo"]), u"anexo"_s);
        EXPECT_EQ(json::qs(corpo["nome"]), c.anexo ? u"imagem.webp"_s : u"imagem.gif"_s) << c.nome;
    }
}

TEST_F(Extrator, WithoutAccountOrServerNothingIsRead) {
    cofre->itens.remove(u"apikey_casa"_s);
    EXPECT_EQ(ler("img", u"image/png"_s).motivo, u"sem conta para ler no servidor"_s);
    EXPECT_TRUE(servidor.pedidos().isEmpty());

    cofre->itens.insert(u"apikey_casa"_s, u"chave-casa"_s);
    estado().provedores[1].baseUrl = u"http://127.0.0.1:9"_s;
    EXPECT_EQ(anexar("img", u"image/png"_s).motivo, u"não consegui falar com o servidor"_s);

    estado().provedores.removeLast();
    EXPECT_FALSE(ExtratorRemoto::disponivel(estado()));
    EXPECT_EQ(ler("img", u"image/png"_s).motivo, u"sem conta para ler no servidor"_s);
    EXPECT_TRUE(servidor.pedidos().isEmpty());
}
