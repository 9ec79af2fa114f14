// Opening in the connected browser: how a text is classified, the probe of a loopback
// server, project files served by the real preview server, and the extension's error texts.

#include "core/ferramentas/abertura_de_pagina.h"

#include "apoio/executor_de_teste.h"
#include "core/app_state/servicos.h"
#include "core/documentos/servidor_previa.h"
#include "core/permissoes/permissoes_apoio.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>

using namespace Qt::StringLiterals;
using namespace permissoes_teste;

namespace {

TEST(AberturaDePagina, ClassifiesWhatTheModelGives) {
    // "valor" is compared for web and local rows alone, and "loopback" for every row, so a path or
    // a refused text must answer false there.
    struct Caso {
        QString texto;
        TipoDeAbertura tipo;
        QString valor; // the address for web, the path for local
        bool loopback = false;
    };
    const QList<Caso> casos = {
        {u""_s, TipoDeAbertura::vazio, {}},
        {u"  About:Blank "_s, TipoDeAbertura::vazio, {}},
        {u"\"https://exemplo.com/a\""_s, TipoDeAbertura::web, u"https://exemplo.com/a"_s},
        {u"'index.html'"_s, TipoDeAbertura::local, u"index.html"_s},
        {u"<http://localhost:3000/x>"_s, TipoDeAbertura::web, u"http://localhost:3000/x"_s, true},
        {u"localhost:5173"_s, TipoDeAbertura::web, u"http://localhost:5173"_s, true},
        {u"127.0.0.1:8080/app"_s, TipoDeAbertura::web, u"http://127.0.0.1:8080/app"_s, true},
        {u"http://app.localhost/"_s, TipoDeAbertura::web, u"http://app.localhost/"_s, true},
        {u"https://[::1]:8443/"_s, TipoDeAbertura::web, u"https://[::1]:8443/"_s, true},
        {u"mailto:ana@exemplo.com"_s, TipoDeAbertura::invalido, {}},
        {u"javascript:alert(1)"_s, TipoDeAbertura::invalido, {}},
        {u"ftp://exemplo.com/a"_s, TipoDeAbertura::invalido, {}},
        {u"notes.docx"_s, TipoDeAbertura::invalido, {}},
        {u"./notes.docx"_s, TipoDeAbertura::local, u"./notes.docx"_s},
        {u"src/pagina.HTML"_s, TipoDeAbertura::local, u"src/pagina.HTML"_s},
        {u"file:///home/ana/site/index.html"_s, TipoDeAbertura::local, u"/home/ana/site/index.html"_s},
        {u"/C:/site/index.html"_s, TipoDeAbertura::local, u"C:/site/index.html"_s},
        {u"\\\\servidor\\pasta\\a.html"_s, TipoDeAbertura::local, u"\\\\servidor\\pasta\\a.html"_s},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto.toStdString());
        // Works on the text alone: no project, file or server exists in this test, so whether a
        // local path can be opened is settled later, in the preparation.
        const PedidoDeAbertura p = AberturaDePagina::classificar(c.texto);
        EXPECT_EQ(p.tipo, c.tipo);
        if (c.tipo == TipoDeAbertura::web) {
            // Stops the test before the address is dereferenced on the next line.
            ASSERT_TRUE(p.url.has_value());
            EXPECT_EQ(p.url->toString(), c.valor);
        }
        if (c.tipo == TipoDeAbertura::local) EXPECT_EQ(p.caminho, c.valor);
        EXPECT_EQ(p.loopback(), c.loopback);
    }
}

TEST(AberturaDePagina, NamesTheExtensionsErrors) {
    EXPECT_EQ(AberturaDePagina::erroDaExtensao(u"invalid_url"_s),
              u"O navegador recusou o endereço: só http(s) pode ser aberto pela extensão."_s);
    EXPECT_TRUE(AberturaDePagina::erroDaExtensao(u"file_access_required"_s)
                    .endsWith(u"Detalhes → \"Permitir acesso a URLs de arquivo\"."_s));
    // A code without a sentence of its own is returned as it came, so the user still sees
    // something when the extension sends a new one.
    EXPECT_EQ(AberturaDePagina::erroDaExtensao(u"codigo_novo"_s), u"codigo_novo"_s);
}

