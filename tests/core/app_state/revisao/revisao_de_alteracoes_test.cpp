// Review and undo from the central state: an answer stored with the checkpoint of real
// file changes, undone or accepted whole or by file, with the person's later edits kept,
// a running answer and a closed file door refusing every step.

#include "core/app_state/estado_apoio.h"
#include "core/app_state/revisao/revisao_de_alteracoes.h"
#include "core/app_state/servicos.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/base/erros.h"
#include "core/registros/execucao_tarefa.h"

#include "apoio/repositorio_git.h"

#include <QProcess>

#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace estado_teste;

namespace {

// The tests work on answer "r1" of conversation "c1", with real files in a temporary folder. They
// check three things that have to agree: the files on disk, the result returned and the stored
// record.
class Revisao : public EstadoTeste {
protected:
    void SetUp() override {
        EstadoTeste::SetUp();
        abrirStore();
        // The temporary folder may be reached through a symbolic link. The canonical form keeps
        // the paths built here equal to those compared later, such as the folder found for the git
        // review.
        raiz = QFileInfo(arquivos.path()).canonicalFilePath();
        c = conversa(u"c1"_s);
        aguardar(servicos::db().upsertConversation(*c));
    }
    void TearDown() override {
        // A test that stopped early may leave the answer marked as running, so the mark is lifted
        // before the base teardown. The lookup gives null when no session was created.
        if (auto s = estado().sessoesDoTurno().sessoes().value(u"c1"_s)) s->gerando = false;
        EstadoTeste::TearDown();
    }
    QString arquivo(const QString& nome) const { return raiz + u'/' + nome; }
    // A file that cannot be opened reads as "<ausente>", so a missing file is not mistaken for an
    // empty one.
    static QByteArray ler(const QString& caminho) {
        QFile f(caminho);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ausente>");
    }
    // An answer whose turn changed each file from "<name>-antes" to "<name>-depois".
    Message respostaQueMudou(const QStringList& nomes) {
        // Starts empty: the first name creates the checkpoint and the following ones extend it. At
        // least one name is needed, because the checkpoint is dereferenced at the end.
        std::optional<CheckpointDoTurno> cp;
        for (const QString& n : nomes) {
            const QString caminho = arquivo(n);
            const QByteArray antes = n.toUtf8() + "-antes";
            // The earlier content is given as bytes and is not written to disk. When an undo
            // brings back "a.txt-antes", it can only have come from the checkpoint.
            cp = Checkpoints::guardarAntes(cp, antes, caminho, true, u"r1"_s);
            const QByteArray depois = n.toUtf8() + "-depois";
            apoio::escreverArquivo(caminho, depois);
            // Records what the turn left behind. A file that no longer matches it was changed
            // afterwards, and the undo then refuses to touch it.
            Checkpoints::guardarDepois(*cp, caminho, depois);
        }
        Message m(u"r1"_s, c->id, u"assistant"_s, {ContentPart::text(u"feito"_s)}, 1, 1);
        m.status = QString::fromLatin1(models::statusConcluida);
        ExecucaoDaTarefa execucao;
        execucao.definir("etapa", "concluida");
        // Starts with one known item, so the tests can compare the whole list or its last entry
        // after each step.
        execucao.definir("evidencias", Json::array({"Editou"}));
        execucao.definir("pendencias", Json::array());
        execucao.definir("checkpoint", cp->paraJson());
        m.execucao = execucao;
        aguardar(servicos::db().upsertMessage(m));
        return m;
    }
    // Reads the answer from the database again, so the checks see what was stored and not a copy
    // in memory. On failure it reports and gives an empty object instead of dereferencing nothing.
    Json registro() {
        const auto m = guardada(c->id, u"r1"_s);
        EXPECT_TRUE(m && m->execucao);
        return m && m->execucao ? m->execucao->toJson() : Json::object();
    }
    // Gives the message of the ErroDeEstado thrown by the step, or an empty text when nothing is
    // thrown, which then fails the comparison. Exceptions of other types pass through.
    static QString falhaDe(std::function<void()> passo) {
        try {
            passo();
        } catch (const ErroDeEstado& e) {
            return e.mensagem();
        }
        return {};
    }

    QTemporaryDir arquivos;
    QString raiz;
    std::optional<Conversation> c;
};

} // namespace

