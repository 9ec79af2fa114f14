// The preview server as a browser meets it, over real loopback sockets: the token in the
// first address, the session cookie after it, refusals of wrong tokens, climbs, links out of
// the root and hidden files, unsaved overrides, the failures of opening, and the real PHP
// built-in server behind its router, down to what `encerrar` leaves behind.

#include "core/documentos/servidor_previa.h"

#include "apoio/acesso_do_processo.h"
#include "apoio/caminhos_hostis.h"
#include "apoio/permissoes_de_teste.h"
#include "apoio/repositorio_git.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "apoio/vigia_da_interface.h"
#include "core/app_state/servicos.h"
#include "core/documentos/previa.h"
#include "core/permissoes/permissoes.h"
#include "core/projetos/projeto.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <sys/time.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

// An HTTP answer cut into its parts. A status of 0 means that no status line could be read.
struct Resposta {
    int status = 0;
    QByteArray cabecalhos;
    QByteArray corpo;
    // Finds the first header with this name, ignoring case. The colon is part of the comparison,
    // so "Content" does not match "Content-Type". Splitting at '\n' leaves a '\r' at the end of
    // the line, which trimmed() removes; a missing header gives an empty value.
    QByteArray cabecalho(const QByteArray& nome) const {
        for (const QByteArray& linha : cabecalhos.split('\n'))
            if (linha.toLower().startsWith(QByteArray(nome.toLower() + ':')))
                return linha.mid(nome.size() + 1).trimmed();
        return {};
    }
};

// One request with exactly this target, as raw bytes: nothing normalises the path on the way.
// `host`: the Host header; "127.0.0.1:<porta>", as a browser sends it, unless given.
Resposta pedir(quint16 porta, const QByteArray& alvo, const QByteArray& cookie = {}, QByteArray host = {}) {
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, porta);
    // connectToHost returns before there is a connection, so the state is awaited before anything
    // is written.
    EXPECT_TRUE(apoio::girarAte([&] { return s.state() == QAbstractSocket::ConnectedState; }));
    if (host.isEmpty()) host = "127.0.0.1:" + QByteArray::number(porta);
    // "Connection: close" makes the server's hang-up the end of the answer. The loop below relies
    // on it: it reads until the socket disconnects and does not look at Content-Length.
    QByteArray pedido = "GET " + alvo + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n";
    if (!cookie.isEmpty()) pedido += "Cookie: " + cookie + "\r\n";
    s.write(pedido + "\r\n");
    QByteArray bruto;
    apoio::girarAte([&] {
        bruto += s.readAll();
        return s.state() == QAbstractSocket::UnconnectedState;
    });
    // Takes what may still be in the socket's buffer once the wait is over.
    bruto += s.readAll();
    Resposta r;
    const qsizetype fim = bruto.indexOf("\r\n\r\n");
    const QByteArray cabeca = bruto.left(fim);
    // "HTTP/1.1 403 Forbidden" split at spaces has "403" at index 1. An empty answer has no such
    // item, so value(1) is empty and toInt gives 0.
    r.status = cabeca.split(' ').value(1).toInt();
    r.cabecalhos = cabeca;
    // The 4 skips the "\r\n\r\n" between headers and body.
    r.corpo = bruto.mid(fim + 4);
    return r;
}

// Turns a failed opening into its code, so that a test can compare it. "(nada)" says that nothing
// was thrown; an exception of another type passes through.
QString codigoDe(const std::function<void()>& f) {
    try {
        f();
    } catch (const FalhaServidorPrevia& falha) {
        return falha.codigo;
    }
    return u"(nada)"_s;
}

// Gives a test an empty root folder and a server of its own. The usual path is escrever to fill
// the root, abrir to get an address from `servidor`, and pedir to fetch it over a socket. TearDown
// also runs after a failed ASSERT, so servers and PHP processes are stopped then too.
class ServidorPreviaTeste : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // A second folder unrelated to the root: the target of links that lead out, and the home of
    // loose pages.
    QTemporaryDir fora;
    // One level below `dir`, which leaves room for files just outside the root, such as
    // segredo.txt.
    QString raiz;
    // The server under test, new for each test, asking the process's permissions of the moment.
    ServidorPrevia servidor{apoio::acessoDoProcesso()};

    void SetUp() override {
        apoio::abrirStoreDeTeste();
        apoio::reiniciarPermissoes();
        // A PHP page runs through the door of this computer's commands.
        aguardar(servicos::permissoes().definir(Zona{}, Capacidade::terminalLocal, Permissao::permitir));
        // Canonical because the tests compare it with paths resolved elsewhere, such as PHP's
        // getcwd(); a temporary folder reached through a link would otherwise have two spellings.
        raiz = QFileInfo(dir.path()).canonicalFilePath() + u"/site"_s;
        QDir().mkpath(raiz);
    }
    void TearDown() override {
        aguardar(servidor.encerrar());
        // The previews of a file go through the root's server.
        aguardar(servicos::servidorPrevia().encerrar());
        apoio::reiniciarPermissoes();
    }
    // Creates missing parent folders, and the file is closed on return, so the server finds the
    // bytes on disk. A failed ASSERT here leaves this helper but not the test that called it.
    void escrever(const QString& rel, const QByteArray& bytes) {
        const QString abs = raiz + u'/' + rel;
        QDir().mkpath(QFileInfo(abs).path());
        QFile f(abs);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // `conteudo` is the unsaved text of an editor; without it the preview shows the file on disk.
    ServidorPrevia::Aberta abrir(const QString& rel, std::optional<QString> conteudo = std::nullopt) {
        return aguardar(servidor.abrir(raiz + u'/' + rel, raiz, std::move(conteudo)));
    }
};