// Builds a small tree for each case: the project in site/, a loose page in solto/ beside it, and
// segredo.txt one level above the project root. The preview server is the application's shared
// one, reached through servicos, so its state would otherwise carry over between cases.
class PreparoDeAbertura : public PermissoesTeste {
protected:
    void SetUp() override {
        PermissoesTeste::SetUp();
        // Stops whatever an earlier test left running, so the ports compared in a case come from
        // that case.
        aguardar(servicos::servidorPrevia().encerrar());
        // A temporary folder may lie behind a symbolic link, as on macOS. The expected paths are
        // compared as text, so they start from the resolved form.
        raiz = QFileInfo(pasta.path()).canonicalFilePath();
        projeto.nome = u"site"_s;
        projeto.caminho = raiz + u"/site"_s;
        // mkpath creates the missing parents too, so this also makes the project folder.
        QDir().mkpath(projeto.caminho + u"/docs"_s);
        QDir().mkpath(raiz + u"/solto"_s);
        escrever(u"site/index.html"_s, "<h1>início</h1>");
        escrever(u"site/docs/guia.html"_s, "<p>guia</p>");
        escrever(u"site/estilo.css"_s, "p{}");
        escrever(u"solto/pagina.html"_s, "<p>solta</p>");
        escrever(u"segredo.txt"_s, "não sirva");
    }
    // The server is stopped before the temporary folder, a member, is deleted with the fixture.
    void TearDown() override {
        aguardar(servicos::servidorPrevia().encerrar());
        PermissoesTeste::TearDown();
    }
    // Returns nothing because ASSERT_TRUE can be used only in a function returning void. The
    // folder must already exist; the file is flushed and closed as f goes out of scope.
    void escrever(const QString& relativo, const QByteArray& bytes) {
        QFile f(raiz + u'/' + relativo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Runs the preparation to its end and gives back what would be opened, without a browser. An
    // empty p means that no project is open.
    AberturaNoNavegador::Preparo preparar(const QString& texto, std::optional<Projeto> p) {
        return aguardar(AberturaNoNavegador::prepararAberturaNoNavegador(apoio::anfitriaoDasFerramentas(),
                                                                         nullptr, texto, p, Zona{}));
    }
    // Turns the event loop until the reply is finished, since the network manager needs it to make
    // progress. Without an HTTP answer the status attribute is missing and reads as 0, so a dead
    // server cannot be taken for a 404.
    static std::pair<int, QByteArray> baixar(const QUrl& url) {
        QNetworkAccessManager rede;
        QNetworkReply* r = rede.get(QNetworkRequest(url));
        apoio::girarAte([r] { return r->isFinished(); });
        const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray corpo = r->readAll();
        delete r;
        return {status, corpo};
    }
    QTemporaryDir pasta;
    QString raiz;
    Projeto projeto;
};

TEST_F(PreparoDeAbertura, AProjectFileIsServedOnLoopbackAndNeverAsAFileAddress) {
    const auto p = preparar(u"file://"_s + projeto.caminho + u"/docs/guia.html"_s, projeto);
    ASSERT_FALSE(p.falha.has_value()) << p.falha->saida.toStdString();
    EXPECT_EQ(p.caminhoLocal, projeto.caminho + u"/docs/guia.html"_s);
    EXPECT_EQ(p.url.scheme(), u"http"_s);
    EXPECT_EQ(p.url.host(), u"127.0.0.1"_s);
    EXPECT_TRUE(p.url.path().endsWith(u"/docs/guia.html"_s));
    EXPECT_EQ(baixar(p.url), (std::pair<int, QByteArray>{200, "<p>guia</p>"}));
    // The project is the root: its other files are there, nothing above it is.
    const QString prefixo = p.url.path().left(p.url.path().indexOf(u"/docs/"_s));
    // A copy keeps host and port, so the path alone changes. The prefix is what stands before
    // "/docs/" in the served address.
    QUrl estilo = p.url;
    estilo.setPath(prefixo + u"/estilo.css"_s);
    EXPECT_EQ(baixar(estilo).first, 200);
    QUrl acima = p.url;
    // The file does exist at that place on disk, so a 404 means that it was refused, not that it
    // is absent.
    acima.setPath(prefixo + u"/../segredo.txt"_s);
    EXPECT_EQ(baixar(acima).first, 404);
    // Without the server's secret prefix nothing is served.
    QUrl semPrefixo = p.url;
    // The same file was served with 200 a moment ago; the missing prefix is the one difference.
    semPrefixo.setPath(u"/docs/guia.html"_s);
    EXPECT_EQ(baixar(semPrefixo).first, 404);

    // A folder opens its index.html, through the same server.
    const auto pastaInteira = preparar(u"./"_s, projeto);
    ASSERT_FALSE(pastaInteira.falha.has_value()) << pastaInteira.falha->saida.toStdString();
    // "./" is resolved against the project folder, and the index name is then added to it.
    EXPECT_EQ(pastaInteira.caminhoLocal, projeto.caminho + u"/index.html"_s);
    // The same port shows that the server already running for this root is used again.
    EXPECT_EQ(pastaInteira.url.port(), p.url.port());

    // A page outside the project is served from its own folder.
    const auto solta = preparar(raiz + u"/solto/pagina.html"_s, projeto);
    ASSERT_FALSE(solta.falha.has_value()) << solta.falha->saida.toStdString();
    // Another root gets another port, so the loose page does not widen what the project's address
    // can reach.
    EXPECT_NE(solta.url.port(), p.url.port());
    EXPECT_EQ(baixar(solta.url).second, "<p>solta</p>");
}

TEST_F(PreparoDeAbertura, EverythingElseBecomesAFailureWithASentence) {
    struct Caso {
        QString texto;
        QString rotulo;
        QString saida;
        QString detalhe;
    };
    // solto/ holds just pagina.html. Asking for the folder therefore looks for its index.html and
    // reports that full path as missing.
    const QString semIndice = raiz + u"/solto/index.html"_s;
    // The detail depends on how far the request got: "open_url" while no file is known, and the
    // absolute path once the text was resolved to one. The relative "falta.html" is resolved
    // against the project folder.
    const QList<Caso> casos = {
        {u""_s, u"Endereço vazio"_s,
         u"Não abri o navegador: o endereço veio vazio. Informe a URL (http/https) ou o caminho do arquivo "
         u"do "
         u"projeto."_s,
         u"open_url"_s},
        {u"mailto:ana@exemplo.com"_s, u"Endereço recusado"_s,
         u"Não abri o navegador: \"mailto:ana@exemplo.com\" não é um endereço http(s) nem um arquivo do projeto."_s,
         u"open_url"_s},
        {u"falta.html"_s, u"Arquivo não existe"_s,
         AberturaDePagina::arquivoInexistente(projeto.caminho + u"/falta.html"_s),
         projeto.caminho + u"/falta.html"_s},
        {raiz + u"/solto"_s, u"Arquivo não existe"_s, AberturaDePagina::arquivoInexistente(semIndice),
         semIndice},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto.toStdString());
        const auto p = preparar(c.texto, projeto);
        ASSERT_TRUE(p.falha.has_value());
        EXPECT_FALSE(p.falha->ok);
        EXPECT_EQ(p.falha->rotulo, c.rotulo);
        EXPECT_EQ(p.falha->saida, c.saida);
        EXPECT_EQ(p.falha->detalhe, c.detalhe);
        // A failure must carry no address, so a caller has nothing to open by mistake.
        EXPECT_TRUE(p.url.isEmpty());
    }

    // The same index.html exists on this disk, so the refusal comes from "onde" alone and not from
    // a failed search for the file.
    Projeto remoto = projeto;
    remoto.onde = u"ssh"_s;
    const auto r = preparar(u"index.html"_s, remoto);
    ASSERT_TRUE(r.falha.has_value());
    EXPECT_EQ(r.falha->rotulo, u"Arquivo remoto"_s);
}

TEST_F(PreparoDeAbertura, ALoopbackAddressIsProbedAndAPublicOneIsNot) {
    // This listener accepts connections but sends no reply, so the probe must be content with a
    // port that answers, without waiting for HTTP.
    QTcpServer ouvindo;
    ASSERT_TRUE(ouvindo.listen(QHostAddress::LocalHost));
    // serverPort is the free port the system picked, as listen was given none.
    const QString vivo = u"localhost:"_s + QString::number(ouvindo.serverPort());
    auto p = preparar(vivo, std::nullopt);
    EXPECT_FALSE(p.falha.has_value());
    EXPECT_EQ(p.url.toString(), u"http://"_s + vivo);

    // Opening and closing a listener gives a port number on which nothing is listening now.
    QTcpServer fechado;
    ASSERT_TRUE(fechado.listen(QHostAddress::LocalHost));
    const quint16 porta = fechado.serverPort();
    fechado.close();
    p = preparar(u"localhost:"_s + QString::number(porta), std::nullopt);
    ASSERT_TRUE(p.falha.has_value());
    EXPECT_EQ(p.falha->rotulo, u"Servidor local parado"_s);
    // The detail names host and port without the scheme, in the same form as in the sentence
    // below.
    EXPECT_EQ(p.falha->detalhe, u"localhost:"_s + QString::number(porta));
    EXPECT_TRUE(p.falha->saida.startsWith(u"Nada está respondendo em localhost:"_s + QString::number(porta) +
                                          u". "_s));

    // The address comes back as it was given, with no question whether the site answers.
    p = preparar(u"https://www.exemplo.com/"_s, std::nullopt);
    EXPECT_FALSE(p.falha.has_value());
    EXPECT_EQ(p.url.toString(), u"https://www.exemplo.com/"_s);
}

} // namespace