TEST_F(Revisao, UndoingATurnRestoresItsFiles) {
    respostaQueMudou({u"a.txt"_s, u"b.txt"_s});
    // Two files changed but there is one checkpoint: it belongs to the answer, not to the file.
    EXPECT_EQ(aguardar(estado().revisao().checkpointsDaConversa(u"c1"_s)).size(), 1);
    const ResultadoDeRestauracao r = aguardar(estado().revisao().desfazerTurno(u"c1"_s, u"r1"_s));
    EXPECT_TRUE(r.concluiu());
    EXPECT_EQ(ler(arquivo(u"a.txt"_s)), "a.txt-antes");
    EXPECT_EQ(ler(arquivo(u"b.txt"_s)), "b.txt-antes");
    const Json j = registro();
    EXPECT_EQ(j["etapa"], "desfeita");
    // The undo adds to the evidence rather than replacing it, with one line for both files.
    EXPECT_EQ(j["evidencias"], Json::array({"Editou", "2 arquivo(s) restaurado(s) pela pessoa."}));
    EXPECT_EQ(j["pendencias"], Json::array());
    // The stored checkpoint knows its files are restored: nothing is left to undo.
    const auto cp = CheckpointDoTurno::deJson(j["checkpoint"]);
    ASSERT_TRUE(cp);
    EXPECT_FALSE(cp->podeDesfazer());
}

TEST_F(Revisao, FilesThePersonChangedAfterTheTurnAreNeverOverwritten) {
    respostaQueMudou({u"a.txt"_s, u"b.txt"_s, u"c.txt"_s});
    apoio::escreverArquivo(arquivo(u"a.txt"_s), "da pessoa");
    apoio::escreverArquivo(arquivo(u"b.txt"_s), "também da pessoa");
    const ResultadoDeRestauracao r = aguardar(estado().revisao().desfazerTurno(u"c1"_s, u"r1"_s));
    EXPECT_FALSE(r.concluiu());
    EXPECT_EQ(ler(arquivo(u"a.txt"_s)), "da pessoa");
    EXPECT_EQ(ler(arquivo(u"b.txt"_s)), "também da pessoa");
    // All or nothing: the file nobody touched is not put back either.
    EXPECT_EQ(ler(arquivo(u"c.txt"_s)), "c.txt-depois");
    const Json j = registro();
    EXPECT_EQ(j["etapa"], "bloqueada");
    // Two of the three files were edited by the person, and the count names just those; c.txt was
    // held back without being in conflict.
    EXPECT_EQ(j["pendencias"], Json::array({"Não sobrescrevi 2 arquivo(s) que mudaram depois do turno."}));
}

TEST_F(Revisao, OneFileAtATime) {
    respostaQueMudou({u"a.txt"_s, u"b.txt"_s});
    ResultadoDeRestauracao r = aguardar(estado().revisao().desfazerArquivo(u"c1"_s, u"r1"_s, arquivo(u"a.txt"_s)));
    EXPECT_EQ(r.restaurados, QStringList{arquivo(u"a.txt"_s)});
    EXPECT_EQ(ler(arquivo(u"b.txt"_s)), "b.txt-depois");
    Json j = registro();
    EXPECT_EQ(j["etapa"], "concluida"); // b.txt is still to review
    EXPECT_EQ(j["evidencias"].back(), json::js(u"Alteração rejeitada pela pessoa: "_s + arquivo(u"a.txt"_s)));

    aguardar(estado().revisao().aceitarArquivo(u"c1"_s, u"r1"_s, arquivo(u"b.txt"_s)));
    // An acceptance is recorded in the evidence and leaves the content on disk as the turn wrote
    // it.
    j = registro();
    EXPECT_EQ(j["evidencias"].back(),
              json::js(u"Alteração aceita e persistida pela pessoa: "_s + arquivo(u"b.txt"_s)));
    EXPECT_EQ(ler(arquivo(u"b.txt"_s)), "b.txt-depois");

    // The file now holds "editado" instead of "b.txt-depois", so undoing it is refused even though
    // it was accepted before.
    apoio::escreverArquivo(arquivo(u"b.txt"_s), "editado");
    r = aguardar(estado().revisao().desfazerArquivo(u"c1"_s, u"r1"_s, arquivo(u"b.txt"_s)));
    EXPECT_FALSE(r.concluiu());
    EXPECT_EQ(registro()["pendencias"].back(),
              json::js(u"Não restaurei "_s + arquivo(u"b.txt"_s) + u" porque ele mudou depois do turno."_s));

    // An unknown file, answer or conversation makes the call throw, while a conflict on a known
    // file comes back in the result and is stored as pending.
    EXPECT_EQ(falhaDe([&] { aguardar(estado().revisao().desfazerArquivo(u"c1"_s, u"r1"_s, arquivo(u"z.txt"_s))); }),
              u"Arquivo fora deste checkpoint."_s);
    EXPECT_EQ(falhaDe([&] { aguardar(estado().revisao().desfazerTurno(u"c1"_s, u"nada"_s)); }),
              u"Esta resposta não tem alterações protegidas."_s);
    EXPECT_EQ(falhaDe([&] { aguardar(estado().revisao().desfazerTurno(u"outra"_s, u"r1"_s)); }), u"account_changed"_s);
}

