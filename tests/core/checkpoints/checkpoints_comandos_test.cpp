// Command checkpoints of one turn without a terminal: a ticket against the project's
// snapshot, the command's changes written by hand, the capture handing them to the turn's
// own checkpoint, the records listed and restored by scope, and the write scope the
// capture and the restore run in.

#include "core/checkpoints/checkpoints_comandos.h"

#include "apoio/acesso_do_processo.h"
#include "apoio/formas_de_segredo.h"
#include "apoio/permissoes_de_teste.h"
#include "apoio/repositorio_git.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/servicos.h"
#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/base/json.h"
#include "core/checkpoints/checkpoint.h"
#include "core/checkpoints/checkpoint_runtime.h"
#include "core/checkpoints/checkpoints_git_projeto.h"
#include "core/checkpoints/snapshots_projeto.h"
#include "core/permissoes/permissoes.h"
#include "core/texto/redator.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

QByteArray ler(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class CheckpointsComandosDoTurno : public ::testing::Test {
protected:
    void SetUp() override {
        apoio::abrirStoreDeTeste();
        apoio::reiniciarPermissoes();
        _checkpoints.emplace(objetosDaRaiz());
        aguardar(servicos::permissoes().definir(Zona{}, Capacidade::arquivos, Permissao::permitir));
        ASSERT_TRUE(_raiz.isValid());
        repo = QFileInfo(_raiz.path()).canonicalFilePath() + u"/app"_s;
        apoio::criarRepositorio(repo);
        apoio::escreverArquivo(repo + u"/notas.txt"_s, "antes\n");
        apoio::escreverArquivo(repo + u"/apagar.txt"_s, "vai sumir\n");
        escopo = std::make_shared<EscopoCheckpointComando>();
        escopo->turno = u"turno-1"_s;
        escopo->conversa = u"c1"_s;
        escopo->conta = u"ana@exemplo.com"_s;
        escopo->projeto.nome = u"app"_s;
        escopo->projeto.caminho = repo;
        escopo->validar = [this] {
            if (sessaoMudou) throw ErroDeEstado(u"project_memory_identity_changed"_s);
        };
        escopo->permitido = [] { return true; };
        // The turn's own checkpoint, as the turn engine keeps it.
        auto runtime = std::make_shared<CheckpointRuntimeDoTurno>();
        runtime->turnoId = u"turno-1"_s;
        runtime->validar = [] {};
        runtime->atual = [this] { return doTurno; };
        runtime->registrar = [this](CheckpointDoTurno c) -> QCoro::Task<> {
            doTurno = std::move(c);
            ++registrosDoTurno;
            co_return;
        };
        escopo->aoCapturar = [runtime](QList<AlteracaoArquivoRuntime> a) { return runtime->concluir(std::move(a)); };
        checkpoints().abrirEscopo(escopo);
    }
    void TearDown() override {
        _checkpoints.reset();
        apoio::reiniciarPermissoes();
    }

    // The checkpoints under test, on the root's host; a new one is a new run of the program.
    CheckpointsComandos& checkpoints() { return *_checkpoints; }
    void reabrirPrograma() { _checkpoints.emplace(objetosDaRaiz()); }

    // One command: the snapshot and the ticket before, `comando` in between, the exit after.
    template <typename F> std::optional<TicketDeComando> rodar(F&& comando) {
        const std::optional<SnapshotDoProjeto> snapshot =
            aguardar(SnapshotsProjeto::antesDeComandoLocal(objetosDaRaiz(), repo));
        EXPECT_TRUE(snapshot);
        if (!snapshot) return std::nullopt;
        const auto ticket = aguardar(checkpoints().antes(snapshot->id, escopo->turno, repo, snapshot));
        comando();
        if (ticket) aguardar(checkpoints().finalizarComando(ticket->chave));
        return ticket;
    }
    void comandoComum() {
        apoio::escreverArquivo(repo + u"/notas.txt"_s, "depois\n");
        apoio::escreverArquivo(repo + u"/novo.txt"_s, "novo\n");
        QFile::remove(repo + u"/apagar.txt"_s);
    }
    QString arquivoDoRegistro(const QString& id) const {
        return QDir(CheckpointsComandos::pastaDosRegistros(*escopo)).filePath(id + u".json"_s);
    }
    Json registro(const QString& id) const { return json::ler(ler(arquivoDoRegistro(id))); }

    QString repo;
    std::shared_ptr<EscopoCheckpointComando> escopo;
    std::optional<CheckpointDoTurno> doTurno;
    int registrosDoTurno = 0;
    bool sessaoMudou = false;

private:
    QTemporaryDir _raiz;
    std::optional<CheckpointsComandos> _checkpoints;
};

TEST_F(CheckpointsComandosDoTurno, WhatACommandChangedComesIntoTheTurnsCheckpointAndIsUndoneThere) {
    // A tool of the same turn already changed a file: it stays, with its own before-state.
    const QString outra = repo + u"/outra.txt"_s;
    doTurno = Checkpoints::guardarAntes(std::nullopt, QByteArray(), outra, false, u"turno-1"_s);
    apoio::escreverArquivo(outra, "da ferramenta\n");
    Checkpoints::guardarDepois(*doTurno, outra, "da ferramenta\n");

    ASSERT_TRUE(rodar([&] { comandoComum(); }));
    EXPECT_EQ(registrosDoTurno, 1);
    ASSERT_TRUE(doTurno);
    EXPECT_EQ(doTurno->id, u"turno-1"_s);
    QStringList caminhos;
    for (const ArquivoDoCheckpoint& a : doTurno->arquivos)
        caminhos << QDir(repo).relativeFilePath(a.caminho);
    EXPECT_EQ(caminhos, (QStringList{u"outra.txt"_s, u"apagar.txt"_s, u"notas.txt"_s, u"novo.txt"_s}));
    const ArquivoDoCheckpoint* notas = doTurno->arquivo(repo + u"/notas.txt"_s);
    ASSERT_TRUE(notas);
    EXPECT_TRUE(notas->existia);
    EXPECT_EQ(notas->hashAntes, Checkpoints::hash("antes\n"));
    EXPECT_EQ(notas->hashDepois, Checkpoints::hash("depois\n"));
    const ArquivoDoCheckpoint* apagado = doTurno->arquivo(repo + u"/apagar.txt"_s);
    ASSERT_TRUE(apagado);
    EXPECT_EQ(apagado->hashDepois, u"-"_s);
    const ArquivoDoCheckpoint* novo = doTurno->arquivo(repo + u"/novo.txt"_s);
    ASSERT_TRUE(novo);
    EXPECT_FALSE(novo->existia);

    // The observed state is also a point of the conversation's task branch, named in the record.
    const QList<RegistroCheckpointComando> lista = aguardar(checkpoints().listar(escopo));
    ASSERT_EQ(lista.size(), 1);
    const PontoGitProjeto ponto = PontoGitProjeto::ler(registro(lista.first().id)["ponto"]);
    EXPECT_EQ(ponto.id, CheckpointsGitProjeto::idDoPonto(u"c1"_s, u"observado-"_s + lista.first().id));
    EXPECT_EQ(apoio::git(repo, {u"rev-parse"_s, u"refs/heads/"_s + ponto.branch}), ponto.commit);
    EXPECT_EQ(apoio::git(repo, {u"log"_s, u"-1"_s, u"--format=%s"_s, ponto.commit}),
              u"Lumora: Estado observado após comando"_s);
    EXPECT_EQ(apoio::git(repo, {u"show"_s, ponto.commit + u":novo.txt"_s}), u"novo"_s);
    EXPECT_EQ(ponto.arquivos.value(u"apagar.txt"_s), u"-"_s);
    EXPECT_EQ(ponto.arquivos.keys(), (QStringList{u"apagar.txt"_s, u"notas.txt"_s, u"novo.txt"_s}));

    // Undoing the turn undoes the command with the tool's edit.
    CheckpointDoTurno c = *doTurno;
    const ResultadoDeRestauracao r = Checkpoints::restaurar(apoio::acessoDoProcesso(), c);
    EXPECT_TRUE(r.concluiu()) << r.erros.join(u" | "_s).toStdString() << r.conflitos.join(u" | "_s).toStdString();
    EXPECT_EQ(ler(repo + u"/notas.txt"_s), "antes\n");
    EXPECT_EQ(ler(repo + u"/apagar.txt"_s), "vai sumir\n");
    EXPECT_FALSE(QFileInfo::exists(repo + u"/novo.txt"_s));
    EXPECT_FALSE(QFileInfo::exists(outra));
    EXPECT_EQ(c.estado, u"restaurado"_s);
}

TEST_F(CheckpointsComandosDoTurno, ACommandThatChangesNothingPublicLeavesTheTurnAlone) {
    ASSERT_TRUE(rodar([&] {
        apoio::escreverArquivo(repo + u"/.lumora/estado.json"_s, "{}");
        apoio::escreverArquivo(repo + u"/.env"_s, "TOKEN=1\n");
        // Files whose text carries a secret are left out, whatever their name.
        apoio::escreverArquivo(repo + u"/config.json"_s, R"({"Api-Key" : "abc\"def"})");
        apoio::escreverArquivo(repo + u"/chave.txt"_s,
                               "-----BEGIN OPENSSH PRIVATE KEY-----\nAAAA\n-----END OPENSSH PRIVATE KEY-----\n");
    }));
    EXPECT_EQ(registrosDoTurno, 0);
    EXPECT_FALSE(doTurno);
    EXPECT_TRUE(aguardar(checkpoints().listar(escopo)).isEmpty());
    // A value already redacted is no secret: that file is kept.
    ASSERT_TRUE(rodar([&] {
        apoio::escreverArquivo(repo + u"/redigido.json"_s, R"({"token": "[SEGREDO REDIGIDO PELO LUMORA]"})");
    }));
    ASSERT_TRUE(doTurno);
    ASSERT_EQ(doTurno->arquivos.size(), 1);
    EXPECT_EQ(doTurno->arquivos.first().caminho, repo + u"/redigido.json"_s);
}

