// Language servers: which one serves a file and where it runs, the session's framing and
// failures against a scripted server, real clangd on a small C++ project, and the
// rename edits turned into whole files.

#include "core/lsp/lsp.h"
#include "core/lsp/lsp_resumo.h"
#include "core/rede/canal_jsonrpc.h"

#include "apoio/caminhos_hostis.h"
#include "apoio/programas_falsos.h"
#include "apoio/tarefa.h"

#include "core/base/erros.h"
#include "core/nucleo/processo.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using apoio::aguardar;

void escrever(const QString& caminho, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(caminho).path());
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray ler(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

template <typename F> QString erroDe(F&& f) {
    try {
        f();
    } catch (const ErroDeEstado& e) {
        return e.mensagem();
    } catch (const ErroDePrazo& e) {
        return e.mensagem();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what()).remove(u"FormatException: "_s);
    }
    return u"<sem erro>"_s;
}

// A client whose lookup finds only these names, at made-up paths.
Lsp comExecutaveis(QStringList achados) {
    return Lsp([achados](const QString& n) -> std::optional<QString> {
        if (achados.contains(n)) return u"/opt/bin/"_s + n;
        return std::nullopt;
    });
}

class CaminhoTrocado {
public:
    explicit CaminhoTrocado(const QByteArray& path) : _antes(qgetenv("PATH")) { qputenv("PATH", path); }
    ~CaminhoTrocado() { qputenv("PATH", _antes); }

private:
    QByteArray _antes;
};

} // namespace

// ---- discovery

TEST(LspDescoberta, MessagesWhenNoServerServesTheFile) {
    const Lsp lsp = comExecutaveis({});
    EXPECT_FALSE(lsp.descobrir(u"/p/main.PY"_s));
    EXPECT_EQ(lsp.executaveisPara(u"/p/main.PY"_s), (QStringList{u"pyright-langserver"_s, u"pylsp"_s}));
    EXPECT_EQ(lsp.mensagemIndisponivel(u"/p/main.PY"_s),
              u"Servidor de linguagem para .PY ausente: `pyright-langserver` ou `pylsp` não está no PATH. Instale e "
              u"tente de novo — pyright-langserver: npm install -g pyright; pylsp: pip install python-lsp-server."_s);
    EXPECT_EQ(lsp.mensagemIndisponivel(u"/p/Makefile"_s),
              u"O Lumora não tem servidor de linguagem configurado para \"Makefile\". Use buscar_arquivos ou "
              u"validar_projeto para este arquivo."_s);
    EXPECT_EQ(lsp.mensagemIndisponivel(u"/p/.bashrc"_s),
              u"O Lumora não tem servidor de linguagem configurado para \".bashrc\". Use buscar_arquivos ou "
              u"validar_projeto para este arquivo."_s);
    EXPECT_EQ(lsp.mensagemIndisponivel(u"/p/notas.txt"_s),
              u"O Lumora não tem servidor de linguagem configurado para \".txt\". Use buscar_arquivos ou "
              u"validar_projeto para este arquivo."_s);
    EXPECT_TRUE(lsp.capacidadesInstaladas().empty());
}

TEST(LspDescoberta, CandidatesAreTriedInTableOrder) {
    {
        const Lsp lsp = comExecutaveis({u"pylsp"_s});
        const auto s = lsp.descobrir(u"a.py"_s);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->nome, u"pylsp"_s);
        EXPECT_EQ(s->executavel, u"/opt/bin/pylsp"_s);
        EXPECT_TRUE(s->argumentos.isEmpty());
    }
    {
        const Lsp lsp = comExecutaveis({u"pylsp"_s, u"pyright-langserver"_s, u"dart"_s, u"clangd"_s});
        const auto s = lsp.descobrir(u"a.py"_s);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->nome, u"pyright-langserver"_s);
        EXPECT_EQ(s->argumentos, QStringList{u"--stdio"_s});
        const auto d = lsp.descobrir(u"x/main.dart"_s);
        ASSERT_TRUE(d);
        EXPECT_EQ(json::texto(d->toJson()), uR"({"nome":"Dart Analysis Server","executavel":"dart"})"_s);
        EXPECT_EQ(json::texto(lsp.capacidadesInstaladas()),
                  uR"([{"nome":"Dart Analysis Server","executavel":"dart","extensoes":[".dart"]},)"
                  uR"({"nome":"pyright-langserver","executavel":"pyright-langserver","extensoes":[".py"]},)"
                  uR"({"nome":"clangd","executavel":"clangd","extensoes":[".c",".cc",".cpp",".h",".hpp"]}])"_s);
    }
}

TEST(LspDescoberta, ThePathLookupTakesAbsoluteEntriesAndExecutableFilesOnly) {
    apoio::ProgramasFalsos primeiro, segundo;
    segundo.criar(u"gopls"_s, "exit 0");
    // Earlier on the PATH: a folder named like the server and a file that cannot run.
    QDir(primeiro.pasta()).mkdir(u"clangd"_s);
    escrever(primeiro.pasta() + u"/gopls"_s, "not a program");
    QTemporaryDir projeto;
    escrever(projeto.filePath(u"bin/gopls"_s), "#!/bin/sh\n");
    QFile::setPermissions(projeto.filePath(u"bin/gopls"_s), QFile::ReadOwner | QFile::ExeOwner);
    const QString antes = QDir::currentPath();
    QDir::setCurrent(projeto.path());

    {
        const CaminhoTrocado path("bin:  :" + primeiro.pasta().toUtf8() + ":" + segundo.pasta().toUtf8());
        EXPECT_EQ(Lsp::acharNoPathParaTeste(u"gopls"_s), QDir::cleanPath(segundo.pasta() + u"/gopls"_s));
        EXPECT_FALSE(Lsp::acharNoPathParaTeste(u"clangd"_s));
    }
    {
        const CaminhoTrocado vazio("");
        EXPECT_FALSE(Lsp::acharNoPathParaTeste(u"gopls"_s));
    }
    QDir::setCurrent(antes);
}

