// Reading on the house server through its loopback stand-in: the request, its answers
// and every failure as a reason.

#include "core/turno/extrator_remoto.h"

#include "core/app_state/estado_apoio.h"
#include "core/app_state/servicos.h"
#include "core/base/assincrono.h"
#include "core/fila_prompts/anexos.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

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
        estado().provedores().definirProvedores({perfil(u"outro"_s), casa});
        cofre->itens.insert(u"apikey_casa"_s, u"chave-casa"_s);
    }
    LeituraDoc ler(const QByteArray& bytes, const QString& mime) {
        return aguardar(ExtratorRemoto::lerImagem(bytes, mime));
    }
    LeituraDoc documento(const QByteArray& bytes, const QString& nome) {
        return aguardar(ExtratorRemoto::ler(bytes, nome));
    }
    LeituraDoc anexar(const QByteArray& bytes, const QString& mime) {
        return aguardar(ExtratorRemoto::guardarAnexo(bytes, mime));
    }
    apoio::ServidorSimulado servidor;
};

} // namespace

TEST_F(Extrator, OcrPostsTheImageWithTheHouseKey) {
    servidor.roteirizar("POST", u"/zu/extrair"_s,
                        apoio::Roteiro::json(200, R"({"ok":true,"texto":"  Olá, mundo \n"})"));
    EXPECT_TRUE(ExtratorRemoto::disponivel());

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
    enum class Modo { ocr, marca, documento };
    struct Caso {
        const char* nome;
        Modo modo;
        int status;
        QByteArray corpo;
        QString texto;
        QString motivo;
    } casos[] = {
        {"blank OCR text",
         Modo::ocr,
         200,
         R"({"ok":true,"texto":"  "})",
         {},
         u"o OCR não achou texto nesta imagem"_s},
        {"not JSON", Modo::ocr, 200, "<html>", {}, u"não consegui falar com o servidor"_s},
        {"a JSON list", Modo::documento, 200, "[1]", {}, u"não consegui falar com o servidor"_s},
        {"ok false",
         Modo::ocr,
         200,
         R"({"ok":false,"texto":"x"})",
         {},
         u"o OCR não achou texto nesta imagem"_s},
        {"401", Modo::ocr, 401, "{}", {}, u"sua conta não tem acesso à leitura no servidor"_s},
        {"403 on a mark", Modo::marca, 403, "{}", {}, u"sua conta não tem acesso à leitura no servidor"_s},
        {"500", Modo::ocr, 500, "{}", {}, u"o servidor não conseguiu ler este arquivo"_s},
        {"422 on a document", Modo::documento, 422, "{}", {}, u"o servidor não conseguiu ler este arquivo"_s},
        {"a mark", Modo::marca, 200, R"({"ok":true,"marca":" [anexo:abc123] "})", u"[anexo:abc123]"_s, {}},
        {"a mark without anexo:",
         Modo::marca,
         200,
         R"({"ok":true,"marca":"abc"})",
         {},
         u"o servidor não guardou o anexo"_s},
        {"a mark answered with text",
         Modo::marca,
         200,
         R"({"ok":true,"texto":"anexo:1"})",
         {},
         u"o servidor não guardou o anexo"_s},
        {"a document's text",
         Modo::documento,
         200,
         R"({"ok":true,"texto":"\n Relatório anual \n"})",
         u"Relatório anual"_s,
         {}},
        {"a blank document",
         Modo::documento,
         200,
         R"({"ok":true,"texto":"   "})",
         {},
         u"nem o servidor achou texto neste arquivo"_s},
        {"ok as text",
         Modo::documento,
         200,
         R"({"ok":"true","texto":"x"})",
         {},
         u"nem o servidor achou texto neste arquivo"_s},
    };
    for (const Caso& c : casos) {
        servidor.limparPedidos();
        servidor.roteirizar("POST", u"/zu/extrair"_s, apoio::Roteiro::json(c.status, c.corpo));
        const LeituraDoc r = c.modo == Modo::marca       ? anexar("img", u"image/webp"_s)
                             : c.modo == Modo::documento ? documento("%PDF", u"relatorio.pdf"_s)
                                                         : ler("img", u"image/gif"_s);
        EXPECT_EQ(r.texto, c.texto) << c.nome;
        EXPECT_EQ(r.motivo.value_or(QString()), c.motivo) << c.nome;
        ASSERT_EQ(servidor.pedidos().size(), 1) << c.nome;
        const Json corpo = json::ler(servidor.pedidos()[0].corpo);
        EXPECT_EQ(corpo.contains("modo"), c.modo == Modo::marca) << c.nome;
        if (c.modo == Modo::marca) EXPECT_EQ(json::qs(corpo["modo"]), u"anexo"_s);
        const QString nome = c.modo == Modo::marca       ? u"imagem.webp"_s
                             : c.modo == Modo::documento ? u"relatorio.pdf"_s
                                                         : u"imagem.gif"_s;
        EXPECT_EQ(json::qs(corpo["nome"]), nome) << c.nome;
    }
}