// The one redactor decides what is a secret: a file carrying any of its shapes stays out of the
// checkpoint, and the same file with its mark in place of the secret is kept.
TEST_F(CheckpointsComandosDoTurno, FilesWithASecretShapeStayOutAndTheirRedactedFormIsKept) {
    const QList<apoio::FormaDeSegredo> formas = apoio::formasDeSegredo();
    ASSERT_TRUE(rodar([&] {
        for (qsizetype i = 0; i < formas.size(); ++i)
            apoio::escreverArquivo(repo + u"/segredo%1.txt"_s.arg(i), formas[i].texto.toUtf8());
    }));
    EXPECT_FALSE(doTurno) << "a file with a secret was kept";
    ASSERT_TRUE(rodar([&] {
        for (qsizetype i = 0; i < formas.size(); ++i)
            apoio::escreverArquivo(repo + u"/redigido%1.txt"_s.arg(i),
                                   RedatorDeSegredos::redigir(formas[i].texto).toUtf8());
    }));
    ASSERT_TRUE(doTurno);
    QStringList guardados;
    for (const ArquivoDoCheckpoint& a : doTurno->arquivos)
        guardados << QDir(repo).relativeFilePath(a.caminho);
    guardados.sort();
    QStringList esperados;
    for (qsizetype i = 0; i < formas.size(); ++i)
        esperados << u"redigido%1.txt"_s.arg(i);
    esperados.sort();
    EXPECT_EQ(guardados, esperados);
}

