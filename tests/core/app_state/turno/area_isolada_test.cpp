// Safe mode end to end: a Code turn on a real git repository works in an isolated
// worktree before its first model call, or fails without touching the project.

#include "apoio/raiz_nova.h"
#include "core/app_state/estado_apoio.h"
#include "core/app_state/servicos.h"
#include "core/app_state/turno/sessoes_do_turno.h"

#include "apoio/acesso_do_processo.h"
#include "apoio/repositorio_git.h"
#include "apoio/servidor_simulado.h"
#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/base/sinal_de_fim.h"
#include "core/checkpoints/checkpoint.h"
#include "core/isolamento/isolamento_git.h"

using namespace estado_teste;
using namespace Qt::StringLiterals;
using apoio::git;
using apoio::Roteiro;

namespace {

// Runs Code turns on real folders with safe mode on, mostly against a simulated model server, and
// checks where the work happens and what reaches the project. The server's handler looks at the
// area while a request is being answered, as a promoted area may be gone when the turn returns.
// Scripted tool calls read or write through the area; a finished turn then applies its changes,
// while pending checks or a changed project keep the area for later. Separate tests cover error
// texts and the live inspections chained in a session.
QByteArray chamadaDeLeitura(const char* id, const char* caminho) {
    Json c = Json::parse(R"({"choices":[{"index":0,"delta":{"tool_calls":[{"index":0,"function":{}}]}}]})");
    c["choices"][0]["delta"]["tool_calls"][0]["id"] = id;
    c["choices"][0]["delta"]["tool_calls"][0]["function"]["name"] = "ler_arquivo";
    c["choices"][0]["delta"]["tool_calls"][0]["function"]["arguments"] =
        json::compacto(Json{{"caminho", caminho}});
    return json::bytes(c);
}

// The arguments are a JSON text inside the JSON event, as the streaming format expects, so they
// are serialised on their own first. The tool then receives the path and the content as one string
// to parse.
QByteArray chamadaDeEscrita(const char* id, const char* caminho, const char* conteudo) {
    Json c = Json::parse(R"({"choices":[{"index":0,"delta":{"tool_calls":[{"index":0,"function":{}}]}}]})");
    c["choices"][0]["delta"]["tool_calls"][0]["id"] = id;
    c["choices"][0]["delta"]["tool_calls"][0]["function"]["name"] = "escrever_arquivo";
    c["choices"][0]["delta"]["tool_calls"][0]["function"]["arguments"] =
        json::compacto(Json{{"caminho", caminho}, {"conteudo", conteudo}});
    return json::bytes(c);
}

// Ends a reply that consists of tool calls: the turn runs the tools and asks the model again. kFim
// below ends the turn with a text instead.
const QByteArray kFimComFerramentas = R"({"choices":[{"index":0,"delta":{},"finish_reason":"tool_calls"}]})";
const QByteArray kFim =
    R"({"choices":[{"index":0,"delta":{"content":"Li os arquivos."},"finish_reason":"stop"}]})";

const QString kParagrafoDaArea =
    u"Esta tarefa está numa área Git isolada. Trabalhe somente nela. O Lumora aplicará o patch ao projeto "
    u"real "
    u"após os testes e a verificação final; na resposta, cite arquivos pelo caminho do projeto, não pelo "
    u"caminho interno da área."_s;

class ModoSeguro : public TurnoDoDono {
protected:
    QString repo, areas;