TEST_F(ServidorPreviaTeste, TheTokenAddressSetsTheCookieThatLoadsThePagesResources) {
    escrever(u"index.html"_s, "<link href=style.css><img src=img/logo.png>");
    escrever(u"style.css"_s, "p{}");
    escrever(u"img/logo.png"_s, "PNG");
    escrever(u"sub/index.html"_s, "sub");
    const auto aberta = abrir(u"index.html"_s);
    const quint16 porta = aberta.url.port();
    EXPECT_EQ(aberta.url.host(), u"127.0.0.1"_s);
    // "/<token>/index.html" split at '/' gives an empty item, the token and the name, hence index
    // 1.
    const QByteArray token = aberta.url.path().split(u'/').value(1).toLatin1();
    // An ASSERT because errado[23] below needs all 24 characters.
    ASSERT_EQ(token.size(), 24);
    EXPECT_EQ(aberta.url.path(), u'/' + QString::fromLatin1(token) + u"/index.html"_s);

    const Resposta primeira = pedir(porta, aberta.url.path(QUrl::FullyEncoded).toLatin1());
    EXPECT_EQ(primeira.status, 200);
    EXPECT_EQ(primeira.corpo, "<link href=style.css><img src=img/logo.png>");
    EXPECT_EQ(primeira.cabecalho("Content-Type"), "text/html; charset=utf-8");
    const QByteArray cookie = "lumora_preview_" + QByteArray::number(porta) + '=' + token;
    EXPECT_EQ(primeira.cabecalho("Set-Cookie"), cookie + "; Path=/; HttpOnly; SameSite=Strict");

    // An address from the server's root carries no token, so here the cookie alone admits the
    // request.
    const Resposta estilo = pedir(porta, "/style.css", cookie);
    EXPECT_EQ(estilo.status, 200);
    EXPECT_EQ(estilo.cabecalho("Content-Type"), "text/css; charset=utf-8");
    // The cookie is also found when another one comes before it in the header.
    EXPECT_EQ(pedir(porta, "/img/logo.png", "outro=1; " + cookie).corpo, "PNG");
    // A folder answers with its index.html; so do the bare token and "/" with the cookie.
    EXPECT_EQ(pedir(porta, "/" + token + "/sub/", {}).corpo, "sub");
    EXPECT_EQ(pedir(porta, "/" + token, {}).corpo, "<link href=style.css><img src=img/logo.png>");
    EXPECT_EQ(pedir(porta, "/", cookie).status, 200);

    // Neither the token nor the cookie, or a token of the right length that differs once.
    QByteArray errado = token;
    // Replaces the last character by one that surely differs: 'a' becomes 'b', anything else
    // becomes 'a'.
    errado[23] = errado[23] == 'a' ? 'b' : 'a';
    EXPECT_EQ(pedir(porta, "/style.css").status, 404);
    EXPECT_EQ(pedir(porta, "/" + errado + "/style.css").status, 404);
    EXPECT_EQ(pedir(porta, "/style.css", "lumora_preview_" + QByteArray::number(porta) + '=' + errado).status,
              404);
    // The right token under the cookie name of another port does not count.
    EXPECT_EQ(pedir(porta, "/style.css", "lumora_preview_1=" + token).status, 404);
    // A missing file gives the same 404 as a wrong token, so the status does not tell the two
    // apart.
    EXPECT_EQ(pedir(porta, "/nada.html", cookie).status, 404);
}

TEST_F(ServidorPreviaTeste, ClimbsLinksOutAndHiddenFilesAreNeverServed) {
    escrever(u"index.html"_s, "ok");
    escrever(u".env"_s, "SENHA=1");
    escrever(u".git/config"_s, "[core]");
    {
        // Placed beside the root folder, exactly one ".." away, so the climbs below would find a
        // real file.
        QFile f(QFileInfo(dir.path()).canonicalFilePath() + u"/segredo.txt"_s);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("segredo");
    }
    // Stays empty and is closed at the end of the statement; it only has to exist as a link
    // target.
    QFile(fora.path() + u"/fora.html"_s).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::link(fora.path(), raiz + u"/saida"_s));
    ASSERT_TRUE(QFile::link(fora.path() + u"/fora.html"_s, raiz + u"/ligado.html"_s));
    const auto aberta = abrir(u"index.html"_s);
    const quint16 porta = aberta.url.port();
    const QByteArray t = "/" + aberta.url.path().split(u'/').value(1).toLatin1();
    // The targets leave the root in different ways: encoded dots in either case, a climb that
    // first enters "a" and then goes up twice, a linked folder, a linked file, and a separator
    // encoded as %2f.
    for (const QByteArray& alvo : QByteArrayList{t + "/%2e%2e/segredo.txt", t + "/%2E%2E/segredo.txt",
                                                 t + "/a/%2e%2e/%2e%2e/segredo.txt", t + "/saida/fora.html",
                                                 t + "/ligado.html", t + "/..%2fsegredo.txt"}) {
        SCOPED_TRACE(alvo.toStdString());
        const Resposta r = pedir(porta, alvo);
        EXPECT_EQ(r.status, 403);
        EXPECT_TRUE(r.corpo.isEmpty());
    }
    // These lie inside the root, so the answer is 404, as if they did not exist, and not the 403
    // of a path that leads out. "%2egit" shows that the name is judged after decoding.
    for (const QByteArray& alvo : QByteArrayList{t + "/.env", t + "/.git/config", t + "/%2egit/config"})
        EXPECT_EQ(pedir(porta, alvo).status, 404) << alvo.toStdString();

    // The path is inside the root, but the file it links to is not, and that is what counts.
    EXPECT_EQ(codigoDe([&] { abrir(u"ligado.html"_s); }), u"arquivo_fora_do_projeto"_s);
    EXPECT_EQ(codigoDe([&] { abrir(u"nada.html"_s); }), u"arquivo_inexistente"_s);
    // The page exists; it is the root folder "x" that does not.
    EXPECT_EQ(codigoDe([&] { aguardar(servidor.abrir(raiz + u"/index.html"_s, raiz + u"/x"_s)); }),
              u"raiz_inexistente"_s);
    EXPECT_EQ(codigoDe([&] {
                  aguardar(
                      servidor.abrir(QFileInfo(dir.path()).canonicalFilePath() + u"/segredo.txt"_s, raiz));
              }),
              u"arquivo_fora_do_projeto"_s);
}

