/*
 * Carries out the file tools: each coroutine takes the JSON arguments of a call, resolves the
 * path, does its work through arquivos_do_projeto and returns an Acao with a label, the output
 * and, for changes, line counts and a diff. Reading branches on the extension into pictures,
 * notebooks, documents and plain text. A change keeps a fixed order: guardarAntes runs from a hook
 * handed to the write, the write is awaited, then guardarDepois or guardarAusenciaDepois records
 * the outcome. A patch is planned in full over the current contents before its first write, and
 * after a failure the applied steps are put back as far as possible. Failures leave as exceptions,
 * so a returned Acao has ok set.
 */
#include "core/ferramentas/corpos_arquivos.h"

#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/documentos/documentos.h"
#include "core/documentos/imagem_compacta.h"
#include "core/documentos/notebook_jupyter.h"
#include "core/documentos/previa_pdf.h"
#include "core/ferramentas/ferramentas.h"
#include "core/ferramentas/midias_geradas.h"
#include "core/permissoes/permissoes.h"
#include "core/projetos/arquivos_do_projeto.h"
#include "core/projetos/casa_lumora.h"
#include "core/projetos/numero_de_linha.h"
#include "core/projetos/patch_estruturado.h"
#include "core/projetos/formato_texto.h"
#include "core/texto/idioma.h"

#include <QCoro/QCoroFuture>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;
namespace arquivos = arquivos_do_projeto;