TEST_F(Extrator, OnlyOlderDocumentsUpTo20MiBAreWorthSending) {
    struct Caso {
        QString nome;
        qint64 tamanho;
        bool vale;
    } casos[] = {
        {u"report.DOC"_s, 20'971'520, true}, {u"report.doc"_s, 20'971'521, false},
        {u"planilha.xls"_s, 10, true},       {u"a.pdf"_s, 0, true},
        {u"report.docx"_s, 100, false},      {u"tabela.xlsx"_s, 100, false},
        {u"foto.png"_s, 100, false},         {u"pdf"_s, 100, false},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(ExtratorRemoto::valeATentativa(c.nome, c.tamanho), c.vale)
            << c.nome.toStdString() << ' ' << c.tamanho;
}

TEST_F(Extrator, WithoutAccountOrServerNothingIsRead) {
    cofre->itens.remove(u"apikey_casa"_s);
    EXPECT_EQ(ler("img", u"image/png"_s).motivo, u"sem conta para ler no servidor"_s);
    EXPECT_TRUE(servidor.pedidos().isEmpty());

    cofre->itens.insert(u"apikey_casa"_s, u"chave-casa"_s);
    mudarPerfil(1, [&](ProviderProfile& alvo) { alvo.baseUrl = u"http://127.0.0.1:9"_s; });
    EXPECT_EQ(anexar("img", u"image/png"_s).motivo, u"não consegui falar com o servidor"_s);

    estado().provedores().definirProvedores({estado().provedores().provedores().first()});
    EXPECT_FALSE(ExtratorRemoto::disponivel());
    EXPECT_EQ(ler("img", u"image/png"_s).motivo, u"sem conta para ler no servidor"_s);
    EXPECT_TRUE(servidor.pedidos().isEmpty());
}

// The key is read for one account; a switch of account while the vault answers sends nothing.
TEST_F(Extrator, AnAccountSwitchDuringTheKeyReadSendsNothing) {
    cofre->durante = [](const QString& operacao, const QString& nome) {
        if (operacao == u"ler"_s && nome == u"apikey_casa"_s)
            assincrono::soltar(
                []() -> QCoro::Task<> { co_await servicos::store().setContaLocal(u"outra-conta@exemplo.com"_s); }(),
                u"[teste] "_s);
    };
    EXPECT_EQ(ler("img", u"image/png"_s).motivo, u"conta alterada durante a leitura"_s);
    cofre->durante = nullptr;
    EXPECT_TRUE(servidor.pedidos().isEmpty());
}

// The attachment preparer asks the server only for a document this computer could not read.
TEST_F(Extrator, AnUnreadableDocumentIsReadOnTheServerWhenWorthIt) {
    QTemporaryDir pasta;
    const auto arquivo = [&](const QString& nome, const QByteArray& conteudo) {
        const QString caminho = QDir(pasta.path()).filePath(nome);
        QFile f(caminho);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
        return caminho;
    };
    struct Resultado {
        QList<ContentPart> partes;
        QStringList avisos, etapas;
    };
    const auto preparar = [&](const QString& caminho) {
        Resultado r;
        r.partes = aguardar(anexos::prepararEscolhido(
            ArquivoEscolhido::doCaminho(caminho), {}, [&r](QString t) { r.avisos << t; },
            [&r](QString t) { r.etapas << t; }, false));
        return r;
    };

    servidor.roteirizar("POST", u"/zu/extrair"_s,
                        apoio::Roteiro::json(200, R"({"ok":true,"texto":"Ata da reunião"})"));
    Resultado lido = preparar(arquivo(u"ata.pdf"_s, "%PDF-1.4 quebrado"));
    ASSERT_EQ(lido.partes.size(), 1);
    EXPECT_TRUE(lido.partes.first().lido());
    EXPECT_EQ(lido.partes.first().motivo(), u"lido no servidor"_s);
    EXPECT_EQ(lido.etapas, QStringList{u"lendo no servidor..."_s});
    EXPECT_TRUE(lido.avisos.isEmpty());
    QFile txt(lido.partes.first().caminhoDoTexto());
    ASSERT_TRUE(txt.open(QIODevice::ReadOnly));
    EXPECT_EQ(txt.readAll(), "Ata da reunião");
    ASSERT_EQ(servidor.pedidosEm(u"/zu/extrair"_s).size(), 1);
    const Json corpo = json::ler(servidor.pedidosEm(u"/zu/extrair"_s)[0].corpo);
    EXPECT_EQ(json::qs(corpo["nome"]), u"ata.pdf"_s);
    EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(corpo["arquivo"].get<std::string>())),
              "%PDF-1.4 quebrado");

    // A failed server reading is dropped: the local reason stays and is shown.
    servidor.limparPedidos();
    servidor.roteirizar("POST", u"/zu/extrair"_s, apoio::Roteiro::json(500, "{}"));
    Resultado falhou = preparar(arquivo(u"outra.pdf"_s, "%PDF-1.4 quebrado"));
    ASSERT_EQ(falhou.partes.size(), 1);
    EXPECT_FALSE(falhou.partes.first().lido());
    EXPECT_EQ(falhou.partes.first().motivo(), u"não consegui abrir o miolo do arquivo"_s);
    EXPECT_EQ(falhou.avisos, QStringList{u"outra.pdf: não consegui abrir o miolo do arquivo"_s});
    EXPECT_EQ(servidor.pedidos().size(), 1);

    // A newer format the server does not take is never sent.
    servidor.limparPedidos();
    Resultado docx = preparar(arquivo(u"novo.docx"_s, "não é zip"));
    ASSERT_EQ(docx.partes.size(), 1);
    EXPECT_FALSE(docx.partes.first().lido());
    EXPECT_TRUE(docx.etapas.isEmpty());
    EXPECT_TRUE(servidor.pedidos().isEmpty());
}