    void SetUp() override {
        TurnoDoDono::SetUp();
        // Just a path at this point. Each test decides what is there: a repository with a commit,
        // or nothing.
        repo = pasta.path() + u"/repo"_s;
        areas = pasta.path() + u"/areas"_s;
        ASSERT_TRUE(aguardar(servicos::store().setIsolamentoGit(true)));
        ASSERT_TRUE(aguardar(servicos::store().setRaizWorktrees(areas)));
    }
    // Registers the folder as project "app-" plus the id, so "seguro" becomes "app-seguro", the
    // destination later found in the record. Different ids keep the projects of different tests
    // apart.
    Conversation naPasta(const QString& id, const QString& caminho) {
        Projeto p;
        p.nome = u"app-"_s + id;
        p.caminho = caminho;
        servicos::projetos().registrar(p);
        Conversation c = nova(id);
        c.projeto = p.nome;
        c.codigo = true;
        return c;
    }
    // Names, not paths, of the folders under the areas' root. The list is empty as well when the
    // root itself does not exist yet.
    QStringList areasCriadas() const { return QDir(areas).entryList(QDir::Dirs | QDir::NoDotAndDotDot); }
};

// What safe mode looked like while the model was asked for the first time.
struct AreaDuranteOTurno {
    // Three views of the same area that must agree: the folder on disk, git's own list of
    // worktrees, and the motor's map from message to area.
    QStringList criadas;
    QString worktrees;
    QStringList doMapa;
};

TEST_F(ModoSeguro, ACodeTurnWorksInAWorktreeMadeBeforeTheFirstCall) {
    apoio::criarRepositorio(repo);
    apoio::ServidorSimulado servidor;
    // Takes out the fixture's recording transport, so the request really goes over HTTP to the
    // simulated server set as base URL below.
    registry::substituirParaTeste(nullptr);
    ProviderProfile real = perfil("p1");
    real.baseUrl = servidor.url() + u"/v1"_s;
    estado().provedores().definirProvedores({real});
    std::optional<AreaDuranteOTurno> visto;
    int chamadas = 0;
    servidor.roteirizar("POST", u"/v1/chat/completions"_s, [&](const apoio::PedidoGravado&) {
        const int n = chamadas++;
        if (n == 0) {
            // Taken while the first request is still being answered. An area seen here must have
            // been created before the model was called.
            visto = AreaDuranteOTurno{areasCriadas(), git(repo, {u"worktree"_s, u"list"_s}),
                                      estado().motor().areasIsoladasPorMensagem().values()};
            return Roteiro::eventos({chamadaDeLeitura("a", "src/main.c"), kFimComFerramentas, "[DONE]"});
        }
        // Asks for a file that lies in the real folder but is ignored by git, so a worktree does
        // not contain it. A read that succeeded would mean the tool had left the area.
        if (n == 1) return Roteiro::eventos({chamadaDeLeitura("b", "local.txt"), kFimComFerramentas, "[DONE]"});
        return Roteiro::eventos({kFim, "[DONE]"});
    });

    QStringList linhas;
    depuracao::desviarParaTeste([&linhas](const QString& l) { linhas << l; });
    const auto m = rodar(naPasta(u"seguro"_s, repo), u"corrija o retorno de src/main.c"_s);
    // Ends the capture before any assertion can leave the function, because the callback refers to
    // a local list.
    depuracao::desviarParaTeste({});

    ASSERT_TRUE(m) << linhas.join(u'\n').toStdString();
    ASSERT_TRUE(m->execucao) << m->status.toStdString() << " " << m->error.value_or(QString()).toStdString();
    ASSERT_TRUE(visto);
    ASSERT_EQ(visto->criadas.size(), 1);
    // The root is resolved before the name is added, since git and the motor report resolved paths
    // and the comparison is by text.
    const QString area = QFileInfo(areas).canonicalFilePath() + u'/' + visto->criadas.first();
    EXPECT_TRUE(visto->worktrees.contains(area));
    EXPECT_EQ(visto->doMapa, QStringList{area});

    // The record names the area from before the first call on. The request asked for a fix
    // the turn never made, so its audit is pending and the area is kept for resumption.
    const Json& r = m->execucao->toJson();
    EXPECT_EQ(r.value("tipo_area_isolada", Json()), "worktree");
    EXPECT_EQ(json::qs(r.value("rotulo_area_isolada", Json(""))), visto->criadas.first());
    EXPECT_EQ(r.value("destino_da_tarefa", Json()), "app-seguro");
    EXPECT_EQ(r.value("estado_da_promocao", Json()), "preservada");
    EXPECT_EQ(r.value("retomada_disponivel", Json()), true);
    EXPECT_EQ(json::qs(r.value("ponto_seguro", Json(""))), u"Área temporária do Lumora · "_s + visto->criadas.first());
    EXPECT_NE(r.value("edicao_direta", Json()), true);
    // Blocked rather than completed: the two reads changed nothing, so the requested fix is still
    // pending.
    EXPECT_EQ(m->status, u"blocked"_s);
    EXPECT_TRUE(m->error.value_or(QString()).contains(
        u"A área isolada foi preservada porque a verificação ainda tem pendências."_s));
    // The map is keyed by the answer's message id. That the entry outlives the turn is what lets
    // the kept area be found again from the message.
    EXPECT_EQ(estado().motor().areasIsoladasPorMensagem().value(m->id), area);
    EXPECT_TRUE(estado().motor().temAreaIsoladaLocal(m->id));
    EXPECT_TRUE(git(repo, {u"worktree"_s, u"list"_s}).contains(area));

    const auto pedidos = servidor.pedidosEm(u"/v1/chat/completions"_s);
    // Two tool rounds and a final answer make three requests; more are allowed, because the same
    // server may be asked for other things after the turn.
    ASSERT_GE(pedidos.size(), 3);
    const QString sistema = json::qs(json::ler(pedidos[0].corpo.toStdString())["messages"][0]["content"]);
    // The prompt is split at blank lines and the whole paragraph must be one of the pieces, so a
    // paragraph merged with its neighbour would not pass.
    EXPECT_TRUE(sistema.split(u"\n\n"_s).contains(kParagrafoDaArea)) << sistema.toStdString();

    // Reads resolve inside the area: the tracked file is there, the real folder's
    // ignored file is not.
    ASSERT_GE(m->acoes.size(), 2);
    EXPECT_TRUE(m->acoes[0].ok()) << m->acoes[0].saida().toStdString();
    EXPECT_TRUE(m->acoes[0].saida().contains(u"return 0"_s));
    EXPECT_FALSE(m->acoes[1].ok());
    EXPECT_FALSE(m->acoes[1].saida().contains(u"só aqui"_s));
    // An empty status means that neither the reads nor the worktree left a change in the real
    // project.
    EXPECT_EQ(git(repo, {u"status"_s, u"--porcelain=v1"_s}), QString());
}

TEST_F(ModoSeguro, AFolderThatCannotBeAWorktreeWorksInACopy) {
    // A plain folder without a git repository, so no worktree can be made from it.
    const QString solta = pasta.path() + u"/solta"_s;
    apoio::escreverArquivo(solta + u"/a.txt"_s, "a");
    apoio::ServidorSimulado servidor;
    registry::substituirParaTeste(nullptr);
    ProviderProfile real = perfil("p1");
    real.baseUrl = servidor.url() + u"/v1"_s;
    estado().provedores().definirProvedores({real});
    std::optional<AreaDuranteOTurno> visto;
    bool copiou = false;
    int chamadas = 0;
    servidor.roteirizar("POST", u"/v1/chat/completions"_s, [&](const apoio::PedidoGravado&) {
        if (chamadas++ == 0) {
            visto = AreaDuranteOTurno{areasCriadas(), QString(), estado().motor().areasIsoladasPorMensagem().values()};
            // Looked up during the first call, which shows that the copy already had its contents
            // by then. The size is tested first because first() needs an element.
            copiou = visto->criadas.size() == 1 &&
                     QFile::exists(QFileInfo(areas).canonicalFilePath() + u'/' + visto->criadas.first() + u"/a.txt"_s);
            return Roteiro::eventos({chamadaDeLeitura("a", "a.txt"), kFimComFerramentas, "[DONE]"});
        }
        return Roteiro::eventos({kFim, "[DONE]"});
    });
    const auto m = rodar(naPasta(u"solta"_s, solta), u"corrija a.txt"_s);
    ASSERT_TRUE(m);
    ASSERT_TRUE(m->execucao) << m->status.toStdString() << " " << m->error.value_or(QString()).toStdString();
    // "cofre" is the copy, where the repository case has "worktree"; the rest of the turn treats
    // both kinds of area alike.
    EXPECT_EQ(m->execucao->toJson().value("tipo_area_isolada", Json()), "cofre");
    ASSERT_TRUE(visto);
    ASSERT_EQ(visto->criadas.size(), 1);
    const QString area = QFileInfo(areas).canonicalFilePath() + u'/' + visto->criadas.first();
    EXPECT_TRUE(copiou);
    EXPECT_EQ(visto->doMapa, QStringList{area});
    ASSERT_GE(m->acoes.size(), 1);
    EXPECT_TRUE(m->acoes[0].ok()) << m->acoes[0].saida().toStdString();
}

TEST_F(ModoSeguro, WithoutAnAreaTheAnswerFailsBeforeAnyCall) {
    // A clean repository without any commit has no HEAD to isolate.
    const QString vazio = pasta.path() + u"/vazio"_s;
    QDir().mkpath(vazio);
    // There is a repository but no commit. The turn must stop here and not fall back to working in
    // the real folder.
    git(vazio, {u"init"_s, u"-q"_s});
    const auto m = rodar(naPasta(u"vazio"_s, vazio), u"corrija"_s);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->status, u"failed"_s);
    EXPECT_EQ(m->error, u"O modo seguro não conseguiu criar uma área isolada. A tarefa foi interrompida antes "
                        u"de tocar o projeto real."_s);
    // The fixture's transport is still in place in this test, so an empty list proves that no
    // request was made.
    EXPECT_TRUE(transporte->modelos.isEmpty()) << "no model was called";
    EXPECT_TRUE(areasCriadas().isEmpty());
    // No entry may be left for an area that was never made, or the message would claim one.
    EXPECT_TRUE(estado().motor().areasIsoladasPorMensagem().isEmpty());
    EXPECT_EQ(git(vazio, {u"status"_s, u"--porcelain=v1"_s}), QString());
}