namespace {

// 25 MiB (25 * 1,048,576). The limit holds for documents as well as pictures, since both are read
// through lerAte25MiB.
constexpr qint64 kMaiorImagem = 26'214'400;
const QStringList kImagens{u"png"_s, u"jpg"_s, u"jpeg"_s, u"webp"_s, u"gif"_s, u"bmp"_s};
const QStringList kDocumentos{u"pdf"_s, u"docx"_s, u"xlsx"_s, u"pptx"_s};

// Accepts the loose forms a number can arrive in: 12 and " 12 " both give 12, and 12.7 is cut to
// 12. Text such as "12.5" or "abc", a boolean, null or an absent field gives nothing, which lets
// the caller tell "not asked for" from a real value.
std::optional<qint64> inteiroOuNada(const Json* v) {
    if (!v) return std::nullopt;
    if (v->is_number_integer()) return v->get<qint64>();
    if (v->is_number()) return qint64(v->get<double>());
    if (v->is_string()) {
        bool ok = false;
        const qint64 n = json::qs(*v).trimmed().toLongLong(&ok);
        if (ok) return n;
    }
    return std::nullopt;
}

// True only for the boolean true or the text "true" in whatever case. Numbers, including 1, and an
// absent field count as off.
bool ligado(const Json* v) {
    if (!v) return false;
    if (v->is_boolean()) return v->get<bool>();
    return v->is_string() && json::qs(*v).compare(u"true"_s, Qt::CaseInsensitive) == 0;
}

// The numbered text of a file, in a window when it is long or a window was asked for.
QString paginar(const QString& texto, const Json& argumentos) {
    // Splitting keeps the empty piece after a final newline, so "a\nb\n" counts as 3 lines, and an
    // empty text counts as 1.
    const QStringList linhas = texto.split(u'\n');
    const qint64 n = linhas.size();
    const auto inicial = inteiroOuNada(json::campo(argumentos, "linha_inicial"));
    const auto quantidade = inteiroOuNada(json::campo(argumentos, "quantidade_linhas"));
    // Without a window argument, up to 800 lines come back whole and without the header. Giving
    // either argument forces a window, even on a short file.
    if (!inicial && !quantidade && n <= 800) return numero_de_linha::numerarLinhas(linhas);
    const qint64 inicio = std::clamp<qint64>(inicial.value_or(1), 1, std::max<qint64>(1, n));
    const qint64 tamanho = std::clamp<qint64>(quantidade.value_or(400), 1, 800);
    const qint64 fim = std::clamp<qint64>(inicio + tamanho - 1, 0, n);
    // The header tells the reader that the text is partial and how to ask for more. mid counts
    // from 0 while inicio counts from 1, hence the -1; inicio is passed on so the printed numbers
    // are those of the whole file.
    return u"[Arquivo com "_s + QString::number(n) + u" linhas; exibindo "_s + QString::number(inicio) +
           u'-' + QString::number(fim) + u". Use linha_inicial e quantidade_linhas para continuar.]\n"_s +
           numero_de_linha::numerarLinhas(linhas.mid(inicio - 1, std::max<qint64>(0, fim - inicio + 1)),
                                          inicio);
}

// A copy of a read PDF in the library, named by its content (written once).
QString copiaDoPdf(const QByteArray& pdf) {
    const QString pasta = casa_lumora::pastaLocalDaBiblioteca(u"ferramentas"_s);
    // Equal bytes give the same SHA-256 name, so reading the same PDF again finds the earlier copy
    // instead of adding another.
    const QString caminho = QDir(pasta).filePath(
        QString::fromLatin1(QCryptographicHash::hash(pdf, QCryptographicHash::Sha256).toHex()) + u".pdf"_s);
    if (!QFileInfo::exists(caminho)) {
        // QSaveFile writes to a temporary file and takes the final name only on commit. A short
        // write or a full disk therefore leaves nothing under the hash name, which the existence
        // check above would otherwise accept as a complete copy.
        QSaveFile f(caminho);
        if (!f.open(QIODevice::WriteOnly) || f.write(pdf) != pdf.size() || !f.commit())
            throw ErroDeEstado(u"Não consegui guardar a cópia do PDF."_s);
    }
    return caminho;
}

// A picture or a document is read whole: its size is looked at first, and the reading is
// done off the interface thread.
QCoro::Task<QByteArray> lerAte25MiB(const ChamadaDeFerramenta& c, QString caminho, QString recusa) {
    // The limit goes into the read itself, so the answer can be "too big" in place of the bytes.
    const arquivos::BytesLimitados lido =
        co_await arquivos::lerBytesAte(c.zona, caminho, c.projeto, true, kMaiorImagem);
    if (lido.grandeDemais) {
        // The size may be unknown even when the file is over the limit, so the message then falls
        // back to a general wording. A known size is cut to whole units: 31,457,280 bytes reads as
        // 30 MB.
        const QString tamanho =
            lido.tamanho ? QString::number(*lido.tamanho / 1'048'576) + u" MB"_s : u"mais de 25 MB"_s;
        throw json::ErroDeFormato(
            QString(ferramentas::_base(caminho) + u" tem "_s + tamanho + u"; "_s + recusa).toStdString());
    }
    co_return lido.bytes;
}

// Pictures and valid notebooks return early from their own branches. Documents and plain text fill
// texto and meet at the end, where the text is numbered and cut into a window. The call is taken
// by value because the coroutine goes on using it after each suspension.
QCoro::Task<Acao> lerArquivo(ChamadaDeFerramenta c) {
    const QString caminho = ferramentas::argumentoObrigatorio(c.argumentos, "caminho");
    const QString nome = ferramentas::_base(caminho);
    Projetos& registro = c.servicos->projetos();
    const QString resolvido = registro.resolver(c.zona, caminho, c.projeto, true);
    const QString extensao = Documentos::extensaoDe(caminho);
    Acao acao{
        .nome = c.ferramenta->nome, .ok = true, .rotulo = idioma::t(u"Leu "_s) + nome, .detalhe = resolvido};

    if (kImagens.contains(extensao)) {
        const QString recusa = u"imagem acima de 25 MB não é aberta para olhar."_s;
        const QByteArray bytes = co_await lerAte25MiB(c, caminho, recusa);
        ferramentas::ImagemParaOModelo imagem;
        // Whatever the decoder throws is turned into a format error that names the file, so the
        // reader learns which picture failed and why.
        try {
            imagem = co_await ferramentas::imagemParaOModelo(bytes);
        } catch (const std::exception& e) {
            throw json::ErroDeFormato(
                QString(u"Não consegui abrir "_s + nome + u" como imagem: "_s + QString::fromUtf8(e.what()))
                    .toStdString());
        }
        acao.rotulo = idioma::t(u"Olhou "_s) + nome;
        // The KB figure is the size of the file as read, while width and height come from the
        // prepared picture that is attached.
        acao.saida = u"Imagem "_s + nome + u" ("_s + QString::number(bytes.size() / 1024) +
                     u" KB), anexada abaixo em "_s + QString::number(imagem.largura) + u'x' +
                     QString::number(imagem.altura) + u'.';
        acao.imagens << ImagemB64(imagem);
        co_return acao;
    }

    // Stays empty until a branch below supplies text; the plain read near the end runs only when
    // none did.
    std::optional<QString> texto;
    if (extensao == u"ipynb") {
        texto = co_await arquivos::ler(c.zona, caminho, c.projeto, true);
        try {
            // Parsing happens inside the try so that a file with this extension but another
            // content falls through. texto already holds it by then, so it is not read a second
            // time. The rendered notebook is paged without line numbers, unlike ordinary text.
            const NotebookJupyter notebook = NotebookJupyter::ler(*texto);
            acao.saida = ferramentas::paginarSemNumero(notebook.renderizar(), c.argumentos);
            co_return acao;
        } catch (const json::ErroDeFormato&) {
            // Not a notebook after all: shown as the text it is.
        }
    } else if (kDocumentos.contains(extensao)) {
        const QString recusa = u"documento acima de 25 MB não é lido."_s;
        const QByteArray bytes = co_await lerAte25MiB(c, caminho, recusa);
        // Records that the first page went out as a picture, which makes a PDF without extractable
        // text an acceptable result further down.
        bool anexou = false;
        if (extensao == u"pdf") {
            const std::optional<QByteArray> png = co_await previa_pdf::primeiraPaginaPdf(bytes);
            if (png) {
                midias_ferramenta::OpcoesDaPrevia opcoes;
                opcoes.nome = nome;
                // The page bytes are taken out here because the next line declares another png,
                // the MIME text, which hides the optional from then on.
                const QByteArray pagina = *png;
                const QString png = u"image/png"_s;
                const auto previa = co_await midias_ferramenta::guardarPreviaDaAcao(pagina, png, opcoes);
                // The PDF copy, the media entry and the attached picture all depend on a stored
                // preview. When there is none, the PDF is handled by its text alone.
                if (previa) {
                    MidiaDaAcao pdf;
                    // The media entry opens the library copy of the whole PDF, with the stored
                    // first page as its thumbnail.
                    pdf.fonte = copiaDoPdf(bytes);
                    pdf.mime = u"application/pdf"_s;
                    pdf.nome = nome;
                    pdf.miniatura = previa->fonte;
                    acao.midias << pdf;
                    acao.imagens << ImagemB64{pagina.toBase64(), u"image/png"_s};
                    anexou = true;
                }
            }
        }
        // From the bytes already read: an SSH project's document is not on this computer.
        auto extrair = [bytes, nome] { return Documentos::lerBytes(bytes, nome); };
        // Extraction runs on a worker thread. The lambda owns its copies of bytes and nome, so it
        // does not depend on this coroutine's locals.
        const Documentos::Leitura leitura = co_await QtConcurrent::run(extrair);
        // Failing to get text is an error only when no page was attached. A scanned PDF with a
        // preview goes on, and its text becomes the short notice below.
        if (!leitura.ok() && !anexou)
            throw json::ErroDeFormato(QString(u"Não consegui ler "_s + nome + u": "_s +
                                              leitura.motivo.value_or(u"o documento não tem texto"_s) + u'.')
                                          .toStdString());
        texto = leitura.ok() ? leitura.texto : u"A primeira página do PDF está anexada como imagem."_s;
    }
    if (!texto) texto = co_await arquivos::ler(c.zona, caminho, c.projeto, true);
    // Splitting and numbering a long file is done on a worker, like its reading.
    auto paginarFora = [t = *texto, argumentos = c.argumentos] { return paginar(t, argumentos); };
    // The lambda holds copies of the text and the arguments, so the worker shares no variable with
    // the coroutine.
    acao.saida = co_await QtConcurrent::run(paginarFora);
    co_return acao;
}

// Replaces the whole content of a file, or creates it. The old text is caught by the hook before
// the write and the final text by the preparation callback; both are needed afterwards for the
// counts and the diff.
QCoro::Task<Acao> escreverArquivo(ChamadaDeFerramenta c) {
    const QString caminho = ferramentas::argumentoObrigatorio(c.argumentos, "caminho");
    const QString conteudo = ferramentas::argumentoObrigatorio(c.argumentos, "conteudo");
    const QString nome = ferramentas::_base(caminho);
    const QString resolvido = c.servicos->projetos().resolver(c.zona, caminho, c.projeto, true);
    // Refused before anything is written: the numbers that ler_arquivo puts before each line would
    // otherwise end up in the file.
    if (numero_de_linha::pareceNumeracaoDeLeitura(conteudo))
        throw json::ErroDeFormato(
            QString(
                u"O conteúdo veio com o número de linha da leitura na frente de cada linha (número + TAB). "
                u"Isso não faz parte do arquivo: mande o conteúdo sem a numeração."_s)
                .toStdString());
    // Shared pointers let the callbacks own these strings together with this coroutine, so what
    // they store can be read after the write. preparado starts as the given content and keeps it
    // if the callback is not called.
    auto anterior = std::make_shared<QString>();
    auto preparado = std::make_shared<QString>(conteudo);
    arquivos::OpcoesDeGravacaoDoProjeto opcoes;
    opcoes.porIA = true;
    // With adaptation on, the text written can differ from conteudo. That is why the record, the
    // counts and the diff below use preparado.
    opcoes.adaptarFormato = true;
    opcoes.aoPrepararTexto = [preparado](QString t) { *preparado = std::move(t); };
    const auto guardarAntes = c.guardarAntes;
    // Runs with the bytes that are about to be replaced. A file that did not exist gives an empty
    // old text, so its whole content counts as added.
    opcoes.antesDeGravar = [anterior, guardarAntes, resolvido](bool existia,
                                                               QByteArray antes) -> QCoro::Task<> {
        *anterior = existia ? formato_texto::decodificarTextoComBom(antes) : QString();
        co_await guardarAntes(resolvido, existia, antes);
    };
    co_await arquivos::gravar(c.zona, caminho, conteudo, c.projeto, std::move(opcoes));
    const QByteArray gravados = preparado->toUtf8();
    co_await c.guardarDepois(resolvido, gravados);
    const auto [a, r] = ferramentas::contarLinhas(*anterior, *preparado);
    co_return Acao{.nome = c.ferramenta->nome,
                   .ok = true,
                   .rotulo = idioma::t(anterior->isEmpty() ? u"Criado "_s : u"Editado "_s) + nome,
                   .saida = u"Gravado: "_s + resolvido + u" (+"_s + QString::number(a) + u" -"_s +
                            QString::number(r) + u')',
                   .detalhe = resolvido,
                   .adicionadas = a,
                   .removidas = r,
                   .diff = ferramentas::montarDiff(*anterior, *preparado)};
}

// Replaces a snippet, once or throughout the file. The record is made from the full new content,
// while the counts and the diff are built from the two snippets alone.
QCoro::Task<Acao> editarArquivo(ChamadaDeFerramenta c) {
    const QString caminho = ferramentas::argumentoObrigatorio(c.argumentos, "caminho");
    QString antigo = ferramentas::argumentoObrigatorio(c.argumentos, "trecho_antigo");
    QString novo = ferramentas::argumentoObrigatorio(c.argumentos, "trecho_novo");
    const bool todas = ligado(json::campo(c.argumentos, "substituir_todas"));
    const QString nome = ferramentas::_base(caminho);
    const QString resolvido = c.servicos->projetos().resolver(c.zona, caminho, c.projeto, true);
    const auto guardarAntes = c.guardarAntes;
    arquivos::AntesDeMudar antes = [guardarAntes, resolvido](bool existia,
                                                             QByteArray bytes) -> QCoro::Task<> {
        co_await guardarAntes(resolvido, existia, bytes);
    };
    const arquivos::EdicaoFeita feita =
        co_await arquivos::editar(c.zona, caminho, antigo, novo, std::move(antes), c.projeto, todas);
    // The edit matched after dropping line numbers copied from a reading, so the same is done
    // here; otherwise the diff would show numbers that were not written. A snippet that carried
    // none gives no value and is kept as it is.
    if (feita.tirouNumeracao) {
        antigo = numero_de_linha::semNumeroDeLinha(antigo).value_or(antigo);
        novo = numero_de_linha::semNumeroDeLinha(novo).value_or(novo);
    }
    const QByteArray gravados = feita.conteudo.toUtf8();
    co_await c.guardarDepois(resolvido, gravados);
    // The counts are for one replacement and are multiplied by the number made: +2 -1 over 3
    // occurrences is reported as +6 -3. The diff still shows the change once.
    const auto [a, r] = ferramentas::contarLinhas(antigo, novo);
    const int adicionadas = a * feita.trocas;
    const int removidas = r * feita.trocas;
    QStringList linhas{u"Editado: "_s + resolvido + u" (+"_s + QString::number(adicionadas) + u" -"_s +
                       QString::number(removidas) + u')'};
    if (feita.trocas > 1) linhas << QString::number(feita.trocas) + u" ocorrências trocadas."_s;
    if (feita.tirouNumeracao)
        linhas << u"Aviso: o trecho veio com o número de linha da leitura na frente; tirei antes de trocar. "
                  u"Não copie "
                  u"a numeração."_s;
    QString rotulo = idioma::t(u"Editou "_s) + nome;
    if (feita.trocas >= 2) rotulo += u" ("_s + QString::number(feita.trocas) + idioma::t(u" trocas"_s) + u')';
    co_return Acao{.nome = c.ferramenta->nome,
                   .ok = true,
                   .rotulo = rotulo,
                   .saida = linhas.join(u'\n'),
                   .detalhe = resolvido,
                   .adicionadas = adicionadas,
                   .removidas = removidas,
                   .diff = ferramentas::montarDiff(antigo, novo)};
}

// The text has to be caught in the hook, because after the removal there is nothing left to read
// for the count and the diff.
QCoro::Task<Acao> removerArquivo(ChamadaDeFerramenta c) {
    const QString caminho = ferramentas::argumentoObrigatorio(c.argumentos, "caminho");
    const QString nome = ferramentas::_base(caminho);
    const QString resolvido = c.servicos->projetos().resolver(c.zona, caminho, c.projeto, true);
    auto anterior = std::make_shared<QString>();
    const auto guardarAntes = c.guardarAntes;
    arquivos::AntesDeMudar antes = [guardarAntes, anterior, resolvido](bool existia,
                                                                       QByteArray bytes) -> QCoro::Task<> {
        *anterior = QString::fromUtf8(bytes);
        co_await guardarAntes(resolvido, existia, bytes);
    };
    // An empty optional: this removal states no expected content, unlike the ones in aplicarPatch.
    const std::optional<arquivos::EstadoEsperado> qualquer;
    co_await arquivos::remover(c.zona, caminho, c.projeto, std::move(antes), qualquer, true);
    // Records absence rather than empty bytes, which keeps a removed file distinct from one that
    // exists with no content.
    co_await c.guardarAusenciaDepois(resolvido);
    const int removidas = ferramentas::contarLinhas(*anterior, QString()).removidas;
    co_return Acao{.nome = c.ferramenta->nome,
                   .ok = true,
                   .rotulo = idioma::t(u"Removeu "_s) + nome,
                   .saida = u"Removido: "_s + resolvido + u" (-"_s + QString::number(removidas) + u')',
                   .detalhe = resolvido,
                   .adicionadas = 0,
                   .removidas = removidas,
                   .diff = ferramentas::montarDiff(*anterior, QString())};
}

// Works in three stages: read the current state of each path, plan all the results in memory, then
// write file by file. A bad plan therefore throws before the disk is changed, and a failed write
// leads to the restoring stage.
QCoro::Task<Acao> aplicarPatch(ChamadaDeFerramenta c) {
    const Json alteracoes = c.argumentos.value("alteracoes", Json());
    const QStringList caminhos = PatchEstruturado::caminhos(alteracoes);
    Projetos& registro = c.servicos->projetos();
    // The three maps share one key, the path as the patch spells it. atuais holds no value for a
    // file that does not exist, which differs from an empty text, and quebras has entries for new
    // files only.
    QHash<QString, QString> resolvidos;
    QHash<QString, std::optional<QString>> atuais;
    QHash<QString, QString> quebras;
    for (const QString& caminho : caminhos) {
        resolvidos.insert(caminho, registro.resolver(c.zona, caminho, c.projeto, true));
        if (co_await arquivos::existe(c.zona, caminho, c.projeto, true)) {
            const QByteArray bytes = co_await arquivos::lerBytes(c.zona, caminho, c.projeto, true);
            atuais.insert(caminho, formato_texto::decodificarTextoComBom(bytes));
        } else {
            atuais.insert(caminho, std::nullopt);
            quebras.insert(caminho, co_await arquivos::padraoParaArquivoNovo(c.zona, caminho, c.projeto));
        }
    }
    const QList<ArquivoDoPatch> plano = PatchEstruturado::planejar(alteracoes, atuais, quebras);
    if (plano.isEmpty())
        throw json::ErroDeFormato(QString(u"O patch não altera nenhum arquivo."_s).toStdString());

    QList<ArquivoDoPatch> aplicados;
    std::exception_ptr falha;
    for (const ArquivoDoPatch& a : plano) {
        const QString resolvido = resolvidos.value(a.caminho);
        // Describes the file as it was when the plan was made: its old text and true, or no text
        // and false for a new file. It goes with the write or removal so that the step is tied to
        // the state the plan was computed from.
        const arquivos::EstadoEsperado esperado{a.antes ? std::optional(a.antes->toUtf8()) : std::nullopt,
                                                a.antes.has_value()};
        const auto guardarAntes = c.guardarAntes;
        arquivos::AntesDeMudar antes = [guardarAntes, resolvido](bool existia,
                                                                 QByteArray bytes) -> QCoro::Task<> {
            co_await guardarAntes(resolvido, existia, bytes);
        };
        try {
            // No later text means the plan deletes this file; an empty later text would still be
            // written as an empty file.
            if (!a.depois) {
                const std::optional<arquivos::EstadoEsperado> estado = esperado;
                co_await arquivos::remover(c.zona, a.caminho, c.projeto, std::move(antes), estado, true);
                co_await c.guardarAusenciaDepois(resolvido);
            } else {
                arquivos::OpcoesDeGravacaoDoProjeto opcoes;
                opcoes.porIA = true;
                // The planned text is written without adaptation, so a.depois can serve both for
                // the record below and as the expected state when restoring.
                opcoes.adaptarFormato = false;
                opcoes.antesDeGravar = std::move(antes);
                opcoes.estadoEsperado = esperado;
                const QString novo = *a.depois;
                co_await arquivos::gravar(c.zona, a.caminho, novo, c.projeto, std::move(opcoes));
                const QByteArray gravados = novo.toUtf8();
                co_await c.guardarDepois(resolvido, gravados);
            }
            // Added only once the change and its record have both finished; this list is what the
            // restoring stage walks through.
            aplicados << a;
        } catch (...) {
            // C++ does not allow co_await inside a catch handler, so the error is kept and the
            // restoring, which has to wait, happens after the loop.
            falha = std::current_exception();
            break;
        }
    }
    if (falha) {
        // Back to the state before the batch, newest first, as the program's own writes inside
        // a write scope of the project (asked once when the door is not open). The turn
        // checkpoint learns what each file holds again, so a later undo does not take a
        // restored file for one the person changed.
        const std::optional<Projeto> alvo = registro.resolverProjeto(c.zona, c.projeto);
        // Captures by reference, which holds because the call below is awaited while this frame is
        // still alive. It writes under the zone it is handed, not under c.zona.
        std::function<QCoro::Task<QStringList>(Zona)> desfazer = [&](Zona zona) -> QCoro::Task<QStringList> {
            QStringList falhas;
            for (qsizetype i = aplicados.size() - 1; i >= 0; --i) {
                const ArquivoDoPatch& a = aplicados[i];
                const QString resolvido = resolvidos.value(a.caminho);
                // When restoring, the expected state is the patch's own result, the mirror of the
                // one used when applying.
                const arquivos::EstadoEsperado agora{
                    a.depois ? std::optional(a.depois->toUtf8()) : std::nullopt, a.depois.has_value()};
                try {
                    // The file did not exist before the patch, so going back means removing it and
                    // recording its absence.
                    if (!a.antes) {
                        const arquivos::AntesDeMudar nada;
                        const std::optional<arquivos::EstadoEsperado> estado = agora;
                        if (a.depois)
                            co_await arquivos::remover(zona, a.caminho, c.projeto, nada, estado, false);
                        co_await c.guardarAusenciaDepois(resolvido);
                    } else {
                        arquivos::OpcoesDeGravacaoDoProjeto opcoes;
                        opcoes.porIA = false;
                        opcoes.adaptarFormato = false;
                        opcoes.estadoEsperado = agora;
                        const QString velho = *a.antes;
                        co_await arquivos::gravar(zona, a.caminho, velho, c.projeto, std::move(opcoes));
                        const QByteArray devolvidos = velho.toUtf8();
                        co_await c.guardarDepois(resolvido, devolvidos);
                    }
                } catch (...) {
                    // One file that cannot be restored does not stop the others; its path and
                    // reason join the list for the final message.
                    falhas << a.caminho + u": "_s + depuracao::textoDoErro(std::current_exception());
                }
            }
            co_return falhas;
        };
        QStringList falhasAoRestaurar;
        try {
            // Thrown inside the try on purpose of the handler below: a missing project becomes a
            // restoring failure in the message and does not hide the error that stopped the patch.
            if (!alvo) throw ErroDeEstado(u"Abra um projeto primeiro."_s);
            const QString identidade = alvo->identidadeNoCatalogo();
            const std::function<void()> semOutraConferencia;
            falhasAoRestaurar = co_await c.servicos->permissoes().rodarComEscritaAutorizada<QStringList>(
                c.zona, alvo->caminho, desfazer, identidade, semOutraConferencia);
        } catch (...) {
            falhasAoRestaurar << depuracao::textoDoErro(std::current_exception());
        }
        // Reached whether or not the restoring worked, so a failed patch never gets to the success
        // report. The message carries the first error and says if the batch was put back.
        throw json::ErroDeFormato(
            QString(u"Falha durante o patch: "_s + depuracao::textoDoErro(falha) + u' ' +
                    (falhasAoRestaurar.isEmpty()
                         ? u"O lote foi restaurado."_s
                         : u"O checkpoint preserva o estado anterior. Falhas ao restaurar: "_s +
                               falhasAoRestaurar.join(u"; "_s)))
                .toStdString());
    }

    // Totals over the whole plan: two files with +3 -1 and +2 -0 are reported as +5 -1. Created
    // and removed files are compared with an empty text.
    int adicionadas = 0;
    int removidas = 0;
    QStringList blocos;
    QStringList detalhes;
    for (const ArquivoDoPatch& a : plano) {
        const QString antes = a.antes.value_or(QString());
        const QString depois = a.depois.value_or(QString());
        const auto [m, r] = ferramentas::contarLinhas(antes, depois);
        adicionadas += m;
        removidas += r;
        blocos << u"--- "_s + a.caminho + u'\n' + ferramentas::montarDiff(antes, depois);
        detalhes << resolvidos.value(a.caminho);
    }
    const QString n = QString::number(plano.size());
    co_return Acao{.nome = c.ferramenta->nome,
                   .ok = true,
                   .rotulo = idioma::t(u"Aplicou alterações"_s) + u" ("_s + n + u')',
                   .saida = u"Patch aplicado em "_s + n + u" arquivo(s) (+"_s + QString::number(adicionadas) +
                            u" -"_s + QString::number(removidas) + u")."_s,
                   .detalhe = detalhes.join(u'\n'),
                   .adicionadas = adicionadas,
                   .removidas = removidas,
                   .diff = blocos.join(u'\n')};
}

} // namespace

namespace ferramentas {

// Refuses absence and null but not emptiness, so an empty conteudo or trecho_novo gets past this
// check.
QString argumentoObrigatorio(const Json& argumentos, const char* chave) {
    const Json* v = json::campo(argumentos, chave);
    if (!v || v->is_null())
        throw ErroDeArgumento(u"Falta o argumento \""_s + QString::fromLatin1(chave) + u"\"."_s);
    return json::formaDeTexto(*v);
}

} // namespace ferramentas

namespace corpos_arquivos {

// Binds each tool name to its coroutine; the name is the key under which the executor holds the
// body.
void registrar(Ferramentas& executor) {
    executor.registrar(u"ler_arquivo"_s, &lerArquivo);
    executor.registrar(u"escrever_arquivo"_s, &escreverArquivo);
    executor.registrar(u"editar_arquivo"_s, &editarArquivo);
    executor.registrar(u"remover_arquivo"_s, &removerArquivo);
    executor.registrar(u"aplicar_patch"_s, &aplicarPatch);
}

} // namespace corpos_arquivos