TEST(LspDescoberta, TheSessionStartsInTheNearestFolderWithARootMarker) {
    QTemporaryDir d;
    const QString proj = d.filePath(u"proj"_s);
    escrever(proj + u"/app/src/x.kt"_s, "fun main() {}\n");
    escrever(proj + u"/lib/y.kt"_s, "fun y() {}\n");
    escrever(d.filePath(u"build.gradle.kts"_s), "// above the project\n");
    escrever(proj + u"/app/build.gradle.kts"_s, "plugins {}\n");
    escrever(proj + u"/cs/App.CSPROJ"_s, "<Project/>\n");
    escrever(proj + u"/cs/src/a.cs"_s, "class A {}\n");
    escrever(proj + u"/c/a.c"_s, "int a;\n");
    const Lsp lsp;
    EXPECT_EQ(lsp.raizDaSessao(proj, proj + u"/app/src/x.kt"_s), proj + u"/app"_s);
    // No marker up to the root: the root as given (a marker above it is never used).
    EXPECT_EQ(lsp.raizDaSessao(proj + u"/"_s, proj + u"/lib/y.kt"_s), proj + u"/"_s);
    // Suffix patterns compare without regard to case.
    EXPECT_EQ(lsp.raizDaSessao(proj, proj + u"/cs/src/a.cs"_s), proj + u"/cs"_s);
    EXPECT_EQ(lsp.raizDaSessao(proj, proj + u"/c/a.c"_s), proj);
    EXPECT_EQ(lsp.marcadoresDeRaizPara(u"x.KTS"_s),
              (QStringList{u"build.gradle.kts"_s, u"settings.gradle.kts"_s, u"build.gradle"_s}));
}

TEST(LspDescoberta, RequestedFilesMustLieInsideTheProject) {
    QTemporaryDir d;
    const QString proj = d.filePath(u"proj"_s);
    escrever(proj + u"/a.cpp"_s, "int a;\n");
    escrever(d.filePath(u"outside.txt"_s), "x\n");
    EXPECT_EQ(Lsp::alvoLocalParaTeste(proj, u"a.cpp"_s), proj + u"/a.cpp"_s);
    EXPECT_EQ(Lsp::alvoLocalParaTeste(proj, u"./sub/../a.cpp"_s), proj + u"/a.cpp"_s);
    EXPECT_EQ(erroDe([&] { Lsp::alvoLocalParaTeste(proj, u"../outside.txt"_s); }),
              u"Arquivo fora da pasta do projeto."_s);
    EXPECT_EQ(erroDe([&] { Lsp::alvoLocalParaTeste(proj + u"/"_s, proj + u"x/a.cpp"_s); }),
              u"Arquivo fora da pasta do projeto."_s);
    EXPECT_EQ(erroDe([&] { Lsp::alvoLocalParaTeste(proj, u"falta.cpp"_s); }),
              u"Arquivo não encontrado: "_s + proj + u"/falta.cpp"_s);
    // A file of the project that is a link to a credentials file outside, and one whose folder
    // is such a link.
    escrever(d.filePath(u"casa/.ssh/id_ed25519"_s), "-----BEGIN OPENSSH PRIVATE KEY-----\n");
    ASSERT_TRUE(QFile::link(d.filePath(u"casa/.ssh/id_ed25519"_s), proj + u"/chave.cpp"_s));
    ASSERT_TRUE(QFile::link(d.filePath(u"casa/.ssh"_s), proj + u"/ssh"_s));
    for (const QString& c : QStringList{u"chave.cpp"_s, u"ssh/id_ed25519"_s, proj + u"/chave.cpp"_s})
        EXPECT_EQ(erroDe([&] { Lsp::alvoLocalParaTeste(proj, c); }), u"Arquivo fora da pasta do projeto."_s)
            << c.toStdString();
    // A query checks the file before it looks for a server.
    Lsp nenhum = comExecutaveis({});
    EXPECT_EQ(erroDe([&] { aguardar(nenhum.simbolos(proj, u"../outside.txt"_s)); }),
              u"Arquivo fora da pasta do projeto."_s);
    EXPECT_EQ(erroDe([&] { aguardar(nenhum.simbolos(proj, u"a.cpp"_s)); }),
              u"Servidor de linguagem para .cpp ausente: `clangd` não está no PATH. Instale e tente de novo — "
              u"clangd: apt install clangd (ou instale o LLVM)."_s);
    EXPECT_EQ(erroDe([&] { aguardar(nenhum.hover(proj, u"a.cpp"_s, 0, 1)); }),
              u"Linha e coluna começam em 1."_s);
}

// ---- framing

