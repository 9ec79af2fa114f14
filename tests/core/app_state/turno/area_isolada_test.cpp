// Safe mode end to end: a Code turn on a real git repository works in an isolated
// worktree before its first model call, or fails without touching the project.

#include "core/app_state/estado_apoio.h"

#include "apoio/repositorio_git.h"
#include "apoio/servidor_simulado.h"
#include "core/base/depuracao.h"
#include "core/projetos/isolamento_git.h"

using namespace estado_teste;
using namespace Qt::StringLiterals;
using apoio::git;
using apoio::Roteiro;

namespace {

QByteArray chamadaDeLeitura(const char* id, const char* caminho) {
    Json c = Json::parse(R"({"choices":[{"index":0,"delta":{"tool_calls":[{"index":0,"function":{}}]}}]})");
    c["choices"][0]["delta"]["tool_calls"][0]["id"] = id;
    c["choices"][0]["delta"]["tool_calls"][0]["function"]["name"] = "ler_arquivo";
    c["choices"][0]["delta"]["tool_calls"][0]["function"]["arguments"] =
        json::compacto(Json{{"caminho", caminho}});
    return json::bytes(c);
}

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
        repo = pasta.path() + u"/repo"_s;
        areas = pasta.path() + u"/areas"_s;
        ASSERT_TRUE(aguardar(Store::instance().setIsolamentoGit(true)));
        ASSERT_TRUE(aguardar(Store::instance().setRaizWorktrees(areas)));
    }
    Conversation naPasta(const QString& id, const QString& caminho) {
        Projeto p;
        p.nome = u"app-"_s + id;
        p.caminho = caminho;
        Projetos::instance().registrar(p);
        Conversation c = nova(id);
        c.projeto = p.nome;
        c.codigo = true;
        return c;
    }
    QStringList areasCriadas() const { return QDir(areas).entryList(QDir::Dirs | QDir::NoDotAndDotDot); }
};

TEST_F(ModoSeguro, ACodeTurnWorksInAWorktreeMadeBeforeTheFirstCall) {
    apoio::criarRepositorio(repo);
    apoio::ServidorSimulado servidor;
    registry::substituirParaTeste(nullptr);
    ProviderProfile real = perfil("p1");
    real.baseUrl = servidor.url() + u"/v1"_s;
    estado().provedores().definirProvedores({real});
    servidor.roteirizarEmSequencia(
        "POST", u"/v1/chat/completions"_s,
        {Roteiro::eventos({chamadaDeLeitura("a", "src/main.c"), kFimComFerramentas, "[DONE]"}),
         Roteiro::eventos({chamadaDeLeitura("b", "local.txt"), kFimComFerramentas, "[DONE]"}),
         Roteiro::eventos({kFim, "[DONE]"})});

    QStringList linhas;
    depuracao::desviarParaTeste([&linhas](const QString& l) { linhas << l; });
    const auto m = rodar(naPasta(u"seguro"_s, repo), u"corrija o retorno de src/main.c"_s);
    depuracao::desviarParaTeste({});

    ASSERT_TRUE(m) << linhas.join(u'\n').toStdString();
    ASSERT_TRUE(m->execucao) << m->status.toStdString() << " " << m->error.value_or(QString()).toStdString();
    const QStringList criadas = areasCriadas();
    ASSERT_EQ(criadas.size(), 1);
    const QString area = QFileInfo(areas).canonicalFilePath() + u'/' + criadas.first();
    EXPECT_TRUE(git(repo, {u"worktree"_s, u"list"_s}).contains(area));

    // The record names the area from before the first call on.
    const Json& r = m->execucao->toJson();
    EXPECT_EQ(r.value("tipo_area_isolada", Json()), "worktree");
    EXPECT_EQ(json::qs(r.value("rotulo_area_isolada", Json(""))), criadas.first());
    EXPECT_EQ(r.value("destino_da_tarefa", Json()), "app-seguro");
    EXPECT_EQ(r.value("estado_da_promocao", Json()), "trabalhando");
    EXPECT_NE(r.value("edicao_direta", Json()), true);
    EXPECT_EQ(estado().motor().areasIsoladasPorMensagem().value(m->id), area);

    const auto pedidos = servidor.pedidosEm(u"/v1/chat/completions"_s);
    ASSERT_GE(pedidos.size(), 3);
    const QString sistema = json::qs(json::ler(pedidos[0].corpo.toStdString())["messages"][0]["content"]);
    EXPECT_TRUE(sistema.split(u"\n\n"_s).contains(kParagrafoDaArea)) << sistema.toStdString();

    // Reads resolve inside the area: the tracked file is there, the real folder's
    // ignored file is not.
    ASSERT_GE(m->acoes.size(), 2);
    EXPECT_TRUE(m->acoes[0].ok()) << m->acoes[0].saida().toStdString();
    EXPECT_TRUE(m->acoes[0].saida().contains(u"return 0"_s));
    EXPECT_FALSE(m->acoes[1].ok());
    EXPECT_FALSE(m->acoes[1].saida().contains(u"só aqui"_s));
    EXPECT_EQ(git(repo, {u"status"_s, u"--porcelain=v1"_s}), QString());
}

