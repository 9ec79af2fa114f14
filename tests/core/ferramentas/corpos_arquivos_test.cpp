// The file bodies through the real executor, on a real temporary project: numbered pages,
// pictures and their limit, notebooks, writes refused for read-out numbers, snippet edits,
// removal with its checkpoint, and structured patches that restore what they wrote.

#include "apoio/acesso_do_processo.h"
#include "apoio/executor_de_teste.h"
#include "confinamento_apoio.h"
#include "core/app_state/raiz/partes_da_raiz.h"
#include "core/app_state/servicos.h"
#include "core/checkpoints/revisao_do_checkpoint.h"
#include "core/ferramentas/corpos_arquivos.h"
#include "core/ferramentas/ferramentas.h"
#include "core/permissoes/permissoes_apoio.h"
#include "projeto_ssh_apoio.h"

#include "apoio/impressao.h"
#include "apoio/leitor_office.h"
#include "core/projetos/casa_lumora.h"
#include "core/indice/inteligencia_projeto.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using namespace permissoes_teste;

namespace {

// Runs each file tool through the executor on a temporary project and compares both the answer for
// the model and the bytes left on disk. rodar ties a call to the project and the turn, hands over
// the current checkpoint and takes the updated one back through a callback, so the calls of one
// test add up to one turn. escrever and ler go around the tools, to prepare files and to see the
// result. pessoa answers the approval questions with the replies a test has queued. The SSH test
// repeats the main operations with its own fixture.
class CorposDeArquivos : public PermissoesTeste {
protected:
    // The base class goes first, since the last step needs its permission service. raiz is the
    // canonical path because the messages quote resolved paths, and a temporary folder may itself
    // lie behind a link. Files are allowed, so the calls are not stopped by the permission itself.
    void SetUp() override {
        PermissoesTeste::SetUp();
        apoio::reiniciarExecutorDeTeste();
        pessoa.instalar();
        raiz = QFileInfo(pasta.path()).canonicalFilePath();
        projeto.nome = u"site"_s;
        projeto.caminho = raiz;
        aguardar(p().definir(Zona{}, Capacidade::arquivos, Permissao::permitir));
    }
    // Undoes SetUp in reverse: the executor is reset while the base fixture still stands.
    void TearDown() override {
        apoio::reiniciarExecutorDeTeste();
        PermissoesTeste::TearDown();
    }
    // The turn has a default, so calls that do not name one belong to the same turn and build on
    // the same checkpoint.
    Acao rodar(const QString& nome, const Json& argumentos, const QString& turno = u"turno-1"_s) {
        OpcoesDaChamada o;
        o.projeto = projeto;
        o.projetoEsperado = projeto.nome;
        o.turnoId = turno;
        o.checkpoint = checkpoint;
        // The lambda is a coroutine that uses its captured this, so it has to outlive the call; it
        // sits in o, and aguardar blocks until the tool is done. The checkpoint comes by value and
        // is therefore owned by the coroutine.
        o.aoAtualizarCheckpoint = [this](CheckpointDoTurno c) -> QCoro::Task<> {
            checkpoint = std::move(c);
            co_return;
        };
        return aguardar(apoio::executorDeTeste().executar(Zona{}, nome, argumentos, u"c1"_s, o));
    }
    // Writes without the executor, so no checkpoint records it and no approval is asked: to the
    // tools it is a file that was already there.
    void escrever(const QString& relativo, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(QDir(raiz).filePath(relativo)).path());
        QFile f(QDir(raiz).filePath(relativo));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The marker keeps a missing file apart from an empty one, which gives an empty array.
    QByteArray ler(const QString& relativo) const {
        QFile f(QDir(raiz).filePath(relativo));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ausente>");
    }
    // Each line ends with a break, the last one too. Tests that want exactly n displayed lines cut
    // it with chopped(1), since the reader numbers an empty line after a final break.
    static QByteArray linhas(int n, const char* prefixo = "linha ") {
        QByteArray b;
        for (int i = 1; i <= n; ++i)
            b += prefixo + QByteArray::number(i) + '\n';
        return b;
    }

    QTemporaryDir pasta;
    QString raiz;
    Projeto projeto;
    Pessoa pessoa;
    // Empty until a tool reports its first change, then carried from call to call by rodar.
    std::optional<CheckpointDoTurno> checkpoint;
};

// The failure text without the executor's note on the requested and resolved path.
QString erro(const Acao& a) {
    return a.saida.section(u'\n', 0, 0);
}

QByteArray png(int largura, int altura) {
    // A new QImage has uninitialised pixels, so it is filled before it is encoded.
    QImage imagem(largura, altura, QImage::Format_ARGB32);
    imagem.fill(Qt::red);
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    imagem.save(&b, "PNG");
    return bytes;
}

} // namespace