TEST(SessaoLspQuadros, MessagesAreCutFromTheBufferByTheirByteLength) {
    jsonrpc::Opcoes opcoes;
    opcoes.enquadramento = jsonrpc::Enquadramento::ContentLength;
    opcoes.tetoDaMensagem = lsp::kMaiorMensagem;
    jsonrpc::Leitor leitor(opcoes);
    QByteArray b = "content-length: 12\r\n\r\n{\"id\":12345}";
    // One message and the start of the next; a header without a length is dropped.
    b += "X-Outro: 1\r\n\r\nContent-Type: x\r\nContent-Length: 13\r\n\r\n{\"t\":\"ção\"}";
    const QByteArray corpo = "{\"t\":\"çãoé\"}";
    b += "Content-Length: " + QByteArray::number(corpo.size()) + "\r\n\r\n" + corpo.left(5);
    std::vector<Json> m = leitor.alimentar(b);
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(json::texto(m[0]), uR"({"id":12345})"_s);
    EXPECT_EQ(json::qs(m[1]["t"]), u"ção"_s);
    EXPECT_FALSE(leitor.quebrado());
    m = leitor.alimentar(corpo.mid(5));
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(json::qs(m[0]["t"]), u"çãoé"_s);

    EXPECT_EQ(jsonrpc::enquadrar(Json{{"a", "é"}}, jsonrpc::Enquadramento::ContentLength),
              QByteArray("Content-Length: 10\r\n\r\n{\"a\":\"\xc3\xa9\"}"));

    // A body that is not UTF-8 stops the reading.
    jsonrpc::Leitor outro(opcoes);
    EXPECT_TRUE(outro.alimentar("Content-Length: 7\r\n\r\n{\"a\":\xff}Content-Length: 2\r\n\r\n{}").empty());
    EXPECT_TRUE(outro.quebrado());
    EXPECT_TRUE(outro.alimentar("Content-Length: 2\r\n\r\n{}").empty());
}

TEST(SessaoLspQuadros, ErrorsAreRenderedInTheirReceivedOrder) {
    EXPECT_EQ(_SessaoLsp::textoDoErroParaTeste(
                  json::ler(QByteArray(R"({"code":-32601,"message":"Method not found"})"))),
              u"{code: -32601, message: Method not found}"_s);
    EXPECT_EQ(_SessaoLsp::_linguagem(u"/a/B.HPP"_s), u"cpp"_s);
    EXPECT_EQ(_SessaoLsp::_linguagem(u"/a/x.tsx"_s), u"typescriptreact"_s);
    EXPECT_EQ(_SessaoLsp::_linguagem(u"/a/Makefile"_s), u"plaintext"_s);
}

namespace {

// A scripted language server: each run follows the scenario named by its first argument
// and logs what it received (method and id, one per line) to the file of the second. In
// "neto" it starts a grandchild in a session of its own and logs "neto <pid>"; asked
// "enorme" it announces a body of 10 GB and writes it without end; asked "torto" it sends a
// body that is not JSON and stays.
constexpr char kServidorRoteirizado[] = R"PY(
import json, os, subprocess, sys, time
cena, registro = sys.argv[1], sys.argv[2]
entrada, saida = sys.stdin.buffer, sys.stdout.buffer

def ler():
    cab = b""
    while not cab.endswith(b"\r\n\r\n"):
        c = entrada.read(1)
        if not c:
            sys.exit(0)
        cab += c
    n = int([l for l in cab.decode().split("\r\n") if l.lower().startswith("content-length")][0].split(":")[1])
    m = json.loads(entrada.read(n))
    with open(registro, "a") as f:
        f.write("%s %s\n" % (m.get("method"), m.get("id")))
    return m

def quadro(m, cabecalho="Content-Length"):
    corpo = json.dumps(m).encode()
    return ("%s: %d\r\n\r\n" % (cabecalho, len(corpo))).encode() + corpo

def mandar(*bytes_):
    for b in bytes_:
        saida.write(b)
        saida.flush()

while True:
    m = ler()
    metodo, ident = m.get("method"), m.get("id")
    if cena == "fatal" and metodo == "initialize":
        sys.stderr.write("fatal: no workspace\n")
        sys.stderr.flush()
        time.sleep(0.2)
        sys.exit(3)
    if cena == "mudo":
        continue
    if ident is None:
        if metodo == "exit":
            sys.exit(0)
        continue
    if metodo == "initialize" and cena == "neto":
        neto = subprocess.Popen(["sleep", "300"], start_new_session=True)
        with open(registro, "a") as f:
            f.write("neto %d\n" % neto.pid)
    if metodo == "enorme":
        mandar(b"Content-Length: 10000000000\r\n\r\n")
        while True:
            saida.write(b"z" * 65536)
    if metodo == "initialize":
        caps = {"callHierarchyProvider": False} if cena == "semchamadas" else {"hoverProvider": True}
        mandar(quadro({"jsonrpc": "2.0", "id": ident, "result": {"capabilities": caps}}))
    elif metodo == "torto":
        mandar(b"Content-Length: 5\r\n\r\n{\"id\"")
        time.sleep(30)
    elif metodo == "falhe":
        mandar(quadro({"jsonrpc": "2.0", "id": ident, "error": {"code": -32601, "message": "Method not found"}}))
    elif metodo == "nulo":
        mandar(quadro({"jsonrpc": "2.0", "id": ident, "error": None, "result": [1]}))
    elif metodo == "depois":
        # The answer, then diagnostics for a file that some waits are already waiting for.
        mandar(quadro({"jsonrpc": "2.0", "id": ident, "result": {"eco": ident}}))
        mandar(quadro({"jsonrpc": "2.0", "method": "textDocument/publishDiagnostics",
                       "params": {"uri": "file:///x/b.c", "diagnostics": [{"message": "depois"}]}}))
    elif metodo == "dois":
        # A diagnostics notification and the answer in one chunk, lower-case header, then a
        # message split in three pieces.
        diag = quadro({"jsonrpc": "2.0", "method": "textDocument/publishDiagnostics",
                       "params": {"uri": "file:///x/a.c", "diagnostics": [{"message": "d"}]}}, "content-length")
        mandar(diag + quadro({"jsonrpc": "2.0", "id": ident, "result": {"eco": ident}}, "content-length"))
        partido = quadro({"jsonrpc": "2.0", "method": "window/logMessage", "id": 999, "params": {}})
        mandar(partido[:7], partido[7:30], partido[30:])
    else:
        mandar(quadro({"jsonrpc": "2.0", "id": ident, "result": {"eco": ident, "metodo": metodo}}))
)PY";