TEST_F(ModoSeguro, AFolderThatCannotBeAWorktreeWorksInACopy) {
    const QString solta = pasta.path() + u"/solta"_s;
    apoio::escreverArquivo(solta + u"/a.txt"_s, "a");
    apoio::ServidorSimulado servidor;
    registry::substituirParaTeste(nullptr);
    ProviderProfile real = perfil("p1");
    real.baseUrl = servidor.url() + u"/v1"_s;
    estado().provedores().definirProvedores({real});
    servidor.roteirizarEmSequencia("POST", u"/v1/chat/completions"_s,
                                   {Roteiro::eventos({chamadaDeLeitura("a", "a.txt"), kFimComFerramentas, "[DONE]"}),
                                    Roteiro::eventos({kFim, "[DONE]"})});
    const auto m = rodar(naPasta(u"solta"_s, solta), u"corrija a.txt"_s);
    ASSERT_TRUE(m);
    ASSERT_TRUE(m->execucao) << m->status.toStdString() << " " << m->error.value_or(QString()).toStdString();
    EXPECT_EQ(m->execucao->toJson().value("tipo_area_isolada", Json()), "cofre");
    const QStringList criadas = areasCriadas();
    ASSERT_EQ(criadas.size(), 1);
    const QString area = QFileInfo(areas).canonicalFilePath() + u'/' + criadas.first();
    EXPECT_TRUE(QFile::exists(area + u"/a.txt"_s));
    ASSERT_GE(m->acoes.size(), 1);
    EXPECT_TRUE(m->acoes[0].ok()) << m->acoes[0].saida().toStdString();
    EXPECT_EQ(estado().motor().areasIsoladasPorMensagem().value(m->id), area);
}

TEST_F(ModoSeguro, WithoutAnAreaTheAnswerFailsBeforeAnyCall) {
    // A clean repository without any commit has no HEAD to isolate.
    const QString vazio = pasta.path() + u"/vazio"_s;
    QDir().mkpath(vazio);
    git(vazio, {u"init"_s, u"-q"_s});
    const auto m = rodar(naPasta(u"vazio"_s, vazio), u"corrija"_s);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->status, u"failed"_s);
    EXPECT_EQ(m->error, u"O modo seguro não conseguiu criar uma área isolada. A tarefa foi interrompida antes "
                        u"de tocar o projeto real."_s);
    EXPECT_TRUE(transporte->modelos.isEmpty()) << "no model was called";
    EXPECT_TRUE(areasCriadas().isEmpty());
    EXPECT_TRUE(estado().motor().areasIsoladasPorMensagem().isEmpty());
    EXPECT_EQ(git(vazio, {u"status"_s, u"--porcelain=v1"_s}), QString());
}

TEST_F(ModoSeguro, APlanModeTurnReadsTheRealFolderWithoutAnArea) {
    apoio::criarRepositorio(repo);
    const auto plano = TurnoDoDono::rodar(naPasta(u"plano"_s, repo), u"planeje"_s, true);
    ASSERT_TRUE(plano);
    EXPECT_EQ(plano->status, u"completed"_s);
    EXPECT_TRUE(areasCriadas().isEmpty());
    ASSERT_EQ(transporte->sistemas.size(), 1);
    EXPECT_FALSE(transporte->sistemas.first()->contains(kParagrafoDaArea));
}

} // namespace