TEST_F(ServidorPreviaTeste, HiddenFilesStayHiddenBehindLinksAndTheHostileTableIsNeverServed) {
    // Supplies a root with hostile entries and watches the content outside it, so this test uses
    // the scene's root and not the fixture's `raiz`.
    const apoio::CenaHostil cena(u"site"_s);
    const QString r = cena.raiz();
    const auto gravar = [&r](const QString& rel, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(r + u'/' + rel).path());
        QFile f(r + u'/' + rel);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    gravar(u"index.html"_s, "ok");
    gravar(u".env"_s, "SENHA=1");
    gravar(u"config/env.txt"_s, "SENHA=2");
    // A harmless name leading to a hidden file, and a hidden name leading to a harmless one.
    ASSERT_TRUE(QFile::link(u".env"_s, r + u"/publico.txt"_s));
    ASSERT_TRUE(QFile::link(u"config/env.txt"_s, r + u"/.envrc"_s));
    QDir().mkpath(r + u"/.git"_s);
    // The request for repo/config names nothing hidden; ".git" appears only once the link is
    // resolved.
    ASSERT_TRUE(QFile::link(u".git"_s, r + u"/repo"_s));
    gravar(u".git/config"_s, "[core]");
    const auto aberta = aguardar(servidor.abrir(r + u"/index.html"_s, r));
    const quint16 porta = aberta.url.port();
    const QByteArray t = "/" + aberta.url.path().split(u'/').value(1).toLatin1();
    // Shows that the refusal of .envrc below comes from its hidden name, since its target is
    // served.
    EXPECT_EQ(pedir(porta, t + "/config/env.txt").corpo, "SENHA=2") << "the file itself is served";
    // Both ends are judged: publico.txt and repo/config resolve to something hidden, while .envrc
    // is hidden as requested. The links stay inside the root, hence 404 and not 403.
    for (const QByteArray& alvo : QByteArrayList{t + "/publico.txt", t + "/.envrc", t + "/repo/config"}) {
        SCOPED_TRACE(alvo.toStdString());
        const Resposta resposta = pedir(porta, alvo);
        EXPECT_EQ(resposta.status, 404);
        EXPECT_TRUE(resposta.corpo.isEmpty());
    }

    // The rule behind the table: what leads out of the root, or cannot be resolved as in a loop of
    // links, gives 403; what stays under the root but is no ordinary file there gives 404.
    const struct {
        apoio::TipoHostil tipo;
        int status;
    } esperados[] = {
        {apoio::TipoHostil::linkParaArquivoFora, 403},
        {apoio::TipoHostil::linkParaPastaFora, 403},
        {apoio::TipoHostil::linkParaDevZero, 403},
        {apoio::TipoHostil::linkTrocadoNaAbertura, 403},
        {apoio::TipoHostil::lacoDeLinks, 403},
        {apoio::TipoHostil::sobeComPontos, 403},
        // An absolute path is a path under the root here, where nothing is.
        {apoio::TipoHostil::absolutoFora, 404},
        {apoio::TipoHostil::fifo, 404},
        {apoio::TipoHostil::soquete, 404},
        {apoio::TipoHostil::nomeComQuebra, 404},
        {apoio::TipoHostil::nomeComControle, 404},
    };
    for (const apoio::CasoHostil& caso : cena.casos()) {
        SCOPED_TRACE(caso.nome);
        const auto esperado = std::find_if(std::begin(esperados), std::end(esperados),
                                           [&](const auto& e) { return e.tipo == caso.tipo; });
        // A large file is streamed in pieces (see StreamsALargeFileWhole).
        if (esperado == std::end(esperados)) continue;
        // Encoding segment by segment keeps line breaks and control characters out of the request
        // line, while ".." passes unchanged because dots are not encoded. Dropping empty parts
        // turns an absolute path into one below the token.
        QByteArray alvo = t;
        for (const QString& segmento : caso.caminho.split(u'/', Qt::SkipEmptyParts))
            alvo += '/' + QUrl::toPercentEncoding(segmento);
        // Lives until the end of this round, so it is in place while the server opens the file.
        const apoio::TrocaNaAbertura troca(cena);
        const Resposta resposta = pedir(porta, alvo);
        EXPECT_EQ(resposta.status, esperado->status);
        EXPECT_TRUE(resposta.corpo.isEmpty()) << resposta.corpo.left(100).toStdString();
        // If the swap had not happened during the opening, the 403 would prove nothing about it.
        if (caso.tipo == apoio::TipoHostil::linkTrocadoNaAbertura) EXPECT_TRUE(troca.trocou());
        // The request must not have changed what lies outside the root either.
        EXPECT_TRUE(cena.foraIntacto()) << cena.conteudoDeFora().toStdString();
    }
}