TEST_F(CheckpointsComandosDoTurno, WhatACommandChangesWithoutACheckpointIsNamedForItsTurn) {
    apoio::escreverArquivo(repo + u"/.gitignore"_s, "local.txt\nbuild/\n*.log\n");
    apoio::escreverArquivo(repo + u"/build/velho.o"_s, "o");
    apoio::escreverArquivo(repo + u"/antigo.log"_s, "fica\n");
    ASSERT_TRUE(rodar([&] {
        apoio::escreverArquivo(repo + u"/notas.txt"_s, "depois\n");
        apoio::escreverArquivo(repo + u"/config.json"_s, R"({"chave": "sk-abcdefghijklmnop1234"})");
        apoio::escreverArquivo(repo + u"/.env"_s, "A=1\n");
        apoio::escreverArquivo(repo + u"/local.txt"_s, "mudou\n");
        apoio::escreverArquivo(repo + u"/novo.log"_s, "n\n");
        apoio::escreverArquivo(repo + u"/.lumora/estado.json"_s, "{}");
    }));
    ASSERT_TRUE(doTurno);
    ASSERT_EQ(doTurno->arquivos.size(), 1);
    EXPECT_EQ(doTurno->arquivos.first().caminho, repo + u"/notas.txt"_s);
    // Ignored entries left alone (an old log, the untouched build folder) are not named.
    EXPECT_EQ(checkpoints().naoGuardadosDoTurno(*escopo, u"turno-1"_s),
              (QStringList{u".env"_s, u"config.json"_s, u"local.txt"_s, u"novo.log"_s}));
    EXPECT_TRUE(checkpoints().naoGuardadosDoTurno(*escopo, u"turno-2"_s).isEmpty());

    // A command that changes only what is not kept still names it, with no checkpoint at all.
    escopo->turno = u"turno-2"_s;
    checkpoints().abrirEscopo(escopo);
    ASSERT_TRUE(rodar([&] { QFile::remove(repo + u"/antigo.log"_s); }));
    EXPECT_EQ(checkpoints().naoGuardadosDoTurno(*escopo, u"turno-2"_s),
              QStringList{u"antigo.log"_s});
}

TEST_F(CheckpointsComandosDoTurno, SnapshotRefsGoWithTheirCommandAndNeverHoldASensitiveUntrackedFile) {
    auto refs = [&](const QString& onde) {
        return apoio::git(onde, {u"for-each-ref"_s, u"--format=%(refname)"_s, u"refs/lumora/"_s});
    };
    apoio::escreverArquivo(repo + u"/.env"_s, "API_KEY=sk-live\n");
    apoio::escreverArquivo(repo + u"/chaves/id_rsa"_s, "PRIVATE\n");
    apoio::escreverArquivo(repo + u"/solto.txt"_s, "solto\n");
    const std::optional<SnapshotDoProjeto> snapshot =
        aguardar(SnapshotsProjeto::antesDeComandoLocal(objetosDaRaiz(), repo));
    ASSERT_TRUE(snapshot);
    const QStringList arvore =
        apoio::git(repo, {u"ls-tree"_s, u"-r"_s, u"--name-only"_s, snapshot->referencia}).split(u'\n');
    EXPECT_TRUE(arvore.contains(u"solto.txt"_s));
    EXPECT_FALSE(arvore.contains(u".env"_s));
    EXPECT_FALSE(arvore.contains(u"chaves/id_rsa"_s));

    // While its command runs the ref stays; once it ended, captured, it goes.
    const auto ticket =
        aguardar(checkpoints().antes(snapshot->id, escopo->turno, repo, snapshot));
    ASSERT_TRUE(ticket);
    EXPECT_EQ(refs(repo), snapshot->referencia);
    comandoComum();
    aguardar(checkpoints().finalizarComando(ticket->chave));
    EXPECT_TRUE(doTurno);
    EXPECT_TRUE(refs(repo).isEmpty());

    // A snapshot no ticket comes of (a folder that is not the project's) goes at once.
    const auto deSub = aguardar(SnapshotsProjeto::antesDeComandoLocal(objetosDaRaiz(), repo + u"/src"_s));
    ASSERT_TRUE(deSub);
    EXPECT_FALSE(
        aguardar(checkpoints().antes(deSub->id, escopo->turno, repo + u"/src"_s, deSub)));
    EXPECT_TRUE(refs(repo).isEmpty());

    // The program closed while a command waited: its ref expires with the next command's.
    const auto esquecido = aguardar(SnapshotsProjeto::antesDeComandoLocal(objetosDaRaiz(), repo));
    ASSERT_TRUE(esquecido);
    ASSERT_TRUE(
        aguardar(checkpoints().antes(esquecido->id, escopo->turno, repo, esquecido)));
    reabrirPrograma();
    checkpoints().abrirEscopo(escopo);
    EXPECT_EQ(refs(repo), esquecido->referencia);
    ASSERT_TRUE(rodar([&] { apoio::escreverArquivo(repo + u"/notas.txt"_s, "outra\n"); }));
    EXPECT_TRUE(refs(repo).isEmpty());

    const QString remoto = QFileInfo(repo).path() + u"/espelho.git"_s;
    apoio::git(QFileInfo(repo).path(), {u"init"_s, u"-q"_s, u"--bare"_s, remoto});
    apoio::git(repo, {u"push"_s, u"-q"_s, u"--mirror"_s, remoto});
    EXPECT_TRUE(refs(remoto).isEmpty());
}