class SessaoRoteirizada : public ::testing::Test {
protected:
    void SetUp() override {
        escrever(pasta.filePath(u"servidor.py"_s), kServidorRoteirizado);
        python = QStandardPaths::findExecutable(u"python3"_s);
        ASSERT_FALSE(python.isEmpty());
    }
    ServidorLsp servidor(const QString& cena) const {
        return ServidorLsp{u"roteiro"_s, python, {pasta.filePath(u"servidor.py"_s), cena, registro()}};
    }
    QString registro() const { return pasta.filePath(u"registro.txt"_s); }
    QStringList recebidos() const {
        return QString::fromUtf8(ler(registro())).split(u'\n', Qt::SkipEmptyParts);
    }
    QTemporaryDir pasta;
    QString python;
};

} // namespace

TEST_F(SessaoRoteirizada, RequestsAreNumberedAndAnsweredById) {
    const Json r = aguardar(Lsp::comSessaoParaTeste(
        servidor(u"eco"_s), pasta.path(), 10'000, [](_SessaoLsp& s) -> QCoro::Task<Json> {
            EXPECT_EQ(json::texto(s.capacidades()), uR"({"hoverProvider":true})"_s);
            Json vazio = Json::object();
            Json a = co_await s.pedir(u"a"_s, std::move(vazio));
            vazio = Json::object();
            Json b = co_await s.pedir(u"dois"_s, std::move(vazio));
            // The diagnostics came before the wait began.
            Json diag = co_await s.esperarDiagnosticos(u"/x/a.c"_s);
            vazio = Json::object();
            Json nulo = co_await s.pedir(u"nulo"_s, std::move(vazio));
            co_return Json{{"a", a}, {"b", b}, {"diag", diag}, {"nulo", nulo}};
        }));
    EXPECT_EQ(json::texto(r), uR"({"a":{"eco":2,"metodo":"a"},"b":{"eco":3},"diag":[{"message":"d"}],"nulo":[1]})"_s);
    EXPECT_EQ(recebidos(), (QStringList{u"initialize 1"_s, u"initialized None"_s, u"a 2"_s, u"dois 3"_s,
                                        u"nulo 4"_s, u"shutdown 5"_s, u"exit None"_s}));
}

TEST_F(SessaoRoteirizada, DiagnosticsAwaitedTwiceAtOnceReachEveryWaiter) {
    const Json r = aguardar(Lsp::comSessaoParaTeste(
        servidor(u"eco"_s), pasta.path(), 10'000, [](_SessaoLsp& s) -> QCoro::Task<Json> {
            QCoro::Task<Json> primeira = s.esperarDiagnosticos(u"/x/b.c"_s);
            QCoro::Task<Json> segunda = s.esperarDiagnosticos(u"/x/b.c"_s);
            Json vazio = Json::object();
            co_await s.pedir(u"depois"_s, std::move(vazio));
            Json a = co_await std::move(primeira);
            Json b = co_await std::move(segunda);
            Json c = co_await s.esperarDiagnosticos(u"/x/b.c"_s);
            co_return Json{a, b, c};
        }));
    EXPECT_EQ(json::texto(r), uR"([[{"message":"depois"}],[{"message":"depois"}],[{"message":"depois"}]])"_s);
}

TEST_F(SessaoRoteirizada, FailuresOfTheServerReachTheQuery) {
    // An error answer.
    EXPECT_EQ(erroDe([&] {
                  aguardar(Lsp::comSessaoParaTeste(
                      servidor(u"eco"_s), pasta.path(), 10'000, [](_SessaoLsp& s) -> QCoro::Task<Json> {
                          Json vazio = Json::object();
                          co_return co_await s.pedir(u"falhe"_s, std::move(vazio));
                      }));
              }),
              u"{code: -32601, message: Method not found}"_s);
    // A body that is not JSON ends the session at once with that reason, not at the limit.
    EXPECT_EQ(
        erroDe([&] {
            aguardar(Lsp::comSessaoParaTeste(servidor(u"eco"_s), pasta.path(), 60'000,
                                             [](_SessaoLsp& s) -> QCoro::Task<Json> {
                                                 Json vazio = Json::object();
                                                 co_return co_await s.pedir(u"torto"_s, std::move(vazio));
                                             }));
        }),
        u"\"saída do servidor de linguagem\" trouxe uma mensagem que não é JSON válido; o canal foi fechado."_s);
    // The server's last error line when it exits during the handshake.
    EXPECT_EQ(erroDe([&] {
                  aguardar(
                      Lsp::comSessaoParaTeste(servidor(u"fatal"_s), pasta.path(), 10'000,
                                              [](_SessaoLsp&) -> QCoro::Task<Json> { co_return Json(); }));
              }),
              u"fatal: no workspace"_s);
    // Silence.
    EXPECT_EQ(erroDe([&] {
                  aguardar(
                      Lsp::comSessaoParaTeste(servidor(u"mudo"_s), pasta.path(), 400,
                                              [](_SessaoLsp&) -> QCoro::Task<Json> { co_return Json(); }));
              }),
              u"O servidor de linguagem não respondeu a initialize."_s);
    // A program that cannot start.
    ServidorLsp falta{u"falta"_s, pasta.filePath(u"nao-existe"_s), {}};
    EXPECT_NE(erroDe([&] {
                  aguardar(
                      Lsp::comSessaoParaTeste(falta, pasta.path(), 1'000,
                                              [](_SessaoLsp&) -> QCoro::Task<Json> { co_return Json(); }));
              }),
              u"<sem erro>"_s);
}