TEST_F(ServidorPreviaTeste, AnUnsavedEditIsServedUntilThePreviewWithoutIt) {
    escrever(u"index.html"_s, "salvo");
    escrever(u"outra.html"_s, "outra salva");
    // The text is passed along and not written: the disk still holds "salvo", as the last check
    // shows. The accents and the tick test that it is served as UTF-8.
    const auto editada = abrir(u"index.html"_s, u"não salvo ✓"_s);
    const QByteArray alvo = editada.url.path(QUrl::FullyEncoded).toLatin1();
    EXPECT_EQ(QString::fromUtf8(pedir(editada.url.port(), alvo).corpo), u"não salvo ✓"_s);
    // Another file's preview leaves this override alone; the same file's preview clears it.
    abrir(u"outra.html"_s);
    EXPECT_EQ(QString::fromUtf8(pedir(editada.url.port(), alvo).corpo), u"não salvo ✓"_s);
    // Opening without text removes the override. Since the address stays the same, a browser tab
    // already open shows the saved page on reload.
    const auto salva = abrir(u"index.html"_s);
    EXPECT_EQ(salva.url, editada.url) << "one server per root, the same port and token";
    EXPECT_EQ(pedir(salva.url.port(), alvo).corpo, "salvo");
}

TEST_F(ServidorPreviaTeste, StreamsALargeFileWhole) {
    // The odd 17 bytes make the last piece a partial one, which must arrive too.
    QByteArray grande(3 * 1024 * 1024 + 17, 'x');
    // Marks the start of each 4096-byte block with a letter from 'a' to 'z' in turn, so the
    // comparison sees the order of the content and not just its length.
    for (int i = 0; i < grande.size(); i += 4096)
        grande[i] = char('a' + (i / 4096) % 26);
    escrever(u"dados.wasm"_s, grande);
    escrever(u"index.html"_s, "i");
    const auto aberta = abrir(u"index.html"_s);
    const QByteArray t = "/" + aberta.url.path().split(u'/').value(1).toLatin1();
    const Resposta r = pedir(aberta.url.port(), t + "/dados.wasm");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.cabecalho("Content-Type"), "application/wasm");
    EXPECT_EQ(r.corpo.size(), grande.size());
    // Compared inside EXPECT_TRUE so that a failure does not print three megabytes.
    EXPECT_TRUE(r.corpo == grande);
}

TEST_F(ServidorPreviaTeste, PhpFailsUnsavedOrWithoutTheProgram) {
    escrever(u"index.php"_s, "<?php echo 1;");
    // PHP executes the file on disk, so unsaved text is refused; otherwise the page shown would be
    // the older saved one.
    EXPECT_EQ(codigoDe([&] { abrir(u"index.php"_s, u"<?php echo 2;"_s); }), u"php_nao_salvo"_s);
    servidor.programaPhp = u"php-que-nao-existe-lumora"_s;
    const QString codigo = codigoDe([&] { abrir(u"index.php"_s); });
    EXPECT_EQ(codigo, u"php_nao_instalado"_s);
    // A known code has a sentence of its own; an unknown one such as "xyz" is quoted in the
    // general message.
    EXPECT_EQ(servidor_previa::mensagemFalhaServidorPrevia(FalhaServidorPrevia(codigo)),
              u"PHP não está instalado neste aparelho. Instale o PHP para executar a prévia."_s);
    EXPECT_EQ(servidor_previa::mensagemFalhaServidorPrevia(FalhaServidorPrevia(u"xyz"_s)),
              u"Não consegui iniciar a prévia local (xyz)."_s);
}

// PHP runs the project's code on this computer: only through the door of its commands, which
// asks first; refused, no PHP process starts.
TEST_F(ServidorPreviaTeste, APhpPreviewRunsOnlyWhenThisComputersCommandsAreAllowed) {
    ASSERT_FALSE(QStandardPaths::findExecutable(u"php"_s).isEmpty()) << "php-cli is part of the test machine";
    escrever(u"index.php"_s, "<?php echo 'rodou';");
    escrever(u"index.html"_s, "<p>estatico</p>");
    // Replaces the permission granted in SetUp. The empty process list shows that the refusal
    // comes before PHP is started.
    aguardar(servicos::permissoes().definir(Zona{}, Capacidade::terminalLocal, Permissao::negar));
    EXPECT_EQ(codigoDe([&] { abrir(u"index.php"_s); }), u"php_recusado"_s);
    EXPECT_TRUE(servidor.processosPhpParaTeste().isEmpty());
    EXPECT_EQ(abrir(u"index.html"_s).url.host(), u"127.0.0.1"_s) << "a static page needs no command door";

    aguardar(servicos::permissoes().definir(Zona{}, Capacidade::terminalLocal, Permissao::perguntar));
    QStringList perguntas;
    bool resposta = false;
    // Stands in for the person who answers. It captures `resposta` by reference, so setting that
    // to true further down changes the next answer without a new handler.
    apoio::pedidosDeTeste().autorizacao = [&](Zona, Capacidade c,
                                              PedidoDeAutorizacao p) -> QCoro::Task<bool> {
        EXPECT_EQ(c, Capacidade::terminalLocal);
        perguntas << p.pedido;
        co_return resposta;
    };
    EXPECT_EQ(codigoDe([&] { abrir(u"index.php"_s); }), u"php_recusado"_s);
    ASSERT_EQ(perguntas.size(), 1);
    // The question shows the command, the folder it serves and, in parentheses, the page relative
    // to the root.
    EXPECT_EQ(perguntas.first(), u"php -S 127.0.0.1 -t "_s + raiz + u" (index.php)"_s);
    EXPECT_TRUE(servidor.processosPhpParaTeste().isEmpty());
    resposta = true;
    const auto aberta = abrir(u"index.php"_s);
    // The earlier refusal was not remembered: the second opening asked again.
    EXPECT_EQ(perguntas.size(), 2);
    EXPECT_EQ(pedir(aberta.url.port(), aberta.url.path(QUrl::FullyEncoded).toLatin1()).corpo, "rodou");
    // Removed before `perguntas` and `resposta`, which it holds by reference, go out of scope.
    apoio::pedidosDeTeste().autorizacao = {};
    EXPECT_EQ(
        servidor_previa::mensagemFalhaServidorPrevia(FalhaServidorPrevia(u"php_recusado"_s)),
        u"A prévia PHP executa o código do projeto neste aparelho: libere os comandos deste computador em "
        u"Ajustes → Permissões."_s);
}