TEST_F(ModoSeguro, APlanModeTurnReadsTheRealFolderWithoutAnArea) {
    apoio::criarRepositorio(repo);
    // The last argument asks for plan mode. Safe mode is on and the folder is a valid repository,
    // so the missing area is due to the plan.
    const auto plano = TurnoDoDono::rodar(naPasta(u"plano"_s, repo), u"planeje"_s, true);
    ASSERT_TRUE(plano);
    EXPECT_EQ(plano->status, u"completed"_s);
    EXPECT_TRUE(areasCriadas().isEmpty());
    ASSERT_EQ(transporte->sistemas.size(), 1);
    EXPECT_FALSE(transporte->sistemas.first()->contains(kParagrafoDaArea));
}

} // namespace

namespace {

// A file that cannot be opened gives a marker instead of an empty array, so a missing file is not
// mistaken for an empty one in a comparison.
QByteArray lerArquivo(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ausente>");
}

// Anything that is not an array, such as the null returned for a missing key, gives an empty list.
QStringList textosDe(const Json& lista) {
    QStringList r;
    if (lista.is_array())
        for (const Json& x : lista)
            r << json::qs(x);
    return r;
}

// A Code turn in safe mode that writes "notas.txt" through its worktree; `antesDoFim` runs
// when the model is asked for the second time (the tool has written into the area by then).
class PromocaoDaArea : public ModoSeguro {
protected:
    apoio::ServidorSimulado servidor;
    std::function<void()> antesDoFim;