TEST_F(CorposDeArquivos, ReadingNumbersLinesAndPagesLongFiles) {
    escrever(u"dez.txt"_s, linhas(10).chopped(1));
    escrever(u"fim.txt"_s, "a\n");
    escrever(u"oitocentas.txt"_s, linhas(800).chopped(1));
    escrever(u"longo.txt"_s, linhas(801).chopped(1));

    Acao a = rodar(u"ler_arquivo"_s, Json{{"caminho", "dez.txt"}});
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    // The number is right-aligned in six columns and followed by a tab; the write and edit tests
    // below use this same shape when the model copies it back.
    EXPECT_TRUE(a.saida.startsWith(u"     1\tlinha 1\n     2\tlinha 2\n"_s));
    EXPECT_TRUE(a.saida.endsWith(u"    10\tlinha 10"_s));
    EXPECT_EQ(a.rotulo, u"Leu dez.txt"_s);
    EXPECT_EQ(a.detalhe, raiz + u"/dez.txt"_s);
    // A final line break shows one more, empty, numbered line.
    EXPECT_EQ(rodar(u"ler_arquivo"_s, Json{{"caminho", "fim.txt"}}).saida, u"     1\ta\n     2\t"_s);
    // 800 lines still come whole and without a header. One line more switches to pages, and then a
    // call without a quantity gets 400.
    EXPECT_FALSE(rodar(u"ler_arquivo"_s, Json{{"caminho", "oitocentas.txt"}}).saida.startsWith(u"["_s));

    struct Caso {
        Json argumentos;
        QString cabecalho;
        QString primeira;
        int quantas;
    };
    // Numbers out of range are moved to the nearest valid one: start 0 becomes 1, start 5000 the
    // last line, quantity 5000 the ceiling of 800. Text that is no number falls back to 400, while
    // "790" is read as a number, and three lines from there end at 792.
    const Caso casos[] = {
        {Json::object(),
         u"[Arquivo com 801 linhas; exibindo 1-400. Use linha_inicial e quantidade_linhas para continuar.]"_s,
         u"     1\tlinha 1"_s, 400},
        {Json{{"linha_inicial", 0}}, u"[Arquivo com 801 linhas; exibindo 1-400."_s, u"     1\tlinha 1"_s,
         400},
        {Json{{"linha_inicial", 5000}}, u"[Arquivo com 801 linhas; exibindo 801-801."_s,
         u"   801\tlinha 801"_s, 1},
        {Json{{"quantidade_linhas", 5000}}, u"[Arquivo com 801 linhas; exibindo 1-800."_s,
         u"     1\tlinha 1"_s, 800},
        {Json{{"quantidade_linhas", "abc"}}, u"[Arquivo com 801 linhas; exibindo 1-400."_s,
         u"     1\tlinha 1"_s, 400},
        {Json{{"linha_inicial", "790"}, {"quantidade_linhas", 3}},
         u"[Arquivo com 801 linhas; exibindo 790-792."_s, u"   790\tlinha 790"_s, 3},
    };
    for (const Caso& c : casos) {
        Json argumentos = c.argumentos;
        argumentos["caminho"] = "longo.txt";
        const QStringList saida = rodar(u"ler_arquivo"_s, argumentos).saida.split(u'\n');
        SCOPED_TRACE(json::texto(argumentos).toStdString());
        EXPECT_TRUE(saida[0].startsWith(c.cabecalho)) << saida[0].toStdString();
        EXPECT_EQ(saida.value(1), c.primeira);
        // The header takes one line of the answer, so it is left out of the count.
        EXPECT_EQ(saida.size() - 1, c.quantas);
    }

    // A file past 400 KB is read up to there and says so on its last page.
    escrever(u"grande.txt"_s, linhas(1'000'000));
    const QStringList grande =
        rodar(u"ler_arquivo"_s, Json{{"caminho", "grande.txt"}, {"linha_inicial", 999'999}})
            .saida.split(u'\n');
    EXPECT_TRUE(grande.value(0).startsWith(u"[Arquivo com "_s)) << grande.value(0).toStdString();
    EXPECT_TRUE(grande.last().endsWith(u"\t[... arquivo cortado em 400 KB ...]"_s))
        << grande.last().toStdString();
    // Split at blanks, the header's third field is the number of lines. It counts what was read
    // and not the whole file, so it stays far below a million.
    EXPECT_LT(grande.value(0).section(u' ', 2, 2).toInt(), 60'000);

    // A missing path never reads a file called "null".
    a = rodar(u"ler_arquivo"_s, Json::object());
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(erro(a), u"Erro em ler_arquivo: Invalid argument(s): Falta o argumento \"caminho\"."_s);
}

TEST_F(CorposDeArquivos, PicturesUpTo25MiBAreAttachedForTheModel) {
    // A PNG padded with trailing bytes to exactly 26,214,400 bytes still decodes.
    QByteArray grande = png(40, 20);
    // 26,214,400 is 25 x 1024 x 1024, the largest size accepted; divided by 1024 it gives the
    // 25600 KB of the answer. The zeros follow the end of the PNG data, where decoding has already
    // finished.
    grande.append(QByteArray(26'214'400 - grande.size(), '\0'));
    escrever(u"exata.png"_s, grande);
    Acao a = rodar(u"ler_arquivo"_s, Json{{"caminho", "exata.png"}});
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    EXPECT_EQ(a.rotulo, u"Olhou exata.png"_s);
    EXPECT_EQ(a.saida, u"Imagem exata.png (25600 KB), anexada abaixo em 40x20."_s);
    ASSERT_EQ(a.imagens.size(), 1);
    // A PNG went in and a JPEG comes out: the model gets a new encoding of the picture and not the
    // file's bytes.
    EXPECT_EQ(a.imagens[0].mime, u"image/jpeg"_s);

    // One byte over the limit is enough for a refusal, though the message still rounds the size to
    // 25 MB.
    grande.append('\0');
    escrever(u"grande.png"_s, grande);
    a = rodar(u"ler_arquivo"_s, Json{{"caminho", "grande.png"}});
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(
        erro(a),
        u"Erro em ler_arquivo: FormatException: grande.png tem 25 MB; imagem acima de 25 MB não é aberta para olhar."_s);
    // The note that the executor adds after the error; erro() cuts it off, so it is checked on the
    // full answer.
    EXPECT_TRUE(a.saida.endsWith(u"caminho resolvido: \""_s + raiz + u"/grande.png\"."_s))
        << a.saida.toStdString();

    // The extension alone sends the file to the picture reader. Failing to decode is an error
    // there, unlike a broken notebook, which falls back to text.
    escrever(u"falsa.png"_s, "isto não é imagem");
    a = rodar(u"ler_arquivo"_s, Json{{"caminho", "falsa.png"}});
    EXPECT_EQ(erro(a), u"Erro em ler_arquivo: FormatException: Não consegui abrir falsa.png como imagem: "
                       u"FormatException: imagem inválida ou formato não "
                       u"suportado"_s);
}

TEST_F(CorposDeArquivos, NotebooksRenderAndBrokenOnesReadAsText) {
    // The source of a cell may be a list of lines or a single string, and both forms are rendered.
    escrever(u"nb.ipynb"_s, R"j({"nbformat":4,"cells":[{"cell_type":"markdown","source":["# Título"]},
                                {"cell_type":"code","source":"print(1)"}]})j");
    Acao a = rodar(u"ler_arquivo"_s, Json{{"caminho", "nb.ipynb"}});
    EXPECT_EQ(a.saida, u"[Notebook Jupyter com 2 célula(s). Esta é uma leitura por célula, não o JSON do arquivo: "
                       u"para mudar, use editar_notebook com o número da célula.]\n\n### Célula 1 [markdown]\n# Título\n\n"
                       u"### Célula 2 [code]\nprint(1)"_s);
    // Not JSON, so the numbered text is returned and the call succeeds; a damaged notebook can
    // still be looked at and repaired.
    escrever(u"quebrado.ipynb"_s, "não é json\nsegunda");
    a = rodar(u"ler_arquivo"_s, Json{{"caminho", "quebrado.ipynb"}});
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.saida, u"     1\tnão é json\n     2\tsegunda"_s);
}

TEST_F(CorposDeArquivos, WritingRefusesReadOutNumbersAndKeepsTheFilesStyle) {
    // Three numbered lines in a row are taken for a copied reading. Two are not, as the next call
    // shows, so the threshold lies between them.
    const QByteArray numerado = "     1\tum\n     2\tdois\n     3\ttres\n";
    Acao a = rodar(u"escrever_arquivo"_s, Json{{"caminho", "n.txt"}, {"conteudo", numerado.toStdString()}});
    EXPECT_FALSE(a.ok);
    EXPECT_TRUE(a.saida.contains(
        u"O conteúdo veio com o número de linha da leitura na frente de cada linha (número + TAB)."_s));
    // The refusal comes before anything is written, so not even an empty file appears.
    EXPECT_EQ(ler(u"n.txt"_s), "<ausente>");
    // Two numbered lines are content like any other.
    a = rodar(u"escrever_arquivo"_s, Json{{"caminho", "n.txt"}, {"conteudo", "     1\tum\n     2\tdois"}});
    EXPECT_TRUE(a.ok) << a.saida.toStdString();

    // An empty file that exists is reported as created, with nothing removed.
    escrever(u"vazio.txt"_s, "");
    a = rodar(u"escrever_arquivo"_s, Json{{"caminho", "vazio.txt"}, {"conteudo", "oi\n"}});
    EXPECT_EQ(a.rotulo, u"Criado vazio.txt"_s);
    EXPECT_EQ(a.saida, u"Gravado: "_s + raiz + u"/vazio.txt (+1 -0)"_s);

    // An existing CRLF file keeps CRLF; the checkpoint keeps its before-state.
    escrever(u"win.txt"_s, "a\r\nb\r\n");
    // The content comes with bare line feeds and is converted to the file's style. The difference
    // counts one changed line, so the line endings are not taken for changes.
    a = rodar(u"escrever_arquivo"_s, Json{{"caminho", "win.txt"}, {"conteudo", "a\nc\n"}});
    EXPECT_EQ(a.rotulo, u"Editado win.txt"_s);
    EXPECT_EQ(ler(u"win.txt"_s), "a\r\nc\r\n");
    EXPECT_EQ(a.diferenca(), u"+1 -1"_s);
    ASSERT_TRUE(checkpoint);
    // The earlier writes of this test are in the same checkpoint, so the entry is searched by name
    // and not taken by position.
    const auto entrada =
        std::find_if(checkpoint->arquivos.cbegin(), checkpoint->arquivos.cend(),
                     [&](const ArquivoDoCheckpoint& e) { return e.caminho.endsWith(u"win.txt"_s); });
    ASSERT_NE(entrada, checkpoint->arquivos.cend());
    EXPECT_EQ(Checkpoints::antes(*entrada), "a\r\nb\r\n");
    // The file's permission bits before and after, for undo to put back.
    const auto bits = int(QFileInfo(entrada->caminho).permissions() & 0x0fff);
    // A rewrite must not alter the mode, so both values are present and equal.
    ASSERT_TRUE(entrada->modoAntesPosix);
    ASSERT_TRUE(entrada->modoDepoisPosix);
    EXPECT_EQ(*entrada->modoAntesPosix, *entrada->modoDepoisPosix);
    EXPECT_NE(bits, 0);

    // Bytes that are not UTF-8 are never overwritten blindly.
    escrever(u"bin.txt"_s, QByteArray("\xff\xfe\x00x", 4));
    a = rodar(u"escrever_arquivo"_s, Json{{"caminho", "bin.txt"}, {"conteudo", "novo"}});
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(ler(u"bin.txt"_s), QByteArray("\xff\xfe\x00x", 4));
}

TEST_F(CorposDeArquivos, EditingReplacesOneOrEveryOccurrence) {
    escrever(u"a.txt"_s, "x = 1\ny = 2\nx = 1\nz\nx = 1\n");
    // Without the flag a snippet has to be unique. Here it occurs three times, so the tool reports
    // the number, asks for more context and leaves the file alone.
    Acao a = rodar(u"editar_arquivo"_s,
                   Json{{"caminho", "a.txt"}, {"trecho_antigo", "x = 1"}, {"trecho_novo", "x = 9"}});
    EXPECT_FALSE(a.ok);
    EXPECT_TRUE(a.saida.contains(u"Achei 3 ocorrências desse trecho — me dê mais contexto em volta"_s))
        << a.saida.toStdString();
    EXPECT_EQ(ler(u"a.txt"_s), "x = 1\ny = 2\nx = 1\nz\nx = 1\n");

    // The flag arrives as the text "TRUE" and not as a boolean, and is accepted all the same.
    a = rodar(u"editar_arquivo"_s, Json{{"caminho", "a.txt"},
                                        {"trecho_antigo", "x = 1"},
                                        {"trecho_novo", "x = 9"},
                                        {"substituir_todas", "TRUE"}});
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    EXPECT_EQ(a.diferenca(), u"+3 -3"_s);
    EXPECT_EQ(a.saida, u"Editado: "_s + raiz + u"/a.txt (+3 -3)\n3 ocorrências trocadas."_s);
    EXPECT_EQ(a.rotulo, u"Editou a.txt (3 trocas)"_s);
    EXPECT_EQ(ler(u"a.txt"_s), "x = 9\ny = 2\nx = 9\nz\nx = 9\n");

    // A snippet copied with the reader's numbers is found, and the model is told.
    a = rodar(u"editar_arquivo"_s, Json{{"caminho", "a.txt"},
                                        {"trecho_antigo", "     2\ty = 2\n     3\tx = 9"},
                                        {"trecho_novo", "     2\ty = 3\n     3\tx = 9"}});
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    EXPECT_TRUE(a.saida.endsWith(
        u"Aviso: o trecho veio com o número de linha da leitura na frente; tirei antes de trocar. "
        u"Não copie a numeração."_s));
    EXPECT_EQ(ler(u"a.txt"_s), "x = 9\ny = 3\nx = 9\nz\nx = 9\n");
}

TEST_F(CorposDeArquivos, RemovingRecordsTheAbsenceInTheCheckpoint) {
    // Without the final break there are exactly 12 lines, the number the answer has to give.
    escrever(u"doze.txt"_s, linhas(12).chopped(1));
    Acao a = rodar(u"remover_arquivo"_s, Json{{"caminho", "doze.txt"}});
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    EXPECT_EQ(a.saida, u"Removido: "_s + raiz + u"/doze.txt (-12)"_s);
    EXPECT_EQ(a.adicionadas, 0);
    // The first removed line may open the diff with no break before it, so it is counted apart: 11
    // lines after a break plus the one at the start make 12.
    EXPECT_EQ(a.diff.count(u"\n-linha"_s) + a.diff.startsWith(u"-"_s), 12);
    EXPECT_EQ(ler(u"doze.txt"_s), "<ausente>");
    ASSERT_TRUE(checkpoint);
    ASSERT_EQ(checkpoint->arquivos.size(), 1);
    // The dash stands in place of a hash and records that after the call there is no file; the
    // content from before is kept for undo.
    EXPECT_EQ(checkpoint->arquivos[0].hashDepois, u"-"_s);
    EXPECT_EQ(Checkpoints::antes(checkpoint->arquivos[0]), linhas(12).chopped(1));

    // Folders are refused, so one call cannot take a whole tree that the checkpoint does not hold.
    QDir(raiz).mkdir(u"pasta"_s);
    a = rodar(u"remover_arquivo"_s, Json{{"caminho", "pasta"}});
    EXPECT_EQ(erro(a), u"Erro em remover_arquivo: Bad state: Só é seguro remover arquivos, não pastas: "_s +
                           raiz + u"/pasta"_s);
}

TEST_F(CorposDeArquivos, APatchAppliesAsOneBatchAndRestoresItselfWhenAWriteFails) {
    escrever(u"um.txt"_s, "um\n");
    escrever(u"tres.txt"_s, "tres\n");
    // One change of each kind: an edit, a creation and a removal.
    const Json alteracoes = lerJson(R"([
        {"caminho":"um.txt","trecho_antigo":"um","trecho_novo":"UM"},
        {"caminho":"dois.txt","modo":"criar","conteudo":"dois\n"},
        {"caminho":"tres.txt","modo":"remover"}])");
    // The person approves the first change and refuses the second.
    aguardar(servicos::store().setAprovarAntesDeGravar(true));
    // Two answers are enough for three changes, because the refusal of the second stops the batch
    // before the third is asked about.
    pessoa.respostas = {true, false};
    Acao a = rodar(u"aplicar_patch"_s, Json{{"alteracoes", alteracoes}});
    EXPECT_FALSE(a.ok);
    EXPECT_TRUE(a.saida.startsWith(u"Erro em aplicar_patch: FormatException: Falha durante o patch: "_s))
        << a.saida.toStdString();
    EXPECT_TRUE(a.saida.endsWith(u"O lote foi restaurado."_s)) << a.saida.toStdString();
    // The first change had been approved and written, so this text is there because the batch put
    // it back.
    EXPECT_EQ(ler(u"um.txt"_s), "um\n");
    EXPECT_EQ(ler(u"dois.txt"_s), "<ausente>");
    EXPECT_EQ(ler(u"tres.txt"_s), "tres\n");
    EXPECT_EQ(pessoa.edicoes.size(), 2) << "the restore asks nobody";

    aguardar(servicos::store().setAprovarAntesDeGravar(false));
    // The same batch again, which works because the failed attempt left the files as they were.
    a = rodar(u"aplicar_patch"_s, Json{{"alteracoes", alteracoes}});
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    EXPECT_EQ(a.rotulo, u"Aplicou alterações (3)"_s);
    // The edit gives +1 -1, the creation +1 and the removal -1, together +2 -2.
    EXPECT_EQ(a.saida, u"Patch aplicado em 3 arquivo(s) (+2 -2)."_s);
    EXPECT_EQ(ler(u"um.txt"_s), "UM\n");
    EXPECT_EQ(ler(u"dois.txt"_s), "dois\n");
    EXPECT_EQ(ler(u"tres.txt"_s), "<ausente>");
    // The batch's diff joins one part per file, each under its own header and in the order of the
    // changes.
    EXPECT_TRUE(a.diff.startsWith(u"--- um.txt\n"_s));
    EXPECT_TRUE(a.diff.contains(u"\n--- dois.txt\n"_s));

    // A creation followed by the removal of the same path has no net effect. The batch is judged
    // by its result, so it is refused as empty.
    a = rodar(u"aplicar_patch"_s,
              Json{{"alteracoes", lerJson(R"([{"caminho":"x.txt","modo":"criar","conteudo":"x"},
                                               {"caminho":"x.txt","modo":"remover"}])")}});
    EXPECT_EQ(a.saida, u"Erro em aplicar_patch: FormatException: O patch não altera nenhum arquivo."_s);
}

namespace {
using ArquivosEmSsh = projeto_ssh_teste::ProjetoEmSsh;
} // namespace

// The file tools of an SSH project read and write over SFTP.
TEST_F(ArquivosEmSsh, ReadWriteEditAndRemoveOverSftp) {
    escrever(u"dez.txt"_s, "um\ndois\n");
    Acao a = rodar(u"ler_arquivo"_s, Json{{"caminho", "dez.txt"}});
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    // The same numbering as for a local file, with the extra empty line after the final break.
    EXPECT_EQ(a.saida, u"     1\tum\n     2\tdois\n     3\t"_s);

    // A new file in new folders; the server's file holds exactly the bytes.
    a = rodar(u"escrever_arquivo"_s, Json{{"caminho", "docs/novo/nota.md"}, {"conteudo", "# Nota\n"}});
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    EXPECT_EQ(ler(u"docs/novo/nota.md"_s), "# Nota\n");
    // Rewriting keeps no temporary file beside it.
    a = rodar(u"escrever_arquivo"_s, Json{{"caminho", "docs/novo/nota.md"}, {"conteudo", "# Outra\n"}});
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    EXPECT_EQ(ler(u"docs/novo/nota.md"_s), "# Outra\n");
    // Hidden entries are listed too, since a temporary file often has a name that starts with a
    // dot.
    EXPECT_EQ(QDir(raiz + u"/docs/novo"_s).entryList(QDir::Files | QDir::Hidden), QStringList{u"nota.md"_s});

    // Inside a turn the checkpoint walks the path on the server too.
    a = rodar(u"editar_arquivo"_s,
              Json{{"caminho", "dez.txt"}, {"trecho_antigo", "dois"}, {"trecho_novo", "três"}}, u"turno-1"_s);
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    EXPECT_EQ(ler(u"dez.txt"_s), "um\ntrês\n");
    // The link stays inside the project, so the confinement rule would not object. It is refused
    // because the checkpoint accepts no symbolic link on the way to a file.
    ASSERT_TRUE(QFile::link(raiz + u"/docs"_s, raiz + u"/atalho"_s));
    a = rodar(u"escrever_arquivo"_s, Json{{"caminho", "atalho/x.txt"}, {"conteudo", "x"}}, u"turno-1"_s);
    EXPECT_FALSE(a.ok);
    EXPECT_TRUE(a.saida.contains(u"Checkpoint bloqueado: caminho com link simbólico."_s))
        << a.saida.toStdString();
    // Looks at the link's target, to show that the refused write did not go through it either.
    EXPECT_EQ(ler(u"docs/x.txt"_s), "<ausente>");

    a = rodar(u"remover_arquivo"_s, Json{{"caminho", "dez.txt"}});
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    EXPECT_EQ(ler(u"dez.txt"_s), "<ausente>");
    // The error names the resolved path on the server, not the relative one that was asked for.
    a = rodar(u"ler_arquivo"_s, Json{{"caminho", "dez.txt"}});
    EXPECT_FALSE(a.ok);
    EXPECT_TRUE(a.saida.contains(u"Arquivo não encontrado: "_s + raiz + u"/dez.txt"_s))
        << a.saida.toStdString();

    // A model's path stays inside the project's folder on the server too.
    a = rodar(u"escrever_arquivo"_s, Json{{"caminho", "../fora.txt"}, {"conteudo", "x"}});
    EXPECT_FALSE(a.ok);
    EXPECT_TRUE(a.saida.contains(u"A operação precisa ficar dentro do projeto."_s))
        << a.saida.toStdString();

    // Without the connection nothing is reached.
    apoio::aguardar(terminal->desconectar());
    a = rodar(u"ler_arquivo"_s, Json{{"caminho", "docs/novo/nota.md"}});
    EXPECT_FALSE(a.ok);
    EXPECT_TRUE(a.saida.contains(u"Sem conexão com o servidor."_s)) << a.saida.toStdString();
}

// A link to nothing inside the project would let a write create its target wherever it
// points: the path is refused and nothing is created there.
TEST_F(CorposDeArquivos, AWriteThroughALinkToNothingIsRefused) {
    QTemporaryDir fora;
    // Resolved to its real path, so the link leads outside the project and the later check looks
    // at the very place it points to.
    const QString alvo = QFileInfo(fora.path()).canonicalFilePath() + u"/criado.txt"_s;
    ASSERT_TRUE(QFile::link(alvo, raiz + u"/saida.txt"_s));
    // The second case has the dangling link in the middle of the path: the missing part is a
    // folder, and the new file would be born under it.
    ASSERT_TRUE(
        QFile::link(QFileInfo(fora.path()).canonicalFilePath() + u"/pasta-que-falta"_s, raiz + u"/pasta"_s));
    // The lambda is needed because std::function does not carry the default value of rodar's third
    // parameter.
    confinamento_teste::esperarRecusas(
        [this](const QString& nome, const Json& argumentos) { return rodar(nome, argumentos); },
        {
            {"escrever_arquivo", Json{{"caminho", "saida.txt"}, {"conteudo", "x"}}},
            {"escrever_arquivo", Json{{"caminho", "pasta/novo.txt"}, {"conteudo", "x"}}},
            {"aplicar_patch",
             Json{{"alteracoes", lerJson(R"([{"caminho":"saida.txt","modo":"criar","conteudo":"x"}])")}}},
        });
    // A refusal in words is not enough: neither the target nor anything else may have appeared in
    // the outside folder.
    EXPECT_FALSE(QFileInfo::exists(alvo));
    EXPECT_TRUE(QDir(fora.path()).isEmpty());
}

// A picture or a document too large to read is refused by its size before any byte is
// read: a sparse file of 64 GiB answers at once instead of filling the memory.
TEST_F(CorposDeArquivos, TooLargePicturesAndDocumentsAreRefusedByTheirSize) {
    for (const QString& nome : {u"enorme.png"_s, u"enorme.pdf"_s}) {
        SCOPED_TRACE(nome.toStdString());
        QFile f(QDir(raiz).filePath(nome));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The cast comes before the shift because 64 << 30 does not fit in an int. It makes
        // 68,719,476,736 bytes, and divided by 1,048,576 that is the 65536 MB of the message.
        // Growing the file this way writes no data.
        ASSERT_TRUE(f.resize(qint64(64) << 30));
        f.close();
        const Acao a = rodar(u"ler_arquivo"_s, Json{{"caminho", json::utf8(nome)}});
        EXPECT_FALSE(a.ok);
        EXPECT_TRUE(erro(a).contains(nome + u" tem 65536 MB; "_s)) << a.saida.toStdString();
    }
}

// A patch that failed and put its files back leaves a checkpoint that matches them: undoing
// the turn later restores the state before it, without taking a restored file for one the
// person changed.
TEST_F(CorposDeArquivos, AFailedPatchThatRestoredItselfCanStillBeUndone) {
    escrever(u"um.txt"_s, "um\n");
    // The turn's first change, before the patch.
    Acao a = rodar(u"escrever_arquivo"_s, Json{{"caminho", "um.txt"}, {"conteudo", "um!\n"}});
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    const Json alteracoes = lerJson(R"([
        {"caminho":"um.txt","trecho_antigo":"um!","trecho_novo":"UM"},
        {"caminho":"dois.txt","modo":"criar","conteudo":"dois\n"},
        {"caminho":"tres.txt","trecho_antigo":"tres","trecho_novo":"TRES"}])");
    // Written without the tools, so it exists for the patch but is no change of the turn.
    escrever(u"tres.txt"_s, "tres\n");
    aguardar(servicos::store().setAprovarAntesDeGravar(true));
    // The refusal comes last, when the edit and the creation are already on disk and both have to
    // be taken back.
    pessoa.respostas = {true, true, false};
    a = rodar(u"aplicar_patch"_s, Json{{"alteracoes", alteracoes}});
    aguardar(servicos::store().setAprovarAntesDeGravar(false));
    EXPECT_FALSE(a.ok);
    EXPECT_TRUE(a.saida.endsWith(u"O lote foi restaurado."_s)) << a.saida.toStdString();
    // The batch goes back to the state before the patch, which still contains the turn's first
    // change.
    EXPECT_EQ(ler(u"um.txt"_s), "um!\n");
    EXPECT_EQ(ler(u"dois.txt"_s), "<ausente>");

    ASSERT_TRUE(checkpoint);
    // Undo compares each file with the state recorded after the last write. If the record still
    // held the "UM" of the failed patch, um.txt would look changed by someone else and end up
    // among the conflicts.
    const ResultadoDeRestauracao r = Checkpoints::restaurar(apoio::acessoDoProcesso(), *checkpoint);
    EXPECT_TRUE(r.conflitos.isEmpty()) << r.conflitos.join(u", "_s).toStdString();
    EXPECT_TRUE(r.concluiu());
    // One file is named: dois.txt is absent as it was before the turn, and tres.txt was never
    // changed, so neither needs work.
    EXPECT_EQ(r.restaurados, QStringList{raiz + u"/um.txt"_s});
    // Undoing the turn goes one step further back than the patch did, to the text without the
    // exclamation mark.
    EXPECT_EQ(ler(u"um.txt"_s), "um\n");
    EXPECT_EQ(ler(u"dois.txt"_s), "<ausente>");
}

// The workbook's size is counted cell by cell across rows; the extension in any case.
TEST_F(CorposDeArquivos, AWorkbookHoldsAtMostAHundredThousandCellsPerCreation) {
    // 400 rows of 250 cells make exactly 100,000, which is still accepted. The single cell added
    // afterwards makes 100,001 and is refused.
    Json dados = Json::array();
    for (int i = 0; i < 400; ++i)
        dados.push_back(Json(std::vector<int>(250, i)));
    Acao a = rodar(u"criar_planilha"_s, Json{{"caminho", "GRANDE.XLSX"}, {"dados", dados}});
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    EXPECT_TRUE(a.saida.endsWith(u"(400 linhas, 100000 células)."_s)) << a.saida.toStdString();
    dados.push_back(Json::array({1}));
    a = rodar(u"criar_planilha"_s, Json{{"caminho", "maior.xlsx"}, {"dados", dados}});
    EXPECT_FALSE(a.ok);
    EXPECT_TRUE(a.saida.contains(u"A planilha passa do limite de 100 mil células por criação."_s)) << a.saida.toStdString();
    // The check wants .xlsx in full; upper case passed above, but the older extension does not.
    a = rodar(u"criar_planilha"_s, Json{{"caminho", "velha.xls"}, {"dados", Json::array()}});
    EXPECT_TRUE(a.saida.contains(u"A planilha precisa terminar em .xlsx."_s)) << a.saida.toStdString();
    // No rows is a valid request and produces an empty workbook.
    a = rodar(u"criar_planilha"_s, Json{{"caminho", "vazia.xlsx"}, {"dados", Json::array()}});
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    EXPECT_TRUE(a.saida.endsWith(u"(0 linhas, 0 células)."_s)) << a.saida.toStdString();
    // The outer list is right but its element is a number, so there is no row to read.
    a = rodar(u"criar_planilha"_s, Json{{"caminho", "linha.xlsx"}, {"dados", Json::array({1})}});
    EXPECT_TRUE(a.saida.contains(u"Cada linha de dados precisa ser uma lista."_s)) << a.saida.toStdString();
}

// The Office tools write real files into the project, read back by the reading tool; a
// failing edit leaves the file as it was, and every write is in the turn's checkpoint.
TEST_F(CorposDeArquivos, OfficeFilesAreCreatedEditedAndReadBack) {
    // Markup at the start of a line becomes style: the heading and the list item lose their signs,
    // and the reading below shows the item with a bullet.
    Acao a = rodar(u"criar_documento"_s,
                   Json{{"caminho", "docs/carta.docx"}, {"conteudo", "# Carta\n- item um\nCorpo da carta."}});
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    // Both kinds of change in one call, the replacement within the text and the new heading after
    // it. The answer mentions both.
    a = rodar(u"editar_documento"_s,
              json::ler(std::string_view(R"J({"caminho": "docs/carta.docx", "substituicoes": [{"antigo": "Corpo", "novo": "Fim"}],
                                             "acrescentar": "## Anexo"})J")));
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    EXPECT_EQ(a.rotulo, u"Editou documento carta.docx"_s);
    EXPECT_EQ(a.saida, u"Documento Word editado: "_s + raiz + u"/docs/carta.docx (1 trocas e conteúdo acrescentado)."_s);
    a = rodar(u"ler_arquivo"_s, Json{{"caminho", "docs/carta.docx"}});
    EXPECT_EQ(a.saida, u"     1\tCarta\n     2\t• item um\n     3\tFim da carta.\n     4\tAnexo"_s);
    // LibreOffice opens each file the tools wrote and finds the same text, cells and slides.
    if (const auto office = apoio::lerNoOffice(ler(u"docs/carta.docx"_s), u"docx"_s)) {
        ASSERT_TRUE(office->abriu()) << office->falha.toStdString();
        EXPECT_EQ(office->paragrafos,
                  (QStringList{u"Carta"_s, u"• item um"_s, u"Fim da carta."_s, u"Anexo"_s}));
    }
    // The bytes are kept to show that a replacement whose text is not found leaves the file
    // identical, not just similar.
    const QByteArray antes = ler(u"docs/carta.docx"_s);
    a = rodar(u"editar_documento"_s,
              json::ler(std::string_view(R"J({"caminho": "docs/carta.docx", "substituicoes": [{"antigo": "nada", "novo": "x"}]})J")));
    EXPECT_FALSE(a.ok);
    EXPECT_TRUE(a.saida.contains(u"Não achei o texto exato \"nada\"."_s)) << a.saida.toStdString();
    EXPECT_EQ(ler(u"docs/carta.docx"_s), antes);
    a = rodar(u"criar_documento"_s, Json{{"caminho", "carta.txt"}, {"conteudo", "x"}});
    EXPECT_TRUE(a.saida.contains(u"O documento precisa terminar em .docx."_s)) << a.saida.toStdString();
    // Creating over an existing document replaces it, and the label says so.
    a = rodar(u"criar_documento"_s, Json{{"caminho", "docs/carta.docx"}, {"conteudo", "De novo."}});
    EXPECT_EQ(a.rotulo, u"Substituiu documento carta.docx"_s);
    EXPECT_EQ(a.saida, u"Documento Word gravado: "_s + raiz + u"/docs/carta.docx."_s);

    a = rodar(u"criar_planilha"_s, json::ler(std::string_view(R"J({"caminho": "tabela.xlsx", "dados": [["Item", "Valor"], ["Pão", 2.5]], "aba": "Compras"})J")));
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    EXPECT_EQ(a.rotulo, u"Criou planilha tabela.xlsx"_s);
    EXPECT_EQ(a.saida, u"Planilha gravada: "_s + raiz + u"/tabela.xlsx (2 linhas, 4 células)."_s);
    // Sets a number in B2 and a formula in B3, a row that did not exist before.
    a = rodar(u"editar_planilha"_s,
              json::ler(std::string_view(R"J({"caminho": "tabela.xlsx", "alteracoes": [{"celula": "B2", "valor": 3}, {"celula": "B3", "formula": "SUM(B2:B2)"}]})J")));
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    a = rodar(u"ler_arquivo"_s, Json{{"caminho", "tabela.xlsx"}});
    // The reader shows no third row, since the formula carries no calculated value. The office
    // program works it out, so the list below has that row with 3 and an empty first cell.
    EXPECT_EQ(a.saida, u"     1\t## Compras\n     2\tItem | Valor\n     3\tPão | 3"_s);
    if (const auto office = apoio::lerNoOffice(ler(u"tabela.xlsx"_s), u"xlsx"_s)) {
        ASSERT_TRUE(office->abriu()) << office->falha.toStdString();
        ASSERT_TRUE(office->aba(u"Compras"_s));
        EXPECT_EQ(office->aba(u"Compras"_s)->linhas,
                  (QList<QStringList>{{u"Item"_s, u"Valor"_s}, {u"Pão"_s, u"3"_s}, {u""_s, u"3"_s}}));
    }
    // An empty list of changes is an error and not an edit that does nothing.
    EXPECT_FALSE(rodar(u"editar_planilha"_s, json::ler(std::string_view(R"J({"caminho": "tabela.xlsx", "alteracoes": []})J"))).ok);

    // The second slide has no title and is given "Slide 2", as the reading further down shows.
    a = rodar(u"criar_apresentacao"_s,
              json::ler(std::string_view(R"J({"caminho": "aula.pptx", "slides": [{"titulo": "Capa", "topicos": ["um"]}, {"conteudo": "- dois"}]})J")));
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    // Slides are numbered from 1, so this one names the slide with "dois".
    a = rodar(u"editar_apresentacao"_s,
              json::ler(std::string_view(R"J({"caminho": "aula.pptx", "substituicoes": [{"slide": 2, "antigo": "dois", "novo": "três"}]})J")));
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    EXPECT_EQ(a.saida, u"PowerPoint editado: "_s + raiz + u"/aula.pptx (1 trocas)."_s);
    a = rodar(u"ler_arquivo"_s, Json{{"caminho", "aula.pptx"}});
    // The slides are separated by an empty line, which is numbered like the others.
    EXPECT_EQ(a.saida, u"     1\t## Slide 1\n     2\tCapa\n     3\tum\n     4\t\n     5\t## Slide 2\n     6\tSlide 2\n     7\ttrês"_s);
    if (const auto office = apoio::lerNoOffice(ler(u"aula.pptx"_s), u"pptx"_s)) {
        ASSERT_TRUE(office->abriu()) << office->falha.toStdString();
        ASSERT_EQ(office->slides.size(), 2);
        EXPECT_EQ(office->slides[0].quadros, (QList<QStringList>{{u"Capa"_s}, {u"um"_s}}));
        EXPECT_EQ(office->slides[1].quadros, (QList<QStringList>{{u"Slide 2"_s}, {u"três"_s}}));
    }
    // The slides are checked before the file is written, so the failed call leaves nothing behind.
    a = rodar(u"criar_apresentacao"_s, json::ler(std::string_view(R"J({"caminho": "vazia.pptx", "slides": [1]})J")));
    EXPECT_FALSE(a.ok);
    EXPECT_TRUE(a.saida.contains(u"Cada slide precisa ser um objeto."_s));
    EXPECT_EQ(ler(u"vazia.pptx"_s), QByteArray("<ausente>"));
    // Every write went into the checkpoint.
    ASSERT_TRUE(checkpoint);
}

TEST_F(CorposDeArquivos, NotebooksAreEditedCellByCell) {
    const QByteArray original = "{\n  \"cells\": [\n    {\n      \"cell_type\": \"code\",\n      \"metadata\": {},\n      "
                                "\"source\": [\"print(1)\"],\n      \"outputs\": [],\n      \"execution_count\": null\n    }\n  ],\n  "
                                "\"nbformat\": 4,\n  \"nbformat_minor\": 5\n}\n";
    escrever(u"nb.ipynb"_s, original);
    // Without indice the new cell goes to the end: after the one existing cell that is position 2.
    Acao a = rodar(u"editar_notebook"_s,
                   Json{{"caminho", "nb.ipynb"}, {"acao", "inserir_celula"}, {"fonte", "# Nota"}, {"tipo", "markdown"}});
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    EXPECT_EQ(a.rotulo, u"Editou nb.ipynb"_s);
    EXPECT_EQ(a.saida, u"Célula inserida na posição 2 em "_s + raiz + u"/nb.ipynb (+1 -1). O notebook agora tem 2 célula(s)."_s);
    EXPECT_EQ(a.adicionadas, 1);
    EXPECT_TRUE(a.diff.contains(u"# Nota"_s)) << "the cell's change, not the file's";
    EXPECT_FALSE(a.diff.contains(u"cell_type"_s));
    const Json j = json::ler(ler(u"nb.ipynb"_s));
    // The array counts from zero, so the tool's cell 2 is element 1 here.
    EXPECT_EQ(j.at("cells")[1].at("cell_type"), "markdown");
    // The new cell gets an identifier of eight characters, which the notebook format has called
    // for since minor version 5, the one this file declares.
    EXPECT_EQ(json::qs(j.at("cells")[1].at("id")).size(), 8);
    // Rewriting keeps the indentation of two spaces, so the file does not change from top to
    // bottom.
    EXPECT_TRUE(ler(u"nb.ipynb"_s).startsWith("{\n  \"cells\": [\n    {"));
    // indice counts from 1: this removes the code cell and leaves the inserted note as the only
    // one.
    a = rodar(u"editar_notebook"_s, Json{{"caminho", "nb.ipynb"}, {"acao", "remover_celula"}, {"indice", 1}});
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    EXPECT_EQ(a.saida, u"Célula 1 removida em "_s + raiz + u"/nb.ipynb (+1 -1). O notebook agora tem 1 célula(s)."_s);
    a = rodar(u"editar_notebook"_s, Json{{"caminho", "nb.ipynb"}, {"acao", "remover_celula"}});
    EXPECT_TRUE(a.saida.contains(u"remover_celula precisa do indice da célula."_s)) << a.saida.toStdString();
    // nb.py does not exist, yet the message is about its extension, which is therefore checked
    // before the file is opened.
    a = rodar(u"editar_notebook"_s, Json{{"caminho", "nb.py"}, {"acao", "ler_celulas"}});
    EXPECT_TRUE(a.saida.contains(u"editar_notebook só abre notebooks .ipynb. Para outros arquivos use editar_arquivo."_s));
    a = rodar(u"editar_notebook"_s, Json{{"caminho", "nb.ipynb"}, {"acao", "apagar"}});
    EXPECT_TRUE(a.saida.contains(
        u"Ação desconhecida: \"apagar\". Use ler_celulas, substituir_celula, inserir_celula, remover_celula."_s))
        << a.saida.toStdString();
    a = rodar(u"editar_notebook"_s, Json{{"caminho", "nb.ipynb"}, {"acao", "ler_celulas"}});
    EXPECT_TRUE(a.saida.endsWith(u"### Célula 1 [markdown]\n# Nota"_s)) << a.saida.toStdString();
    const QByteArray depois = ler(u"nb.ipynb"_s);
    // An index past the end, a missing index and a missing source. The bytes saved before and
    // compared after the loop show that none of the three touched the file.
    for (const Json& ruim : {Json{{"caminho", "nb.ipynb"}, {"acao", "substituir_celula"}, {"indice", 5}, {"fonte", "x"}},
                             Json{{"caminho", "nb.ipynb"}, {"acao", "substituir_celula"}, {"fonte", "x"}},
                             Json{{"caminho", "nb.ipynb"}, {"acao", "inserir_celula"}}}) {
        a = rodar(u"editar_notebook"_s, ruim);
        EXPECT_FALSE(a.ok) << ruim.dump();
    }
    EXPECT_TRUE(rodar(u"editar_notebook"_s, Json{{"caminho", "nb.ipynb"}, {"acao", "substituir_celula"}, {"indice", 5}, {"fonte", "x"}})
                    .saida.contains(u"Célula 5 não existe: o notebook tem 1 (numeradas de 1 a 1)."_s));
    EXPECT_EQ(ler(u"nb.ipynb"_s), depois);
}

// A change made through a tool marks the path in the project index: the next map reads it
// again at once (within the index's 120 s of reuse), even when its size stayed the same, and
// a removed file leaves the map.
TEST_F(CorposDeArquivos, ChangesReachTheProjectIndexAtOnce) {
    refazerParteDaRaiz<InteligenciaProjeto>();
    escrever(u"a.ts"_s, "class Um {}\n");
    escrever(u"b.ts"_s, "class Bb {}\n");
    // The first map fills the index, so the later calls would reuse what it read if the tools did
    // not report their changes.
    auto mapa = aguardar(servicos::inteligenciaProjeto().mapear(projeto));
    ASSERT_TRUE(mapa);
    ASSERT_EQ(mapa->arquivos.size(), 2);
    // "Um" and "Do" are equally long, so the size stays the same and cannot reveal the edit; only
    // the mark left by the tool makes the index read the file again.
    Acao a = rodar(u"editar_arquivo"_s, Json{{"caminho", "a.ts"}, {"trecho_antigo", "Um"}, {"trecho_novo", "Do"}});
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    mapa = aguardar(servicos::inteligenciaProjeto().mapear(projeto));
    EXPECT_EQ(mapa->arquivos[0].simbolos, QStringList{u"class Do · linha 1"_s});
    a = rodar(u"remover_arquivo"_s, Json{{"caminho", "b.ts"}});
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    mapa = aguardar(servicos::inteligenciaProjeto().mapear(projeto));
    // An ASSERT, since the next line takes the first element of the list.
    ASSERT_EQ(mapa->arquivos.size(), 1);
    EXPECT_EQ(mapa->arquivos[0].caminho, u"a.ts"_s);
}