// A file outside every project is served alone: never the folder around it (a home folder
// with its other files), and a FIFO there is refused instead of waited on.
TEST_F(ServidorPreviaTeste, AFileOutsideEveryProjectIsServedAloneAndAProjectsFileWithItsFolder) {
    // With no project known, the page in `casa` belongs to none and is treated as a loose file.
    servicos::projetos().esquecerTudo();
    const QString casa = QFileInfo(fora.path()).canonicalFilePath();
    apoio::escreverArquivo(casa + u"/pagina.html"_s, "<p>solta</p>");
    apoio::escreverArquivo(casa + u"/segredo.txt"_s, "chave");
    const Previa::Servido servido =
        Previa::servidoDe(servicos::anfitriaoDaPrevia(), casa + u"/pagina.html"_s);
    EXPECT_NE(servido.raiz, casa);
    // Hidden entries are listed too, so the copy's folder holds the page and no other file, not
    // even a dot file.
    EXPECT_EQ(QDir(servido.raiz).entryList(QDir::Files | QDir::Hidden), QStringList{u"pagina.html"_s});
    const QUrl url = aguardar(Previa::enderecoLocal(servicos::anfitriaoDaPrevia(), casa + u"/pagina.html"_s));
    const Resposta pagina = pedir(url.port(), url.path(QUrl::FullyEncoded).toLatin1());
    EXPECT_EQ(pagina.status, 200);
    EXPECT_EQ(pagina.corpo, "<p>solta</p>");
    const QByteArray token = url.path().split(u'/').value(1).toLatin1();
    const QByteArray cookie = "lumora_preview_" + QByteArray::number(url.port()) + '=' + token;
    // Tried with the cookie and with the token, so the 404 means that the neighbour is absent from
    // the served folder, not that the request lacked access.
    EXPECT_EQ(pedir(url.port(), "/segredo.txt", cookie).status, 404);
    EXPECT_EQ(pedir(url.port(), "/" + token + "/segredo.txt").status, 404);
    EXPECT_NE(pedir(url.port(), "/" + token + "/../segredo.txt").status, 200);

    // Changed since: previewed again, the copy is the file as it is now.
    apoio::escreverArquivo(casa + u"/pagina.html"_s, "<p>nova</p>");
    const QUrl denovo =
        aguardar(Previa::enderecoLocal(servicos::anfitriaoDaPrevia(), casa + u"/pagina.html"_s));
    EXPECT_EQ(pedir(denovo.port(), denovo.path(QUrl::FullyEncoded).toLatin1()).corpo, "<p>nova</p>");

    // Opening a FIFO for reading blocks until someone writes to it. This one has no writer, so the
    // test would hang here if the file were opened that way before its type was checked.
    ASSERT_EQ(::mkfifo(QFile::encodeName(casa + u"/fila.html"_s).constData(), 0600), 0);
    EXPECT_EQ(codigoDe([&] { Previa::servidoDe(servicos::anfitriaoDaPrevia(), casa + u"/fila.html"_s); }),
              u"arquivo_inexistente"_s);
    EXPECT_EQ(
        codigoDe([&] { Previa::servidoDe(servicos::anfitriaoDaPrevia(), casa + u"/nao-existe.html"_s); }),
        u"arquivo_inexistente"_s);

    // Inside a local project: the project's folder, its other files with it.
    Projeto p;
    p.nome = u"site"_s;
    p.caminho = raiz;
    p.onde = u"local"_s;
    servicos::projetos().substituirRecentes({p});
    escrever(u"index.html"_s, "<p>site</p>");
    const Previa::Servido doProjeto =
        Previa::servidoDe(servicos::anfitriaoDaPrevia(), raiz + u"/index.html"_s);
    // For a project the original folder and path are used, with no copy in between.
    EXPECT_EQ(doProjeto.raiz, raiz);
    EXPECT_EQ(doProjeto.arquivo, raiz + u"/index.html"_s);
    // Empties the shared project list again, so the project at this temporary folder does not
    // remain in it.
    servicos::projetos().esquecerTudo();
}

