/*
 * Creates and edits Word, Excel and PowerPoint files and edits Jupyter notebooks. A tool checks
 * its arguments first; an edit then loads the file through lerOriginal. The new content is built
 * whole in memory by foraDaThread, away from the interface thread, and gravar writes it with the
 * turn's checkpoint on both sides. Since building comes before writing, arguments or files that
 * cannot be processed leave the project untouched. Failures are thrown, and the Acao returned at
 * the end describes a finished step.
 */
#include "core/ferramentas/corpos_office.h"

#include "core/base/erros.h"
#include "core/documentos/documentos_office.h"
#include "core/documentos/notebook_jupyter.h"
#include "core/documentos/planilhas_excel.h"
#include "core/ferramentas/corpos_arquivos.h"
#include "core/ferramentas/ferramentas.h"
#include "core/projetos/arquivos_do_projeto.h"
#include "core/texto/idioma.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

using namespace Qt::StringLiterals;
namespace arquivos = arquivos_do_projeto;

namespace {

// 20 × 1024 × 1024 bytes, the "20 MB" of the refusal messages.
constexpr qint64 kMaiorOffice = 20'971'520;
// Also the limit for PowerPoint substitutions. The error texts spell out this number and the two
// below, so they have to change together.
constexpr int kMaisTrocasWord = 500;
constexpr int kMaisAlteracoes = 10'000;
constexpr qint64 kMaisCelulas = 100'000;

const QString kPrefixoDoErro = u"FormatException: "_s;

// Marked noreturn because callers use a pointer straight after a check that ends here, as
// criarPlanilha does with dados.
[[noreturn]] void falhar(const QString& mensagem) {
    throw json::ErroDeFormato(mensagem.toStdString());
}

// What a change made off the interface thread gave: its bytes, or its failure, which is
// raised again on the caller's side with its own kind.
struct Feito {
    // May be empty without any failure, as when a notebook is only read, so success is judged by
    // the two errors below and not by the bytes.
    QByteArray bytes;
    std::optional<QString> erroDeFormato;
    std::optional<QString> erro;
};

// trabalho runs on a pool thread while the coroutine is suspended, so it must own what it uses;
// the callers capture by value or through a shared pointer. Exceptions are caught inside the
// worker because QtConcurrent would pass a plain C++ exception on as its own type, and the
// difference between a format error and any other would be lost.
QCoro::Task<QByteArray> foraDaThread(std::function<QByteArray()> trabalho) {
    auto rodar = [trabalho = std::move(trabalho)]() -> Feito {
        try {
            return {trabalho(), std::nullopt, std::nullopt};
        } catch (const json::ErroDeFormato& e) {
            // The prefix is taken off since falhar builds a new format error from this text on the
            // caller's side.
            QString m = QString::fromUtf8(e.what());
            if (m.startsWith(kPrefixoDoErro)) m.remove(0, kPrefixoDoErro.size());
            return {{}, m, std::nullopt};
        } catch (const std::exception& e) {
            return {{}, std::nullopt, QString::fromUtf8(e.what())};
        }
    };
    const Feito feito = co_await QtConcurrent::run(rodar);
    if (feito.erroDeFormato) falhar(*feito.erroDeFormato);
    // Any failure other than a format error gets this wording, with the library's own message
    // after it.
    if (feito.erro) throw ErroDeEstado(u"O arquivo não abriu como pacote Office: "_s + *feito.erro);
    co_return feito.bytes;
}

// The file's kind by the end of its path, whatever its case.
void exigirExtensao(const QString& caminho, const QString& extensao) {
    // Trimming and lower-casing serve the test alone: " Relatorio.DOCX " passes and the caller
    // goes on with the path as it was given.
    if (caminho.trimmed().toLower().endsWith(extensao)) return;
    if (extensao == u".xlsx"_s) falhar(u"A planilha precisa terminar em .xlsx."_s);
    if (extensao == u".docx"_s) falhar(u"O documento precisa terminar em .docx."_s);
    if (extensao == u".pptx"_s) falhar(u"A apresentação precisa terminar em .pptx."_s);
    // The last message stands for every remaining extension; the only other one asked for here is
    // .ipynb.
    falhar(u"editar_notebook só abre notebooks .ipynb. Para outros arquivos use editar_arquivo."_s);
}

// Absent and null both give an empty string, and a number or other value is turned into text.
// Where "not given" has to differ from "given empty", the callers read the field themselves.
QString opcional(const Json& argumentos, const char* chave) {
    const Json* v = json::campo(argumentos, chave);
    return v && !v->is_null() ? json::formaDeTexto(*v) : QString();
}

// A list argument of objects only, within its bounds.
Json listaDeObjetos(const Json& argumentos, const char* chave, int minimo, int maximo, const QString& fora,
                    const QString& naoObjeto) {
    const Json* v = json::campo(argumentos, chave);
    // An absent or null list is fine only when the minimum is zero. editar_documento without
    // substituicoes goes on with an empty list, while criar_apresentacao without slides is
    // refused.
    if (!v || v->is_null()) {
        if (minimo > 0) falhar(fora);
        return Json::array();
    }
    // A value that is not a list and a list outside the bounds share one message. Both ends are
    // allowed: with 1 and 500, a list of 500 passes and one of 501 does not.
    if (!v->is_array() || int(v->size()) < minimo || int(v->size()) > maximo) falhar(fora);
    for (const Json& item : *v)
        if (!item.is_object()) falhar(naoObjeto);
    // Returned as a copy, which the callers then hand to the worker thread.
    return *v;
}

// The file read whole for an edit; larger than the editors accept is refused before reading.
QCoro::Task<QByteArray> lerOriginal(const ChamadaDeFerramenta& c, QString caminho, QString recusa) {
    // The limit goes to the reader itself, and the caller supplies the refusal so that it names
    // the right kind of file.
    const arquivos::BytesLimitados lido =
        co_await arquivos::lerBytesAte(c.zona, caminho, c.projeto, true, kMaiorOffice);
    if (lido.grandeDemais) falhar(recusa);
    co_return lido.bytes;
}

// Writes the new bytes, recording the file's state before and after for the turn's undo.
struct Gravado {
    // The real path, used in the messages and as the checkpoint's key.
    QString resolvido;
    // Whether a file was there before, which lets the tools that create say "Substituiu" or
    // "Criou".
    bool existia = false;
};

// anterior carries the bytes an edit has already read. The checkpoint then keeps exactly the
// content the edit started from, and the file is not read twice. The tools that create pass none,
// and the file is looked up and read here.
QCoro::Task<Gravado> gravar(const ChamadaDeFerramenta& c, QString caminho, QByteArray bytes,
                            std::optional<QByteArray> anterior) {
    // Every awaited call takes named values only: no temporaries live across a suspension.
    const QString resolvido = c.servicos->projetos().resolver(c.zona, caminho, c.projeto, true);
    bool existia = anterior.has_value();
    if (!existia) existia = co_await arquivos::existe(c.zona, caminho, c.projeto, true);
    QByteArray antes = anterior.value_or(QByteArray());
    if (existia && !anterior) antes = co_await arquivos::lerBytes(c.zona, caminho, c.projeto, true);
    // Must be awaited before the write, while the old content can still be had. If it throws, the
    // file is not written.
    co_await c.guardarAntes(resolvido, existia, antes);
    co_await arquivos::gravarBytes(c.zona, caminho, bytes, c.projeto, true);
    co_await c.guardarDepois(resolvido, bytes);
    co_return Gravado{resolvido, existia};
}

// The label is a translated fragment joined directly to the file's name, so callers must keep its
// trailing space: "Criou documento " and "a.docx" give "Criou documento a.docx".
Acao acaoDe(const ChamadaDeFerramenta& c, const QString& rotulo, const QString& caminho, const QString& resolvido,
            const QString& saida) {
    return Acao{.nome = c.ferramenta->nome,
                .ok = true,
                .rotulo = idioma::t(rotulo) + ferramentas::_base(caminho),
                .saida = saida,
                .detalhe = resolvido};
}

// A file already at the path is replaced whole, without being opened as a document first; gravar
// keeps its earlier bytes for undo.
QCoro::Task<Acao> criarDocumento(ChamadaDeFerramenta c) {
    const QString caminho = ferramentas::argumentoObrigatorio(c.argumentos, "caminho");
    exigirExtensao(caminho, u".docx"_s);
    const QString conteudo = opcional(c.argumentos, "conteudo");
    const Json* t = json::campo(c.argumentos, "titulo");
    // The file's name stands in only when titulo is absent or null. An empty title that was sent
    // stays empty.
    const QString titulo = t && !t->is_null() ? json::formaDeTexto(*t) : ferramentas::_base(caminho);
    std::function<QByteArray()> trabalho = [conteudo, titulo] { return DocumentosOffice::criarWord(conteudo, titulo); };
    const QByteArray bytes = co_await foraDaThread(std::move(trabalho));
    // No earlier bytes are known here, which tells gravar to look for an existing file itself.
    const std::optional<QByteArray> nenhum;
    const Gravado g = co_await gravar(c, caminho, bytes, nenhum);
    co_return acaoDe(c, g.existia ? u"Substituiu documento "_s : u"Criou documento "_s, caminho, g.resolvido,
                     u"Documento Word gravado: "_s + g.resolvido + u"."_s);
}

// Substitutions and added text are both optional, which is why the list may have zero items: a
// call may only append.
QCoro::Task<Acao> editarDocumento(ChamadaDeFerramenta c) {
    const QString caminho = ferramentas::argumentoObrigatorio(c.argumentos, "caminho");
    exigirExtensao(caminho, u".docx"_s);
    const Json trocas = listaDeObjetos(c.argumentos, "substituicoes", 0, kMaisTrocasWord,
                                       u"substituicoes precisa ser uma lista de até 500 trocas."_s,
                                       u"Cada substituição precisa ser um objeto."_s);
    const QString acrescentar = opcional(c.argumentos, "acrescentar");
    const QString recusa = u"O documento está vazio ou passa de 20 MB."_s;
    const QByteArray original = co_await lerOriginal(c, caminho, recusa);
    std::function<QByteArray()> trabalho = [original, trocas, acrescentar] {
        return DocumentosOffice::editarWord(original, trocas, acrescentar);
    };
    const QByteArray bytes = co_await foraDaThread(std::move(trabalho));
    // The same bytes the edit was built from go to the checkpoint as the earlier state.
    const std::optional<QByteArray> comOriginal = original;
    const Gravado g = co_await gravar(c, caminho, bytes, comOriginal);
    // The number is how many substitutions were asked for, not how many places in the text
    // changed.
    co_return acaoDe(c, u"Editou documento "_s, caminho, g.resolvido,
                     u"Documento Word editado: "_s + g.resolvido + u" ("_s + QString::number(trocas.size()) +
                         u" trocas"_s + (acrescentar.trimmed().isEmpty() ? QString() : u" e conteúdo acrescentado"_s) +
                         u")."_s);
}

// Rows may differ in length, and an empty list of rows passes the checks here. The limit is on
// cells, so neither the rows nor the columns have a bound of their own.
QCoro::Task<Acao> criarPlanilha(ChamadaDeFerramenta c) {
    const QString caminho = ferramentas::argumentoObrigatorio(c.argumentos, "caminho");
    exigirExtensao(caminho, u".xlsx"_s);
    const Json* dados = json::campo(c.argumentos, "dados");
    if (!dados || !dados->is_array()) falhar(u"dados precisa ser uma lista de linhas."_s);
    qint64 celulas = 0;
    for (const Json& linha : *dados) {
        if (!linha.is_array()) falhar(u"Cada linha de dados precisa ser uma lista."_s);
        // The running total is tested after each row, so an oversized request stops early. Rows of
        // 60,000 and 50,000 cells fail at the second, with 110,000; exactly 100,000 is accepted.
        celulas += qint64(linha.size());
        if (celulas > kMaisCelulas) falhar(u"A planilha passa do limite de 100 mil células por criação."_s);
    }
    const Json* a = json::campo(c.argumentos, "aba");
    const QString aba = a && !a->is_null() ? json::formaDeTexto(*a) : u"Planilha1"_s;
    // The worker needs rows of its own. dados still points into the call's arguments and is used
    // again for the message, which is valid because c lives in this coroutine's frame.
    const Json linhas = *dados;
    std::function<QByteArray()> trabalho = [linhas, aba] { return PlanilhasExcel::criar(linhas, aba); };
    const QByteArray bytes = co_await foraDaThread(std::move(trabalho));
    const std::optional<QByteArray> nenhum;
    const Gravado g = co_await gravar(c, caminho, bytes, nenhum);
    co_return acaoDe(c, g.existia ? u"Substituiu planilha "_s : u"Criou planilha "_s, caminho, g.resolvido,
                     u"Planilha gravada: "_s + g.resolvido + u" ("_s + QString::number(dados->size()) + u" linhas, "_s +
                         QString::number(celulas) + u" células)."_s);
}

QCoro::Task<Acao> editarPlanilha(ChamadaDeFerramenta c) {
    const QString caminho = ferramentas::argumentoObrigatorio(c.argumentos, "caminho");
    exigirExtensao(caminho, u".xlsx"_s);
    const Json alteracoes = listaDeObjetos(c.argumentos, "alteracoes", 1, kMaisAlteracoes,
                                           u"alteracoes precisa ter entre 1 e 10 mil células."_s,
                                           u"Cada alteração precisa ser um objeto."_s);
    // An absent name reaches the editor as an empty string; the default "Planilha1" belongs to
    // creation only.
    const QString aba = opcional(c.argumentos, "aba");
    const QString recusa = u"A planilha está vazia ou passa de 20 MB."_s;
    const QByteArray original = co_await lerOriginal(c, caminho, recusa);
    std::function<QByteArray()> trabalho = [original, alteracoes, aba] {
        return PlanilhasExcel::editar(original, alteracoes, aba);
    };
    const QByteArray bytes = co_await foraDaThread(std::move(trabalho));
    const std::optional<QByteArray> comOriginal = original;
    const Gravado g = co_await gravar(c, caminho, bytes, comOriginal);
    // Counts the changes sent, so two changes to the same cell count as two.
    co_return acaoDe(c, u"Editou planilha "_s, caminho, g.resolvido,
                     u"Planilha editada: "_s + g.resolvido + u" ("_s + QString::number(alteracoes.size()) +
                         u" células alteradas)."_s);
}

QCoro::Task<Acao> criarApresentacao(ChamadaDeFerramenta c) {
    const QString caminho = ferramentas::argumentoObrigatorio(c.argumentos, "caminho");
    exigirExtensao(caminho, u".pptx"_s);
    // The upper bound comes from DocumentosOffice while the message states 200 in words, so a new
    // bound needs a new message.
    const Json slides = listaDeObjetos(c.argumentos, "slides", 1, DocumentosOffice::kMaisSlides,
                                       u"slides precisa ter entre 1 e 200 itens."_s,
                                       u"Cada slide precisa ser um objeto."_s);
    const Json* t = json::campo(c.argumentos, "titulo");
    const QString titulo = t && !t->is_null() ? json::formaDeTexto(*t) : ferramentas::_base(caminho);
    std::function<QByteArray()> trabalho = [slides, titulo] { return DocumentosOffice::criarPowerPoint(slides, titulo); };
    const QByteArray bytes = co_await foraDaThread(std::move(trabalho));
    const std::optional<QByteArray> nenhum;
    const Gravado g = co_await gravar(c, caminho, bytes, nenhum);
    co_return acaoDe(c, g.existia ? u"Substituiu apresentação "_s : u"Criou apresentação "_s, caminho, g.resolvido,
                     u"PowerPoint gravado: "_s + g.resolvido + u" ("_s + QString::number(slides.size()) + u" slides)."_s);
}

QCoro::Task<Acao> editarApresentacao(ChamadaDeFerramenta c) {
    const QString caminho = ferramentas::argumentoObrigatorio(c.argumentos, "caminho");
    exigirExtensao(caminho, u".pptx"_s);
    // At least one substitution is required, unlike in a Word edit, because there is no text to
    // append that could make an empty list useful.
    const Json trocas = listaDeObjetos(c.argumentos, "substituicoes", 1, kMaisTrocasWord,
                                       u"substituicoes precisa ter entre 1 e 500 trocas."_s,
                                       u"Cada substituição precisa ser um objeto."_s);
    const QString recusa = u"A apresentação está vazia ou passa de 20 MB."_s;
    const QByteArray original = co_await lerOriginal(c, caminho, recusa);
    std::function<QByteArray()> trabalho = [original, trocas] { return DocumentosOffice::editarPowerPoint(original, trocas); };
    const QByteArray bytes = co_await foraDaThread(std::move(trabalho));
    const std::optional<QByteArray> comOriginal = original;
    const Gravado g = co_await gravar(c, caminho, bytes, comOriginal);
    co_return acaoDe(c, u"Editou apresentação "_s, caminho, g.resolvido,
                     u"PowerPoint editado: "_s + g.resolvido + u" ("_s + QString::number(trocas.size()) + u" trocas)."_s);
}

// A positive whole "indice"; none when absent.
std::optional<int> indiceDe(const Json& argumentos) {
    // A value that cannot be used gives the same result as an absent one: 0, -2 and "abc" all
    // return none. The caller then refuses the call if its action needs an index, or inserts as if
    // none had been sent.
    const Json* v = json::campo(argumentos, "indice");
    if (!v || v->is_null()) return std::nullopt;
    if (v->is_number()) {
        const double d = v->get<double>();
        // The upper bound keeps the conversion inside int's range, and the fraction is dropped:
        // 3.7 becomes 3.
        if (std::isfinite(d) && d >= 1 && d <= 1e9) return int(d);
    } else if (v->is_string()) {
        bool ok = false;
        const int n = json::qs(*v).trimmed().toInt(&ok);
        if (ok && n >= 1) return n;
    }
    return std::nullopt;
}

// One tool with four actions. The arguments are checked against the action before the file is
// read, so the worker below can use *indice and *fonte without testing them again.
QCoro::Task<Acao> editarNotebook(ChamadaDeFerramenta c) {
    const QString caminho = ferramentas::argumentoObrigatorio(c.argumentos, "caminho");
    const QString acao = ferramentas::argumentoObrigatorio(c.argumentos, "acao");
    exigirExtensao(caminho, u".ipynb"_s);
    static const QStringList acoes{u"ler_celulas"_s, u"substituir_celula"_s, u"inserir_celula"_s, u"remover_celula"_s};
    if (!acoes.contains(acao))
        falhar(u"Ação desconhecida: \""_s + acao + u"\". Use "_s + acoes.join(u", "_s) + u"."_s);
    const std::optional<int> indice = indiceDe(c.argumentos);
    const Json* f = json::campo(c.argumentos, "fonte");
    // An empty text that was sent counts as a source, so a cell can be replaced by an empty one;
    // only absent or null means none.
    const std::optional<QString> fonte = f && !f->is_null() ? std::optional(json::formaDeTexto(*f)) : std::nullopt;
    const Json* t = json::campo(c.argumentos, "tipo");
    const std::optional<QString> tipo = t && !t->is_null() ? std::optional(json::formaDeTexto(*t)) : std::nullopt;
    // Replacing and removing need to know which cell; inserting may go without an index, and
    // reading needs neither index nor source.
    if (acao != u"inserir_celula" && acao != u"ler_celulas" && !indice)
        falhar(acao + u" precisa do indice da célula."_s);
    if (acao != u"remover_celula" && acao != u"ler_celulas" && !fonte) falhar(acao + u" precisa da fonte da célula."_s);

    const QString recusa = u"O notebook passa de 20 MB."_s;
    const QByteArray original = co_await lerOriginal(c, caminho, recusa);
    // The new file, the message, and the cell's source before and after.
    struct Mudanca {
        QByteArray bytes;
        QString relato;
        QString antes;
        QString depois;
        // The number of cells after the change, for the closing message.
        int celulas = 0;
    };
    // Reads, changes and writes out the notebook in one go on the worker thread. An error at any
    // point, such as one raised for an index the notebook lacks, arrives before anything is saved.
    auto trabalho = [original, acao, indice, fonte, tipo]() -> Mudanca {
        NotebookJupyter n = NotebookJupyter::ler(QString::fromUtf8(original));
        // Leaves before the notebook is serialised, so bytes stays empty; the caller must return
        // without calling gravar.
        if (acao == u"ler_celulas") return {{}, n.renderizar(), {}, {}, n.quantidade()};
        Mudanca m;
        if (acao == u"substituir_celula") {
            // The old source has to be taken before the replacement, or the diff would compare the
            // new text with itself.
            m.antes = n.fonteDe(*indice);
            n.substituir(*indice, *fonte, tipo);
            m.depois = *fonte;
            m.relato = u"Célula "_s + QString::number(*indice) + u" substituída"_s;
        } else if (acao == u"inserir_celula") {
            n.inserir(indice, *fonte, tipo);
            m.depois = *fonte;
            // The count is read after the insertion: a notebook of 4 cells that gets one more
            // without an index reports position 5.
            m.relato = u"Célula inserida na posição "_s + QString::number(indice.value_or(n.quantidade()));
        } else {
            // Taken before the removal, since afterwards the index would mean the next cell or
            // none.
            m.antes = n.fonteDe(*indice);
            n.remover(*indice);
            m.relato = u"Célula "_s + QString::number(*indice) + u" removida"_s;
        }
        m.bytes = n.serializar().toUtf8();
        m.celulas = n.quantidade();
        return m;
    };
    // foraDaThread carries back only bytes, so the rest of the change travels through this shared
    // object. The worker fills it and the coroutine reads it only after the co_await, so the two
    // never use it at once.
    auto mudanca = std::make_shared<Mudanca>();
    std::function<QByteArray()> emFundo = [trabalho, mudanca] {
        *mudanca = trabalho();
        return mudanca->bytes;
    };
    const QByteArray bytes = co_await foraDaThread(std::move(emFundo));
    if (acao == u"ler_celulas") {
        // A reading shows the rendered cells by pages chosen in the arguments, and leaves no
        // record in the checkpoint.
        Acao lida =
            acaoDe(c, u"Leu "_s, caminho, c.servicos->projetos().resolver(c.zona, caminho, c.projeto, true),
                   ferramentas::paginarSemNumero(mudanca->relato, c.argumentos));
        co_return lida;
    }
    const std::optional<QByteArray> comOriginal = original;
    const Gravado g = co_await gravar(c, caminho, bytes, comOriginal);
    // Lines are counted in the source of the one cell, not in the notebook's JSON. An inserted
    // cell has an empty "before", so its lines count as added; a removed one has an empty "after".
    const auto [adicionadas, removidas] = ferramentas::contarLinhas(mudanca->antes, mudanca->depois);
    Acao feita = acaoDe(c, u"Editou "_s, caminho, g.resolvido,
                        mudanca->relato + u" em "_s + g.resolvido + u" (+"_s + QString::number(adicionadas) + u" -"_s +
                            QString::number(removidas) + u"). O notebook agora tem "_s +
                            QString::number(mudanca->celulas) + u" célula(s)."_s);
    feita.adicionadas = adicionadas;
    feita.removidas = removidas;
    // Built from the same two texts as the counts, so the figures and the diff shown agree.
    feita.diff = ferramentas::montarDiff(mudanca->antes, mudanca->depois);
    co_return feita;
}

} // namespace

namespace corpos_office {

// These names are what a tool call is matched by; each leads to one coroutine that checks its own
// arguments.
void registrar(Ferramentas& executor) {
    executor.registrar(u"criar_documento"_s, &criarDocumento);
    executor.registrar(u"editar_documento"_s, &editarDocumento);
    executor.registrar(u"criar_planilha"_s, &criarPlanilha);
    executor.registrar(u"editar_planilha"_s, &editarPlanilha);
    executor.registrar(u"criar_apresentacao"_s, &criarApresentacao);
    executor.registrar(u"editar_apresentacao"_s, &editarApresentacao);
    executor.registrar(u"editar_notebook"_s, &editarNotebook);
}

} // namespace corpos_office