// A file the undo cannot write is not said to have changed after the turn: the record and
// the result name the write's own failure.
TEST_F(Revisao, UndoingAFileThatCannotBeWrittenSaysTheWriteFailed) {
    respostaQueMudou({u"a.txt"_s});
    const QString alvo = arquivo(u"a.txt"_s);
    // Read-only for everyone, root included: immutable where the file system allows it.
    const bool comoRoot = ::geteuid() == 0;
    // A result other than 0 also covers chattr being absent or the file system not supporting the
    // attribute; the test is then skipped, not failed.
    if (comoRoot ? QProcess::execute(u"chattr"_s, {u"+i"_s, alvo}) != 0
                 : !QFile::setPermissions(raiz, QFile::ReadOwner | QFile::ExeOwner))
        GTEST_SKIP() << "no way to make the file read-only here";
    const ResultadoDeRestauracao r = aguardar(estado().revisao().desfazerArquivo(u"c1"_s, u"r1"_s, alvo));
    // Undone before the checks: an ASSERT may leave the test, and the temporary folder could not
    // be removed while the file or the folder is still locked.
    if (comoRoot)
        QProcess::execute(u"chattr"_s, {u"-i"_s, alvo});
    else
        QFile::setPermissions(raiz, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    EXPECT_FALSE(r.concluiu());
    // A conflict means the person changed the file. Here the content is still the turn's, so the
    // failure is listed among the errors alone.
    EXPECT_TRUE(r.conflitos.isEmpty());
    ASSERT_EQ(r.erros.size(), 1);
    EXPECT_FALSE(r.erros[0].trimmed().isEmpty());
    EXPECT_EQ(ler(alvo), "a.txt-depois");
    EXPECT_EQ(registro()["pendencias"],
              Json::array({json::js(u"Não restaurei "_s + alvo + u": "_s + r.erros[0])}));
}

TEST_F(Revisao, RunningAnswersAndClosedFileDoorRefuseEveryStep) {
    respostaQueMudou({u"a.txt"_s});
    // Kept as callables so that the same six steps run under each refusal. The hunk number 0 is
    // not looked up, because the refusal comes first.
    const std::vector<std::function<void()>> passos = {
        [] { aguardar(estado().revisao().desfazerTurno(u"c1"_s, u"r1"_s)); },
        [&] { aguardar(estado().revisao().desfazerArquivo(u"c1"_s, u"r1"_s, arquivo(u"a.txt"_s))); },
        [&] { aguardar(estado().revisao().aceitarArquivo(u"c1"_s, u"r1"_s, arquivo(u"a.txt"_s))); },
        [] { aguardar(estado().revisao().aceitarTodasAsAlteracoes(u"c1"_s, u"r1"_s)); },
        [&] { aguardar(estado().revisao().desfazerHunk(u"c1"_s, u"r1"_s, arquivo(u"a.txt"_s), 0)); },
        [&] { aguardar(estado().revisao().aceitarHunk(u"c1"_s, u"r1"_s, arquivo(u"a.txt"_s), 0)); },
    };
    estado().sessoesDoTurno().sessaoDe(u"c1"_s)->gerando = true;
    for (const auto& passo : passos)
        EXPECT_EQ(falhaDe(passo), u"Aguarde a resposta terminar antes de revisar alterações."_s);
    // Has to be cleared, or the refusal for a running answer would hide the one for the closed
    // door.
    estado().sessoesDoTurno().sessaoDe(u"c1"_s)->gerando = false;

    aguardar(servicos::permissoes().definir(Zona{}, Capacidade::arquivos, Permissao::negar));
    for (const auto& passo : passos)
        EXPECT_EQ(falhaDe(passo), u"Arquivos estão bloqueados. Libere a porta em Ajustes → Permissões."_s);
    // After twelve refused calls, the file and the stage are as the turn left them.
    EXPECT_EQ(ler(arquivo(u"a.txt"_s)), "a.txt-depois");
    EXPECT_EQ(registro()["etapa"], "concluida");
}

TEST_F(Revisao, GitStateOfTheReviewedProject) {
    // The conversation has no project yet, so there is no git state to show.
    EXPECT_FALSE(aguardar(estado().revisao().contextoGitDaRevisao(u"c1"_s)));
    apoio::criarRepositorio(raiz);
    Projeto p;
    p.nome = u"repo"_s;
    p.caminho = raiz;
    servicos::projetos().registrar(p);
    c->projeto = u"repo"_s;
    // The review is asked by conversation id, so the project name has to be stored and not just
    // set on the local copy.
    aguardar(servicos::db().upsertConversation(*c));
    EXPECT_EQ(aguardar(estado().revisao().pastaGitDaRevisao(u"c1"_s)), std::optional(raiz));
    apoio::escreverArquivo(raiz + u"/novo.txt"_s, "x");
    const auto contexto = aguardar(estado().revisao().contextoGitDaRevisao(u"c1"_s));
    ASSERT_TRUE(contexto);
    EXPECT_TRUE(contexto->startsWith(u"## main"_s)) << contexto->toStdString();
    EXPECT_TRUE(contexto->contains(u"?? novo.txt"_s));

    // The repository's own fsmonitor does not run for the review's reading.
    const QString marca = raiz + u"/../fsmonitor-rodou"_s;
    // Git runs the command in this setting when it looks for changed files. Here it would create
    // the marker, so a missing marker after the next reading shows that the setting was
    // overridden.
    apoio::git(raiz, {u"config"_s, u"core.fsmonitor"_s, u"touch '"_s + marca + u"'"_s});
    ASSERT_TRUE(aguardar(estado().revisao().contextoGitDaRevisao(u"c1"_s)));
    EXPECT_FALSE(QFile::exists(marca));
}

TEST_F(Revisao, OneHunkAtATime) {
    respostaQueMudou({u"a.txt"_s, u"b.txt"_s});
    const ArquivoParaRevisao rev =
        aguardar(estado().revisao().revisarArquivo(u"c1"_s, u"r1"_s, arquivo(u"a.txt"_s)));
    ASSERT_TRUE(rev.diff);
    // The content is a single line that changes, "a.txt-antes" to "a.txt-depois", so there is one
    // hunk. b.txt changes in the same way, which is why the id read here is used for both files.
    ASSERT_EQ(rev.diff->hunks.size(), 1);
    const int hunk = rev.diff->hunks[0].id;

    // Accepting is recorded with the stored checkpoint and writes nothing.
    aguardar(estado().revisao().aceitarHunk(u"c1"_s, u"r1"_s, arquivo(u"b.txt"_s), hunk));
    Json j = registro();
    EXPECT_EQ(CheckpointDoTurno::deJson(j["checkpoint"])->arquivo(arquivo(u"b.txt"_s))->trechosAceitos.size(), 1);
    // Its one hunk is accepted, so the whole file counts as accepted.
    EXPECT_EQ(CheckpointDoTurno::deJson(j["checkpoint"])->arquivo(arquivo(u"b.txt"_s))->revisao, u"aceita"_s);
    EXPECT_EQ(ler(arquivo(u"b.txt"_s)), "b.txt-depois");

    // Undoing one hunk while another file is still changed leaves the stage alone.
    ResultadoDeRestauracao r =
        aguardar(estado().revisao().desfazerHunk(u"c1"_s, u"r1"_s, arquivo(u"a.txt"_s), hunk));
    EXPECT_TRUE(r.concluiu());
    EXPECT_EQ(ler(arquivo(u"a.txt"_s)), "a.txt-antes");
    j = registro();
    EXPECT_EQ(j["etapa"], "concluida");
    EXPECT_EQ(j["evidencias"].back(),
              json::js(u"Trecho rejeitado pela pessoa em "_s + arquivo(u"a.txt"_s) + u"."_s));

    // The hunk is gone now: the refusal is pending, not thrown.
    r = aguardar(estado().revisao().desfazerHunk(u"c1"_s, u"r1"_s, arquivo(u"a.txt"_s), hunk));
    EXPECT_FALSE(r.concluiu());
    EXPECT_EQ(registro()["pendencias"].back(),
              json::js(arquivo(u"a.txt"_s) + u": o trecho já não existe."_s));

    // The last changed hunk of the turn undone: nothing is left, the turn is undone.
    r = aguardar(estado().revisao().desfazerHunk(u"c1"_s, u"r1"_s, arquivo(u"b.txt"_s), hunk));
    EXPECT_TRUE(r.concluiu());
    EXPECT_EQ(ler(arquivo(u"b.txt"_s)), "b.txt-antes");
    j = registro();
    EXPECT_EQ(j["etapa"], "desfeita");
    const std::optional<CheckpointDoTurno> desfeito = CheckpointDoTurno::deJson(j["checkpoint"]);
    ASSERT_TRUE(desfeito);
    // Undoing takes the earlier acceptance of b.txt back, so no hunk stays accepted in an undone
    // turn.
    for (const ArquivoDoCheckpoint& a : desfeito->arquivos)
        EXPECT_TRUE(a.trechosAceitos.isEmpty());
    // The undone checkpoint is still listed; it is not deleted.
    EXPECT_TRUE(aguardar(estado().revisao().checkpointsDaConversa(u"c1"_s)).size() == 1);

    EXPECT_EQ(falhaDe([&] {
                  aguardar(estado().revisao().revisarArquivo(u"c1"_s, u"r1"_s, arquivo(u"z.txt"_s)));
              }),
              u"Arquivo fora deste checkpoint."_s);
}

TEST_F(Revisao, AcceptingAnAreaFileMovesItIntoTheProjectAndTheMessageFollows) {
    const QString area = arquivo(u"area/a.txt"_s);
    const QString destino = arquivo(u"projeto/a.txt"_s);
    apoio::escreverArquivo(destino, "antes\n");
    // The project file holds the same "antes" text that the checkpoint keeps as the earlier
    // content, so the project has not moved on since the turn.
    CheckpointDoTurno cp = Checkpoints::guardarAntes(std::nullopt, "antes\n", area, true, u"r1"_s);
    apoio::escreverArquivo(area, "depois\n");
    Checkpoints::guardarDepois(cp, area, "depois\n");
    // Marks the file as a working copy: accepting it has to write to this path, not just record
    // the decision.
    cp.arquivos[0].caminhoDestino = destino;
    // The text names the area's path, so the test can see the path replaced in the message as well
    // as in the checkpoint.
    Message m(u"r1"_s, c->id, u"assistant"_s, {ContentPart::text(u"Editei "_s + area + u"."_s)}, 1, 1);
    m.status = QString::fromLatin1(models::statusConcluida);
    ExecucaoDaTarefa execucao;
    execucao.definir("etapa", "concluida");
    execucao.definir("checkpoint", cp.paraJson());
    m.execucao = execucao;
    aguardar(servicos::db().upsertMessage(m));

    aguardar(estado().revisao().aceitarArquivo(u"c1"_s, u"r1"_s, area));
    EXPECT_EQ(ler(destino), "depois\n");
    // The local variable hides the fixture's method of the same name, even within its own
    // initialiser, so this-> is required.
    const auto guardada = this->guardada(c->id, u"r1"_s);
    ASSERT_TRUE(guardada);
    EXPECT_EQ(guardada->parts[0].text(), std::optional(u"Editei "_s + destino + u"."_s));
    const auto lido = CheckpointDoTurno::deJson(guardada->execucao->toJson()["checkpoint"]);
    ASSERT_TRUE(lido);
    EXPECT_EQ(lido->arquivos[0].caminho, destino);
    // The file is now recorded under its project path, so no further destination is left and a
    // later step acts on the project file directly.
    EXPECT_TRUE(lido->arquivos[0].caminhoDestino.isEmpty());
    EXPECT_EQ(lido->arquivos[0].revisao, u"aceita"_s);
    EXPECT_EQ(registro()["evidencias"].back(), json::js(u"Alteração aceita e persistida pela pessoa: "_s + destino));
}