// Copies of loose files are a person's own files in a second place: previewing many keeps only
// the newest (the one just previewed among them, however old its folder), and stopping the
// preview servers, as quitting does, removes them all.
TEST_F(ServidorPreviaTeste, CopiesOfLooseFilesKeepOnlyTheNewestAndGoWhenThePreviewsStop) {
    servicos::projetos().esquecerTudo();
    const QString casa = QFileInfo(fora.path()).canonicalFilePath();
    // Each copy's folder is dated one minute after the one before, as if previewed in turn.
    const qint64 base = QDateTime::currentSecsSinceEpoch() - 3600;
    // Changes the access and modification times of the copy's folder, not of the page in it.
    auto datar = [](const QString& pasta, qint64 segundos) {
        const struct timeval t[2] = {{time_t(segundos), 0}, {time_t(segundos), 0}};
        ASSERT_EQ(::utimes(QFile::encodeName(pasta).constData(), t), 0);
    };
    QStringList raizes;
    // With ten kept there are 13 copies: numbers 0 to 2 are removed and 3 to 12 stay.
    const int total = Previa::kPreviasGuardadas + 3;
    for (int i = 0; i < total; ++i) {
        const QString nome = u"/pagina-%1.html"_s.arg(i);
        apoio::escreverArquivo(casa + nome, "<p>" + QByteArray::number(i) + "</p>");
        const Previa::Servido servido = Previa::servidoDe(servicos::anfitriaoDaPrevia(), casa + nome);
        // Dated after servidoDe returns, because creating the copy gives the folder the current
        // time. While the older ones are being removed, the new copy is therefore the newest.
        datar(servido.raiz, base + 60 * i);
        raizes << servido.raiz;
    }
    // The copies' folders are siblings, so the parent of any one is the folder to count in, even
    // though the first copy itself is gone by now.
    const QDir avulsas(QFileInfo(raizes.first()).absolutePath());
    EXPECT_EQ(avulsas.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), Previa::kPreviasGuardadas);
    for (int i = 0; i < total; ++i)
        EXPECT_EQ(QFileInfo::exists(raizes.at(i)), i >= total - Previa::kPreviasGuardadas) << i;

    // The oldest kept one previewed again takes no other's place: the same ten stay.
    const int antiga = total - Previa::kPreviasGuardadas;
    const Previa::Servido denovo =
        Previa::servidoDe(servicos::anfitriaoDaPrevia(), casa + u"/pagina-%1.html"_s.arg(antiga));
    // The same source leads to the same folder, so previewing it again adds nothing to the count.
    EXPECT_EQ(denovo.raiz, raizes.at(antiga));
    EXPECT_TRUE(QFileInfo::exists(denovo.arquivo));
    EXPECT_EQ(avulsas.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), Previa::kPreviasGuardadas);
    for (int i = antiga; i < total; ++i)
        EXPECT_TRUE(QFileInfo::exists(raizes.at(i))) << i;

    // A loose page served, then every server stopped: no copy stays, the person's files do.
    const QUrl url =
        aguardar(Previa::enderecoLocal(servicos::anfitriaoDaPrevia(), casa + u"/pagina-0.html"_s));
    // The copy of page 0 was among those removed; it is made anew from the person's file.
    EXPECT_EQ(pedir(url.port(), url.path(QUrl::FullyEncoded).toLatin1()).corpo, "<p>0</p>");
    aguardar(servicos::servidorPrevia().encerrar());
    // The common folder itself goes, not just the copies in it.
    EXPECT_FALSE(avulsas.exists());
    for (int i = 0; i < total; ++i)
        EXPECT_TRUE(QFileInfo::exists(casa + u"/pagina-%1.html"_s.arg(i))) << i;
}

TEST_F(ServidorPreviaTeste, MimeTypesByExtension) {
    // Extensions are compared without regard to case, and one outside the table, such as .txt,
    // falls back to application/octet-stream.
    const QList<std::pair<QString, QString>> casos = {
        {u"a.HTML"_s, u"text/html; charset=utf-8"_s},
        {u"a.xhtml"_s, u"text/html; charset=utf-8"_s},
        {u"a.mjs"_s, u"text/javascript; charset=utf-8"_s},
        {u"a.json"_s, u"application/json; charset=utf-8"_s},
        {u"a.svg"_s, u"image/svg+xml"_s},
        {u"a.jpeg"_s, u"image/jpeg"_s},
        {u"a.ico"_s, u"image/x-icon"_s},
        {u"a.webp"_s, u"image/webp"_s},
        {u"a.gif"_s, u"image/gif"_s},
        {u"a.txt"_s, u"application/octet-stream"_s},
    };
    for (const auto& [arquivo, tipo] : casos)
        EXPECT_EQ(ServidorPrevia::mimeParaTeste(arquivo), tipo) << arquivo.toStdString();
    EXPECT_TRUE(servidor_previa::iguaisEmTempoConstante("abc", "abc"));
    EXPECT_FALSE(servidor_previa::iguaisEmTempoConstante("abc", "abd"));
    // A shorter value that matches as far as it goes is still different.
    EXPECT_FALSE(servidor_previa::iguaisEmTempoConstante("abc", "ab"));
}

bool processoVivo(qint64 pid) {
    // Signal 0 delivers nothing and just reports whether the process can be signalled. A child
    // that ended but was not yet waited for still counts as existing, so false also means that it
    // was reaped.
    return ::kill(static_cast<pid_t>(pid), 0) == 0;
}