TEST_F(SessaoRoteirizada, TheServersTreeIsGoneOnceTheSessionEnds) {
    // A grandchild that left the server's group and session ends with the session.
    aguardar(Lsp::comSessaoParaTeste(servidor(u"neto"_s), pasta.path(), 10'000,
                                     [](_SessaoLsp&) -> QCoro::Task<Json> { co_return Json(); }));
    const QStringList linhas = recebidos().filter(QRegularExpression(u"^neto "_s));
    ASSERT_EQ(linhas.size(), 1) << recebidos().join(u'|').toStdString();
    const QString neto = linhas[0].mid(5);
    EXPECT_TRUE(apoio::girarAte([&] { return !QFile::exists(u"/proc/"_s + neto); }, 10'000)) << neto.toStdString();

    // A message past the ceiling ends the session there, with its reason, and nothing of the
    // endless body is kept.
    qint64 pid = 0;
    const QString erro = erroDe([&] {
        aguardar(Lsp::comSessaoParaTeste(servidor(u"eco"_s), pasta.path(), 60'000,
                                         [&pid](_SessaoLsp& s) -> QCoro::Task<Json> {
                                             pid = s.processo()->pid();
                                             Json vazio = Json::object();
                                             co_return co_await s.pedir(u"enorme"_s, std::move(vazio));
                                         }));
    });
    EXPECT_EQ(erro, u"O servidor de linguagem mandou uma mensagem maior que o limite de 32 MB; a sessão foi encerrada."_s);
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(apoio::girarAte([&] { return !QFile::exists(u"/proc/"_s + QString::number(pid)); }, 10'000));
}

TEST_F(SessaoRoteirizada, AServerWithoutCallHierarchyIsRefusedAfterItStarts) {
    escrever(pasta.filePath(u"proj/a.c"_s), "int f(void) { return 0; }\n");
    const QString proj = pasta.filePath(u"proj"_s);
    // The scripted server stands in for clangd through the client's lookup, with its arguments
    // carried by a wrapper script.
    escrever(pasta.filePath(u"clangd"_s), "#!/bin/sh\nexec '" + python.toUtf8() + "' '" +
                                              pasta.filePath(u"servidor.py"_s).toUtf8() + "' semchamadas '" +
                                              registro().toUtf8() + "'\n");
    QFile::setPermissions(pasta.filePath(u"clangd"_s), QFile::ReadOwner | QFile::ExeOwner);
    const QString envoltorio = pasta.filePath(u"clangd"_s);
    Lsp lsp([envoltorio](const QString& n) -> std::optional<QString> {
        if (n == u"clangd") return envoltorio;
        return std::nullopt;
    });
    EXPECT_EQ(erroDe([&] { aguardar(lsp.chamadas(proj, u"a.c"_s, 1, 5, true, true)); }),
              u"clangd não oferece hierarquia de chamadas. Use linguagem_referencias para achar quem usa o símbolo."_s);
    // The server was started, greeted and ended.
    EXPECT_EQ(recebidos(), (QStringList{u"initialize 1"_s, u"initialized None"_s, u"shutdown 2"_s, u"exit None"_s}));
}

// ---- real clangd

namespace {

class ClangdReal : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Lsp::acharNoPathParaTeste(u"clangd"_s)) {
            // scripts/test installs clangd: there a missing one is a fault, never a pass.
            if (qEnvironmentVariableIsSet("LUMORA_EXIGIR_CLANGD")) FAIL() << "clangd is not installed";
            GTEST_SKIP() << "clangd is not installed (scripts/deps installs it)";
        }
        raiz = QDir::cleanPath(pasta.path());
        escrever(raiz + u"/compile_flags.txt"_s, "-std=c++17\n");
        escrever(raiz + u"/soma.h"_s, "#pragma once\nint soma(int a, int b);\n");
        escrever(raiz + u"/soma.cpp"_s,
                 "#include \"soma.h\"\n"
                 "\n"
                 "int soma(int a, int b) {\n"
                 "    return a + b;\n"
                 "}\n");
        escrever(raiz + u"/main.cpp"_s,
                 "#include \"soma.h\"\n"
                 "\n"
                 "int dobro(int x) { return soma(x, x); }\n"
                 "\n"
                 "int main() {\n"
                 "    int y = dobro(2);\n"
                 "    return soma(y, 1) + indefinido;\n"
                 "}\n");
    }
    QTemporaryDir pasta;
    QString raiz;
};

} // namespace

TEST_F(ClangdReal, DefinitionDiagnosticsAndCallersComeFromTheServer) {
    Lsp lsp;
    // "dobro" used on line 6, column 13.
    const ResultadoLsp def = aguardar(lsp.definicao(raiz, u"main.cpp"_s, 6, 13));
    EXPECT_EQ(def.servidor, u"clangd"_s);
    EXPECT_EQ(def.operacao, u"definicao"_s);
    EXPECT_EQ(ResumoLsp::definicao(def.dados, raiz, def.servidor),
              u"Definição (clangd):\nmain.cpp:3:5\n"_s
              u"  1 | #include \"soma.h\"\n"
              u"  2 | \n"
              u"> 3 | int dobro(int x) { return soma(x, x); }\n"
              u"  4 | \n"
              u"  5 | int main() {"_s);

    const ResultadoLsp diag = aguardar(lsp.diagnosticar(raiz, u"main.cpp"_s));
    ASSERT_TRUE(diag.dados.is_array());
    bool achou = false;
    for (const Json& d : diag.dados)
        achou = achou || json::qs(d["message"]).contains(u"indefinido"_s);
    EXPECT_TRUE(achou) << json::texto(diag.dados).toStdString();

    const ResultadoLsp ch = aguardar(lsp.chamadas(raiz, u"main.cpp"_s, 3, 5, true, false));
    const QString texto = ResumoLsp::chamadas(ch.dados, raiz, ch.servidor);
    EXPECT_TRUE(texto.startsWith(u"Chamadas de dobro (main.cpp:3) — clangd\nQuem chama (1):\n  main.cpp:6:13 main"_s))
        << texto.toStdString();
    EXPECT_FALSE(texto.contains(u"Chamadas feitas"_s));
}

// With the real clangd ready to serve, a file of the project that is a link to a credentials
// file outside, and every other path of the kernel's hostile table (under C++ names where the
// kind is an entry), is refused before any server sees it; the outside stays as it was.
TEST_F(ClangdReal, ALinkToACredentialsFileAndTheOtherHostilePathsAreNeverOpened) {
    Lsp lsp;
    // The server is there and answers for the project's own files.
    EXPECT_EQ(aguardar(lsp.diagnosticar(raiz, u"main.cpp"_s)).servidor, u"clangd"_s);

    QTemporaryDir casa;
    const QString credenciais = casa.filePath(u".aws/credentials"_s);
    escrever(credenciais, "[default]\naws_secret_access_key = SEGREDO-DA-CONTA\n");
    ASSERT_TRUE(QFile::link(credenciais, raiz + u"/credenciais.cpp"_s));
    const QString fora = u"Arquivo fora da pasta do projeto."_s;
    const std::function<QCoro::Task<ResultadoLsp>(const QString&, const QString&)> consultas[] = {
        [&](const QString& r, const QString& c) { return lsp.diagnosticar(r, c); },
        [&](const QString& r, const QString& c) { return lsp.simbolos(r, c); },
        [&](const QString& r, const QString& c) { return lsp.hover(r, c, 1, 1); },
        [&](const QString& r, const QString& c) { return lsp.definicao(r, c, 1, 1); },
        [&](const QString& r, const QString& c) { return lsp.referencias(r, c, 1, 1); },
    };
    for (const auto& consulta : consultas) {
        EXPECT_EQ(erroDe([&] { aguardar(consulta(raiz, u"credenciais.cpp"_s)); }), fora);
        EXPECT_EQ(erroDe([&] { aguardar(lsp.prepararRenomeacao(raiz, u"credenciais.cpp"_s, 1, 1, u"x"_s)); }),
                  fora);
    }
    EXPECT_EQ(ler(credenciais), "[default]\naws_secret_access_key = SEGREDO-DA-CONTA\n");

    const apoio::CenaHostil cena;
    escrever(cena.raiz() + u"/compile_flags.txt"_s, "-std=c++17\n");
    struct Caso {
        const char* nome;
        QString caminho;
        QString recusa;
    };
    QList<Caso> casos;
    const auto plantado = [&](apoio::TipoHostil tipo, const char* nome, const QString& recusa) {
        EXPECT_TRUE(cena.plantar(tipo, QString::fromUtf8(nome))) << nome;
        casos << Caso{nome, QString::fromUtf8(nome), recusa};
    };
    plantado(apoio::TipoHostil::linkParaArquivoFora, "ligado.cpp", fora);
    plantado(apoio::TipoHostil::linkParaDevZero, "zero.cpp", fora);
    plantado(apoio::TipoHostil::lacoDeLinks, "laco.cpp", fora);
    plantado(apoio::TipoHostil::fifo, "fila.cpp", u"não é um arquivo comum"_s);
    plantado(apoio::TipoHostil::soquete, "soquete.cpp", u"não é um arquivo comum"_s);
    plantado(apoio::TipoHostil::enorme, "enorme.cpp", u"passou do limite de"_s);
    for (const apoio::CasoHostil& c : cena.casos()) {
        if (c.tipo == apoio::TipoHostil::linkParaPastaFora ||
            c.tipo == apoio::TipoHostil::linkTrocadoNaAbertura ||
            c.tipo == apoio::TipoHostil::sobeComPontos || c.tipo == apoio::TipoHostil::absolutoFora)
            casos << Caso{c.nome, c.caminho, fora};
        if (c.tipo == apoio::TipoHostil::nomeComQuebra || c.tipo == apoio::TipoHostil::nomeComControle)
            casos << Caso{c.nome, c.caminho, u"caracteres de controle"_s};
    }
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const apoio::TrocaNaAbertura troca(cena);
        const QString r = erroDe([&] { aguardar(lsp.diagnosticar(cena.raiz(), c.caminho)); });
        EXPECT_TRUE(r.contains(c.recusa)) << r.toStdString();
        EXPECT_TRUE(cena.foraIntacto()) << cena.conteudoDeFora().toStdString();
    }
}