    std::optional<Message> escreverNotas(const QString& id, const QString& onde = QString()) {
        registry::substituirParaTeste(nullptr);
        ProviderProfile real = perfil("p1");
        real.baseUrl = servidor.url() + u"/v1"_s;
        estado().provedores().definirProvedores({real});
        // Shared with the handler because the server belongs to the fixture and may still be asked
        // after this function has returned; a local counter would be gone.
        auto chamadas = std::make_shared<int>(0);
        servidor.roteirizar("POST", u"/v1/chat/completions"_s, [this, chamadas](const apoio::PedidoGravado&) {
            if ((*chamadas)++ == 0)
                return Roteiro::eventos({chamadaDeEscrita("a", "notas.txt", "linha nova\n"), kFimComFerramentas,
                                         "[DONE]"});
            // Once: the answer's title is asked of the same server after the turn.
            if (*chamadas == 2 && antesDoFim) antesDoFim();
            return Roteiro::eventos({kFim, "[DONE]"});
        });
        return rodar(naPasta(id, onde.isEmpty() ? repo : onde), u"corrija notas.txt"_s);
    }
    // Empty unless exactly one area exists, so callers check for an empty result before they use
    // the path.
    QString areaCriada() const {
        const QStringList criadas = areasCriadas();
        return criadas.size() == 1 ? QFileInfo(areas).canonicalFilePath() + u'/' + criadas.first() : QString();
    }
};

TEST_F(PromocaoDaArea, AFinishedTurnCarriesTheAreaIntoTheProjectWithItsCheckpoint) {
    apoio::criarRepositorio(repo);
    QString areaDoTurno;
    // The path has to be noted during the turn: after a successful promotion the folder is deleted
    // and could not be found any more.
    antesDoFim = [this, &areaDoTurno] { areaDoTurno = areaCriada(); };
    const auto m = escreverNotas(u"promove"_s);
    ASSERT_TRUE(m && m->execucao);
    // Completed, where the earlier read-only turn was blocked: this time the file named in the
    // request was really written.
    EXPECT_EQ(m->status, u"completed"_s) << m->error.value_or(QString()).toStdString();
    ASSERT_FALSE(areaDoTurno.isEmpty()) << areasCriadas().join(u' ').toStdString();

    EXPECT_EQ(lerArquivo(repo + u"/notas.txt"_s), QByteArray("linha nova\n"));
    const Json& r = m->execucao->toJson();
    EXPECT_EQ(r.value("estado_da_promocao", Json()), "aplicada");
    // One line per change in the form status letter, tab, path. "A" is an added file, and the path
    // is relative to the project.
    EXPECT_EQ(textosDe(r.value("mudancas_na_area", Json())), QStringList{u"A\tnotas.txt"_s});

    // The checkpoint names the real file and undoes the promotion.
    const auto cp = CheckpointDoTurno::deJson(r.value("checkpoint", Json()));
    ASSERT_TRUE(cp);
    ASSERT_EQ(cp->arquivos.size(), 1);
    // The file was written inside the area, but undoing must act on the project, so the checkpoint
    // has to hold the project's resolved path.
    const QString real = QFileInfo(repo).canonicalFilePath() + u"/notas.txt"_s;
    EXPECT_EQ(cp->arquivos[0].caminho, real);
    EXPECT_TRUE(cp->arquivos[0].caminhoDestino.isEmpty());
    // The file did not exist before the turn, so undoing the promotion means removing it, not
    // restoring an older content.
    EXPECT_FALSE(cp->arquivos[0].existia);
    EXPECT_EQ(cp->arquivos[0].hashDepois, apoio::sha256Hex("linha nova\n"));

    // Nothing the person sees names the temporary area any more; the area is gone.
    ASSERT_FALSE(m->acoes.isEmpty());
    for (const AcaoDaIa& a : m->acoes) {
        EXPECT_FALSE(a.detalhe().contains(areaDoTurno)) << a.detalhe().toStdString();
        EXPECT_FALSE(a.saida().contains(areaDoTurno)) << a.saida().toStdString();
    }
    // Searches the whole serialised record, so a path left in a field that this test does not name
    // is found too.
    EXPECT_FALSE(json::texto(r).contains(areaDoTurno));
    EXPECT_FALSE(estado().motor().areasIsoladasPorMensagem().contains(m->id));
    EXPECT_FALSE(estado().motor().temAreaIsoladaLocal(m->id));
    EXPECT_FALSE(QFileInfo::exists(areaDoTurno));
    for (const auto& s : estado().sessoesDoTurno().sessoes())
        EXPECT_FALSE(s->areaIsolada) << "the area lasts one turn";
}

TEST_F(PromocaoDaArea, AProjectChangedDuringTheTaskKeepsTheAreaAsAConflict) {
    apoio::criarRepositorio(repo);
    // The person edits a tracked file while the task runs.
    antesDoFim = [this] { apoio::escreverArquivo(repo + u"/src/main.c"_s, "int main(void) { return 2; }\n"); };
    const auto m = escreverNotas(u"conflito"_s);
    ASSERT_TRUE(m && m->execucao);
    // Asked after the turn this time: a conflict must leave the area in place.
    const QString area = areaCriada();
    ASSERT_FALSE(area.isEmpty()) << m->status.toStdString() << " " << m->error.value_or(QString()).toStdString()
                                 << " " << areasCriadas().join(u' ').toStdString();
    const QString rotulo = QFileInfo(area).fileName();

    EXPECT_EQ(m->status, u"blocked"_s);
    const QString erro = m->error.value_or(QString());
    EXPECT_TRUE(erro.startsWith(u"isolamento_git: "_s)) << erro.toStdString();
    EXPECT_TRUE(erro.contains(u"O projeto de destino mudou durante a tarefa."_s)) << erro.toStdString();
    // The error reaches the person, so it must not contain the folder's full path.
    EXPECT_FALSE(erro.contains(area));
    const Json& r = m->execucao->toJson();
    EXPECT_EQ(r.value("estado_da_promocao", Json()), "conflito");
    EXPECT_EQ(r.value("retomada_disponivel", Json()), true);
    EXPECT_EQ(json::qs(r.value("ponto_seguro", Json(""))), u"Área temporária do Lumora · "_s + rotulo);
    // The change list is kept in a conflict too, although nothing of it was applied.
    EXPECT_EQ(textosDe(r.value("mudancas_na_area", Json())), QStringList{u"A\tnotas.txt"_s});

    // The real project keeps the person's edit and nothing of the task; the area stays.
    EXPECT_FALSE(QFileInfo::exists(repo + u"/notas.txt"_s));
    // The work is not lost: the file written by the tool is still in the area and can be resumed
    // from there.
    EXPECT_EQ(lerArquivo(area + u"/notas.txt"_s), QByteArray("linha nova\n"));
    EXPECT_TRUE(estado().motor().temAreaIsoladaLocal(m->id));

    // A restart (a fresh motor) forgets which message had which area, even though the folder
    // is still there.
    apoio::raizNova();
    EXPECT_TRUE(QFileInfo(area).isDir());
    // The link between message and area lives in the motor's memory, so a folder on disk is not
    // enough for the area to count as available.
    EXPECT_FALSE(estado().motor().temAreaIsoladaLocal(m->id));
}

// A copy whose task made commits in it goes over and stays as the task's record of its work;
// the answer's record says why it stayed, naming the area by its label, never its path.
TEST_F(PromocaoDaArea, ACopyKeptForItsTasksCommitsSaysWhyInTheAnswer) {
    const QString solta = pasta.path() + u"/solta"_s;
    apoio::escreverArquivo(solta + u"/a.txt"_s, "a\n");
    QString area;
    antesDoFim = [this, &area] {
        // Runs while the model answers for the second time, when notas.txt has been written. The
        // commit therefore contains the task's own change.
        area = areaCriada();
        git(area, {u"add"_s, u"-A"_s});
        git(area, {u"commit"_s, u"-qm"_s, u"task"_s});
    };
    const auto m = escreverNotas(u"commits"_s, solta);
    ASSERT_TRUE(m && m->execucao);
    ASSERT_FALSE(area.isEmpty()) << areasCriadas().join(u' ').toStdString();
    // The commit does not hide the change from the promotion: the file arrives in the project even
    // though the copy has nothing uncommitted left.
    EXPECT_EQ(lerArquivo(solta + u"/notas.txt"_s), QByteArray("linha nova\n"));
    const Json& r = m->execucao->toJson();
    EXPECT_EQ(r.value("estado_da_promocao", Json()), "aplicada");
    EXPECT_EQ(json::qs(r.value("motivo_da_area", Json(""))),
              u"A tarefa fez commits na cópia segura; ela foi mantida em Área temporária do Lumora ("_s +
                  QFileInfo(area).fileName() + u")."_s);
    EXPECT_FALSE(json::texto(r).contains(area));
    // In contrast to the ordinary promotion, which deletes its area, the copy and the message's
    // link to it both stay.
    EXPECT_TRUE(QFileInfo(area).isDir());
    EXPECT_TRUE(estado().motor().temAreaIsoladaLocal(m->id)) << "still opened from the message";
}

TEST(ErroSeguroDaArea, ShowsTheTemporaryFolderByItsLabel) {
    Projeto p;
    p.nome = u"app"_s;
    p.caminho = u"/home/ana/app"_s;
    // No folder is created for this path. The replacement works on text, so the area just has to
    // know its own path.
    const AreaIsoladaCopia area(apoio::acessoDoProcesso(), p, p.caminho, u"/var/areas/msg-1-abc-123"_s, {},
                                std::nullopt, false);
    // The path occurs twice and both are replaced, while what follows it stays:
    // "/var/areas/msg-1-abc-123/b.c" ends as the label, with the folder name in brackets, followed
    // by "/b.c".
    EXPECT_EQ(MotorDoTurno::erroSeguroDaAreaParaTeste(
                  u"Falhou ao ler /var/areas/msg-1-abc-123/src/a.c e /var/areas/msg-1-abc-123/b.c"_s, area),
              u"Falhou ao ler Área temporária do Lumora (msg-1-abc-123)/src/a.c e "
              u"Área temporária do Lumora (msg-1-abc-123)/b.c"_s);
    // The second form takes an exception and uses its text, which begins with "Bad state: ".
    // Without the area's path in it, the text comes through unchanged.
    EXPECT_EQ(MotorDoTurno::erroSeguroDaAreaParaTeste(std::make_exception_ptr(ErroDeEstado(u"sem caminho"_s)),
                                                      area),
              u"Bad state: sem caminho"_s);
}

// An area that answers its inspections as the test says, and counts them.
class AreaDeTeste : public AreaIsoladaDeTarefa {
public:
    explicit AreaDeTeste(QString pasta)
        : AreaIsoladaDeTarefa(apoio::acessoDoProcesso()), _pasta(std::move(pasta)) {}
    // Raised on entry, before the gate and before a possible failure, so it counts inspections
    // that were started and not those that succeeded.
    int inspecoes = 0;
    // When set, an inspection stops here until the test opens it; when null, it runs straight
    // through.
    std::shared_ptr<SinalDeFim> portao;
    bool falhar = false;