TEST_F(ServidorPreviaTeste, RunsPhpInItsOwnFolderBehindTheTokenAndLeavesNothingBehind) {
    ASSERT_FALSE(QStandardPaths::findExecutable(u"php"_s).isEmpty()) << "php-cli is part of the test machine";
    escrever(u"app/pagina.php"_s, "<?php echo getcwd(), '|', $_SERVER['SCRIPT_NAME'];");
    escrever(u"app/estilo.css"_s, "p{}");
    escrever(u"app/doc.xhtml"_s, "<x/>");
    escrever(u".env"_s, "SENHA=1");
    const auto aberta = abrir(u"app/pagina.php"_s);
    const quint16 porta = aberta.url.port();
    const QByteArray token = aberta.url.path().split(u'/').value(1).toLatin1();
    const Resposta pagina = pedir(porta, aberta.url.path(QUrl::FullyEncoded).toLatin1());
    EXPECT_EQ(pagina.status, 200);
    // The page runs in its own folder, "app", though the server's root is `raiz`, so relative
    // includes work. SCRIPT_NAME is "/app/pagina.php": the token is not passed on to the page.
    EXPECT_EQ(QString::fromUtf8(pagina.corpo), raiz + u"/app|/app/pagina.php"_s);
    const QByteArray cookie = "lumora_preview_" + QByteArray::number(porta) + '=' + token;
    EXPECT_TRUE(pagina.cabecalho("Set-Cookie").startsWith(cookie));
    EXPECT_TRUE(pagina.cabecalho("Set-Cookie").contains("HttpOnly"));
    EXPECT_TRUE(pagina.cabecalho("Set-Cookie").contains("SameSite=Strict"));
    const Resposta estilo = pedir(porta, "/app/estilo.css", cookie);
    EXPECT_EQ(estilo.status, 200);
    EXPECT_EQ(estilo.cabecalho("Content-Type"), "text/css; charset=utf-8");
    // The router sends .xhtml as a plain stream, unlike the table for static pages, which gives
    // text/html.
    EXPECT_TRUE(pedir(porta, "/app/doc.xhtml", cookie)
                    .cabecalho("Content-Type")
                    .startsWith("application/octet-stream"));
    EXPECT_EQ(pedir(porta, "/app/estilo.css").status, 404);
    QByteArray errado = token;
    errado[0] = errado[0] == 'a' ? 'b' : 'a';
    EXPECT_EQ(pedir(porta, "/" + errado + "/app/estilo.css").status, 404);
    // The cookie is valid, so this 404 is due to the hidden name.
    EXPECT_EQ(pedir(porta, "/.env", cookie).status, 404);
    EXPECT_EQ(pedir(porta, "/app/", cookie).status, 404) << "a folder is never served by the router";

    // A second preview of the same root reuses the running server.
    EXPECT_EQ(abrir(u"app/pagina.php"_s).url, aberta.url);
    // Process and router are noted before encerrar, so that the checks after it know which pid and
    // paths to look for.
    const QList<qint64> processos = servidor.processosPhpParaTeste();
    const QStringList roteadores = servidor.roteadoresParaTeste();
    ASSERT_EQ(processos.size(), 1);
    ASSERT_EQ(roteadores.size(), 1);
    EXPECT_TRUE(QFileInfo(roteadores.first()).fileName().startsWith(u"lumora-preview-"_s));
    // Masks out everything but the permissions of group and others; nothing may be left.
    EXPECT_EQ(QFileInfo(QFileInfo(roteadores.first()).path()).permissions() &
                  (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                   QFile::WriteOther | QFile::ExeOther),
              QFileDevice::Permissions{})
        << "the router's folder is private to this user";

    aguardar(servidor.encerrar());
    EXPECT_FALSE(processoVivo(processos.first()));
    EXPECT_FALSE(QFile::exists(roteadores.first()));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(roteadores.first()).path()));
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, porta);
    // Ends at either outcome, refused or connected, so that a server still listening shows up as a
    // failure at once.
    apoio::girarAte(
        [&] {
            return s.state() == QAbstractSocket::UnconnectedState ||
                   s.state() == QAbstractSocket::ConnectedState;
        },
        5'000);
    EXPECT_NE(s.state(), QAbstractSocket::ConnectedState) << "no server answers after encerrar";
}

// Two pages of one root opened together: the second waits for the server the first starts,
// and both get it.
TEST_F(ServidorPreviaTeste, TwoPhpPagesOpenedTogetherShareTheServerTheFirstStarts) {
    ASSERT_FALSE(QStandardPaths::findExecutable(u"php"_s).isEmpty()) << "php-cli is part of the test machine";
    escrever(u"a.php"_s, "<?php echo 'a';");
    escrever(u"b.php"_s, "<?php echo 'b';");
    // Both calls are made before either is awaited. Awaiting the first one here would test the
    // reuse of a running server, not the meeting with one that is still starting.
    auto primeira = servidor.abrir(raiz + u"/a.php"_s, raiz, std::nullopt);
    auto segunda = servidor.abrir(raiz + u"/b.php"_s, raiz, std::nullopt);
    const auto a = aguardar(std::move(primeira));
    const auto b = aguardar(std::move(segunda));
    EXPECT_EQ(a.url.port(), b.url.port());
    EXPECT_EQ(servidor.processosPhpParaTeste().size(), 1);
    EXPECT_EQ(pedir(a.url.port(), a.url.path(QUrl::FullyEncoded).toLatin1()).corpo, "a");
    EXPECT_EQ(pedir(b.url.port(), b.url.path(QUrl::FullyEncoded).toLatin1()).corpo, "b");
}