TEST_F(ClangdReal, RenameGivesTheWholeNewFiles) {
    Lsp lsp;
    const std::vector<EdicaoLsp> edicoes =
        aguardar(lsp.prepararRenomeacao(raiz, u"main.cpp"_s, 3, 5, u"duplo"_s));
    ASSERT_EQ(edicoes.size(), 1u);
    EXPECT_EQ(edicoes[0].caminho, raiz + u"/main.cpp"_s);
    EXPECT_TRUE(edicoes[0].conteudo.contains(u"int duplo(int x)"_s));
    EXPECT_TRUE(edicoes[0].conteudo.contains(u"int y = duplo(2);"_s));
    // Nothing was written.
    EXPECT_TRUE(ler(raiz + u"/main.cpp"_s).contains("int dobro(int x)"));
    EXPECT_EQ(erroDe([&] { aguardar(lsp.prepararRenomeacao(raiz, u"main.cpp"_s, 3, 5, u"  "_s)); }),
              u"O novo nome não pode ficar vazio."_s);
}

// ---- rename edits

namespace {

Json edicao(int l1, int c1, int l2, int c2, const char* novo) {
    return Json{{"range", Json{{"start", Json{{"line", l1}, {"character", c1}}}, {"end", Json{{"line", l2}, {"character", c2}}}}},
                {"newText", novo}};
}

} // namespace

