// The tool catalogue: its fixed entries, what a turn is offered by mode and permission,
// the plan-mode specifications, the guidance text and the labels of calls.

#include "core/app_state/servicos.h"
#include "core/ferramentas/catalogo.h"
#include "core/permissoes/permissoes_apoio.h"

#include "core/permissoes/modo_plano.h"

#include <QSet>

using namespace Qt::StringLiterals;
using namespace permissoes_teste;

namespace {

// Compares the catalogue with fixed expectations, first as plain data and then through the lists a
// turn would receive. The offer tests set permissions through p(), wait for the change with
// aguardar and ask especsDoCatalogo for a new list, so a definir call has to come before the list
// that should show it. nomes and daLista reduce such a list to its names or to one entry, and
// ferramentaPor leads from a name back to the catalogue's own data. The last test leaves
// permissions aside and feeds names and arguments straight to the label and effect functions.
QStringList nomes(const QList<FerramentaSpec>& lista) {
    QStringList n;
    for (const FerramentaSpec& f : lista)
        n << f.nome;
    return n;
}

// The result points into the list passed in, so that list must stay alive and unchanged while the
// pointer is used; a temporary list would leave it dangling. Gives null when no entry has the
// name.
const FerramentaSpec* daLista(const QList<FerramentaSpec>& lista, const QString& nome) {
    for (const FerramentaSpec& f : lista)
        if (f.nome == nome) return &f;
    return nullptr;
}

// The total is pinned here and again in the full-access check of the offer tests, so a new tool
// means changing 64 in both places. The first three positions are pinned as well, because the
// offered list keeps catalogue order.
TEST(CatalogoDeFerramentas, HoldsTheSixtyFourToolsWithWellFormedSchemas) {
    const QList<Ferramenta>& c = ferramentas::catalogo();
    ASSERT_EQ(c.size(), 64);
    EXPECT_EQ(c[0].nome, u"ler_arquivo"_s);
    EXPECT_EQ(c[1].nome, u"escrever_arquivo"_s);
    EXPECT_EQ(c[2].nome, u"editar_arquivo"_s);
    QSet<QString> vistos;
    for (const Ferramenta& f : c) {
        SCOPED_TRACE(f.nome.toStdString());
        // Checked before the insert; the other way round each name would find itself and fail.
        EXPECT_FALSE(vistos.contains(f.nome));
        vistos.insert(f.nome);
        EXPECT_FALSE(f.descricao.trimmed().isEmpty());
        // An ASSERT, since value() and the indexing below need an object and would throw on
        // another JSON type.
        ASSERT_TRUE(f.parametros.is_object());
        EXPECT_EQ(f.parametros.value("type", ""), "object");
        ASSERT_TRUE(f.parametros.contains("properties"));
        // A schema without "required" falls back to an empty array, so a tool with no mandatory
        // argument passes without entering the loop. A name that is listed must also be declared
        // under "properties".
        for (const Json& requerido : f.parametros.value("required", Json::array()))
            EXPECT_TRUE(f.parametros["properties"].contains(requerido.get<std::string>())) << requerido;
        // Compares addresses, not contents: the lookup must return the catalogue's own element, so
        // a copy with equal fields would fail.
        EXPECT_EQ(ferramentas::ferramentaPor(f.nome), &f);
    }
    // The trailing space shows that names are matched exactly, with no trimming. gerar_imagem is
    // not an entry either, although rotuloEmCurso has a label for it.
    EXPECT_EQ(ferramentas::ferramentaPor(u"ler_arquivo "_s), nullptr);
    EXPECT_EQ(ferramentas::ferramentaPor(u"gerar_imagem"_s), nullptr);
}

// ferramentaPor returns null for an unknown name, so the dereferences below depend on these
// entries keeping their names.
TEST(CatalogoDeFerramentas, TheFullyFixedEntriesReadExactly) {
    const Ferramenta& ler = *ferramentas::ferramentaPor(u"ler_arquivo"_s);
    EXPECT_EQ(ler.capacidade, Capacidade::arquivos);
    EXPECT_FALSE(ler.escreve);
    EXPECT_EQ(ler.parametros["properties"]["caminho"],
              json::ler(u"{\"type\":\"string\",\"description\":\"Caminho do arquivo.\"}"_s));
    // The ceiling of a normal read. Plan mode lowers it to 300 in its own copy of the schema, and
    // the reading tool cuts larger requests down to 800 by itself.
    EXPECT_EQ(ler.parametros["properties"]["quantidade_linhas"]["maximum"], 800);
    EXPECT_EQ(ler.parametros["properties"]["linha_inicial"]["minimum"], 1);
    // The whole array is compared, so this also fixes that linha_inicial and quantidade_linhas are
    // optional.
    EXPECT_EQ(ler.parametros["required"], Json::array({"caminho"}));
    EXPECT_TRUE(ler.descricao.startsWith(u"Lê um arquivo do projeto e devolve o conteúdo."_s));

    const Ferramenta& escrever = *ferramentas::ferramentaPor(u"escrever_arquivo"_s);
    EXPECT_TRUE(escrever.escreve);
    EXPECT_EQ(escrever.descricao, u"Cria ou substitui um arquivo de texto do projeto."_s);
    EXPECT_EQ(escrever.parametros["properties"]["conteudo"]["description"], "Conteúdo completo do arquivo.");
    EXPECT_EQ(escrever.parametros["required"], Json::array({"caminho", "conteudo"}));

    const Ferramenta& editar = *ferramentas::ferramentaPor(u"editar_arquivo"_s);
    EXPECT_EQ(editar.parametros["properties"]["trecho_antigo"]["description"],
              "O trecho EXATO que está no arquivo agora (único).");
    EXPECT_EQ(editar.parametros["properties"]["substituir_todas"]["type"], "boolean");

    // A description with quotation marks of its own survives as written.
    EXPECT_TRUE(ferramentas::ferramentaPor(u"responder_no_terminal"_s)
                    ->descricao.contains(u"o nome que o \"npm create\" pediu, um \"y\" de confirmação"_s));
}

// GoogleTest wants one fixture class per suite, so the tests that need PermissoesTeste have a
// suite name apart from the plain TESTs.
class OfertaDoCatalogo : public PermissoesTeste {};

// Everything is allowed first, so a tool missing from the list is missing because of the false
// code-mode argument and not because of a denied permission.
TEST_F(OfertaDoCatalogo, WithoutCodeModeNoFileTerminalProgramOrDeviceToolIsOffered) {
    aguardar(p().aplicar(Zona{}, Politica::acessoCompleto));
    const QList<FerramentaSpec> conversa =
        ferramentas::especsDoCatalogo(servicos::permissoes(), Zona{}, false);
    // The capabilities that exist only in code mode. An offered entry is taken back to the
    // catalogue by name in the loop below, to read the capability it belongs to.
    const QSet<Capacidade> soEmCodigo = {Capacidade::arquivos, Capacidade::aplicativos,
                                         Capacidade::controleAparelho, Capacidade::terminalLocal,
                                         Capacidade::terminalSsh};
    for (const FerramentaSpec& f : conversa)
        EXPECT_FALSE(soEmCodigo.contains(ferramentas::ferramentaPor(f.nome)->capacidade))
            << f.nome.toStdString();
    // Two tools that must remain; without them an empty list would satisfy the loop above.
    EXPECT_TRUE(nomes(conversa).contains(u"pesquisar_internet"_s));
    EXPECT_TRUE(nomes(conversa).contains(u"delegar_em_segundo_plano"_s));
    EXPECT_EQ(ferramentas::especsDoCatalogo(servicos::permissoes(), Zona{}, true).size(), 64);
    // In catalogue order.
    const QStringList todos = nomes(ferramentas::especsDoCatalogo(servicos::permissoes(), Zona{}, true));
    EXPECT_EQ(todos.mid(0, 3), (QStringList{u"ler_arquivo"_s, u"escrever_arquivo"_s, u"editar_arquivo"_s}));
}

TEST_F(OfertaDoCatalogo, ADeniedDoorTakesItsToolsAwayEvenInCodeMode) {
    // By default the terminals are denied.
    QStringList n = nomes(ferramentas::especsDoCatalogo(servicos::permissoes(), Zona{}, true));
    EXPECT_TRUE(n.contains(u"ler_arquivo"_s));
    EXPECT_FALSE(n.contains(u"rodar_comando"_s));
    EXPECT_FALSE(n.contains(u"ver_aparelho"_s));
    // Two opposite changes before one new list. negar takes a capability's tools away, while
    // perguntar leaves them on offer, as rodar_comando shows.
    aguardar(p().definir(Zona{}, Capacidade::arquivos, Permissao::negar));
    aguardar(p().definir(Zona{}, Capacidade::terminalLocal, Permissao::perguntar));
    n = nomes(ferramentas::especsDoCatalogo(servicos::permissoes(), Zona{}, true));
    EXPECT_FALSE(n.contains(u"ler_arquivo"_s));
    // Reading and writing hang on the same capability, so the single denial removes both.
    EXPECT_FALSE(n.contains(u"escrever_arquivo"_s));
    EXPECT_TRUE(n.contains(u"rodar_comando"_s));
    // The project's own scope decides inside a turn bound to it.
    EXPECT_TRUE(nomes(ferramentas::especsDoCatalogo(servicos::permissoes(), noProjeto(u"outro"_s), true))
                    .contains(u"rodar_comando"_s));
    // Until here the project had no setting of its own and took perguntar for the terminal from
    // the general scope. Now it gets one for files, which overrides the general denial inside that
    // project.
    aguardar(p().definir(noProjeto(u"outro"_s), Capacidade::arquivos, Permissao::permitir));
    EXPECT_TRUE(nomes(ferramentas::especsDoCatalogo(servicos::permissoes(), noProjeto(u"outro"_s), true))
                    .contains(u"ler_arquivo"_s));
    // The project's permission does not flow back: the general scope still denies files.
    EXPECT_FALSE(nomes(ferramentas::especsDoCatalogo(servicos::permissoes(), Zona{}, true))
                     .contains(u"ler_arquivo"_s));
}

// Plan mode travels in the Zona, while the code-mode argument stays true. The entries come back as
// altered copies under the same names.
TEST_F(OfertaDoCatalogo, PlanModeNarrowsTheFourReads) {
    const QList<FerramentaSpec> plano =
        ferramentas::especsDoCatalogo(servicos::permissoes(), Zona{}.comModoPlano(true), true);
    const FerramentaSpec* ler = daLista(plano, u"ler_arquivo"_s);
    ASSERT_TRUE(ler);
    EXPECT_EQ(ler->parametros["properties"]["quantidade_linhas"]["maximum"], 300);
    EXPECT_EQ(ler->descricao,
              u"Modo Plano: lê somente texto/código do projeto capturado, até 400 KB e 300 linhas "
              u"por página. Não abre imagem/PDF, não gera prévia. Os números de linha não fazem parte "
              u"do arquivo."_s);
    const FerramentaSpec* busca = daLista(plano, u"buscar_arquivos"_s);
    ASSERT_TRUE(busca);
    // In JSON Schema "const" admits a single value, so the model can only send regex as false and
    // the search stays literal.
    EXPECT_EQ(busca->parametros["properties"]["regex"]["const"], false);
    EXPECT_EQ(busca->parametros["properties"]["limite"]["maximum"], 100);
    EXPECT_EQ(busca->parametros["properties"]["texto"]["maxLength"], 256);
    EXPECT_EQ(busca->parametros["properties"]["padrao_arquivo"]["maxLength"], 128);
    EXPECT_TRUE(busca->descricao.startsWith(u"Modo Plano: procura texto literal"_s));
    const FerramentaSpec* encontrar = daLista(plano, u"encontrar_arquivos"_s);
    EXPECT_EQ(encontrar->parametros["properties"]["padrao"]["maxLength"], 128);
    // Listing a folder and finding files share one plan-mode description, so a change to that text
    // reaches both.
    EXPECT_EQ(daLista(plano, u"listar_pasta"_s)->descricao, encontrar->descricao);
    // Arguments the entry lacks are not added; the other entries keep their own specification.
    EXPECT_FALSE(daLista(plano, u"listar_pasta"_s)->parametros["properties"].contains("limite"));
    // The writing tool is still in the plan-mode list, with its description and schema equal to
    // the catalogue's; the narrowing touches the reads.
    const Ferramenta& escrever = *ferramentas::ferramentaPor(u"escrever_arquivo"_s);
    EXPECT_EQ(daLista(plano, u"escrever_arquivo"_s)->descricao, escrever.descricao);
    EXPECT_EQ(daLista(plano, u"escrever_arquivo"_s)->parametros, escrever.parametros);
    // The catalogue itself is untouched.
    EXPECT_EQ(ferramentas::ferramentaPor(u"ler_arquivo"_s)
                  ->parametros["properties"]["quantidade_linhas"]["maximum"],
              800);
}

// The specifications built here carry a name and nothing else, which is enough for the guidance to
// choose its opening and its paragraphs.
TEST_F(OfertaDoCatalogo, TheGuidanceFollowsTheOfferedTools) {
    // With no tool on offer there is no text at all, not even the line with the working folder.
    EXPECT_TRUE(
        ferramentas::instrucaoDeFerramentas(servicos::projetos(), Zona{}, {}, std::nullopt).isEmpty());

    const QList<FerramentaSpec> conversa = {
        FerramentaSpec{u"pesquisar_internet"_s, {}, Json::object()},
        FerramentaSpec{u"delegar_em_segundo_plano"_s, {}, Json::object()}};
    // The list holds no file tool, so the text opens by saying so and points to the button; with
    // ler_arquivo in the list further down it opens the other way.
    const QString modoConversa =
        ferramentas::instrucaoDeFerramentas(servicos::projetos(), Zona{}, conversa, std::nullopt);
    EXPECT_TRUE(modoConversa.startsWith(u"Nesta conversa você não tem as ferramentas de mexer em arquivo"_s));
    EXPECT_TRUE(modoConversa.contains(u"que o botão \"Código\" na barra de escrever liga as ferramentas"_s));
    EXPECT_TRUE(modoConversa.contains(u"\nQuando a pergunta depender de informação atual"_s));
    EXPECT_TRUE(modoConversa.endsWith(u"sem uma tarefa concreta da pessoa."_s));
    // The paragraph on searching must come before the one on delegating, whatever else stands
    // between them.
    EXPECT_LT(modoConversa.indexOf(u"pesquisar_internet antes"_s), modoConversa.indexOf(u"delegá-la"_s));

    // The folder line of a remote project is put together from its fields as user@host:path,
    // without looking for the folder on this machine.
    Projeto ssh;
    ssh.onde = u"ssh"_s;
    ssh.usuario = u"deploy"_s;
    ssh.host = u"srv.exemplo.com"_s;
    ssh.caminho = u"/var/www/app"_s;
    const QList<FerramentaSpec> codigo = {FerramentaSpec{u"ler_arquivo"_s, {}, Json::object()}};
    const QString comProjeto = ferramentas::instrucaoDeFerramentas(servicos::projetos(), Zona{}, codigo, ssh);
    EXPECT_TRUE(comProjeto.startsWith(u"Você não está só conversando"_s));
    EXPECT_TRUE(comProjeto.endsWith(u"\nPasta de trabalho: deploy@srv.exemplo.com:/var/www/app"_s));
    // Seven breaks make eight lines, the folder line included; one more guidance line for this
    // tool list changes the number.
    EXPECT_EQ(comProjeto.count(u'\n'), 7);
    EXPECT_FALSE(comProjeto.contains(u"pesquisar_internet antes"_s));

    // A local project that exists is the working folder; without one it is the home folder.
    QTemporaryDir pasta;
    // The folder must really exist for this branch, hence the temporary directory, which is
    // deleted when pasta goes out of scope at the end of the test.
    Projeto local;
    local.caminho = pasta.path();
    EXPECT_TRUE(ferramentas::instrucaoDeFerramentas(servicos::projetos(), Zona{}, codigo, local)
                    .endsWith(u"Pasta de trabalho: "_s + pasta.path()));
    EXPECT_TRUE(ferramentas::instrucaoDeFerramentas(servicos::projetos(), Zona{}, codigo, std::nullopt)
                    .endsWith(u"Pasta de trabalho: "_s + QDir::homePath()));
    // A project whose folder was deleted is named with a note, not replaced by the home folder.
    Projeto sumiu;
    // Nothing was ever created at this path, which for the check is the same as a folder that was
    // deleted.
    sumiu.caminho = pasta.path() + u"/apagada"_s;
    const QString semPasta = ferramentas::instrucaoDeFerramentas(servicos::projetos(), Zona{}, codigo, sumiu);
    EXPECT_TRUE(semPasta.endsWith(u"Pasta de trabalho: "_s + sumiu.caminho + u" (esta pasta não existe mais)"_s))
        << semPasta.toStdString();
}

TEST(CatalogoDeFerramentas, LabelsOfCallsInProgressAndOfServerTools) {
    // Builds the request as the model would send it; the arguments come by value so that they can
    // be moved in.
    auto rotulo = [](const char* nome, Json argumentos) {
        PedidoFerramenta p;
        p.nome = QString::fromUtf8(nome);
        p.argumentos = std::move(argumentos);
        return ferramentas::rotuloEmCurso(p);
    };
    // A path is cut to its last component, so src/app/main.dart becomes main.dart.
    EXPECT_EQ(rotulo("ler_arquivo", Json{{"caminho", "src/app/main.dart"}}), u"Lendo main.dart"_s);
    // A missing argument leaves the verb with its trailing space and raises no error.
    EXPECT_EQ(rotulo("escrever_arquivo", Json::object()), u"Gravando "_s);
    // Some labels ignore the path even when it is there: aplicar_patch and criar_planilha do,
    // editar_planilha does not.
    EXPECT_EQ(rotulo("aplicar_patch", Json{{"caminho", "x"}}), u"Aplicando alterações"_s);
    EXPECT_EQ(rotulo("criar_planilha", Json{{"caminho", "a/b.xlsx"}}), u"Criando planilha"_s);
    EXPECT_EQ(rotulo("editar_planilha", Json{{"caminho", "a/b.xlsx"}}), u"Editando planilha b.xlsx"_s);
    EXPECT_EQ(rotulo("encontrar_arquivos", Json{{"padrao", "**/*.py"}}), u"Procurando **/*.py"_s);
    EXPECT_EQ(rotulo("buscar_arquivos", Json{{"texto", "TODO: x"}}), u"Buscando por TODO: x"_s);
    // Long arguments are shortened: of 60 letters 51 stay, followed by three dots.
    EXPECT_EQ(rotulo("pesquisar_internet", Json{{"consulta", QString(60, u'q').toStdString()}}),
              u"Pesquisando "_s + QString(51, u'q') + u"..."_s);
    EXPECT_EQ(rotulo("controlar_aparelho", Json{{"acao", "clicar"}}), u"Controlando o aparelho: clicar"_s);
    // A run of blanks inside the command shrinks to one, so the label stays on one tidy line.
    EXPECT_EQ(rotulo("rodar_comando", Json{{"comando", "ls   -la"}}), u"Executando ls -la"_s);
    EXPECT_EQ(rotulo("delegar_em_segundo_plano", Json::object()), u"Delegando trabalho em segundo plano"_s);
    EXPECT_EQ(rotulo("delegar_em_segundo_plano", Json{{"titulo", "Revisão"}}), u"Delegando Revisão"_s);
    // The last-component rule holds for addresses too, which leaves just the b.
    EXPECT_EQ(rotulo("abrir_no_aparelho", Json{{"alvo", "https://x.com/a/b"}}), u"Abrindo b"_s);
    EXPECT_EQ(rotulo("gerar_imagem", Json::object()), u"Gerando imagem"_s);
    // A name without a label of its own is shown raw after the verb.
    EXPECT_EQ(rotulo("mcp__jira__buscar", Json::object()), u"Usando mcp__jira__buscar"_s);

    // No letter or digit is left once the signs are gone, so the fixed label steps in.
    EXPECT_EQ(ferramentas::rotuloDeFerramentaRemota(u"  !!--  "_s), u"Ferramenta da ZU"_s);
    EXPECT_EQ(ferramentas::rotuloDeFerramentaRemota(u"busca_web"_s), u"Busca web"_s);
    // Two underscores in a row count as one separator, a hyphen is a separator as well, and only
    // the first letter is raised.
    EXPECT_EQ(ferramentas::rotuloDeFerramentaRemota(u"gerar__vídeo-curto"_s), u"Gerar vídeo curto"_s);
    EXPECT_EQ(ferramentas::rotuloDeFerramentaRemota(u"échelle"_s), u"Échelle"_s);

    // An unknown name counts as having an effect, so a new tool is treated as one until it is
    // classified as a read.
    EXPECT_TRUE(ferramentas::ferramentaTemEfeito(u"ferramenta_nova"_s));
    EXPECT_FALSE(ferramentas::ferramentaTemEfeito(u"ler_arquivo"_s));
    EXPECT_TRUE(ferramentas::ferramentaTemEfeito(u"rodar_comando"_s));
    EXPECT_TRUE(ferramentas::ferramentaTemEfeito(u"mensagens_enviar"_s));
    EXPECT_FALSE(ferramentas::ferramentaTemEfeito(u"mensagens_listar"_s));
    // The note vault answers for its own tools: its reads are not effects a resumed turn
    // must keep from running twice, its writes are, and a name it does not know counts as one.
    const std::pair<const char16_t*, bool> cofre[] = {
        {u"obsidian_buscar", false},         {u"obsidian_ler", false},         {u"obsidian_listar", false},
        {u"obsidian_criar", true},           {u"obsidian_anexar", true},       {u"obsidian_nota_do_dia", true},
        {u"obsidian_salvar_conversa", true}, {u"obsidian_desconhecida", true},
    };
    for (const auto& [nome, efeito] : cofre)
        EXPECT_EQ(ferramentas::ferramentaTemEfeito(QString::fromUtf16(nome)), efeito) << QString::fromUtf16(nome).toStdString();
    // Availability is decided by tool name: two of the device tools are missing on this platform
    // while abrir_no_aparelho is there.
    EXPECT_FALSE(ferramentas::ferramentaDisponivelNestaPlataforma(u"ver_aparelho"_s));
    EXPECT_FALSE(ferramentas::ferramentaDisponivelNestaPlataforma(u"controlar_aparelho"_s));
    EXPECT_TRUE(ferramentas::ferramentaDisponivelNestaPlataforma(u"abrir_no_aparelho"_s));
}

} // namespace