// Both servers: a dot file reached through an in-root link stays hidden, and a request that
// names another host (a rebinding page that learned the token) is refused even with it.
TEST_F(ServidorPreviaTeste, LinksToDotFilesAndOtherHostsAreRefusedByBothServers) {
    ASSERT_FALSE(QStandardPaths::findExecutable(u"php"_s).isEmpty()) << "php-cli is part of the test machine";
    escrever(u"index.html"_s, "ok");
    escrever(u"index.php"_s, "<?php echo 'php';");
    escrever(u".env"_s, "SECRET=abc");
    escrever(u".git/config"_s, "[core]");
    ASSERT_TRUE(QFile::link(u".env"_s, raiz + u"/pub.txt"_s));
    ASSERT_TRUE(QFile::link(u".git"_s, raiz + u"/cfg"_s));
    // The page's type chooses the server: index.html goes to the static one and index.php to PHP.
    // The same requests then run against both.
    for (const char* pagina : {"index.html", "index.php"}) {
        SCOPED_TRACE(pagina);
        const auto aberta = abrir(QString::fromLatin1(pagina));
        const quint16 porta = aberta.url.port();
        const QByteArray t = "/" + aberta.url.path().split(u'/').value(1).toLatin1();
        const QByteArray p = ':' + QByteArray::number(porta);
        EXPECT_EQ(pedir(porta, t + '/' + pagina).status, 200);
        // "localhost" with the right port is accepted just like 127.0.0.1.
        EXPECT_EQ(pedir(porta, t + '/' + pagina, {}, "localhost" + p).status, 200);
        for (const QByteArray& alvo :
             QByteArrayList{t + "/.env", t + "/.git/config", t + "/pub.txt", t + "/cfg/config"}) {
            SCOPED_TRACE(alvo.toStdString());
            const Resposta r = pedir(porta, alvo);
            EXPECT_EQ(r.status, 404);
            // The status alone is not enough here: the body of a 404 may hold text, but nothing of
            // the hidden files.
            EXPECT_FALSE(r.corpo.contains("SECRET")) << r.corpo.toStdString();
            EXPECT_FALSE(r.corpo.contains("[core]")) << r.corpo.toStdString();
        }
        for (const QByteArray& host :
             QByteArrayList{"atacante.example" + p, "127.0.0.1", "localhost:1" + p, "127.0.0.1.nip.io" + p}) {
            SCOPED_TRACE(host.toStdString());
            const Resposta r = pedir(porta, t + '/' + pagina, {}, host);
            EXPECT_EQ(r.status, 403);
            EXPECT_TRUE(r.corpo.isEmpty()) << r.corpo.toStdString();
        }
    }
}

TEST_F(ServidorPreviaTeste, AnotherProgramOnThePhpPortIsNotTakenForTheServer) {
    ASSERT_FALSE(QStandardPaths::findExecutable(u"php"_s).isEmpty());
    // A program that answers every request but knows nothing of the router's secret: a port
    // taken by it is never handed to the browser.
    QTemporaryDir falso;
    const QString script = falso.path() + u"/php"_s;
    {
        // The inner block closes the script before it is run; Linux refuses to execute a file that
        // is still open for writing.
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // PHP's own server on the port it is given, without the router.
        f.write("#!/bin/sh\nexec php -S \"$2\" -t \"" + QFile::encodeName(falso.path()) + "\"\n");
    }
    // Without the owner's execute bit the script could not be started, and the test would see a
    // different failure.
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    escrever(u"index.php"_s, "<?php echo 1;");
    servidor.programaPhp = script;
    {
        // Gives the other server a page of the same name, so that a successful answer alone cannot
        // pass for the router's.
        QFile f(falso.path() + u"/index.php"_s);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<?php echo 'sou outro';");
    }
    EXPECT_EQ(codigoDe([&] { abrir(u"index.php"_s); }), u"php_nao_iniciou"_s);
    // A failed start removes what it had begun, both the process and the router's file.
    EXPECT_TRUE(servidor.processosPhpParaTeste().isEmpty());
    EXPECT_TRUE(servidor.roteadoresParaTeste().isEmpty());
}

} // namespace

// A PHP that takes its time before it listens (a cold start, a busy machine) never holds the
// interface thread: the start and the probes that wait for its port are awaited, not waited on.
// Its own suite, run alone: it measures how long the interface thread is held.
class ServidorPreviaSemTravar : public ServidorPreviaTeste {};

TEST_F(ServidorPreviaSemTravar, ASlowPhpStartNeverHoldsTheInterfaceThread) {
    const QString php = QStandardPaths::findExecutable(u"php"_s);
    ASSERT_FALSE(php.isEmpty()) << "php-cli is part of the test machine";
    // Kept outside the served root.
    const QString lento = fora.path() + u"/php-lento"_s;
    {
        QFile f(lento);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Waits a second and then becomes the real PHP: exec keeps the same process, so stopping
        // it stops PHP, and "$@" passes the arguments on unchanged.
        f.write("#!/bin/sh\nsleep 1\nexec '" + QFile::encodeName(php) + "' \"$@\"\n");
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }
    servidor.programaPhp = lento;
    escrever(u"index.php"_s, "<?php echo 'pronto';");
    // Created just before the opening, so that writing the files above is not part of the
    // measurement.
    apoio::VigiaDaInterface vigia;
    const auto aberta = abrir(u"index.php"_s);
    // A start that blocked would hold the interface thread for at least the second that the script
    // sleeps.
    EXPECT_LE(vigia.maiorRetencaoMs(), apoio::VigiaDaInterface::kRetencaoAceitaMs) << vigia.resumo();
    // The slow start must also end in a working page, not merely return early.
    EXPECT_EQ(pedir(aberta.url.port(), aberta.url.path(QUrl::FullyEncoded).toLatin1()).corpo, "pronto");
}