TEST(EdicoesLsp, EditsApplyToTheOriginalTextKeepingItsBreaksAndMark) {
    const struct {
        const char16_t* texto;
        Json edicoes;
        const char16_t* esperado;
    } casos[] = {
        // CR LF document, LF replacement.
        {u"ab\r\ncd\r\ncd\r\n", Json::array({edicao(1, 0, 1, 2, "x\ny")}), u"ab\r\nx\r\ny\r\ncd\r\n"},
        // The byte-order mark is kept; positions count after it.
        {u"\uFEFFabc", Json::array({edicao(0, 0, 0, 1, "\xEF\xBB\xBFZ")}), u"\uFEFFZbc"},
        // Adjacent edits both apply, whatever order the server sent them in.
        {u"0123456789", Json::array({edicao(0, 5, 0, 7, "B"), edicao(0, 2, 0, 5, "A")}), u"01AB789"},
        // A character beyond the line's end stops before its break.
        {u"abc\nde", Json::array({edicao(0, 1, 0, 99, "")}), u"a\nde"},
        // The line after a final break exists.
        {u"a\n", Json::array({edicao(1, 0, 1, 0, "b")}), u"a\nb"},
        // A lone CR is a break too.
        {u"a\rb\rc", Json::array({edicao(2, 0, 2, 1, "C")}), u"a\rb\rC"},
        // An insertion beside a replacement at the same start, inserted first.
        {u"abcd", Json::array({edicao(0, 1, 0, 3, "X"), edicao(0, 1, 0, 1, "i")}), u"aiXd"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(Lsp::aplicarEdicoes(QString::fromUtf16(c.texto), c.edicoes), QString::fromUtf16(c.esperado))
            << QString::fromUtf16(c.texto).toStdString();

    const std::pair<Json, const char16_t*> erros[] = {
        {Json::array({edicao(0, 2, 0, 6, "A"), edicao(0, 5, 0, 7, "B")}), u"Edições LSP sobrepostas."},
        {Json::array({edicao(0, 5, 0, 2, "A")}), u"Intervalo LSP inválido."},
        {Json::array({edicao(3, 0, 3, 0, "A")}), u"Linha LSP fora do arquivo."},
        {Json::array({edicao(-1, 0, 0, 0, "A")}), u"Posição LSP inválida."},
    };
    for (const auto& [e, esperado] : erros)
        EXPECT_EQ(erroDe([&] { Lsp::aplicarEdicoes(u"0123456789\n"_s, e); }), QString::fromUtf16(esperado));
}

TEST(EdicoesLsp, WorkspaceEditsBecomeWholeFilesInsideTheProject) {
    QTemporaryDir d;
    const QString raiz = QDir::cleanPath(d.filePath(u"proj"_s));
    escrever(raiz + u"/a b.cpp"_s, "int velho;\r\n");
    escrever(raiz + u"/c.cpp"_s, "velho;\n");
    escrever(d.filePath(u"fora.cpp"_s), "velho;\n");
    const QString uriA = lsp::uriDe(raiz + u"/a b.cpp"_s);
    EXPECT_TRUE(uriA.contains(u"a%20b.cpp"_s));
    const QString uriC = lsp::uriDe(raiz + u"/c.cpp"_s);
    Json w = Json::object();
    w["changes"] = Json::object();
    w["changes"][json::utf8(uriC)] = Json::array({edicao(0, 0, 0, 5, "ignorado")});
    w["changes"][json::utf8(uriA)] = Json::array({edicao(0, 4, 0, 9, "novo")});
    w["documentChanges"] = Json::array(
        {Json{{"textDocument", Json{{"uri", json::utf8(uriC)}, {"version", 1}}}, {"edits", Json::array({edicao(0, 0, 0, 5, "novo")})}},
         Json{{"kind", "rename"}, {"oldUri", json::utf8(uriC)}, {"newUri", "file:///tmp/x"}}});
    const std::vector<EdicaoLsp> r = Lsp::materializarEdicoes(raiz, w);
    // The URI of "changes" keeps its place; "documentChanges" replaces its edits.
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0], (EdicaoLsp{raiz + u"/c.cpp"_s, u"novo;\n"_s}));
    EXPECT_EQ(r[1], (EdicaoLsp{raiz + u"/a b.cpp"_s, u"int novo;\r\n"_s}));

    const QString fora = lsp::uriDe(d.filePath(u"fora.cpp"_s));
    const std::pair<Json, QString> recusas[] = {
        {Json{{"changes", Json{{json::utf8(fora), Json::array({edicao(0, 0, 0, 1, "x")})}}}},
         u"O servidor tentou editar fora do projeto: "_s + QDir::cleanPath(d.filePath(u"fora.cpp"_s))},
        {Json{{"changes", Json{{"https://example.com/a.cpp", Json::array({edicao(0, 0, 0, 1, "x")})}}}},
         u"O servidor tentou editar um endereço não local."_s},
        {Json{{"changes", Json{{json::utf8(uriC), Json::array({edicao(0, 0, 0, 1, "x")})},
                               {json::utf8(lsp::uriDe(raiz + u"/../proj2/z.cpp"_s)), Json::array()}}}},
         u"O servidor tentou editar fora do projeto: "_s + QDir::cleanPath(d.filePath(u"proj2/z.cpp"_s))},
    };
    for (const auto& [edicaoDoServidor, esperado] : recusas)
        EXPECT_EQ(erroDe([&] { Lsp::materializarEdicoes(raiz, edicaoDoServidor); }), esperado);
    EXPECT_TRUE(Lsp::materializarEdicoes(raiz, Json::array()).empty());
}