    QString caminho() const override { return _pasta; }
    Projeto projeto() const override { return {}; }
    QString tipo() const override { return u"cofre"_s; }
    QString destino() const override { return u"app"_s; }
    QString noProjetoReal(const QString& texto) const override { return texto; }
    QCoro::Task<InspecaoDaAreaIsolada> inspecionar(bool, Zona) override {
        ++inspecoes;
        // Keeps its own reference to the gate, so the test may reset the member while an
        // inspection is still waiting.
        if (auto p = portao) co_await p->aguardar();
        // Read after the gate, so the value that counts is the one set when the inspection gets
        // this far.
        if (falhar) throw ErroDeEstado(u"checkpoint_inventory_unavailable"_s);
        // Reports a single modified file, which appears in the record as "M", a tab and "a.txt".
        co_return InspecaoDaAreaIsolada{{{u"M"_s, u"a.txt"_s}}, true, QString()};
    }
    QCoro::Task<QStringList> aplicar(Zona) override { co_return {}; }

private:
    QString _pasta;
};

TEST_F(ModoSeguro, ALiveInspectionRunsOnlyWhileTheSessionStillHasItsArea) {
    aguardar(servicos::db().upsertConversation(nova(u"viva"_s)));
    MotorDoTurno& motor = estado().motor();
    auto sessao = std::make_shared<SessaoDeConversa>(u"viva"_s);
    auto area = std::make_shared<AreaDeTeste>(pasta.path());
    auto m = std::make_shared<Message>(usuario(u"viva"_s, u"x"_s, app_state::nowMs()));
    // An inspection writes into this record. A message without one is not inspected, as the last
    // block shows.
    m->execucao = ExecucaoDaTarefa();
    // Reads the record anew on each call, so the same helper shows the state after each step.
    const auto mudancas = [&m] { return textosDe(m->execucao->toJson().value("mudancas_na_area", Json())); };

    // Scheduled while the area was the session's, run after the turn dropped it: nothing.
    sessao->areaIsolada = area;
    auto antes = std::make_shared<SinalDeFim>();
    // Puts a blocking link in the session's chain. The inspection scheduled next must wait behind
    // it, which leaves time to drop the area first.
    assincrono::soltar(sessao->inspecaoDaArea.encadear([antes]() -> QCoro::Task<> { co_await antes->aguardar(); }),
                       u"[teste] "_s);
    motor.agendarInspecaoDaAreaParaTeste(sessao, m);
    // Must happen before the blocking link is released; afterwards the inspection would still find
    // its area and run.
    sessao->areaIsolada.reset();
    antes->completar();
    aguardar(sessao->inspecaoDaArea.aguardar());
    EXPECT_EQ(area->inspecoes, 0);
    EXPECT_TRUE(mudancas().isEmpty());

    // Dropped while it inspected: the result is not stored.
    sessao->areaIsolada = area;
    area->portao = std::make_shared<SinalDeFim>();
    motor.agendarInspecaoDaAreaParaTeste(sessao, m);
    // The inspection has already started and waits at its gate. The session now gets a different
    // area, so having some area is not enough: it must be the one that was inspected.
    sessao->areaIsolada = std::make_shared<AreaDeTeste>(pasta.path());
    area->portao->completar();
    aguardar(sessao->inspecaoDaArea.aguardar());
    // One inspection was started, yet the list is still empty: the result was thrown away, not the
    // run avoided.
    EXPECT_EQ(area->inspecoes, 1);
    EXPECT_TRUE(mudancas().isEmpty());

    // A failure is a debug line and the chain goes on; the next one stores the changes.
    sessao->areaIsolada = area;
    area->portao.reset();
    area->falhar = true;
    QStringList linhas;
    depuracao::desviarParaTeste([&linhas](const QString& l) { linhas << l; });
    motor.agendarInspecaoDaAreaParaTeste(sessao, m);
    // The chain was idle and there is no gate, so the first inspection has already failed inside
    // the scheduling call. Clearing the flag affects the second one alone.
    area->falhar = false;
    motor.agendarInspecaoDaAreaParaTeste(sessao, m);
    aguardar(sessao->inspecaoDaArea.aguardar());
    depuracao::desviarParaTeste({});
    EXPECT_TRUE(linhas.contains(u"[area-isolada] inspeção ao vivo indisponível: Bad state: checkpoint_inventory_unavailable"_s))
        << linhas.join(u'\n').toStdString();
    EXPECT_EQ(mudancas(), QStringList{u"M\ta.txt"_s});

    // Without a record nothing is scheduled.
    m->execucao.reset();
    motor.agendarInspecaoDaAreaParaTeste(sessao, m);
    // One inspection held at the gate, one that failed and one that succeeded make three. The call
    // without a record adds none.
    EXPECT_EQ(area->inspecoes, 3);
    // Lets the writes queued by the stored changes finish before the session and the message go
    // out of scope.
    aguardar(sessao->filaDePersistencia.aguardar());
}

} // namespace