TEST_F(CheckpointsComandosDoTurno, AnLfsRepositoryGetsItsSnapshotAndCaptureWithTheBytesAsTheyAre) {
    // The global configuration git-lfs installs, in a home of the test's own; no git-lfs runs.
    QTemporaryDir casa;
    apoio::escreverArquivo(
        casa.filePath(u".gitconfig"_s),
        "[filter \"lfs\"]\n\tclean = git-lfs clean -- %f\n\tsmudge = git-lfs smudge -- %f\n"
        "\tprocess = git-lfs filter-process\n\trequired = true\n");
    const QByteArray antiga = qgetenv("HOME");
    qputenv("HOME", casa.path().toUtf8());
    struct Volta {
        QByteArray home;
        ~Volta() { qputenv("HOME", home); }
    } volta{antiga};
    apoio::escreverArquivo(repo + u"/.gitattributes"_s, "*.bin filter=lfs diff=lfs merge=lfs -text\n");
    const QByteArray bruto("\x00\x01"
                           "binario"
                           "\xff",
                           10);
    apoio::escreverArquivo(repo + u"/novo.bin"_s, bruto);
    // Stamped after any index written now, as a file written in the index's own clock tick
    // is: git hashes such an entry again from the disk whenever it writes that index.
    {
        QFile f(repo + u"/novo.bin"_s);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            f.setFileTime(QDateTime::currentDateTime().addSecs(3600), QFileDevice::FileModificationTime));
    }

    const std::optional<SnapshotDoProjeto> snapshot =
        aguardar(SnapshotsProjeto::antesDeComandoLocal(objetosDaRaiz(), repo));
    ASSERT_TRUE(snapshot);
    QProcess blob;
    blob.setWorkingDirectory(repo);
    blob.start(u"git"_s, {u"cat-file"_s, u"blob"_s, snapshot->referencia + u":novo.bin"_s});
    ASSERT_TRUE(blob.waitForFinished(60'000));
    EXPECT_EQ(blob.readAllStandardOutput(), bruto);

    const auto ticket =
        aguardar(checkpoints().antes(snapshot->id, escopo->turno, repo, snapshot));
    ASSERT_TRUE(ticket);
    apoio::escreverArquivo(repo + u"/novo.bin"_s, "outro");
    aguardar(checkpoints().finalizarComando(ticket->chave));
    ASSERT_TRUE(doTurno);
    const ArquivoDoCheckpoint* bin = doTurno->arquivo(repo + u"/novo.bin"_s);
    ASSERT_TRUE(bin);
    EXPECT_EQ(bin->hashAntes, Checkpoints::hash(bruto));
    EXPECT_EQ(bin->hashDepois, Checkpoints::hash("outro"));
}

TEST_F(CheckpointsComandosDoTurno, WithoutFileWritingTheCaptureKeepsNothing) {
    aguardar(servicos::permissoes().definir(Zona{}, Capacidade::arquivos, Permissao::negar));
    const auto ticket = rodar([&] { comandoComum(); });
    ASSERT_TRUE(ticket);
    EXPECT_EQ(checkpoints().pendentes(), 0);
    EXPECT_FALSE(doTurno);
    const QStringList nomes = QDir(CheckpointsComandos::pastaDosRegistros(*escopo)).entryList({u"*.json"_s}, QDir::Files);
    ASSERT_EQ(nomes.size(), 1);
    EXPECT_EQ(json::qs(registro(nomes.first().chopped(5))["estado"]), u"aguardando_codigo_final"_s);
}

TEST_F(CheckpointsComandosDoTurno, ACommandThatMovesGitItselfKeepsNoCheckpoint) {
    const struct {
        const char* nome;
        QStringList git;
    } casos[] = {
        {"commit", {u"commit"_s, u"-q"_s, u"--allow-empty"_s, u"-m"_s, u"mudou"_s}},
        {"add", {u"add"_s, u"notas.txt"_s}},
        {"switch", {u"switch"_s, u"-qc"_s, u"outra"_s}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const auto ticket = rodar([&] {
            apoio::escreverArquivo(repo + u"/notas.txt"_s, QByteArray("mudou por ") + caso.nome + '\n');
            apoio::git(repo, caso.git);
        });
        ASSERT_TRUE(ticket);
        EXPECT_FALSE(doTurno);
        EXPECT_TRUE(aguardar(checkpoints().listar(escopo)).isEmpty());
    }
    // Nothing was undone behind the command's back either.
    EXPECT_EQ(ler(repo + u"/notas.txt"_s), "mudou por switch\n");
}

TEST_F(CheckpointsComandosDoTurno, LinksAndSubmodulesMakeTheCommandKeepNoCheckpoint) {
    QStringList linhas;
    depuracao::desviarParaTeste([&](const QString& l) { linhas << l; });
    // A link already there before the commands.
    ASSERT_TRUE(QFile::link(u"notas.txt"_s, repo + u"/elo"_s));
    const struct {
        const char* nome;
        std::function<void()> comando;
        std::function<void()> desfazer;
    } casos[] = {
        {"a link made", [&] { QFile::link(u"/etc/hostname"_s, repo + u"/atalho"_s); },
         [&] { QFile::remove(repo + u"/atalho"_s); }},
        {"a file turned into a link",
         [&] {
             QFile::remove(repo + u"/apagar.txt"_s);
             QFile::link(u"notas.txt"_s, repo + u"/apagar.txt"_s);
         },
         [&] {
             QFile::remove(repo + u"/apagar.txt"_s);
             apoio::escreverArquivo(repo + u"/apagar.txt"_s, "vai sumir\n");
         }},
        {"a link pointed elsewhere",
         [&] {
             QFile::remove(repo + u"/elo"_s);
             QFile::link(u"apagar.txt"_s, repo + u"/elo"_s);
         },
         [&] {
             QFile::remove(repo + u"/elo"_s);
             QFile::link(u"notas.txt"_s, repo + u"/elo"_s);
         }},
        {"a submodule made",
         // A repository with a commit of its own inside the project.
         [&] { apoio::criarRepositorio(repo + u"/modulo"_s); },
         [&] { QDir(repo + u"/modulo"_s).removeRecursively(); }},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        linhas.clear();
        const auto ticket = rodar([&] {
            // An ordinary edit beside it is not kept either.
            apoio::escreverArquivo(repo + u"/notas.txt"_s, QByteArray("editado: ") + caso.nome + '\n');
            caso.comando();
        });
        ASSERT_TRUE(ticket);
        EXPECT_FALSE(doTurno);
        EXPECT_EQ(registrosDoTurno, 0);
        EXPECT_TRUE(aguardar(checkpoints().listar(escopo)).isEmpty());
        ASSERT_EQ(linhas.size(), 1) << linhas.join(u'\n').toStdString();
        EXPECT_TRUE(linhas.first().endsWith(u"command_checkpoint_not_file"_s)) << linhas.first().toStdString();
        caso.desfazer();
    }
    depuracao::desviarParaTeste({});
    for (const QString& nome : QDir(CheckpointsComandos::pastaDosRegistros(*escopo)).entryList({u"*.json"_s}))
        EXPECT_EQ(json::qs(registro(nome.chopped(5))["estado"]), u"aguardando_codigo_final"_s);
}

TEST_F(CheckpointsComandosDoTurno, OneCaptureHoldsAtMostThirtyTwoMebibytes) {
    // Four files of 4 MiB changed: 32 MiB of before and after bytes, exactly the cap.
    const qint64 quatro = 4 << 20;
    for (int i = 0; i < 5; ++i)
        apoio::escreverArquivo(repo + u"/grande-%1.bin"_s.arg(i), QByteArray(quatro, char('a' + i)));
    ASSERT_TRUE(rodar([&] {
        for (int i = 0; i < 4; ++i)
            apoio::escreverArquivo(repo + u"/grande-%1.bin"_s.arg(i), QByteArray(quatro, 'z'));
    }));
    ASSERT_TRUE(doTurno);
    EXPECT_EQ(doTurno->arquivos.size(), 4);

    // The same four again and one new byte: one byte over the cap, and the command keeps nothing.
    doTurno.reset();
    QStringList linhas;
    depuracao::desviarParaTeste([&](const QString& l) { linhas << l; });
    ASSERT_TRUE(rodar([&] {
        for (int i = 0; i < 4; ++i)
            apoio::escreverArquivo(repo + u"/grande-%1.bin"_s.arg(i), QByteArray(quatro, 'y'));
        apoio::escreverArquivo(repo + u"/grande-5.bin"_s, QByteArray(1, 'y'));
    }));
    depuracao::desviarParaTeste({});
    EXPECT_FALSE(doTurno);
    ASSERT_EQ(linhas.size(), 1);
    EXPECT_TRUE(linhas.first().endsWith(u"command_checkpoint_total_limit"_s)) << linhas.first().toStdString();
    EXPECT_EQ(aguardar(checkpoints().listar(escopo)).size(), 1);
}

TEST_F(CheckpointsComandosDoTurno, ACaptureItCannotKeepWhollyFailsWithItsCode) {
    // A file of the snapshot one byte above what a checkpoint keeps.
    apoio::escreverArquivo(repo + u"/enorme.bin"_s, QByteArray(Checkpoints::kLimiteDeBytes + 1, 'e'));
    const QString blobDasNotas = apoio::git(repo, {u"hash-object"_s, u"notas.txt"_s});
    struct Caso {
        const char* nome;
        std::function<void()> comando;
        QString codigo;
    };
    const std::vector<Caso> casos{
        {"101 files changed",
         [&] {
             for (int i = 0; i < 101; ++i)
                 apoio::escreverArquivo(repo + u"/muitos/%1.txt"_s.arg(i), "novo\n");
         },
         u"command_checkpoint_file_count"_s},
        {"a snapshot file above the limit changed",
         [&] { apoio::escreverArquivo(repo + u"/enorme.bin"_s, "pequeno agora\n"); },
         u"command_checkpoint_file_limit"_s},
        {"the snapshot's blob of a changed file gone",
         [&] {
             // The snapshot's trees still name it, so only reading its bytes fails; the file
             // was there and must not be taken for a new one that an undo would delete.
             ASSERT_TRUE(QFile::remove(repo + u"/.git/objects/"_s + blobDasNotas.left(2) + u'/' +
                                       blobDasNotas.mid(2)));
             apoio::escreverArquivo(repo + u"/notas.txt"_s, "depois\n");
         },
         u"command_checkpoint_blob_failed"_s},
        {"the snapshot's own tree gone",
         [&] {
             // Only this command's snapshot is left: the earlier ones went with their captures.
             const QString ref = apoio::git(
                 repo, {u"for-each-ref"_s, u"--format=%(refname)"_s, u"refs/lumora/checkpoints/"_s});
             ASSERT_FALSE(ref.isEmpty());
             ASSERT_FALSE(ref.contains(u'\n')) << ref.toStdString();
             const QString arvore = apoio::git(repo, {u"rev-parse"_s, ref + u"^{tree}"_s});
             ASSERT_TRUE(QFile::remove(repo + u"/.git/objects/"_s + arvore.left(2) + u'/' + arvore.mid(2)));
             apoio::escreverArquivo(repo + u"/notas.txt"_s, "sem arvore antes\n");
         },
         u"command_checkpoint_diff_failed"_s},
        {"a repository nested in the project, without a commit, that git cannot take in",
         [&] {
             ASSERT_TRUE(QDir().mkpath(repo + u"/aninhado"_s));
             apoio::git(repo + u"/aninhado"_s, {u"init"_s, u"-q"_s});
         },
         u"command_checkpoint_tree_failed"_s},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        QStringList linhas;
        depuracao::desviarParaTeste([&](const QString& l) { linhas << l; });
        ASSERT_TRUE(rodar(caso.comando));
        depuracao::desviarParaTeste({});
        EXPECT_FALSE(doTurno);
        EXPECT_TRUE(aguardar(checkpoints().listar(escopo)).isEmpty());
        ASSERT_EQ(linhas.size(), 1) << linhas.join(u'\n').toStdString();
        EXPECT_TRUE(linhas.first().endsWith(caso.codigo)) << linhas.first().toStdString();
    }
}

TEST_F(CheckpointsComandosDoTurno, ClosingTheScopeDropsItsWaitingTickets) {
    const std::optional<SnapshotDoProjeto> snapshot =
        aguardar(SnapshotsProjeto::antesDeComandoLocal(objetosDaRaiz(), repo));
    ASSERT_TRUE(snapshot);
    ASSERT_TRUE(aguardar(checkpoints().antes(u"cmd-1"_s, escopo->turno, repo, snapshot)));
    ASSERT_TRUE(aguardar(checkpoints().antes(u"cmd-2"_s, escopo->turno, repo, snapshot)));
    EXPECT_EQ(checkpoints().pendentes(), 2);
    EXPECT_EQ(checkpoints().encerrarEscopo(escopo->turno), escopo);
    EXPECT_EQ(checkpoints().pendentes(), 0);
    // A command ending after its turn captures nothing.
    aguardar(checkpoints().finalizarComando(u"cmd-1"_s));
    EXPECT_FALSE(doTurno);
}

TEST_F(CheckpointsComandosDoTurno, ARecordIsListedAndRestoredOnceAndItsFileFollows) {
    ASSERT_TRUE(rodar([&] { comandoComum(); }));
    const QList<RegistroCheckpointComando> lista = aguardar(checkpoints().listar(escopo));
    ASSERT_EQ(lista.size(), 1);
    const QString id = lista.first().id;
    EXPECT_EQ(lista.first().checkpoint.id, u"comando-"_s + id);
    EXPECT_EQ(lista.first().checkpoint.arquivos.size(), 3);

    EXPECT_THROW(
        {
            try {
                aguardar(checkpoints().restaurar(escopo, QString(64, u'0')));
            } catch (const ErroDeEstado& e) {
                EXPECT_EQ(e.mensagem(), u"unknown_command_checkpoint"_s);
                throw;
            }
        },
        ErroDeEstado);

    const ResultadoDeRestauracao r = aguardar(checkpoints().restaurar(escopo, id));
    EXPECT_TRUE(r.concluiu()) << r.erros.join(u" | "_s).toStdString();
    EXPECT_EQ(r.restaurados.size(), 3);
    EXPECT_EQ(ler(repo + u"/notas.txt"_s), "antes\n");
    EXPECT_EQ(ler(repo + u"/apagar.txt"_s), "vai sumir\n");
    EXPECT_FALSE(QFileInfo::exists(repo + u"/novo.txt"_s));
    const auto gravado = CheckpointDoTurno::deJson(registro(id)["checkpoint"]);
    ASSERT_TRUE(gravado);
    EXPECT_EQ(gravado->estado, u"restaurado"_s);
    for (const ArquivoDoCheckpoint& a : gravado->arquivos)
        EXPECT_TRUE(a.restaurado) << a.caminho.toStdString();
    // Restored already: a second restore has nothing left to put back.
    const ResultadoDeRestauracao deNovo = aguardar(checkpoints().restaurar(escopo, id));
    EXPECT_TRUE(deNovo.restaurados.isEmpty());
    EXPECT_TRUE(deNovo.concluiu());
}

TEST_F(CheckpointsComandosDoTurno, AFileEditedAgainAfterTheCommandIsAConflictAndNothingIsWritten) {
    ASSERT_TRUE(rodar([&] { comandoComum(); }));
    const QString id = aguardar(checkpoints().listar(escopo)).value(0).id;
    ASSERT_FALSE(id.isEmpty());
    apoio::escreverArquivo(repo + u"/notas.txt"_s, "editado pela pessoa\n");
    const ResultadoDeRestauracao r = aguardar(checkpoints().restaurar(escopo, id));
    EXPECT_EQ(r.conflitos, QStringList{repo + u"/notas.txt"_s});
    EXPECT_TRUE(r.restaurados.isEmpty());
    EXPECT_EQ(ler(repo + u"/notas.txt"_s), "editado pela pessoa\n");
    EXPECT_TRUE(QFileInfo::exists(repo + u"/novo.txt"_s));
    EXPECT_EQ(CheckpointDoTurno::deJson(registro(id)["checkpoint"])->estado, u"conflito"_s);
}

TEST_F(CheckpointsComandosDoTurno, ListingPassesOverForeignRecordsAndFailsOnAFileOutsideTheProject) {
    ASSERT_TRUE(rodar([&] { comandoComum(); }));
    const QString id = aguardar(checkpoints().listar(escopo)).value(0).id;
    ASSERT_FALSE(id.isEmpty());
    const Json original = registro(id);
    const QString pasta = CheckpointsComandos::pastaDosRegistros(*escopo);
    auto copia = [&](QChar digito, const std::function<void(Json&)>& mudar) {
        Json r = original;
        const QString outro = QString(64, digito);
        r["id"] = json::js(outro);
        r["checkpoint"]["id"] = json::js(u"comando-"_s + outro);
        mudar(r);
        apoio::escreverArquivo(QDir(pasta).filePath(outro + u".json"_s), json::bytes(r));
    };
    // Each of these is passed over: the listing still holds the one real record.
    copia(u'1', [](Json& r) { r["extra"] = 1; });
    copia(u'2', [](Json& r) { r["estado"] = "sem_delta_publico"; });
    copia(u'3', [](Json& r) { r["conta"] = "outra"; });
    copia(u'4', [](Json& r) { r["v"] = 2; });
    copia(u'5', [](Json& r) { r["ponto"] = "não é um ponto"; });
    apoio::escreverArquivo(QDir(pasta).filePath(QString(64, u'6') + u".json"_s), "{quebrado");
    apoio::escreverArquivo(QDir(pasta).filePath(u"nome-livre.json"_s), json::bytes(original));
    QList<RegistroCheckpointComando> lista = aguardar(checkpoints().listar(escopo));
    ASSERT_EQ(lista.size(), 1);
    EXPECT_EQ(lista.first().id, id);
    EXPECT_THROW(aguardar(checkpoints().restaurar(escopo, QString(64, u'2'))), ErroDeEstado);

    // A scope whose account is blank lists nothing at all.
    auto semConta = std::make_shared<EscopoCheckpointComando>(*escopo);
    semConta->conta = u"  "_s;
    EXPECT_THROW(aguardar(checkpoints().listar(semConta)), ErroDeEstado);

    // So does a point that does not hold.
    copia(u'8', [](Json& r) { r["ponto"]["commit"] = "main"; });
    try {
        aguardar(checkpoints().listar(escopo));
        ADD_FAILURE() << "listed a record with an invalid point";
    } catch (const json::ErroDeFormato& e) {
        EXPECT_STREQ(e.what(), "FormatException: invalid_checkpoint");
    }
    QFile::remove(QDir(pasta).filePath(QString(64, u'8') + u".json"_s));

    // A captured file outside the project fails the whole listing.
    copia(u'7', [](Json& r) { r["checkpoint"]["arquivos"][0]["caminho"] = "/etc/passwd"; });
    try {
        aguardar(checkpoints().listar(escopo));
        ADD_FAILURE() << "listed a record with a file outside the project";
    } catch (const ErroDeEstado& e) {
        EXPECT_EQ(e.mensagem(), u"invalid_command_checkpoint"_s);
    }
}

TEST_F(CheckpointsComandosDoTurno, AListingHoldsTheNewest100AndAnOlderRecordStaysRestorable) {
    ASSERT_TRUE(rodar([&] { comandoComum(); }));
    const QString real = aguardar(checkpoints().listar(escopo)).value(0).id;
    ASSERT_FALSE(real.isEmpty());
    const Json original = registro(real);
    // 149 more valid records, each file newer than the one before; the real one is the oldest.
    const QDateTime inicio = QDateTime::currentDateTimeUtc().addDays(-1);
    QFile primeiro(arquivoDoRegistro(real));
    ASSERT_TRUE(primeiro.open(QIODevice::ReadWrite));
    ASSERT_TRUE(primeiro.setFileTime(inicio, QFileDevice::FileModificationTime));
    primeiro.close();
    QStringList ids;
    for (int i = 1; i < 150; ++i) {
        const QString id = apoio::sha256Hex(QByteArray::number(i));
        Json r = original;
        r["id"] = json::js(id);
        r["checkpoint"]["id"] = json::js(u"comando-"_s + id);
        // The store references follow the checkpoint id.
        for (Json& a : r["checkpoint"]["arquivos"])
            a["referencia"] = json::js(apoio::sha256Hex((u"comando-"_s + id).toUtf8()) + u'/' +
                                       apoio::sha256Hex(json::qs(a["caminho"]).toUtf8()) + u".bin"_s);
        apoio::escreverArquivo(arquivoDoRegistro(id), json::bytes(r));
        QFile f(arquivoDoRegistro(id));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(inicio.addSecs(i), QFileDevice::FileModificationTime));
        ids.prepend(id);
    }
    const QList<RegistroCheckpointComando> lista = aguardar(checkpoints().listar(escopo));
    ASSERT_EQ(lista.size(), 100);
    QStringList listados;
    for (const RegistroCheckpointComando& r : lista)
        listados << r.id;
    EXPECT_EQ(listados, ids.mid(0, 100));
    // Not among the 100, still restorable by its id.
    const ResultadoDeRestauracao r = aguardar(checkpoints().restaurar(escopo, real));
    EXPECT_TRUE(r.concluiu()) << r.erros.join(u" | "_s).toStdString();
    EXPECT_EQ(ler(repo + u"/notas.txt"_s), "antes\n");
    // A record that captured nothing public is no checkpoint to restore.
    Json semDelta = original;
    semDelta["estado"] = "sem_delta_publico";
    apoio::escreverArquivo(arquivoDoRegistro(real), json::bytes(semDelta));
    try {
        aguardar(checkpoints().restaurar(escopo, real));
        ADD_FAILURE() << "restored a record without a capture";
    } catch (const ErroDeEstado& e) {
        EXPECT_EQ(e.mensagem(), u"unknown_command_checkpoint"_s);
    }
}

TEST_F(CheckpointsComandosDoTurno, ASessionThatChangedStopsTheRestoreBeforeAnyWrite) {
    ASSERT_TRUE(rodar([&] { comandoComum(); }));
    const QString id = aguardar(checkpoints().listar(escopo)).value(0).id;
    ASSERT_FALSE(id.isEmpty());
    sessaoMudou = true;
    EXPECT_THROW(aguardar(checkpoints().restaurar(escopo, id)), ErroDeEstado);
    EXPECT_EQ(ler(repo + u"/notas.txt"_s), "depois\n");
    sessaoMudou = false;
    aguardar(servicos::permissoes().definir(Zona{}, Capacidade::arquivos, Permissao::negar));
    EXPECT_THROW(aguardar(checkpoints().restaurar(escopo, id)), SemPermissao);
    EXPECT_EQ(ler(repo + u"/notas.txt"_s), "depois\n");
}

// ---- A command handed to a background task, ending after its turn

TEST_F(CheckpointsComandosDoTurno, ACommandHandedToATaskOutlivesItsTurnAndWhatItChangesAfterwardsIsRestorable) {
    // The scope after the turn: the same identity, its own capture callback (the turn's stored
    // answer in the engine).
    bool aposMudou = false;
    QList<QList<AlteracaoArquivoRuntime>> depoisDoTurno;
    int sucessores = 0;
    escopo->aposOTurno = [&] {
        ++sucessores;
        auto apos = std::make_shared<EscopoCheckpointComando>(*escopo);
        apos->aposOTurno = nullptr;
        apos->validar = [&] {
            if (aposMudou) throw ErroDeEstado(u"checkpoint_identity_changed"_s);
        };
        apos->aoCapturar = [&](QList<AlteracaoArquivoRuntime> a) -> QCoro::Task<> {
            depoisDoTurno << a;
            co_return;
        };
        return apos;
    };
    CheckpointsComandos& cc = checkpoints();
    const auto snapshot = aguardar(SnapshotsProjeto::antesDeComandoLocal(objetosDaRaiz(), repo));
    ASSERT_TRUE(snapshot);
    const auto tarefa = aguardar(cc.antes(u"tarefa-longa"_s, escopo->turno, repo, snapshot));
    const auto curto = aguardar(cc.antes(snapshot->id, escopo->turno, repo, snapshot));
    const auto outra = aguardar(cc.antes(u"tarefa-outra"_s, escopo->turno, repo, snapshot));
    ASSERT_TRUE(tarefa && curto && outra);
    cc.manterAposOTurno(tarefa->chave);
    cc.manterAposOTurno(outra->chave);
    EXPECT_EQ(cc.pendentesDoTurno(u"turno-1"_s), 3);

    // The turn closes: the short command's ticket goes, the handed-over ones stay, under one
    // scope after the turn.
    EXPECT_EQ(cc.encerrarEscopo(u"turno-1"_s), escopo);
    EXPECT_EQ(sucessores, 1);
    EXPECT_EQ(cc.pendentes(), 2);
    EXPECT_EQ(cc.pendentesDoTurno(u"turno-1"_s), 2);
    // The turn is over: nothing may reach it any more.
    escopo->aoCapturar = [](QList<AlteracaoArquivoRuntime>) -> QCoro::Task<> {
        ADD_FAILURE() << "the closed turn got a capture";
        co_return;
    };

    // The task edits the project after the turn and ends.
    comandoComum();
    aguardar(cc.finalizarComando(tarefa->chave));
    EXPECT_EQ(cc.pendentesDoTurno(u"turno-1"_s), 1);
    EXPECT_EQ(registrosDoTurno, 0);
    ASSERT_EQ(depoisDoTurno.size(), 1);
    QStringList caminhos;
    for (const AlteracaoArquivoRuntime& a : depoisDoTurno.first())
        caminhos << QDir(repo).relativeFilePath(a.caminho);
    EXPECT_EQ(caminhos, (QStringList{u"apagar.txt"_s, u"notas.txt"_s, u"novo.txt"_s}));
    const QList<RegistroCheckpointComando> lista = aguardar(cc.listar(escopo));
    ASSERT_EQ(lista.size(), 1);
    EXPECT_EQ(json::qs(registro(lista.first().id)["turno"]), u"turno-1"_s);
    EXPECT_EQ(json::qs(registro(lista.first().id)["comando"]), u"tarefa-longa"_s);
    const ResultadoDeRestauracao r = aguardar(cc.restaurar(escopo, lista.first().id));
    EXPECT_TRUE(r.concluiu()) << r.erros.join(u'\n').toStdString();
    EXPECT_EQ(r.restaurados.size(), 3);
    EXPECT_EQ(ler(repo + u"/notas.txt"_s), "antes\n");
    EXPECT_EQ(ler(repo + u"/apagar.txt"_s), "vai sumir\n");
    EXPECT_FALSE(QFileInfo::exists(repo + u"/novo.txt"_s));

    // The identity changed before the other task ended: no capture, its record keeps waiting,
    // and the turn counts it (with the short command's) as ended without a capture.
    EXPECT_EQ(cc.semCapturaDoTurno(*escopo, u"turno-1"_s), 1);
    aposMudou = true;
    apoio::escreverArquivo(repo + u"/notas.txt"_s, "da outra\n");
    aguardar(cc.finalizarComando(outra->chave));
    EXPECT_EQ(cc.pendentes(), 0);
    EXPECT_EQ(depoisDoTurno.size(), 1);
    EXPECT_EQ(cc.semCapturaDoTurno(*escopo, u"turno-1"_s), 2);
    EXPECT_EQ(cc.semCapturaDoTurno(*escopo, u"turno-2"_s), 0);
    auto deOutraConta = std::make_shared<EscopoCheckpointComando>(*escopo);
    deOutraConta->conta = u"bia@exemplo.com"_s;
    EXPECT_EQ(cc.semCapturaDoTurno(*deOutraConta, u"turno-1"_s), 0);
}

TEST_F(CheckpointsComandosDoTurno, WithoutAScopeAfterTheTurnAHandedOverTicketEndsWithTheTurn) {
    CheckpointsComandos& cc = checkpoints();
    const auto snapshot = aguardar(SnapshotsProjeto::antesDeComandoLocal(objetosDaRaiz(), repo));
    ASSERT_TRUE(snapshot);
    const auto tarefa = aguardar(cc.antes(u"tarefa-longa"_s, escopo->turno, repo, snapshot));
    ASSERT_TRUE(tarefa);
    cc.manterAposOTurno(tarefa->chave);
    // A scope after the turn that cannot be made counts as none.
    escopo->aposOTurno = []() -> std::shared_ptr<EscopoCheckpointComando> {
        throw ErroDeEstado(u"checkpoint_identity_changed"_s);
    };
    cc.encerrarEscopo(u"turno-1"_s);
    EXPECT_EQ(cc.pendentes(), 0);
    comandoComum();
    aguardar(cc.finalizarComando(tarefa->chave));
    EXPECT_EQ(registrosDoTurno, 0);
    EXPECT_TRUE(aguardar(cc.listar(escopo)).isEmpty());
    EXPECT_EQ(cc.semCapturaDoTurno(*escopo, u"turno-1"_s), 1);
}

} // namespace