// ---- summaries

TEST(ResumoLsp, DefinitionsShowFivePlacesWithExcerpts) {
    QTemporaryDir d;
    const QString raiz = QDir::cleanPath(d.path());
    escrever(raiz + u"/a.txt"_s, "um\ndois\ntres\n");
    QByteArray grande(2'097'153, 'x');
    escrever(raiz + u"/grande.txt"_s, grande);
    Json lista = Json::array();
    for (int i = 0; i < 6; ++i)
        lista.push_back(Json{{"uri", json::utf8(lsp::uriDe(raiz + u"/a.txt"_s))},
                             {"range", Json{{"start", Json{{"line", 0}, {"character", i}}}}}});
    lista.push_back(Json{{"targetUri", "file:///usr/include/stdio.h"},
                         {"targetSelectionRange", Json{{"start", Json{{"line", 9}, {"character", 1}}}}}});
    const QString t = ResumoLsp::definicao(lista, raiz, u"clangd"_s);
    EXPECT_TRUE(t.startsWith(u"Definições (clangd): 7\na.txt:1:1\n> 1 | um\n  2 | dois\n  3 | tres\na.txt:1:2\n"_s))
        << t.toStdString();
    EXPECT_TRUE(t.endsWith(u"a.txt:1:5\n> 1 | um\n  2 | dois\n  3 | tres\n… mais 2 local(is) omitido(s)."_s))
        << t.toStdString();
    // One Location object; a place outside; a file too large for an excerpt.
    const Json fora = Json{{"uri", "file:///usr/include/stdio.h"}, {"range", Json{{"start", Json{{"line", 9}, {"character", 1}}}}}};
    EXPECT_EQ(ResumoLsp::definicao(fora, raiz, u"clangd"_s),
              u"Definição (clangd):\nfile:///usr/include/stdio.h:10:2 (fora do projeto)"_s);
    const Json g = Json{{"uri", json::utf8(lsp::uriDe(raiz + u"/grande.txt"_s))},
                        {"range", Json{{"start", Json{{"line", 0}, {"character", 0}}}}}};
    EXPECT_EQ(ResumoLsp::definicao(g, raiz, u"clangd"_s), u"Definição (clangd):\ngrande.txt:1:1"_s);
    EXPECT_EQ(ResumoLsp::definicao(Json(), raiz, u"clangd"_s),
              u"O servidor clangd não encontrou definição nesta posição. Confira linha/coluna (começam em 1 e devem "
              u"cair sobre o nome)."_s);
}

TEST(ResumoLsp, HoverTextsAndCallHierarchies) {
    const Json marcado = json::ler(QByteArray(R"J({"contents":[{"language":"python","value":"def f()"},"  ",)J"
                                              R"J({"kind":"markdown","value":"Doc\n\n\n\nmais"}]})J"));
    EXPECT_EQ(ResumoLsp::textoDoHover(marcado), u"```python\ndef f()\n```\n\nDoc\n\nmais"_s);
    EXPECT_EQ(ResumoLsp::descricao(Json{{"contents", std::string(1'600, 'a')}}, u"pylsp"_s),
              u"Descrição (pylsp):\n"_s + QString(1'500, u'a') + u"…"_s);
    EXPECT_EQ(ResumoLsp::descricao(Json(), u"pylsp"_s), u"O servidor pylsp não tem descrição para esta posição."_s);

    const Json item = json::ler(QByteArray(
        R"({"name":"f","uri":"file:///p/a.c","selectionRange":{"start":{"line":2,"character":4}}})"));
    Json r = Json::object();
    r["item"] = item;
    r["entrada"] = json::ler(QByteArray(
        R"([{"from":{"name":"g","uri":"file:///p/b.c","range":{"start":{"line":0,"character":0}}},)"
        R"("fromRanges":[{"start":{"line":7,"character":2}}]}, 5])"));
    r["saida"] = nullptr;
    EXPECT_EQ(ResumoLsp::chamadas(r, u"/p"_s, u"clangd"_s),
              u"Chamadas de f (a.c:3) — clangd\nQuem chama (1):\n  b.c:8:3 g"_s);
    r["entrada"] = Json::array();
    r["saida"] = Json::array();
    EXPECT_EQ(ResumoLsp::chamadas(r, u"/p"_s, u"clangd"_s),
              u"Chamadas de f (a.c:3) — clangd\nQuem chama (0): nenhuma\nChamadas feitas (0): nenhuma"_s);
    EXPECT_EQ(ResumoLsp::chamadas(Json{{"item", nullptr}}, u"/p"_s, u"clangd"_s),
              u"O servidor clangd não reconheceu uma função ou método nesta posição. Aponte linha/coluna para o nome "
              u"da declaração ou chamada."_s);
}
